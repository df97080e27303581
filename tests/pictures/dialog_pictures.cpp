// Opens each of the module's dialogs in a real window, fills it as in a typical use, and saves a
// picture of it (BMP; scripts/pictures.sh turns them into PNG files in docs/).
#include "vantor_host.h"
#include "ui.h"
#include <stdio.h>
#include <string.h>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

// Copies a screen rectangle into a 24-bit DIB section and writes it out as a BMP file; it returns
// false only when the file cannot be opened. A positive biHeight makes the DIB bottom-up, which is
// the row order a BMP file stores, so the bits are written unchanged.
static bool save_rect(const RECT& r, const std::string& path)
{
    int cx = r.right - r.left, cy = r.bottom - r.top;
    HDC screen = GetDC(NULL);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = cx;
    bi.bmiHeader.biHeight = cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, NULL, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, cx, cy, screen, r.left, r.top, SRCCOPY);
    // The bits are read straight from memory below, so any GDI work BitBlt left pending has to
    // finish first.
    GdiFlush();
    SelectObject(mem, old);
    // DIB rows are padded to a multiple of four bytes: a width of 201 gives 603 bytes, rounded up
    // to 604, and the image size is that row times the height.
    DWORD row = (DWORD)((cx * 3 + 3) & ~3), image = row * cy;
    BITMAPFILEHEADER fh = {};
    // "BM", the BMP signature, as a little-endian word.
    fh.bfType = 0x4D42;
    // A 24-bit image has no colour table, so the pixels start right after the two headers.
    fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
    fh.bfSize = fh.bfOffBits + image;
    FILE* f = fopen(path.c_str(), "wb");
    bool ok = f != nullptr;
    if (f) {
        fwrite(&fh, sizeof fh, 1, f);
        fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f);
        fwrite(bits, image, 1, f);
        fclose(f);
    }
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(NULL, screen);
    return ok;
}

// Captures from the screen, not from the window itself, so the frame is included along with
// anything lying on top of the window.
static bool save_window(HWND w, const std::string& path)
{
    RECT r;
    GetWindowRect(w, &r);
    return save_rect(r, path);
}

// Dispatches pending messages in 10 ms slices for about the given time, so windows get to paint
// before a capture; 200 gives 20 rounds.
static void pump(int ms)
{
    for (int t = 0; t < ms; t += 10) {
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        Sleep(10);
    }
}

