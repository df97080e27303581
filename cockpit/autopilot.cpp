// The autopilot dialog: the host's autopilot switches, targets and navigation mode in one panel.
#include "cockpit.h"
#include "../module/host.h"
#include "../resources/resource.h"
#include <initializer_list>

// Control ids of the dialog template. enable_all and update_throttle_hold treat some of them as
// consecutive runs (altitude to its unit, VS label to its unit, heading to its unit, and each hold
// box followed by its value and unit), so these ids must stay consecutive in this order.
enum {
    AP_MASTER = 8001, AP_LEVELER = 8002, AP_ATTITUDE = 8003, AP_ALTITUDE_HOLD = 8004, AP_ALTITUDE = 8005,
    AP_ALTITUDE_UNIT = 8006, AP_VS_LABEL = 8007, AP_VERTICAL_SPEED = 8008, AP_VS_UNIT = 8009,
    AP_HEADING_HOLD = 8010, AP_HEADING = 8011, AP_HEADING_UNIT = 8012, AP_AIRSPEED_HOLD = 8013, AP_AIRSPEED = 8014,
    AP_AIRSPEED_UNIT = 8015, AP_MACH_HOLD = 8016, AP_MACH = 8017, AP_MACH_UNIT = 8018, AP_YAW_DAMPER = 8019,
    AP_AUTOTHROTTLE = 8020, AP_TOGA = 8021, AP_NAV_LABEL = 8022, AP_NAV_MODE = 8023
};

static const char CAPTION[] = "Kiv_Weather - Autopilot";
// Listed in the mode numbers' order (0 off to 4 back course): a list index is a navigation mode
// both for CB_SETCURSEL at filling and for CB_GETCURSEL at OK.
static const char* const NAV_MODES[] = { "Off", "APR - Loc Glideslope Hold", "LOC - Localizer Hold",
                                         "NAV - NAV1 Course Hold", "BC - Back Course Hold" };
// Indexed by the NAV_FLAG_* order (glideslope, localizer, NAV1, back course), which is the array
// order kiv_nav_mode_of and kiv_nav_mode_flags use.
static const unsigned NAV_FLAG_FIELDS[NAV_FLAGS] = { HOST_AP_GLIDESLOPE_HOLD, HOST_AP_LOCALIZER_HOLD,
                                                     HOST_AP_NAV1_HOLD, HOST_AP_BACK_COURSE_HOLD };

// A reference into the host's own memory at that offset, read as 32 bits: assigning through it
// changes the host at once.
static uint32_t& flag(unsigned offset) { return host_field<uint32_t>(offset); }
static int checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
static void enable(HWND dialog, int id, int on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }
// Both ends are included, so first and last are themselves enabled or disabled.
static void enable_all(HWND dialog, int first, int last, int on)
{
    for (int id = first; id <= last; ++id)
        enable(dialog, id, on);
}

// ---- navigation mode ----

int __x_autopilot_get_nav_mode(void)
{
    // Copies the four host flags in NAV_FLAG order so kiv_nav_mode_of can name the mode.
    uint32_t flags[NAV_FLAGS];
    for (int i = 0; i < NAV_FLAGS; ++i)
        flags[i] = flag(NAV_FLAG_FIELDS[i]);
    int mode = kiv_nav_mode_of(flags);
    // A combination that is no mode (NAV1 and back course both set, say) clears all four host
    // flags and shows Off, so just opening the dialog can change the host.
    if (mode < 0) {
        for (int i = 0; i < NAV_FLAGS; ++i)
            flag(NAV_FLAG_FIELDS[i]) = 0;
        mode = 0;
    }
    return mode;
}

// A mode outside 1 to 4 clears all four flags; mode 1 sets both glideslope and localizer.
int __x_autopilot_set_nav_mode(int mode)
{
    uint32_t flags[NAV_FLAGS];
    kiv_nav_mode_flags(mode, flags);
    for (int i = 0; i < NAV_FLAGS; ++i)
        flag(NAV_FLAG_FIELDS[i]) = flags[i];
    return 1;
}

// ---- enable rules ----

