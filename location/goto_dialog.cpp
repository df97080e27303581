// The go-to dialog: four fields, the recent positions, and the position record for the host.
#include "goto_dialog.h"
#include "position.h"
#include "recent.h"
#include "whole_position.h"
#include "../module/host.h"
#include "../module/globals.h"
#include "../module/dialog.h"
#include "../common/debug.h"
#include "../resources/resource.h"
#include <stdarg.h>
#include "../common/numbers.h"
#include <string.h>
#include <wchar.h>

PositionRecord __g_Position;
int32_t __g_Onground;

static int units_setting(void) { return host_field<uint16_t>(HOST_UNITS_SETTING); }

int __x_goto_status(HWND dialog, const char* format, ...)
{
    char text[TEXT_CHARS];
    va_list args;
    va_start(args, format);
    int n = kiv_vformat(text, sizeof text, format, args);
    va_end(args);
    if (n >= 1 && n < (int)sizeof text)
        SetDlgItemTextA(dialog, IDC_GOTO_STATUS, text);
    return n;
}

static void focus(HWND dialog, int id)
{
    SendMessageA(dialog, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(dialog, id), TRUE);
}

// ---- a whole position pasted or typed into the latitude or longitude field ----

// The fields' own window procedures, which the dialog's procedure for them passes everything on to.
static WNDPROC __m_lat_proc, __m_lon_proc;

enum { WHOLE_POSITION_CHARS = 2048 };   // a web map's long address too

// The altitude field's text for `metres`, in the unit the dialog shows; 0 when it shows none it knows,
// or when the text would read as -1, which OK takes for no altitude at all.
static int altitude_text(double metres, char* text, size_t size)
{
    const int units = units_setting();
    if (units != 0 && units != 1 && units != UNITS_METERS)
        return 0;
    const int n = kiv_format(text, size, "%.2f", units == UNITS_METERS ? metres : metres / 0.3048);
    float shown;
    return n > 0 && (size_t)n < size && kiv_scan_float(text, &shown) && shown != -1;
}

// Fills both fields, each in the form the dialog shows, when `text` is a whole position, and the
// altitude too when the position comes with one (in the unit the dialog shows; a text whose altitude
// the field cannot show is refused, never read without it); all four when it is an item of the
// recent positions as the list shows it (its altitude in the units the dialog shows). 1 then; 0 when
// the text is none of them. With `keeping_altitude` (at OK, where the pilot sees no field change), a
// position whose altitude differs from one the altitude field holds is not split: -1, for neither
// of the pilot's two altitudes is dropped.
static int split_whole_position(HWND dialog, const wchar_t* text, bool keeping_altitude = false)
{
    if (wcslen(text) > WHOLE_POSITION_CHARS)
        return 0;
    char utf8[WHOLE_POSITION_CHARS * 3 + 1];
    if (!WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL))
        return 0;
    double lat, lon;
    char alt[64], hdg[64];   // longer numbers are no item of the list
    const int item = kiv_read_recent_item(utf8, &lat, &lon, alt, hdg, sizeof alt);
    PositionText read = {};
    if (!item) {
        if (!kiv_read_position_text(utf8, &read) || (read.has_altitude && !altitude_text(read.altitude, alt, sizeof alt)))
            return 0;
        lat = read.latitude;
        lon = read.longitude;
        char held[64];
        if (read.has_altitude && keeping_altitude && GetDlgItemTextA(dialog, IDC_GOTO_ALT, held, sizeof held) &&
            strcmp(held, alt) != 0)
            return -1;
    }
    char shown[COORD_TEXT_CHARS];
    SetDlgItemTextA(dialog, IDC_GOTO_LAT, __x_lat2string(lat, shown, sizeof shown) ? shown : "");
    SetDlgItemTextA(dialog, IDC_GOTO_LON, __x_lon2string(lon, shown, sizeof shown) ? shown : "");
    if (item || read.has_altitude)
        SetDlgItemTextA(dialog, IDC_GOTO_ALT, alt);
    if (item)
        SetDlgItemTextA(dialog, IDC_GOTO_HDG, hdg);
    return 1;
}

