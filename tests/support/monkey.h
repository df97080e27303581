// A pilot at random: acts on whatever dialog or message box of the process is open, with random and
// hostile input (long texts, bytes no code page holds, whole positions, numbers out of every range),
// clicks, picks and keys, and in the end closes it. Used by the soak and the allocation sweep, which
// run the host on the test's thread while this acts from another.
#pragma once
#include <windows.h>
#include <atomic>
#include <functional>
#include <random>
#include <string>

namespace monkey {

// What a run met: dialogs, the pilot's actions in them, message boxes answered.
struct Counts {
    int dialogs = 0, actions = 0, boxes = 0;
    Counts& operator+=(const Counts& o)
    {
        dialogs += o.dialogs;
        actions += o.actions;
        boxes += o.boxes;
        return *this;
    }
};

// Runs `action` (which may open dialogs) on this thread and acts on every dialog it opens from a
// second thread until `action` returns: at random when `rng` is given, else only by closing each
// dialog with the scripted `steps` first (null: at once).
struct Script {
    // Called with the dialog's window and caption; does what a pilot means to do in it. A dialog
    // still open afterwards is closed.
    std::function<void(HWND dialog, const std::string& caption)> steps;
};
Counts run(const std::function<void()>& action, std::mt19937* rng, const Script* script = nullptr);

// Random text of up to `max` characters: digits, signs, letters, marks, high bytes, whole positions.
std::string random_text(std::mt19937& rng, size_t max);

} // namespace monkey