void __x_autopilot_update_altitude_controls(HWND dialog)
{
    // With the master off, hold is 0 even if its box is checked, so the value fields follow the
    // master too.
    const int master = checked(dialog, AP_MASTER);
    const int hold = master && checked(dialog, AP_ALTITUDE_HOLD);
    enable(dialog, AP_ALTITUDE_HOLD, master);
    enable_all(dialog, AP_ALTITUDE, AP_ALTITUDE_UNIT, hold);
    // Vertical speed additionally needs the host's capability flag to be nonzero.
    enable_all(dialog, AP_VS_LABEL, AP_VS_UNIT, hold && flag(HOST_HAS_VERTICAL_SPEED_HOLD) != 0);
}

void __x_autopilot_update_heading_controls(HWND dialog)
{
    // Same rule as altitude: the hold box follows the master, and its value and unit need both
    // boxes checked.
    const int master = checked(dialog, AP_MASTER);
    enable(dialog, AP_HEADING_HOLD, master);
    enable_all(dialog, AP_HEADING, AP_HEADING_UNIT, master && checked(dialog, AP_HEADING_HOLD));
}

// Airspeed and Mach hold: available with the master on, the autothrottle armed and the aircraft able to.
static void update_throttle_hold(HWND dialog, int hold, unsigned available)
{
    // For AP_AIRSPEED_HOLD (8013), hold + 1 and hold + 2 are the value (8014) and unit (8015).
    const int on = checked(dialog, AP_MASTER) && checked(dialog, AP_AUTOTHROTTLE) && flag(available) != 0;
    enable(dialog, hold, on);
    enable_all(dialog, hold + 1, hold + 2, on && checked(dialog, hold));
}

void __x_autopilot_update_airspeed_controls(HWND dialog) { update_throttle_hold(dialog, AP_AIRSPEED_HOLD, HOST_HAS_AIRSPEED_HOLD); }
void __x_autopilot_update_mach_controls(HWND dialog) { update_throttle_hold(dialog, AP_MACH_HOLD, HOST_HAS_MACH_HOLD); }
void __x_autopilot_update_toga_controls(HWND dialog) { enable(dialog, AP_TOGA, checked(dialog, AP_AUTOTHROTTLE)); }

void __x_autopilot_update_controls(HWND dialog)
{
    const int master = checked(dialog, AP_MASTER);
    // These follow the master alone; the yaw damper and autothrottle boxes are always available.
    for (int id : { AP_LEVELER, AP_ATTITUDE, AP_NAV_LABEL, AP_NAV_MODE })
        enable(dialog, id, master);
    enable(dialog, AP_YAW_DAMPER, 1);
    enable(dialog, AP_AUTOTHROTTLE, 1);
    __x_autopilot_update_altitude_controls(dialog);
    __x_autopilot_update_heading_controls(dialog);
    __x_autopilot_update_airspeed_controls(dialog);
    __x_autopilot_update_mach_controls(dialog);
    // TOGA follows only the autothrottle box, whatever the master shows.
    __x_autopilot_update_toga_controls(dialog);
}

// A click on one of the lateral holds unchecks the other two, whatever it did to its own box.
void __x_autopilot_update_xox_controls(HWND dialog, WPARAM wparam)
{
    // Clicking AP_ATTITUDE, for example, unchecks the leveler and heading hold; the heading fields
    // are then refreshed because heading hold may just have been unchecked.
    for (int id : { AP_LEVELER, AP_ATTITUDE, AP_HEADING_HOLD })
        if (id != LOWORD(wparam))
            CheckDlgButton(dialog, id, BST_UNCHECKED);
    __x_autopilot_update_heading_controls(dialog);
}

// ---- fields ----