// A field's text, as typed: split when it is a whole position (as split_whole_position).
static int split_typed(HWND dialog, int id, bool keeping_altitude = false)
{
    wchar_t text[WHOLE_POSITION_CHARS + 2];
    text[0] = 0;
    GetDlgItemTextW(dialog, id, text, sizeof text / sizeof *text);
    return split_whole_position(dialog, text, keeping_altitude);
}

// The clipboard's Unicode text, as copied (typographic signs and line breaks kept): split when it
// is a whole position; 0 when it is not, and the field then pastes it as any field does.
static int paste_whole_position(HWND field)
{
    if (!OpenClipboard(field))
        return 0;
    wchar_t text[WHOLE_POSITION_CHARS + 2];
    text[0] = 0;
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        if (const wchar_t* copied = (const wchar_t*)GlobalLock(block)) {
            lstrcpynW(text, copied, sizeof text / sizeof *text);
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    return split_whole_position(GetParent(field), text);
}

// Paste reaches a field as WM_PASTE (Ctrl+V, the field's context menu) or as Shift+Insert, which
// the field carries out itself.
static LRESULT CALLBACK WholePositionFieldProc(HWND field, UINT message, WPARAM wparam, LPARAM lparam)
{
    WNDPROC own = GetDlgCtrlID(field) == IDC_GOTO_LAT ? __m_lat_proc : __m_lon_proc;
    if (message == WM_PASTE && paste_whole_position(field))
        return 0;
    if (message == WM_KEYDOWN && wparam == VK_INSERT && GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) >= 0 &&
        paste_whole_position(field))
        return 0;
    return CallWindowProcW(own, field, message, wparam, lparam);
}

static void __x_goto_startup(HWND dialog)
{
    __m_lat_proc = (WNDPROC)SetWindowLongPtrW(GetDlgItem(dialog, IDC_GOTO_LAT), GWLP_WNDPROC, (LONG_PTR)WholePositionFieldProc);
    __m_lon_proc = (WNDPROC)SetWindowLongPtrW(GetDlgItem(dialog, IDC_GOTO_LON), GWLP_WNDPROC, (LONG_PTR)WholePositionFieldProc);
    __g_Glistc = 0;
    memset(__g_Glistv, 0, sizeof __g_Glistv);
    __g_Thisgoto = 0;
    __g_Onground = 1;
    __x_goto_read_mru();
    for (int i = 0; i < __g_Glistc; ++i) {
        const GotoEntry* e = __g_Glistv[i];
        char item[1024];
        kiv_format(item, sizeof item, "%s %s %s %s", e->lattext, e->lontext, e->alttext, e->hdgtext);
        LRESULT at = SendDlgItemMessageA(dialog, IDC_GOTO_RECENT, CB_ADDSTRING, 0, (LPARAM)item);
        if (at >= 0)
            SendDlgItemMessageA(dialog, IDC_GOTO_RECENT, CB_SETITEMDATA, (WPARAM)at, (LPARAM)i);
    }
    int units = units_setting();
    SetDlgItemTextA(dialog, IDC_GOTO_UNITS, units == 0 || units == 1 ? "Feet" : units == UNITS_METERS ? "Meters" : "Error");
    __x_goto_status(dialog, "Ready");
}

static void __x_goto_current(HWND dialog)
{
    char text[COORD_TEXT_CHARS];
    const char* lat = __x_lat2string(__x_lat48tolat(&host_field<uint8_t>(HOST_USER_LAT)), text, sizeof text);
    SetDlgItemTextA(dialog, IDC_GOTO_LAT, lat ? lat : "");
    const char* lon = __x_lon2string(__x_lon48tolon(&host_field<uint8_t>(HOST_USER_LON)), text, sizeof text);
    SetDlgItemTextA(dialog, IDC_GOTO_LON, lon ? lon : "");
    double alt = __x_alt48toalt(&host_field<uint8_t>(HOST_USER_ALT));
    if (units_setting() != UNITS_METERS)
        alt *= 3.2808;
    kiv_format(text, sizeof text, "%.2f", alt);
    SetDlgItemTextA(dialog, IDC_GOTO_ALT, text);
    kiv_format(text, sizeof text, "%.2f", __x_deg32todeg(host_field<uint32_t>(HOST_USER_HEADING)));
    SetDlgItemTextA(dialog, IDC_GOTO_HDG, text);
}

