// Keeps Wine's desktop alive for a whole test run: a window of its own, hidden, until Wine is stopped.
// Without it the desktop process ends a few seconds after the last window closes, and each test
// program that opens a window then starts a new one, which holds the program's output open (and so
// ctest waiting) for about a second after the program ended.
#include <windows.h>

int main()
{
    HWND keeper = CreateWindowA("STATIC", "Kiv desktop keeper", WS_POPUP, 0, 0, 1, 1, NULL, NULL, NULL, NULL);
    Sleep(4 * 60 * 60 * 1000);   // ended by the session's end long before
    DestroyWindow(keeper);
    return 0;
}
