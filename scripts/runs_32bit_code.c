/* Tells whether this machine's CPU runs 32-bit x86 code, which Wine's WoW64 mode needs to start any
 * 32-bit Windows program. Some virtual machines cannot: their kernel faults on a far return to the
 * 32-bit user code segment. Exit status 0 and "yes" when it runs, 1 and "no" when it does not.
 *
 * A child process makes the switch: it returns far to a page below 4 GB in the 32-bit code segment
 * (0x23), whose one instruction returns far to the 64-bit code segment (0x33) with a 32-bit stack,
 * and from there the child ends with a system call of its own. Nothing of the child's state is used
 * after the switch, so nothing depends on what 32-bit mode leaves in the 64-bit registers. */
#define _GNU_SOURCE
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

enum { PAGE = 4096, STACK = 64 * 1024 };

static void child(void)
{
    uint8_t* code = mmap(NULL, PAGE, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    uint8_t* stack = mmap(NULL, STACK, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (code == MAP_FAILED || stack == MAP_FAILED)
        _exit(3);

    /* 32-bit code at code[0]: lret (pops EIP, then CS, 4 bytes each). */
    code[0] = 0xCB;
    /* 64-bit code at code[16]: exit_group(0) = mov eax, 231; xor edi, edi; syscall. */
    static const uint8_t out[] = { 0xB8, 0xE7, 0x00, 0x00, 0x00, 0x31, 0xFF, 0x0F, 0x05 };
    memcpy(code + 16, out, sizeof out);

    /* What the 32-bit lret pops: EIP = code + 16, CS = 0x33. */
    uint32_t* top = (uint32_t*)(stack + STACK - 64);
    top[0] = (uint32_t)(uintptr_t)(code + 16);
    top[1] = 0x33;

    __asm__ volatile("movq %0, %%rsp\n\t"
                     "pushq $0x23\n\t"
                     "pushq %1\n\t"
                     "lretq\n\t"
                     :
                     : "r"((uint64_t)(uintptr_t)top), "r"((uint64_t)(uintptr_t)code)
                     : "memory");
    _exit(4); /* not reached */
}

int main(void)
{
    fflush(stdout);
    pid_t pid = fork();
    if (pid < 0) {
        perror("fork");
        return 2;
    }
    if (pid == 0) {
        /* A fault ends the child at once, without a core file. */
        struct rlimit none = { 0, 0 };
        setrlimit(RLIMIT_CORE, &none);
        signal(SIGSEGV, SIG_DFL);
        alarm(5);
        child();
    }
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) {
        perror("waitpid");
        return 2;
    }
    int runs = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    puts(runs ? "yes" : "no");
    return runs ? 0 : 1;
}
