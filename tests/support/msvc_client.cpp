// A 32-bit client module that uses Kiv_Weather.dll as code from the Microsoft compiler does: it links
// against MissionTime's members, CEvent::operator= and Waypoint::operator= by their decorated names
// (the loader resolves them), and calls each the way that compiler's code does: object in ECX,
// arguments on the stack, the callee removing them, results in EAX (a bool in AL only).
// kiv_client_run compares every result with the same member reached by its GCC name.
#include <windows.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <string>

// The import address table's slots, as that compiler's code calls through them.
// The names are quoted for the assembler, which takes "?" and "@" in a symbol only so.
#define IMPORT(var, name) extern "C" void* const var __asm__("\"__imp_" name "\"")
IMPORT(imp_ctor, "??0MissionTime@@QAE@XZ");
IMPORT(imp_copy, "??0MissionTime@@QAE@ABV0@@Z");
IMPORT(imp_dtor, "??1MissionTime@@QAE@XZ");
IMPORT(imp_assign, "??4MissionTime@@QAEAAV0@ABV0@@Z");
IMPORT(imp_eq, "??8MissionTime@@QBE_NABV0@@Z");
IMPORT(imp_ne, "??9MissionTime@@QBE_NABV0@@Z");
IMPORT(imp_lt, "??MMissionTime@@QBE_NABV0@@Z");
IMPORT(imp_gt, "??OMissionTime@@QBE_NABV0@@Z");
IMPORT(imp_init, "?Init@MissionTime@@QAE_NIII@Z");
IMPORT(imp_isvalid, "?IsValid@MissionTime@@QBE_NXZ");
IMPORT(imp_hour, "?GetHour@MissionTime@@QBEIXZ");
IMPORT(imp_minute, "?GetMinute@MissionTime@@QBEIXZ");
IMPORT(imp_second, "?GetSecond@MissionTime@@QBEIXZ");
IMPORT(imp_fromstr, "?FromStr@MissionTime@@QAE_NPBD@Z");
IMPORT(imp_tostr, "?ToStr@MissionTime@@QBEXPAD_N@Z");
IMPORT(imp_event_assign, "??4CEvent@@QAEAAV0@ABV0@@Z");
IMPORT(imp_waypoint_assign, "??4Waypoint@@QAEAAV0@ABV0@@Z");

// Calls `fn` as that compiler's code does: `mov ecx, self`, the arguments pushed last to first, then
// the call. Returns EAX; *unbalanced is what the callee left on the stack or took beyond its arguments
// (0 when it removed exactly its own).
extern "C" uint32_t client_thiscall(const void* fn, void* self, const uint32_t* args, int count, int* unbalanced);
asm(".text\n"
    ".globl _client_thiscall\n"
    "_client_thiscall:\n"
    "    pushl %ebp\n"
    "    movl  %esp, %ebp\n"
    "    pushl %ebx\n"
    "    pushl %esi\n"
    "    movl  %esp, %ebx\n"            // the stack as it must be again after the call
    "    movl  16(%ebp), %esi\n"        // args
    "    movl  20(%ebp), %ecx\n"        // count
    "1:  testl %ecx, %ecx\n"
    "    jz    2f\n"
    "    pushl -4(%esi,%ecx,4)\n"
    "    decl  %ecx\n"
    "    jmp   1b\n"
    "2:  movl  12(%ebp), %ecx\n"        // this
    "    call  *8(%ebp)\n"
    "    movl  %esp, %edx\n"
    "    subl  %ebx, %edx\n"
    "    movl  24(%ebp), %ecx\n"
    "    movl  %edx, (%ecx)\n"
    "    movl  %ebx, %esp\n"
    "    popl  %esi\n"
    "    popl  %ebx\n"
    "    popl  %ebp\n"
    "    ret\n");

