// A case that never ends, for the test of the time limit each case has when a program runs its cases
// in one process (tests/support/test_main.cpp): the program must end with a line naming the case.
//
// It also stands for a program that started (its started file made) and then failed without a word
// of its own, for the test that such a program is never started again (scripts/wine-run):
// KIV_FAIL_AT_ONCE=silent ends it at once with status 3 and no output, =wine-like with one line of
// the kind Wine writes.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// After the started file (made by the constructor of priority 101), before anything of the tests.
__attribute__((constructor(102))) static void fail_at_once()
{
    const char* how = getenv("KIV_FAIL_AT_ONCE");
    if (!how) return;
    if (strcmp(how, "wine-like") == 0) {
        fputs("err:module:import_dll Library MSVCR100.dll not found\n", stderr);
        fflush(stderr);
    }
    ExitProcess(3);
}

TEST(CaseTimeLimit, AHangingCaseEndsTheProgram)
{
    Sleep(INFINITE);
}