static void __x_goto_clear(HWND dialog)
{
    for (int id = IDC_GOTO_LAT; id <= IDC_GOTO_HDG; ++id)
        SetDlgItemTextA(dialog, id, "");
}

static int selected_entry(HWND dialog, LRESULT* selection)
{
    LRESULT sel = SendDlgItemMessageA(dialog, IDC_GOTO_RECENT, CB_GETCURSEL, 0, 0);
    if (sel == CB_ERR)
        return -1;
    LRESULT data = SendDlgItemMessageA(dialog, IDC_GOTO_RECENT, CB_GETITEMDATA, (WPARAM)sel, 0);
    if (data == CB_ERR || data < 0 || data >= __g_Glistc)
        return -1;
    if (selection)
        *selection = sel;
    return (int)data;
}

static void __x_goto_cbn_selchange(HWND dialog)
{
    int i = selected_entry(dialog, NULL);
    if (i < 0)
        return;
    const GotoEntry* e = __g_Glistv[i];
    SetDlgItemTextA(dialog, IDC_GOTO_LAT, e->lattext);
    SetDlgItemTextA(dialog, IDC_GOTO_LON, e->lontext);
    SetDlgItemTextA(dialog, IDC_GOTO_ALT, e->alt == -1 ? "" : e->alttext);
    SetDlgItemTextA(dialog, IDC_GOTO_HDG, e->hdg == -1 ? "" : e->hdgtext);
}

static void __x_goto_delete(HWND dialog)
{
    LRESULT sel = 0;
    int i = selected_entry(dialog, &sel);
    if (i < 0)
        return;
    __g_Glistv[i]->skip = 1;
    SendDlgItemMessageA(dialog, IDC_GOTO_RECENT, CB_DELETESTRING, (WPARAM)sel, 0);
    SendDlgItemMessageA(dialog, IDC_GOTO_RECENT, CB_SETCURSEL, (WPARAM)sel, 0);
}

static void __x_goto_delete_all(HWND dialog)
{
    for (int i = 0; i < __g_Glistc; ++i)
        __g_Glistv[i]->skip = 1;
    SendDlgItemMessageA(dialog, IDC_GOTO_RECENT, CB_RESETCONTENT, 0, 0);
}

static int refuse(HWND dialog, int field, const char* message)
{
    __x_free(__g_Thisgoto);
    __g_Thisgoto = 0;
    __x_goto_status(dialog, "%s", message);
    focus(dialog, field);
    return 0;
}

static void field_text(HWND dialog, int id, char* text)
{
    text[0] = 0;
    GetDlgItemTextA(dialog, id, text, TEXT_CHARS);
}