// Pictures go to the folder named by the first argument, or to the current one. The exit code is
// the number of pictures that failed.
int main(int argc, char** argv)
{
    std::string out = argc > 1 ? argv[1] : ".";
    char exe[MAX_PATH];
    GetModuleFileNameA(NULL, exe, MAX_PATH);
    fs::path dir = fs::path(exe).parent_path() / "pictures-host";
    // Each run starts from an empty host folder.
    fs::remove_all(dir);
    fs::create_directories(dir);
    vantor::copy_folder((fs::path(exe).parent_path() / "flights").string(), dir.string());   // for the flight dialogs
    // This makes the relative ".\\Kiv_Weather.cfg" written below land in the host folder the
    // module reads.
    SetCurrentDirectoryA(dir.string().c_str());
    WritePrivateProfileStringA("Positions", "Position.0", "46.687500,7.875000,579.12,52.00", ".\\Kiv_Weather.cfg");
    WritePrivateProfileStringA("Positions", "Position.1", "46.750000,8.125000,577.00,100.00", ".\\Kiv_Weather.cfg");
    // All-NULL arguments flush the cached profile to disk before the module loads and reads it.
    WritePrivateProfileStringA(NULL, NULL, NULL, ".\\Kiv_Weather.cfg");

    vantor::Host host(dir.string());
    ShowWindow(host.main_window(), SW_SHOW);
    if (!host.load((fs::path(exe).parent_path() / "MODULES" / "Kiv_Weather.dll").string())) return 1;
    host.start();
    host.field<uint16_t>(3096) = 0;
    // The aircraft over Interlaken, with an autopilot that holds vertical speed, airspeed and Mach.
    uint8_t position[36];
    vantor::Host::encode_position(46.68, 7.88, 1000, 52, position);
    memcpy(host.state() + 1376, position, 36);
    for (unsigned offset : { 1888u, 1892u, 1896u, 1900u, 1948u }) host.field<uint32_t>(offset) = 1;
    host.event(0x36);
    for (int i = 0; i < 15; ++i) host.tick();
    host.game_mode = 4;
    host.event(0x40);
    pump(200);

    int failures = 0;
    // The host's main window with the "&Kiv" menu open, as the pilot opens it with Alt+K.
    {
        // ui::drive runs the first action and the second alongside it, and returns a failure's
        // text or an empty string. SC_KEYMENU with 'k' opens the menu whose mnemonic is K.
        std::string failure = ui::drive([&] { SendMessageA(host.main_window(), WM_SYSCOMMAND, SC_KEYMENU, 'k'); }, [&] {
            HWND menu = ui::wait_for_menu();
            Sleep(500);
            RECT window, popup, both;
            GetWindowRect(host.main_window(), &window);
            GetWindowRect(menu, &popup);
            // The dropped-down popup can reach outside the main window, so the capture covers
            // both.
            UnionRect(&both, &window, &popup);
            const bool saved = save_rect(both, out + "\\main_window.bmp");
            // Escape is posted before a write failure is thrown, so the menu is closed either way.
            // Posting puts the keys in the menu loop's queue.
            for (int i = 0; i < 3; ++i) PostMessageA(host.main_window(), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
            if (!saved) throw ui::Failure("cannot write main_window.bmp");
        });
        if (!failure.empty()) {
            printf("main_window.bmp: %s\n", failure.c_str());
            ++failures;
        } else {
            printf("main_window.bmp\n");
        }
    }

    // Each entry opens a dialog through the host command, finds it by its caption and fills it
    // before the capture.
    struct Picture {
        const char* file;
        uintptr_t command;
        const char* caption;
        std::function<void(ui::Window&)> fill;
    } pictures[] = {
        { "select_flight.bmp", 0x8102, "Select Flight...", [](ui::Window& d) {
              d.pick(3000, "Interlaken Pattern");
              d.focus(3000);
          } },
        { "save_flight.bmp", 0x8104, "Save Flight...", [](ui::Window& d) {
              d.type(4000, "Evening Circuit");
              d.type(4001, "Two circuits at Interlaken, then a full stop landing on runway 05.");
              d.focus(4000);
          } },
        { "autopilot.bmp", 0x8115, "Autopilot", [](ui::Window& d) {
              for (int id : { 8001, 8004, 8010, 8020 }) d.check(id, true);
              d.type(8005, "12000");
              d.type(8008, "700");
              d.type(8011, "270");
              d.pick(8023, "NAV - NAV1 Course Hold");
              d.focus(8005);
          } },
        { "nav_radios.bmp", 0x8113, "Navigation Radios", [](ui::Window& d) {
              d.type(6000, "114.85");
              d.type(6001, "45");
              d.type(6020, "350");
              d.focus(6000);
          } },
        { "com_radios.bmp", 0x8114, "Communications Radios", [](ui::Window& d) {
              d.type(7000, "121.5");
              d.focus(7000);
          } },
        { "options.bmp", 0x810e, "Kiv Rivuror Options...", [](ui::Window& d) {
              d.check(2001, true);
              d.focus(2001);
          } },
        { "about.bmp", 0x810f, "About Kiv Rivuror...", [](ui::Window& d) {
              d.click("&Sequential");
              Sleep(700);   // the aircraft turns a while
          } },
        { "goto.bmp", 0x820a, "Go to exact location...", [](ui::Window& d) {
              d.pick(5004, 0);
              d.type(5003, "52");
              d.focus(5000);
          } },
    };
    for (const auto& p : pictures) {
        std::string failure = ui::drive([&] { host.command(p.command); }, [&] {
            auto d = ui::wait_for(p.caption);
            p.fill(d);
            // Gives the filled dialog time to repaint before it is captured.
            Sleep(500);
            if (!save_window(d.handle(), out + "\\" + p.file)) throw ui::Failure("cannot write " + std::string(p.file));
            // Each dialog is closed and waited for before the next command, so a capture never
            // shows two dialogs.
            d.escape();
            d.wait_closed();
        });
        if (!failure.empty()) {
            printf("%s: %s\n", p.file, failure.c_str());
            ++failures;
        } else {
            printf("%s\n", p.file);
        }
    }
    host.stop();
    host.unload();
    return failures;
}
