// Opening the go-to dialog until it is ready and closing it, with no stored positions and with 128:
// the list's share of both, and beside them the cost of reading and writing the same configuration
// file once with the profile functions. A measurement, not a test.
#include "dialog_timing.h"
#include <stdio.h>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    vantor::dirty_stack_on_calls = false;   // the module's cost, not the tests' checks
    const int rounds = argc > 1 ? atoi(argv[1]) : 21;
    const std::filesystem::path bin = program_folder();
    const std::filesystem::path dir = enter_host_directory("bench-host");

    std::string section;
    for (int i = 0; i < 128; ++i) {
        char line[128];
        snprintf(line, sizeof line, "Position.%d=%d.500000,%d.250000,%d.00,90.00", i, i % 60, i % 180, 100 + i);
        section += line;
        section += '\0';
    }
    section += '\0';
    const char* file = ".\\Kiv_Weather.cfg";
    WritePrivateProfileSectionA("Positions", NULL, file);
    WritePrivateProfileStringA(NULL, NULL, NULL, file);

    vantor::Host host(dir.string());
    if (!host.load((bin / "MODULES" / "Kiv_Weather.dll").string())) return 1;
    host.start();
    // No stored positions: the dialog alone, and a close with nothing to write.
    DialogTimings none = open_and_close(host, 0x820a, rounds);

    WritePrivateProfileSectionA("Positions", section.data(), file);
    WritePrivateProfileStringA(NULL, NULL, NULL, file);
    DialogTimings full = open_and_close(host, 0x820a, rounds);

    std::vector<double> read, write, keys;
    for (int r = 0; r < rounds; ++r) {
        std::vector<char> buf(65536);
        double a = now_us();
        GetPrivateProfileSectionA("Positions", buf.data(), (DWORD)buf.size(), file);
        double b = now_us();
        WritePrivateProfileSectionA("Positions", section.data(), file);
        WritePrivateProfileStringA(NULL, NULL, NULL, file);
        double c = now_us();
        read.push_back(b - a);
        write.push_back(c - b);

        // The dialog reads key by key, as the stored list is defined; this is that cost alone.
        char value[260];
        double d = now_us();
        for (int i = 0; i < 128; ++i) {
            char key[32];
            snprintf(key, sizeof key, "Position.%d", i);
            GetPrivateProfileStringA("Positions", key, "-1", value, sizeof value, file);
        }
        keys.push_back(now_us() - d);
    }
    host.stop();
    host.unload();

    printf("go-to dialog, median of %d rounds:\n", rounds);
    printf("  open until ready, no stored positions:    %9.1f us\n", median(none.open));
    printf("  open until ready, 128 stored positions:   %9.1f us   ratio %.2f to none\n", median(full.open),
           median(full.open) / median(none.open));
    printf("    read the file once:                     %9.1f us\n", median(read));
    printf("    128 key reads:                          %9.1f us\n", median(keys));
    printf("  close with nothing to write:              %9.1f us\n", median(none.close));
    printf("  close with the write-back of 128:         %9.1f us   ratio %.2f to nothing\n", median(full.close),
           median(full.close) / median(none.close));
    printf("    write the file once:                    %9.1f us\n", median(write));
    return 0;
}