static int __x_goto_load(HWND dialog)
{
    GotoEntry* e = (GotoEntry*)__x_alloc(sizeof(GotoEntry));
    if (!e) {
        __x_goto_status(dialog, "ERROR:%X Memory allocation failed.\n", (unsigned)GetLastError());
        return 0;
    }
    __g_Thisgoto = e;
    char text[TEXT_CHARS];

    // A whole position typed into either field is split before the fields are read; one whose
    // altitude would replace another the pilot gave is refused in its field.
    static const int whole_fields[] = { IDC_GOTO_LAT, IDC_GOTO_LON };
    for (int id : whole_fields) {
        const int split = split_typed(dialog, id, true);
        if (split < 0)
            return refuse(dialog, id, id == IDC_GOTO_LAT ? "Invalid Latitude." : "Invalid Longitude.");
        if (split > 0)
            break;
    }

    // Every number in a field is used, or the field is refused as a value out of range is: a text
    // that is no whole position and that the one-coordinate reading would take only in part
    // ("47.4647, 8.5492, 0", "47 30 15 20", "47,30") never moves the aircraft. Nor does one without
    // any number ("KJFK", "N", "Zurich"), which that reading would take for 0; a blank field is 0.
    field_text(dialog, IDC_GOTO_LAT, text);
    if (!kiv_one_coordinate_reads_as_written(text) || !__x_latstringtodouble(text, &e->lat))
        return refuse(dialog, IDC_GOTO_LAT, "Invalid Latitude.");
    field_text(dialog, IDC_GOTO_LON, text);
    if (!kiv_one_coordinate_reads_as_written(text) || !__x_lonstringtodouble(text, &e->lon))
        return refuse(dialog, IDC_GOTO_LON, "Invalid Longitude.");

    double alt = -1;
    field_text(dialog, IDC_GOTO_ALT, text);
    if (text[0]) {
        // A recent position picked with its altitude left as the list shows it goes back at the
        // altitude stored: feet shown with two decimals do not give the stored metres again.
        const int picked = selected_entry(dialog, NULL);
        if (picked >= 0 && strcmp(text, __g_Glistv[picked]->alttext) == 0) {
            alt = __g_Glistv[picked]->alt;
        } else {
            float value;
            if (!kiv_scan_float(text, &value))
                return refuse(dialog, IDC_GOTO_ALT, "Invalid Altitude.");
            alt = value;
            if (alt != -1 && units_setting() != UNITS_METERS)
                alt *= 0.3048;
        }
        // Beyond 30000 m, and below what the host's altitude encoding holds, or not a number at all.
        if (!(alt <= 30000 && alt >= -2147483648.0))
            return refuse(dialog, IDC_GOTO_ALT, "Invalid Altitude.");
    }
    double hdg = -1;
    field_text(dialog, IDC_GOTO_HDG, text);
    if (text[0]) {
        float value;
        if (!kiv_scan_float(text, &value) || !(value >= -1 && value <= 360))
            return refuse(dialog, IDC_GOTO_HDG, "Invalid Heading.");
        hdg = value;
    }
    e->alt = alt;
    e->hdg = hdg;

    memset(&__g_Position, 0, sizeof __g_Position);
    __g_Position.lat48 = __x_lattolat48(e->lat);
    __g_Position.lon48 = __x_lontolon48(e->lon);
    if (alt == -1)
        memcpy(&__g_Position.alt48, &host_field<uint8_t>(HOST_USER_ALT), 8);
    else
        __g_Position.alt48 = __x_alttoalt48(alt);
    if (hdg == -1)
        __g_Position.heading32 = host_field<uint32_t>(HOST_USER_HEADING);
    else
        __g_Position.heading32 = __x_degtodeg32(hdg);
    __g_Onground = alt == 0 ? 1 : 0;
    __x_goto_status(dialog, "LAT(%f) LON(%f) ALT(%.2f) HDG(%.2f)", e->lat, e->lon, alt, hdg);
    return 1;
}

// The dialog's commands, from its buttons, its list and its fields.
static void __x_goto_command(HWND dialog, int id, int code)
{
    switch (id) {
    case IDOK:
        if (__x_goto_load(dialog)) {
            __x_goto_cleanup(dialog);
            EndDialog(dialog, 1);
        }
        break;
    case IDCANCEL:
        __x_goto_cleanup(dialog);
        EndDialog(dialog, 0);
        break;   // Cancel, Escape or the close box: the dialog ends
    case IDC_GOTO_RECENT:
        if (code == CBN_SELCHANGE)
            __x_goto_cbn_selchange(dialog);
        break;   // the list's other notifications
    case IDC_GOTO_LAT:
    case IDC_GOTO_LON:
        if (code == EN_KILLFOCUS)
            split_typed(dialog, id);
        break;
    case IDC_GOTO_CLEAR:
        __x_goto_clear(dialog);
        break;
    case IDC_GOTO_CURRENT:
        __x_goto_current(dialog);
        break;
    case IDC_GOTO_DELETE:
        __x_goto_delete(dialog);
        break;
    case IDC_GOTO_DELETE_ALL:
        __x_goto_delete_all(dialog);
    }
}

INT_PTR CALLBACK GotoDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        __x_goto_startup(dialog);
        return TRUE;
    case WM_COMMAND:
        __x_goto_command(dialog, LOWORD(wparam), HIWORD(wparam));
        return TRUE;   // a command is the dialog's own, whichever it is
    }
    return FALSE;
}

int __dlg_goto(void* record, int32_t* on_ground)
{
    if (!record || !on_ground) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    memset(record, 0, 36);
    const int result = __x_run_dialog(IDD_GOTO, GotoDialogProc);
    if (result == 1) {
        memcpy(record, &__g_Position, 36);
        *on_ground = __g_Onground;
    }
    return result;
}