// Each field's check: the host's parse and the module's own range. Nothing is shown or changed.
static int check_altitude(HWND dialog, uint32_t* v)
{
    // Short-circuit: the range is tested only when the host parsed the text; the value is 16.16
    // metres whichever unit was typed.
    return kiv_parse_field(dialog, AP_ALTITUDE, VALUE_ALTITUDE, v) && *v <= ALTITUDE_MAX;
}
static int check_vertical_speed(HWND dialog, uint32_t* v)
{
    int lo, hi;
    kiv_vertical_speed_range(kiv_metric(), &lo, &hi);
    if (!kiv_parse_field(dialog, AP_VERTICAL_SPEED, VALUE_VERTICAL_SPEED, v))
        return 0;
    // The host's parse leaves a signed 16-bit speed in the low bits; reinterpreted before
    // comparing, so 0xFFFF reads as -1, not 65535.
    const int speed = (int16_t)(uint16_t)*v;
    return speed >= lo && speed <= hi;
}
// No range of the module's own: the host's parse alone decides.
static int check_heading(HWND dialog, uint32_t* v) { return kiv_parse_field(dialog, AP_HEADING, VALUE_HEADING, v); }
static int check_airspeed(HWND dialog, uint32_t* v)
{
    return kiv_parse_field(dialog, AP_AIRSPEED, VALUE_AIRSPEED, v) && *v <= AIRSPEED_MAX;
}
static int check_mach(HWND dialog, uint32_t* v) { return kiv_parse_field(dialog, AP_MACH, VALUE_MACH, v) && *v <= MACH_MAX; }

// Each field's message.
static int refuse_altitude(HWND dialog)
{
    // The same limit as ALTITUDE_MAX, stated in feet when the units are not metric.
    return kiv_refuse(dialog, CAPTION, "You must enter a value between 0 and %d", kiv_metric() ? 30450 : 99901);
}
static int refuse_vertical_speed(HWND dialog)
{
    int lo, hi;
    kiv_vertical_speed_range(kiv_metric(), &lo, &hi);
    return kiv_refuse(dialog, CAPTION, "You must enter a value between %d and %d", lo, hi);
}
static int refuse_heading(HWND dialog) { return kiv_refuse(dialog, CAPTION, "You must enter a value between 1 and 360"); }
static int refuse_airspeed(HWND dialog) { return kiv_refuse(dialog, CAPTION, "You must enter a value between 0 and 990"); }
static int refuse_mach(HWND dialog) { return kiv_refuse(dialog, CAPTION, "You must enter a value between 0.0 and 2.0"); }

// A parsed altitude as stored: in feet the host's conversion is corrected by one foot.
static uint32_t altitude_adjusted(uint32_t v) { return kiv_metric() ? v : v + ONE_FOOT; }

// Binds a control to its host type code, its check and its message; FIELDS' order is also the
// order of VALIDATORS and of the indexes in the __x_autopilot_validate_* functions.
struct Field {
    int id;
    uint32_t code;
    int (*check)(HWND, uint32_t*);
    int (*refuse)(HWND);
};
static const Field FIELDS[] = {
    { AP_ALTITUDE, VALUE_ALTITUDE, check_altitude, refuse_altitude },
    { AP_VERTICAL_SPEED, VALUE_VERTICAL_SPEED, check_vertical_speed, refuse_vertical_speed },
    { AP_HEADING, VALUE_HEADING, check_heading, refuse_heading },
    { AP_AIRSPEED, VALUE_AIRSPEED, check_airspeed, refuse_airspeed },
    { AP_MACH, VALUE_MACH, check_mach, refuse_mach },
};

// Validates a field the user left: refused, its message; accepted, its text rewritten canonically.
static int validate(HWND dialog, const Field& f)
{
    // On refusal the refuse function returns 0, which validate passes on so that kiv_field_left
    // posts the refocus.
    uint32_t v;
    if (!f.check(dialog, &v))
        return f.refuse(dialog);
    if (f.id == AP_ALTITUDE)
        v = altitude_adjusted(v);
    // The accepted value is written back as the host formats it, so the field shows exactly what
    // OK will store; altitude is adjusted first so the text reflects the stored value.
    kiv_format_field(dialog, f.id, &v, f.code);
    return 1;   // accepted
}

