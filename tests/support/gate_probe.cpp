// Loads the module given on the command line and exits 0 when it loaded, else with the load's error.
#include <windows.h>
#include <stdio.h>

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    HMODULE m = LoadLibraryA(argv[1]);
    if (!m) {
        DWORD e = GetLastError();
        return e ? (int)e : 1;
    }
    FreeLibrary(m);
    return 0;
}
