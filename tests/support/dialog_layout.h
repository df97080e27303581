// Checks a dialog built from one of the module's templates against the template's table: size,
// style, and every control in order with its ID, class, text, rectangle and style bits.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

namespace ui {

struct ControlSpec {
    int id;
    const char* cls;     // window class, compared without regard to case
    const char* text;    // null: not compared
    int x, y, cx, cy;    // dialog units; cx or cy < 0: not compared (a combo box, an icon size themselves)
    DWORD style;         // bits that must be set (a border may be drawn as a client edge instead); for a
                         // button or a static, its kind (the low bits) exactly
};

// Throws ui::Failure naming the first difference. The dialog must have a caption, and a system menu
// exactly when `system_menu` says so.
void check_layout(HWND dialog, int cx, int cy, const std::vector<ControlSpec>& controls, bool system_menu = false);

// A control as a dialog template in a module's resources holds it (DIALOGEX), before any window is
// made of it: what the resource compiler wrote.
struct TemplateItem {
    int id;
    std::string cls;     // its class, a predefined one by its name ("Static"), as the template names it
    DWORD style;
    int x, y, cx, cy;
};
// Throws ui::Failure when the module has no such template or it is not a DIALOGEX.
std::vector<TemplateItem> template_items(HMODULE module, int resource);

} // namespace ui