int __x_autopilot_validate_altitude_hold_var(HWND dialog) { return validate(dialog, FIELDS[0]); }
int __x_autopilot_validate_vertical_speed_hold_var(HWND dialog) { return validate(dialog, FIELDS[1]); }
int __x_autopilot_validate_heading_hold_var(HWND dialog) { return validate(dialog, FIELDS[2]); }
int __x_autopilot_validate_airspeed_hold_var(HWND dialog) { return validate(dialog, FIELDS[3]); }
int __x_autopilot_validate_mach_hold_var(HWND dialog) { return validate(dialog, FIELDS[4]); }

// A field the pilot left, checked by its own validator (FIELDS' order).
static int (*const VALIDATORS[])(HWND) = {
    __x_autopilot_validate_altitude_hold_var, __x_autopilot_validate_vertical_speed_hold_var,
    __x_autopilot_validate_heading_hold_var,  __x_autopilot_validate_airspeed_hold_var,
    __x_autopilot_validate_mach_hold_var,
};
static_assert(sizeof VALIDATORS / sizeof *VALIDATORS == sizeof FIELDS / sizeof *FIELDS, "a validator for each field");

// Finds the left field by LOWORD(wparam); an id outside FIELDS counts as accepted (1), so no
// refocus is posted for it.
static int validate_left(HWND dialog, WPARAM wparam)
{
    for (size_t i = 0; i < sizeof FIELDS / sizeof *FIELDS; ++i)
        if (FIELDS[i].id == LOWORD(wparam))
            return VALIDATORS[i](dialog);
    return 1;
}

// ---- filling and storing ----

static void check_box(HWND dialog, int id, unsigned offset) { CheckDlgButton(dialog, id, flag(offset)); }
// Caps how many characters the pilot can type; it does not check the value.
static void limit(HWND dialog, int id, int chars) { SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, (WPARAM)chars, 0); }

// Order matters: controls are filled and checked before the enable rules run, and kiv_note_shown
// comes last so the noted texts are the filled ones.
int __x_autopilot_init(HWND dialog)
{
    for (const char* mode : NAV_MODES)
        SendDlgItemMessageA(dialog, AP_NAV_MODE, CB_ADDSTRING, 0, (LPARAM)mode);
    // Reading the mode may clear the host's flags (see __x_autopilot_get_nav_mode) before the list
    // shows it.
    SendDlgItemMessageA(dialog, AP_NAV_MODE, CB_SETCURSEL, (WPARAM)__x_autopilot_get_nav_mode(), 0);

    check_box(dialog, AP_MASTER, HOST_AP_MASTER);
    check_box(dialog, AP_LEVELER, HOST_AP_WING_LEVELER);
    check_box(dialog, AP_ATTITUDE, HOST_AP_ATTITUDE_HOLD);
    check_box(dialog, AP_ALTITUDE_HOLD, HOST_AP_ALTITUDE_HOLD);

    const int metric = kiv_metric();
    kiv_format_field(dialog, AP_ALTITUDE, &flag(HOST_AP_ALTITUDE), VALUE_ALTITUDE);
    limit(dialog, AP_ALTITUDE, 5);
    SetDlgItemTextA(dialog, AP_ALTITUDE_UNIT, metric ? "Meters MSL" : "Feet MSL");

    // The host's feet per minute sit in the high 16 bits: 0x01F40000 shows 500, or metric (500 +
    // 1) * 0.304795 = 152.7, shown as 152.
    uint32_t speed = (uint32_t)kiv_vertical_speed_shown(flag(HOST_AP_VERTICAL_SPEED), metric);
    kiv_format_field(dialog, AP_VERTICAL_SPEED, &speed, VALUE_VERTICAL_SPEED);
    limit(dialog, AP_VERTICAL_SPEED, 6);
    SetDlgItemTextA(dialog, AP_VS_UNIT, metric ? "Meters/Min" : "Feet/Min");

    check_box(dialog, AP_HEADING_HOLD, HOST_AP_HEADING_HOLD);
    // Read as 16 bits, widened into a 32-bit local that the field formatting is given.
    uint32_t heading = host_field<uint16_t>(HOST_AP_HEADING);
    kiv_format_field(dialog, AP_HEADING, &heading, VALUE_HEADING);
    limit(dialog, AP_HEADING, 3);

    check_box(dialog, AP_AIRSPEED_HOLD, HOST_AP_AIRSPEED_HOLD);
    kiv_format_field(dialog, AP_AIRSPEED, &flag(HOST_AP_AIRSPEED), VALUE_AIRSPEED);
    limit(dialog, AP_AIRSPEED, 5);

    check_box(dialog, AP_MACH_HOLD, HOST_AP_MACH_HOLD);
    kiv_format_field(dialog, AP_MACH, &flag(HOST_AP_MACH), VALUE_MACH);
    limit(dialog, AP_MACH, 4);

    check_box(dialog, AP_AUTOTHROTTLE, HOST_AP_AUTOTHROTTLE_ARM);
    check_box(dialog, AP_TOGA, HOST_AP_TOGA);
    check_box(dialog, AP_YAW_DAMPER, HOST_AP_YAW_DAMPER);
    __x_autopilot_update_controls(dialog);

    // What the dialog shows now is the host's own; OK stores only what differs from it.
    for (const Field& f : FIELDS)
        kiv_note_shown(dialog, f.id);
    // Five fields and these eleven controls make sixteen, exactly SHOWN_FIELDS; kiv_note_shown
    // drops any further one, and kiv_changed then treats it as always changed.
    for (int id : { AP_MASTER, AP_LEVELER, AP_ATTITUDE, AP_ALTITUDE_HOLD, AP_HEADING_HOLD, AP_AIRSPEED_HOLD,
                    AP_MACH_HOLD, AP_AUTOTHROTTLE, AP_TOGA, AP_YAW_DAMPER, AP_NAV_MODE })
        kiv_note_shown(dialog, id);
    return 1;
}

