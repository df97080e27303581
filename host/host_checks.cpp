#include "host_checks.h"
#include <stdio.h>
#include <stdlib.h>

namespace vantor {

void Host::unexpected(uint32_t module, unsigned entry)
{
    ++unexpected_;
    char buf[64];
    snprintf(buf, sizeof buf, "UNEXPECTED host module 0x%x entry %u", module, entry);
    say_finding(buf, { module, entry });
}

// A finding about the module: in the journal, and on stderr, where a person running the tests or the
// demo sees it whatever the tests ask for.
void Host::say_finding(const std::string& text, std::vector<uint64_t> args)
{
    record(text, std::move(args));
    fprintf(stderr, "stand-in host: %s\n", text.c_str());
}

static void fpu_fault(const char* what, const void* proc, unsigned before_x87, unsigned after_x87, unsigned before_sse,
                      unsigned after_sse);

// A finding with no host to count it: a test calling the module's code by itself. Said on stderr, and
// the program stops there with status 3, so that the fault cannot go unseen. (It exits rather than
// aborts: a coverage build then writes down the lines the program ran.)
[[noreturn]] static void stop_without_host(const char* text)
{
    fprintf(stderr, "stand-in host: %s\n", text);
    exit(3);
}

// The FPU's control words as a call into the module found them (the x87's, and the SSE unit's control
// bits): the module must leave them so, whatever they are.
struct FpuWatch {
    const char* what;
    const void* proc;
    unsigned x87, sse;
    static unsigned read_x87()
    {
        uint16_t cw;
        asm volatile("fnstcw %0" : "=m"(cw));
        return cw;
    }
    static unsigned read_sse()
    {
        uint32_t csr;
        asm volatile("stmxcsr %0" : "=m"(csr));
        return csr & ~0x3Fu;   // without the sticky exception flags, which every computation sets
    }
    FpuWatch(const char* w, const void* p) : what(w), proc(p), x87(read_x87()), sse(read_sse()) {}
    ~FpuWatch()
    {
        const unsigned x = read_x87(), s = read_sse();
        if (x != x87 || s != sse) fpu_fault(what, proc, x87, x, sse, s);
    }
};

#if defined(__i386__)
// Code from other compilers keeps the stack aligned to 4 bytes only, and so does this host when it
// calls into a module: at the call the stack pointer is 4 bytes off a multiple of 8, never aligned
// as GCC's own code would have it. A module that relies on more alignment fails here.
// Every call is also checked for its calling convention: `callee_pops` is the number of bytes the
// procedure must take off the stack as it returns (0 for cdecl, its arguments for stdcall), and
// *moved receives how far the stack pointer is from there after the return (0 when balanced). The
// stack is restored from the frame either way, so the host goes on to report the fault.
extern "C" uintptr_t vantor_call_misaligned(const void* proc, const uintptr_t* args, int count, int callee_pops,
                                            int* moved);
asm(".text\n"
    ".globl _vantor_call_misaligned\n"
    "_vantor_call_misaligned:\n"
    "    pushl %ebp\n"
    "    movl  %esp, %ebp\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    movl  12(%ebp), %esi\n"       // args
    "    movl  16(%ebp), %ecx\n"       // count
    "    leal  (,%ecx,4), %eax\n"      // their bytes
    "    movl  %esp, %edx\n"
    "    subl  %eax, %edx\n"
    "    andl  $-16, %edx\n"
    "    subl  $4, %edx\n"             // the stack at the call: 12 modulo 16
    "    addl  %eax, %edx\n"
    "    movl  %edx, %esp\n"
    "1:  testl %ecx, %ecx\n"
    "    jz    2f\n"
    "    pushl -4(%esi,%ecx,4)\n"
    "    decl  %ecx\n"
    "    jmp   1b\n"
    "2:  movl  %esp, %edi\n"
    "    addl  20(%ebp), %edi\n"       // where the stack must be once the procedure has returned
    "    call  *8(%ebp)\n"
    "    movl  %esp, %ecx\n"
    "    subl  %edi, %ecx\n"
    "    movl  24(%ebp), %edx\n"
    "    movl  %ecx, (%edx)\n"         // *moved
    "    leal  -8(%ebp), %esp\n"
    "    popl  %edi\n"
    "    popl  %esi\n"
    "    popl  %ebp\n"
    "    ret\n");

// A call that left the stack unbalanced: the procedure was built with another calling convention
// than the host calls it with. Loud: on stderr, in the journal, and counted for the tests. (Only
// 32-bit code has two conventions: the 64-bit host never finds one.)
void Host::stack_fault(const std::string& text)
{
    ++stack_faults_;
    say_finding(text);
}

static void stack_fault(const char* what, const void* proc, int moved, int callee_pops)
{
    Host* host = Host::current();
    char text[256];
    snprintf(text, sizeof text, "STACK UNBALANCED after %s %s: the stack pointer is %+d bytes from where a %s procedure leaves it",
             what, host ? host->describe((uintptr_t)proc).c_str() : "?", moved, callee_pops ? "stdcall" : "cdecl");
    if (!host) stop_without_host(text);
    host->stack_fault(text);
}

static void dirty_stack(void);
static uintptr_t call_checked(const char* what, const void* proc, const uintptr_t* args, int count, bool callee_pops)
{
    if (dirty_stack_on_calls) dirty_stack();
    int moved = 0;
    const int pops = callee_pops ? 4 * count : 0;
    uintptr_t result;
    {
        FpuWatch fpu(what, proc);
        result = vantor_call_misaligned(proc, args, count, pops, &moved);
    }
    if (moved) stack_fault(what, proc, moved, pops);
    return result;
}

void call_module(HookProc proc, uintptr_t code, uintptr_t param)
{
    const uintptr_t args[] = { code, param };
    call_checked("the hook", (const void*)proc, args, 2, false);
}

void call_module(void (*entry)(void)) { call_checked("the entry", (const void*)entry, nullptr, 0, false); }

INT_PTR call_dialog_proc(DLGPROC proc, HWND dialog, UINT message, WPARAM wp, LPARAM lp)
{
    const uintptr_t args[] = { (uintptr_t)dialog, message, wp, (uintptr_t)lp };
    return (INT_PTR)call_checked("the dialog procedure", (const void*)proc, args, 4, true);
}

int32_t call_station_callback(int32_t (*callback)(void*), void* record)
{
    const uintptr_t args[] = { (uintptr_t)record };
    return (int32_t)call_checked("the station callback", (const void*)callback, args, 1, false);
}
#else
// The 64-bit calling convention requires 16-byte alignment at every call, and has one convention.
static void dirty_stack(void);
void call_module(HookProc proc, uintptr_t code, uintptr_t param)
{
    if (dirty_stack_on_calls) dirty_stack();
    FpuWatch fpu("the hook", (const void*)proc);
    proc(code, param);
}
void call_module(void (*entry)(void))
{
    if (dirty_stack_on_calls) dirty_stack();
    FpuWatch fpu("the entry", (const void*)entry);
    entry();
}
INT_PTR call_dialog_proc(DLGPROC proc, HWND dialog, UINT message, WPARAM wp, LPARAM lp)
{
    if (dirty_stack_on_calls) dirty_stack();
    FpuWatch fpu("the dialog procedure", (const void*)proc);
    return proc(dialog, message, wp, lp);
}
int32_t call_station_callback(int32_t (*callback)(void*), void* record)
{
    if (dirty_stack_on_calls) dirty_stack();
    FpuWatch fpu("the station callback", (const void*)callback);
    return callback(record);
}
#endif

// The vectored handler behind module_faults(): it sees every exception of the process first, and
// passes each on. (While the module is loaded, no fault is expected anywhere in the process: the
// tests' own code and the host's raise none but at the padlock.)
LONG CALLBACK watch_module_faults(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* r = info->ExceptionRecord;
    switch (r->ExceptionCode) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_STACK_OVERFLOW:
        if (Host* host = Host::current(); host && !Host::provoked_fault((uintptr_t)r->ExceptionAddress))
            host->module_fault((uint32_t)r->ExceptionCode, (uintptr_t)r->ExceptionAddress);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

void Host::module_fault(uint32_t code, uintptr_t address)
{
    ++module_faults_;
    char text[128];
    snprintf(text, sizeof text, "FAULT 0x%08X at %s while the module is loaded", (unsigned)code, describe(address).c_str());
    say_finding(text, { code });
}

void Host::fpu_fault(const std::string& text)
{
    ++fpu_faults_;
    say_finding(text);
}

// A call that left the FPU's control words otherwise than it found them. Loud, as a stack fault.
static void fpu_fault(const char* what, const void* proc, unsigned before_x87, unsigned after_x87, unsigned before_sse,
                      unsigned after_sse)
{
    Host* host = Host::current();
    char text[256];
    snprintf(text, sizeof text, "FPU STATE CHANGED by %s %s: x87 control word %04X became %04X, SSE control %08X became %08X",
             what, host ? host->describe((uintptr_t)proc).c_str() : "?", before_x87, after_x87, before_sse, after_sse);
    if (!host) stop_without_host(text);
    host->fpu_fault(text);
}

// A host's stack is full of old values: the stack below a call into the module is filled with a
// pattern first, so a variable the module reads before it sets it holds no zero by luck.
bool dirty_stack_on_calls = true;

__attribute__((noinline)) static void dirty_stack(void)
{
    volatile unsigned char below[16384];
    for (size_t i = 0; i < sizeof below; ++i) below[i] = 0xA5;
}

} // namespace vantor
