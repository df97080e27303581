// The stand-in host's aircraft for the About box: the list of the user's aircraft (records 2,680
// bytes apart), the user's aircraft's title, and the 3-D model control, window class "VNTDLG3D",
// which draws the aircraft it is given as a wireframe turning one step per host_model_view step.
//
// A record holds the title at byte 0, at byte 2304 a block whose first byte answers
// host_aircraft_is_r, at byte 2400 the index of the aircraft's shape in the host's table, and the
// two 16-byte blocks at 2572 and 2592 filled with 0xA5 (the module clears them before showing one).
#include "vantor_host.h"
#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace vantor {

static Host* H() { return Host::current(); }
static uint64_t P(const void* p) { return (uint64_t)(uintptr_t)p; }

enum { RECORD_BYTES = 2680, R_BLOCK = 2304, SHAPE_INDEX = 2400, ZAP1 = 2572, ZAP2 = 2592 };

static void op_get_aircraft_list(int32_t* count, void** list, uint32_t zero, uint32_t one)
{
    Host* h = H();
    h->record("host_get_aircraft_list", { P(count), P(list), zero, one });
    const size_t n = h->aircraft.size();
    uint8_t* records = n ? (uint8_t*)calloc(n, RECORD_BYTES) : nullptr;
    for (size_t i = 0; i < n; ++i) {
        uint8_t* r = records + i * RECORD_BYTES;
        snprintf((char*)r, 260, "%s", h->aircraft[i].title.c_str());
        if (h->aircraft_titles_unterminated)
            for (size_t at = 0; at < R_BLOCK; ++at) r[at] = (uint8_t)h->aircraft[i].title[at % h->aircraft[i].title.size()];
        r[R_BLOCK] = h->aircraft[i].r ? 1 : 0;
        memcpy(r + SHAPE_INDEX, &i, sizeof i);
        memset(r + ZAP1, 0xA5, 16);
        memset(r + ZAP2, 0xA5, 16);
    }
    if (records) h->aircraft_lists.insert(records);
    if (count) *count = h->aircraft_count_reported ? *h->aircraft_count_reported : (int32_t)n;
    if (list) *list = records;
}

static void op_free_aircraft_list(void** list)
{
    Host* h = H();
    h->record("host_free_aircraft_list", { P(list), list ? P(*list) : 0 });
    if (!list || !*list) return;
    auto it = h->aircraft_lists.find((uint8_t*)*list);
    if (it == h->aircraft_lists.end()) return;   // not a list of this host: left alone
    h->aircraft_lists.erase(it);
    free(*list);
    *list = nullptr;
}

static int op_get_aircraft_title(void* user_aircraft, uint32_t one, char* title, uint32_t size)
{
    Host* h = H();
    h->record("host_get_aircraft_title", { P(user_aircraft), one, size }, h->user_aircraft_title);
    if (!title || !size || h->user_aircraft_title.empty()) return 0;
    snprintf(title, size, "%s", h->user_aircraft_title.c_str());
    return 1;
}

static int op_aircraft_is_r(const uint8_t* block)
{
    H()->record("host_aircraft_is_r", { P(block) });
    return block && block[0] ? 1 : 0;
}

// ---- the model control ----

static const char MODEL_CLASS[] = "VNTDLG3D";

// The wireframe of a shape: a fuselage, wings and a tail, its proportions by the shape's index.
struct Point3 {
    double x, y, z;
};

