// Stand-in for the host's vntres.dll: its message box, shown as a real Windows message box.
#include <windows.h>

extern "C" int VntMessageBox(const char* text, unsigned style)
{
    return MessageBoxA(GetActiveWindow(), text, "Vantor", style);
}
