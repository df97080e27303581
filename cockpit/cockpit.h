// What the three cockpit dialogs share: the host's value-text service on dialog fields, the message
// of a refused field, giving a refused field the focus back, and opening a dialog.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "cockpit_values.h"

enum { FIELD_CHARS = 260 };

int __dlg_autopilot(void);
int __dlg_com_radios(void);
int __dlg_nav_radios(void);

// Gives the control named by the low 16 bits of `wparam` the focus and selects all of its text.
int __x_SetSelectFocus(HWND dialog, WPARAM wparam);
// Posted to a cockpit dialog to give a refused field the focus back once the focus change that
// refused it has ended; its procedure answers with __x_SetSelectFocus.
enum { WM_KIV_REFOCUS = WM_APP + 0x4B };

// Runs a cockpit dialog modally with dialog_active set; returns DialogBoxParamA's result.
int kiv_cockpit_dialog(int resource, DLGPROC procedure);

// 1 when units_setting says metres.
int kiv_metric(void);

// Reads a field into a zero-filled buffer of FIELD_CHARS.
void kiv_field_text(HWND dialog, int id, char text[FIELD_CHARS]);
// Parses a field with the host's service into *value, which starts as 0; 1 when the host accepts it.
int kiv_parse_field(HWND dialog, int id, uint32_t code, uint32_t* value);
// Formats a value with the host's service into a field.
void kiv_format_field(HWND dialog, int id, const void* value, uint32_t code);

// 1 when the pilot typed into the field since the dialog, or an accepted check, last wrote it.
int kiv_typed_into(HWND dialog, int id);

// OK stores only what the pilot changed: a field whose text is still the one the dialog showed when
// it opened leaves the host's value as it is (showing and parsing back need not give the same value:
// units are converted, the host rounds). kiv_note_shown records a control's text (a check box's
// state) once the dialog is filled; kiv_changed tells whether it differs from that now.
void kiv_note_shown(HWND dialog, int id);
int kiv_changed(HWND dialog, int id);

// Shows a refused field's message (printf-style) in a message box owned by the dialog; returns 0.
int kiv_refuse(HWND dialog, const char* caption, const char* format, ...);

// Ends the dialog; its fields are not validated any more as they lose the focus on the way out.
void kiv_end_dialog(HWND dialog, int result);

// A field the user left: `validate` shows the message and returns 0 when it refuses the field, which
// then gets the focus back (posted: the focus is still on its way to the next control). Not validated: a field left for Cancel, a field that loses the focus to a
// refused field's message box or to the focus going back to that field (so that two refused fields
// do not answer each other forever), and fields of a dialog that is ending.
void kiv_field_left(HWND dialog, WPARAM wparam, int (*validate)(HWND, WPARAM));