static void draw_wireframe(HDC dc, const RECT& area, size_t shape, int angle)
{
    const double span = 0.9 + 0.25 * (double)(shape % 3), length = 1.0 + 0.2 * (double)(shape % 4);
    const Point3 p[] = {
        { 0, 0, length },        { 0, 0, -length },                                        // fuselage
        { -span, 0, 0.1 },       { span, 0, 0.1 },        { 0, 0, -0.25 },                 // wings
        { -0.35, 0, -length },   { 0.35, 0, -length },    { 0, 0.4, -length },             // tail
    };
    const int edges[][2] = { { 0, 1 }, { 2, 3 }, { 2, 4 }, { 3, 4 }, { 2, 0 }, { 3, 0 }, { 5, 6 }, { 1, 7 }, { 7, 5 }, { 7, 6 } };
    const double a = angle * 3.14159265358979 / 180.0, tilt = 0.35;
    const int cx = (area.left + area.right) / 2, cy = (area.top + area.bottom) / 2;
    const double scale = (area.right - area.left) / 5.0;
    POINT q[8];
    for (int i = 0; i < 8; ++i) {
        double x = p[i].x * cos(a) + p[i].z * sin(a), z = -p[i].x * sin(a) + p[i].z * cos(a);
        double y = p[i].y * cos(tilt) - z * sin(tilt);
        q[i].x = cx + (LONG)lround(x * scale);
        q[i].y = cy - (LONG)lround(y * scale);
    }
    for (const auto& e : edges) {
        MoveToEx(dc, q[e[0]].x, q[e[0]].y, NULL);
        LineTo(dc, q[e[1]].x, q[e[1]].y);
    }
}

// Draws the control's picture: its aircraft, or nothing.
void Host::draw_model(HWND control, HDC dc)
{
    RECT r;
    GetClientRect(control, &r);
    FillRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
    auto it = model_views.find(control);
    if (it == model_views.end() || !it->second.record) return;
    size_t shape;
    memcpy(&shape, it->second.record + SHAPE_INDEX, sizeof shape);
    draw_wireframe(dc, r, shape, it->second.angle);
    ++model_draws;
}

static LRESULT CALLBACK model_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        if (Host* h = H()) h->draw_model(w, dc);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_NCDESTROY:
        if (Host* h = H()) h->model_views.erase(w);
        break;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

// 1: show the record in the control, which becomes the control in use; 2: show nothing more in it;
// 3: one animation step of the control in use, showing the record given (the turn goes on), drawn
// at once.
static void op_model_view(uint32_t operation, const uint8_t* record, HWND control)
{
    Host* h = H();
    h->record("host_model_view", { operation, P(record), P(control) });
    switch (operation) {
    case 1:
        if (!control) return;
        h->model_views[control] = Host::ModelView{ record, 0 };
        h->model_control = control;
        InvalidateRect(control, NULL, TRUE);
        break;
    case 2:
        if (!control) return;
        h->model_views[control] = Host::ModelView{};
        if (h->model_control == control) h->model_control = nullptr;
        InvalidateRect(control, NULL, TRUE);
        break;
    case 3: {
        ++h->model_steps;
        auto it = h->model_views.find(h->model_control);
        if (!record || it == h->model_views.end()) return;
        it->second.record = record;
        it->second.angle = (it->second.angle + 6) % 360;
        const int draws = h->model_draws;
        InvalidateRect(it->first, NULL, FALSE);
        UpdateWindow(it->first);
        if (h->model_draws > draws) ++h->model_steps_drawn;
        break;
    }
    }
}

void Host::install_aircraft_ops()
{
    WNDCLASSA wc = {};
    wc.style = CS_GLOBALCLASS;   // the module's dialog template names it
    wc.lpfnWndProc = model_proc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = MODEL_CLASS;
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    RegisterClassA(&wc);

    set_entry(0x17, 8, (void*)&op_get_aircraft_list);
    set_entry(0x01, 133, (void*)&op_free_aircraft_list);
    set_entry(0x17, 14, (void*)&op_get_aircraft_title);
    set_entry(0x17, 27, (void*)&op_model_view);
    set_entry(0x26, 29, (void*)&op_aircraft_is_r);

    aircraft = { { "Kiv Trainer", true },      { "Alpine Glider", false },  { "Valley Courier", true },
                 { "Lakeside Floatplane", false }, { "Ridge Racer", true } };
    user_aircraft_title = "Valley Courier";
}

} // namespace vantor
