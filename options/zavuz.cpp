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
// GCC has no __try/__except; the guard is built as that compiler would build it. The guarded call
// runs in a frame with an exception handler of its own, so the procedure's own handlers, nearer the
// fault, see its exceptions first and only what they leave unhandled reaches the guard. The guard
// then unwinds the procedure's frames (their termination handlers run) and resumes in its own frame,
// where the call returns 0. It never hands an exception back to the dispatcher to be continued, so a
// noncontinuable exception is absorbed as well.
//
// 32-bit: the handler is registered on the stack (FS:[0]) for the call's duration.
// 64-bit: the guarded function's unwind data names the handler (.seh_handler).

#if defined(__i386__)
// kiv_call_guarded pushes, below its return address: the caller's EBP, EBX, ESI, EDI, then the
// registration record {previous, handler}. kiv_guard_leave unwinds down to that record, then resumes
// at kiv_guard_resume with ESP at the record and EBP at the saved EBP, which unregisters and returns 0.
extern "C" void kiv_guard_leave(void* frame, EXCEPTION_RECORD* record) __attribute__((noreturn));
extern "C" EXCEPTION_DISPOSITION __cdecl kiv_guard_handler(EXCEPTION_RECORD* record, void* frame, CONTEXT*, void*)
{
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    kiv_guard_leave(frame, record);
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
    "_kiv_guard_resume:\n"
    "    xorl  %eax, %eax\n"
    "1:  popl  %fs:0\n"
    "    addl  $4, %esp\n"
    "    popl  %edi\n"
    "    popl  %esi\n"
    "    popl  %ebx\n"
    "    popl  %ebp\n"
    "    ret\n"
    "\n"
    ".globl _kiv_guard_leave\n"
    "_kiv_guard_leave:\n"
    "    movl  4(%esp), %ebx\n"          // the guard's registration record
    "    movl  8(%esp), %eax\n"
    "    pushl $0\n"
    "    pushl %eax\n"
    "    pushl $2f\n"
    "    pushl %ebx\n"
    "    call  _RtlUnwind@16\n"          // every handler below the record is told and removed
    "2:  movl  %ebx, %esp\n"
    "    leal  20(%ebx), %ebp\n"
    "    cld\n"
    "    jmp   _kiv_guard_resume\n");
#else
extern "C" char kiv_guard_resume[];
extern "C" EXCEPTION_DISPOSITION kiv_guard_handler(EXCEPTION_RECORD* record, void* frame, CONTEXT* context,
                                                  DISPATCHER_CONTEXT* dispatch)
{
    if (record->ExceptionFlags & EXCEPTION_UNWIND)
        return ExceptionContinueSearch;
    RtlUnwindEx(frame, kiv_guard_resume, record, 0, context, dispatch->HistoryTable);
    return ExceptionContinueSearch;   // not reached: the unwind resumes at kiv_guard_resume
}

asm(".text\n"
    ".globl _Z16kiv_call_guardedPFvvE\n"
    ".def _Z16kiv_call_guardedPFvvE; .scl 2; .type 32; .endef\n"
    ".seh_proc _Z16kiv_call_guardedPFvvE\n"
    "_Z16kiv_call_guardedPFvvE:\n"
    "    subq  $40, %rsp\n"
    "    .seh_stackalloc 40\n"
    "    .seh_endprologue\n"
    "    .seh_handler kiv_guard_handler, @except\n"
    "    call  *%rcx\n"
    "    movl  $1, %eax\n"
    "    jmp   1f\n"
    ".globl kiv_guard_resume\n"
    "kiv_guard_resume:\n"
    "    xorl  %eax, %eax\n"
    "1:  addq  $40, %rsp\n"
    "    ret\n"
    ".seh_endproc\n");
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
        // A check mark while the rules are on, gray in mode 4. A state replaces the one before it, so
        // a second call with 0 would wipe the check mark: it is made only to gray the item.
        host_set_menu_item_state(ZAVUZ_ITEM, __g_zavuz_rules ? ITEM_CHECKED : ITEM_NORMAL);
        if (host_get_game_mode() == 4)
            host_set_menu_item_state(ZAVUZ_ITEM, ITEM_GRAYED);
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
    __g_zavuz_rules = 0;   // off, as the rules are without their hooks
}
