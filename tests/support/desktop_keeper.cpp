// Keeps Wine's desktop alive for a whole test run: a window of its own, hidden, until Wine is stopped.
// Without it the desktop process ends a few seconds after the last window closes, and each test
// program that opens a window then starts a new one, which holds the program's output open (and so
// ctest waiting) for about a second after the program ended.
//
// Given a file's path, it writes that file once its window is made, and so the desktop is up: the
// caller waits for it, so that no program it starts afterwards starts the desktop process itself.
// (That process would hold the program's output open for as long as the keeper keeps it alive.)
#include <windows.h>

int main(int argc, char** argv)
{
    HWND keeper = CreateWindowA("STATIC", "Kiv desktop keeper", WS_POPUP, 0, 0, 1, 1, NULL, NULL, NULL, NULL);
    if (argc > 1) {
        HANDLE up = CreateFileA(argv[1], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        if (up != INVALID_HANDLE_VALUE) CloseHandle(up);
    }
    Sleep(4 * 60 * 60 * 1000);   // ended by the session's end long before
    DestroyWindow(keeper);
    return 0;
}
