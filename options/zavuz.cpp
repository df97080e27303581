// The Zavuz rules: while they are on, the tactical display and two situational options stay off and
// the padlock is released and slammed whenever the host turns them back on.
#include "options.h"
#include "../module/host.h"
#include "../module/globals.h"
#include "../module/menu.h"
#include <string.h>

enum { ZAVUZ_ITEM = 0xd100, HOST_VIEWS_MENU = 0x1004, SEPARATOR = 1 };

int      __g_zavuz_rules;
uint32_t __g_SituationalOptions[6];
// The host's padlock procedure, at its fixed address in the host process; null once a call faulted.
void (*__g_padlock_slam_proc)(void) = (void (*)(void))(uintptr_t)0x2063EDF0u;

// ---- the guarded call ----
//
// GCC has no __try/__except. In 32-bit code the guard is a frame-based handler registered on the
// stack (FS:[0]) for the duration of the call: the procedure's own handlers, below it, see its
// exceptions first, and only what they leave unhandled reaches the guard, which resumes execution
// in the guard's own frame with the procedure's frames abandoned. In 64-bit code, where frames are
// described by tables the compiler would have to write, it is a vectored handler, added for the
// call only, that acts on exceptions of this thread while the call runs and resumes at the registers
// captured just before the call.

#if defined(__i386__)
// kiv_call_guarded pushes, below its return address: the caller's EBP, EBX, ESI, EDI, then the
// registration record {previous, handler}. The handler resumes at kiv_guard_resume with ESP at the
// record and EBP at the saved EBP, which unregisters and returns 0.
extern "C" void kiv_guard_resume(void);
extern "C" EXCEPTION_DISPOSITION __cdecl kiv_guard_handler(EXCEPTION_RECORD* record, void* frame, CONTEXT* context, void*)
{
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    context->Esp = (DWORD)(uintptr_t)frame;
    context->Ebp = (DWORD)(uintptr_t)frame + 20;
    context->Eip = (DWORD)(uintptr_t)&kiv_guard_resume;
    return ExceptionContinueExecution;
}

asm(".text\n"
    ".globl __Z16kiv_call_guardedPFvvE\n"
    "__Z16kiv_call_guardedPFvvE:\n"
    "    pushl %ebp\n"
    "    movl  %esp, %ebp\n"
    "    pushl %ebx\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    pushl $_kiv_guard_handler\n"
    "    pushl %fs:0\n"
    "    movl  %esp, %fs:0\n"
    "    call  *8(%ebp)\n"
    "    movl  $1, %eax\n"
    "    jmp   1f\n"
    ".globl _kiv_guard_resume\n"
    "_kiv_guard_resume:\n"
    "    xorl  %eax, %eax\n"
    "1:  popl  %fs:0\n"
    "    addl  $4, %esp\n"
    "    popl  %edi\n"
    "    popl  %esi\n"
    "    popl  %ebx\n"
    "    popl  %ebp\n"
    "    ret\n");
#else
static CONTEXT __m_guard_context;
static volatile LONG __m_guard_faulted;
static volatile DWORD __m_guard_thread;

static LONG CALLBACK guard_vectored(EXCEPTION_POINTERS* exception)
{
    if (__m_guard_thread != GetCurrentThreadId())
        return EXCEPTION_CONTINUE_SEARCH;
    __m_guard_thread = 0;
    __m_guard_faulted = 1;
    *exception->ContextRecord = __m_guard_context;
    return EXCEPTION_CONTINUE_EXECUTION;
}

__attribute__((noinline)) int kiv_call_guarded(void (*procedure)(void))
{
    static void* volatile handler;
    __m_guard_faulted = 0;
    RtlCaptureContext(&__m_guard_context);
    if (!__m_guard_faulted) {
        handler = AddVectoredExceptionHandler(1, guard_vectored);
        __m_guard_thread = GetCurrentThreadId();
        procedure();
        __m_guard_thread = 0;
    }
    if (handler)
        RemoveVectoredExceptionHandler(handler);
    handler = 0;
    return __m_guard_faulted ? 0 : 1;
}
#endif