// OK stores nothing while a field the pilot typed into and can still change would be refused on
// leaving it: that field's message, and the focus back on it. A field as the dialog filled it holds
// the host's own value, whatever it is, and a field is stored only when it would be accepted.
static int refused_at_ok(HWND dialog)
{
    // Only an enabled field the pilot typed into can block OK; the first one refused, in FIELDS
    // order, gets its message and the focus, and nothing is stored.
    for (const Field& f : FIELDS) {
        uint32_t v;
        if (kiv_typed_into(dialog, f.id) && IsWindowEnabled(GetDlgItem(dialog, f.id)) && !f.check(dialog, &v)) {
            f.refuse(dialog);
            __x_SetSelectFocus(dialog, (WPARAM)f.id);
            return 1;   // refused
        }
    }
    return 0;
}

// A box's flag is written only when the pilot changed the box (a host flag of 2 shows checked and
// stays 2).
static void store_box(HWND dialog, int id, unsigned offset)
{
    // A host value of 2 shows checked, so unless the pilot toggles the box it is never turned into
    // 1.
    if (kiv_changed(dialog, id))
        flag(offset) = checked(dialog, id) ? 1 : 0;
}

// OK: in the order of the host's fields, each control the pilot changed.
int __x_autopilot_set_globals(HWND dialog)
{
    // CB_ERR (nothing selected) leaves the four host flags as they are.
    LRESULT mode = SendDlgItemMessageA(dialog, AP_NAV_MODE, CB_GETCURSEL, 0, 0);
    if (mode != CB_ERR && kiv_changed(dialog, AP_NAV_MODE))
        __x_autopilot_set_nav_mode((int)mode);
    store_box(dialog, AP_MASTER, HOST_AP_MASTER);
    store_box(dialog, AP_LEVELER, HOST_AP_WING_LEVELER);
    store_box(dialog, AP_ATTITUDE, HOST_AP_ATTITUDE_HOLD);
    store_box(dialog, AP_ALTITUDE_HOLD, HOST_AP_ALTITUDE_HOLD);
    uint32_t v;
    // A changed field that fails its check (possible only for one disabled or not typed into) is
    // skipped without a message; the host keeps its value.
    if (kiv_changed(dialog, AP_ALTITUDE) && check_altitude(dialog, &v))
        flag(HOST_AP_ALTITUDE) = altitude_adjusted(v);
    if (kiv_changed(dialog, AP_VERTICAL_SPEED) && check_vertical_speed(dialog, &v))
        flag(HOST_AP_VERTICAL_SPEED) = kiv_vertical_speed_stored((int16_t)(uint16_t)v, kiv_metric());
    store_box(dialog, AP_HEADING_HOLD, HOST_AP_HEADING_HOLD);
    if (kiv_changed(dialog, AP_HEADING) && check_heading(dialog, &v))
        host_field<uint16_t>(HOST_AP_HEADING) = (uint16_t)v;
    store_box(dialog, AP_AIRSPEED_HOLD, HOST_AP_AIRSPEED_HOLD);
    if (kiv_changed(dialog, AP_AIRSPEED) && check_airspeed(dialog, &v))
        flag(HOST_AP_AIRSPEED) = v;
    store_box(dialog, AP_MACH_HOLD, HOST_AP_MACH_HOLD);
    if (kiv_changed(dialog, AP_MACH) && check_mach(dialog, &v))
        flag(HOST_AP_MACH) = v;
    store_box(dialog, AP_AUTOTHROTTLE, HOST_AP_AUTOTHROTTLE_ARM);
    store_box(dialog, AP_TOGA, HOST_AP_TOGA);
    store_box(dialog, AP_YAW_DAMPER, HOST_AP_YAW_DAMPER);
    return 1;
}