namespace {

struct Time {
    uint32_t h, m, s;
};

std::string g_report;
int g_failures;

void fail(const std::string& what)
{
    ++g_failures;
    g_report += what + "\n";
}

uint32_t u(const void* p) { return (uint32_t)(uintptr_t)p; }

// One call through the thiscall convention; a stack left unbalanced is a failure of its own.
uint32_t call(const char* name, const void* fn, void* self, std::initializer_list<uint32_t> args)
{
    int unbalanced = 0;
    uint32_t eax = client_thiscall(fn, self, args.begin(), (int)args.size(), &unbalanced);
    if (unbalanced) fail(std::string(name) + ": the stack is off by " + std::to_string(unbalanced) + " bytes after the call");
    return eax;
}

bool call_bool(const char* name, const void* fn, void* self, std::initializer_list<uint32_t> args)
{
    return (call(name, fn, self, args) & 0xFF) != 0;   // that compiler reads a bool from AL only
}

const void* own(const char* name) { return (const void*)GetProcAddress(GetModuleHandleA("Kiv_Weather.dll"), name); }

std::string text(const Time& t)
{
    char b[48];
    snprintf(b, sizeof b, "%u:%u:%u", t.h, t.m, t.s);
    return b;
}

void expect_time(const char* what, const Time& got, const Time& want)
{
    if (memcmp(&got, &want, sizeof got) != 0) fail(std::string(what) + ": " + text(got) + ", expected " + text(want));
}

void constructors_and_assignment()
{
    Time a;
    memset(&a, 0xCC, sizeof a);
    if (call("MissionTime()", imp_ctor, &a, {}) != u(&a)) fail("MissionTime(): EAX is not the object");
    expect_time("MissionTime()", a, { 0, 0, 0 });

    if (!call_bool("Init", imp_init, &a, { 10, 20, 30 })) fail("Init returned false");
    expect_time("Init(10, 20, 30)", a, { 10, 20, 30 });
    const struct { const char* name; const void* fn; uint32_t want; } getters[] = {
        { "GetHour", imp_hour, 10 }, { "GetMinute", imp_minute, 20 }, { "GetSecond", imp_second, 30 } };
    for (const auto& g : getters)
        if (call(g.name, g.fn, &a, {}) != g.want) fail(std::string(g.name) + " returned the wrong field");

    Time b;
    memset(&b, 0xCC, sizeof b);
    if (call("MissionTime(const MissionTime&)", imp_copy, &b, { u(&a) }) != u(&b))
        fail("MissionTime(const MissionTime&): EAX is not the object");
    expect_time("copy constructor", b, a);

    Time c = { 1, 2, 3 };
    if (call("operator=", imp_assign, &c, { u(&a) }) != u(&c)) fail("operator=: EAX is not the target");
    expect_time("operator=", c, a);

    call("~MissionTime", imp_dtor, &c, {});
    expect_time("~MissionTime leaves the value alone", c, a);

    // The two classes without data: the operator returns its target and removes its one argument.
    char event[4] = { 1, 2, 3, 4 }, other[4] = { 5, 6, 7, 8 };
    if (call("CEvent::operator=", imp_event_assign, event, { u(other) }) != u(event)) fail("CEvent::operator=: EAX is not the target");
    if (call("Waypoint::operator=", imp_waypoint_assign, event, { u(other) }) != u(event)) fail("Waypoint::operator=: EAX is not the target");
    if (memcmp(event, "\1\2\3\4", 4) != 0) fail("the empty classes' operator= wrote into the object");
}

void comparisons()
{
    const struct { const char* name; const void* msvc; const char* gcc; } ops[] = {
        { "==", imp_eq, "_ZNK11MissionTimeeqERKS_" }, { "!=", imp_ne, "_ZNK11MissionTimeneERKS_" },
        { "<", imp_lt, "_ZNK11MissionTimeltERKS_" },  { ">", imp_gt, "_ZNK11MissionTimegtERKS_" } };
    const struct { Time a, b; bool eq, lt, gt; } pairs[] = {
        { { 10, 20, 30 }, { 10, 20, 30 }, true, false, false },
        { { 10, 20, 30 }, { 11, 21, 31 }, false, true, false },
        { { 10, 20, 30 }, { 10, 21, 31 }, false, true, false },
        { { 10, 20, 30 }, { 10, 20, 31 }, false, true, false },
        { { 11, 0, 0 }, { 10, 59, 59 }, false, false, true },
        { { 0xFFFFFFFF, 0, 0 }, { 1, 0, 0 }, false, false, true },   // fields compare unsigned
    };
    for (const auto& p : pairs)
        for (const auto& op : ops) {
            Time a = p.a, b = p.b;
            bool msvc = call_bool(op.name, op.msvc, &a, { u(&b) });
            bool gcc = call_bool(op.name, own(op.gcc), &a, { u(&b) });
            std::string what = text(p.a) + " " + op.name + " " + text(p.b);
            if (msvc != gcc) fail(what + ": decorated name gives " + std::to_string(msvc) + ", GCC name " + std::to_string(gcc));
            bool want = op.name[0] == '=' ? p.eq : op.name[0] == '!' ? !p.eq : op.name[0] == '<' ? p.lt : p.gt;
            if (msvc != want) fail(what + " is " + std::to_string(msvc));
        }
}

void text_forms()
{
    const void* own_from = own("_ZN11MissionTime7FromStrEPKc");
    const void* own_to = own("_ZNK11MissionTime5ToStrEPcb");
    const void* own_valid = own("_ZNK11MissionTime7IsValidEv");
    const struct { const char* in; Time want; bool valid; } reads[] = {
        { "7:5", { 7, 5, 0 }, true }, { "abc", { 0, 0, 0 }, true }, { "24:59:59", { 24, 59, 59 }, true },
        { "25:00:00", { 25, 0, 0 }, false }, { "-1:00:00", { 0xFFFFFFFF, 0, 0 }, false } };
    for (const auto& r : reads) {
        Time a = { 9, 9, 9 }, b = { 9, 9, 9 };
        if (!call_bool("FromStr", imp_fromstr, &a, { u(r.in) })) fail(std::string("FromStr(") + r.in + ") returned false");
        call_bool("FromStr", own_from, &b, { u(r.in) });
        expect_time((std::string("FromStr(") + r.in + ")").c_str(), a, r.want);
        expect_time((std::string("FromStr(") + r.in + ") by the GCC name").c_str(), b, a);
        if (call_bool("IsValid", imp_isvalid, &a, {}) != r.valid || call_bool("IsValid", own_valid, &a, {}) != r.valid)
            fail(std::string("IsValid after FromStr(") + r.in + ")");
    }
    Time kept = { 1, 2, 3 };
    SetLastError(0);
    if (call_bool("FromStr", imp_fromstr, &kept, { 0 })) fail("FromStr(null) returned true");
    if (GetLastError() != ERROR_INVALID_PARAMETER) fail("FromStr(null) did not set error 87");
    expect_time("FromStr(null) leaves the value", kept, { 1, 2, 3 });

    // A bool argument is read from its low byte only; the rest of the pushed word is not the callee's.
    const struct { uint32_t flag; const char* want; } writes[] = {
        { 1, "09:05:03" }, { 0, "09:05" }, { 0xABCD0001, "09:05:03" }, { 0xABCD0000, "09:05" } };
    Time t = { 9, 5, 3 };
    for (const auto& w : writes) {
        char a[16], b[16];
        memset(a, 'x', sizeof a);
        memset(b, 'x', sizeof b);
        call("ToStr", imp_tostr, &t, { u(a), w.flag });
        call("ToStr", own_to, &t, { u(b), w.flag });
        if (strcmp(a, w.want) != 0) fail(std::string("ToStr gives ") + a + ", expected " + w.want);
        if (strcmp(a, b) != 0) fail(std::string("ToStr by the GCC name gives ") + b);
    }
    call("ToStr", imp_tostr, &t, { 0, 1 });   // a null buffer is ignored
}

} // namespace

// Runs every check; returns the number of failures and writes one line for each into `report`.
extern "C" __declspec(dllexport) int kiv_client_run(char* report, int size)
{
    g_report.clear();
    g_failures = 0;
    constructors_and_assignment();
    comparisons();
    text_forms();
    if (report && size > 0) {
        strncpy(report, g_report.c_str(), size - 1);
        report[size - 1] = 0;
    }
    return g_failures;
}

// Where the loader resolved the client's imports: the destructor's address, for one.
extern "C" __declspec(dllexport) const void* kiv_client_destructor(void) { return imp_dtor; }