int __x_padlock_slam(void)
{
    if (!__g_padlock_slam_proc || !kiv_call_guarded(__g_padlock_slam_proc)) {
        __g_padlock_slam_proc = 0;   // a procedure that faulted is never called again in this run
        SetLastError(ERROR_INVALID_FUNCTION);
        return 0;
    }
    return 1;
}

// ---- the options ----

void __x_zap_options(void)
{
    uint32_t* options = host_get_situational_options();
    if (!options)
        return;
    host_show_tactical_display(0);
    if (options[1])
        host_toggle_option_word1();
    if (options[2])
        host_toggle_option_word2();
    host_padlock_release();
    __x_padlock_slam();
}

void __x_xox_options(void)
{
    uint32_t* options = host_get_situational_options();
    if (!options)
        return;
    if (__g_SituationalOptions[0])
        host_show_tactical_display(1);
    if (!options[1] && (__g_SituationalOptions[1] & 1))
        host_toggle_option_word1();
    if (!options[2] && (__g_SituationalOptions[2] & 1))
        host_toggle_option_word2();
    memset(__g_SituationalOptions, 0, sizeof __g_SituationalOptions);
}

void __x_set_zavuz_rules(void)
{
    uint32_t* options = host_get_situational_options();
    if (!options)
        return;
    memcpy(__g_SituationalOptions, options, sizeof __g_SituationalOptions);
    __x_zap_options();
    host_show_message(3, "Zavuz rules set.");
}

void __x_reset_zavuz_rules(void)
{
    if (!host_get_situational_options())
        return;
    __x_xox_options();
    host_show_message(3, "Zavuz rules cleared.");
}

// ---- hooks ----

void __f_zavuz_trap_14(uintptr_t code, uintptr_t)
{
    if (code == 0x36) {
        host_append_menu_item(HOST_VIEWS_MENU, SEPARATOR, 0, 0);
        host_append_menu_item(HOST_VIEWS_MENU, ZAVUZ_ITEM, "Zavuz rules", 0);
    } else if (code == 0x40) {
        host_set_menu_item_state(ZAVUZ_ITEM, __g_zavuz_rules ? ITEM_CHECKED : ITEM_NORMAL);
        host_set_menu_item_state(ZAVUZ_ITEM, host_get_game_mode() == 4 ? ITEM_GRAYED : ITEM_NORMAL);
    }
}

// The host reports a command after carrying it out: what it turned on is turned off again.
void __f_zavuz_trap_11(uintptr_t command, uintptr_t)
{
    if (command == ZAVUZ_ITEM) {
        __g_zavuz_rules = ~__g_zavuz_rules;
        if (__g_zavuz_rules)
            __x_set_zavuz_rules();
        else
            __x_reset_zavuz_rules();
        return;
    }
    if (!__g_zavuz_rules)
        return;
    switch (command) {
    case 0x1027a:
        host_show_tactical_display(0);
        break;
    case 0x10294:
    case 0x10295:
    case 0x102dd:
        host_padlock_release();
        __x_padlock_slam();
        break;
    case 0x10297:
        host_toggle_option_word2();
        break;
    case 0x10299:
        host_toggle_option_word1();
        break;
    }
}

void __x_zavuz_rules_enable(void)
{
    if (__x_host_module(HOSTMOD_ADDON_2376)) {
        __g_load_zavuz = 0;
        VntMessageBox("ERROR: The Kiv_Zavuz.dll is deprecated; remove it from the MODULES directory AFTER you shut down Vantor.",
                      0x40);
        return;
    }
    __g_zavuz_rules = 0;
    host_add_hook(HOOK_EVENT, __f_zavuz_trap_14);
    host_add_hook(HOOK_COMMAND, __f_zavuz_trap_11);
}

void __x_zavuz_rules_disable(void)
{
    host_remove_hook(HOOK_EVENT, __f_zavuz_trap_14);
    host_remove_hook(HOOK_COMMAND, __f_zavuz_trap_11);
    __g_zavuz_rules = 0;
}
