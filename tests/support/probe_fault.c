/* Loaded into scripts/runs_32bit_code.c with LD_PRELOAD, makes the probe's child fail at its switch
 * to 32-bit code as it fails on a machine whose CPU cannot run 32-bit code, whatever this machine is:
 *
 *   KIV_PROBE_FAULT=noexec   the child's 32-bit code page is mapped without execute permission, so
 *                            the far return into it faults (SIGSEGV), as such a CPU faults there
 *   KIV_PROBE_FAULT=<number> the child is killed by that signal as it maps its pages
 *   KIV_PROBE_FAULT=nomap    the child's pages below 4 GB cannot be mapped (it exits with status 3)
 *
 * Only mappings below 4 GB (MAP_32BIT), which only the child makes, are touched. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset)
{
    static void* (*real)(void*, size_t, int, int, int, off_t);
    if (!real)
        real = (void* (*)(void*, size_t, int, int, int, off_t))dlsym(RTLD_NEXT, "mmap");
    const char* fault = getenv("KIV_PROBE_FAULT");
    if (fault && (flags & MAP_32BIT)) {
        if (strcmp(fault, "noexec") == 0) {
            protection &= ~PROT_EXEC;
        } else if (strcmp(fault, "nomap") == 0) {
            errno = ENOMEM;
            return MAP_FAILED;
        } else if (atoi(fault) > 0) {
            raise(atoi(fault));
        }
    }
    return real(address, length, protection, flags, fd, offset);
}
