// Text fields and combo boxes of the 32-bit stand-in host and test programs.
//
// Under wine64's WoW64 mode on the build machines, Wine's own 32-bit edit control crashes once it
// holds text and its combo box cannot be created: the 32-bit half of Wine's GDI they lay text out
// with does nothing there. A 32-bit program of ours therefore replaces the "Edit" and "ComboBox"
// window classes of its own process with the controls of text_controls.cpp before it creates any
// window. They keep text, selection, the modified flag, the length limit, the list and the
// notifications as Windows' controls do for what the module and the tests use, take typing, paste
// and the dialog keys, and draw nothing. tests/text_controls_test.cpp holds them to the same table
// of behaviours that Wine's real controls pass in the 64-bit run.
#pragma once

namespace vantor {

// Puts the stand-ins in place of the system's controls for this process, once. In 32-bit code this
// must run before the first dialog; it returns true when the stand-ins are in use. In 64-bit code it
// does nothing and returns false: there the system's own controls work.
bool use_standin_text_controls();
bool standin_text_controls_in_use();

} // namespace vantor