INT_PTR CALLBACK __AutopilotDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        __x_autopilot_init(dialog);
        return TRUE;   // the focus to the first control
    }
    // Posted by kiv_field_left once a refused field has lost the focus; this moves the focus back
    // and selects its text.
    if (message == WM_KIV_REFOCUS)
        return __x_SetSelectFocus(dialog, wparam);
    if (message != WM_COMMAND)
        return FALSE;
    const int id = LOWORD(wparam), code = HIWORD(wparam);
    switch (id) {
    case IDOK:
        // A refusal keeps the dialog open with nothing stored; only then are the changed controls
        // written and the dialog ended.
        if (!refused_at_ok(dialog)) {
            __x_autopilot_set_globals(dialog);
            kiv_end_dialog(dialog, 1);
        }
        return TRUE;
    case IDCANCEL:
        // Nothing is stored; kiv_end_dialog marks the dialog as ending so that fields losing the
        // focus on the way out are not validated.
        kiv_end_dialog(dialog, 1);
        return TRUE;
    }
    if (code == BN_CLICKED) {
        switch (id) {
        case AP_MASTER: __x_autopilot_update_controls(dialog); return TRUE;
        case AP_LEVELER: case AP_ATTITUDE: case AP_HEADING_HOLD: __x_autopilot_update_xox_controls(dialog, wparam); return TRUE;
        case AP_ALTITUDE_HOLD: __x_autopilot_update_altitude_controls(dialog); return TRUE;
        case AP_AIRSPEED_HOLD: __x_autopilot_update_airspeed_controls(dialog); return TRUE;
        case AP_MACH_HOLD: __x_autopilot_update_mach_controls(dialog); return TRUE;
        // The airspeed, Mach and TOGA enable rules all read the autothrottle box, so each is
        // rerun.
        case AP_AUTOTHROTTLE:
            __x_autopilot_update_airspeed_controls(dialog);
            __x_autopilot_update_mach_controls(dialog);
            __x_autopilot_update_toga_controls(dialog);
            return TRUE;
        }
    }
    // Only the five value fields are validated on losing the focus; other controls' focus changes
    // are ignored.
    if (code == EN_KILLFOCUS) {
        for (const Field& f : FIELDS)
            if (f.id == id) {
                kiv_field_left(dialog, wparam, validate_left);
                return TRUE;
            }
    }
    return FALSE;   // a command the dialog does not act on
}

// kiv_cockpit_dialog clears the noted texts before running, unless another dialog is already open.
int __dlg_autopilot(void) { return kiv_cockpit_dialog(IDD_AUTOPILOT, __AutopilotDialogProc); }
