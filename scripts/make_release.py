#!/usr/bin/env python3
"""Builds the pilot's download: one zip that unpacks into Vantor's folder.

    MODULES/Kiv_Weather.dll            the 32-bit module, where Vantor looks for modules
    Kiv_Weather/pilots-guide.md        what each menu item does, with the pictures, and what to do
                                       when something goes wrong
    Kiv_Weather/pictures/*.png
    Kiv_Weather/Kiv_Weather.cfg        a sample configuration: every key at its default, explained
                                       (in its own folder, so that unpacking never replaces a pilot's
                                       own settings)
    Kiv_Weather/release-notes.md       what this version does differently

Usage: make_release.py DLL SOURCE_DIR OUT_ZIP
"""
import os
import sys
import zipfile

dll, source, out = sys.argv[1:4]
docs = os.path.join(source, "docs")
pictures = ["select_flight", "save_flight", "goto", "autopilot", "nav_radios", "com_radios", "options", "about",
            "main_window"]
entries = [(dll, "MODULES/Kiv_Weather.dll"),
           (os.path.join(docs, "pilots-guide.md"), "Kiv_Weather/pilots-guide.md"),
           (os.path.join(docs, "Kiv_Weather.cfg"), "Kiv_Weather/Kiv_Weather.cfg"),
           (os.path.join(docs, "release-notes.md"), "Kiv_Weather/release-notes.md")]
entries += [(os.path.join(docs, p + ".png"), "Kiv_Weather/pictures/" + p + ".png") for p in pictures]

os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
partial = out + ".part"
with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as z:
    for path, name in entries:
        with open(path, "rb") as f:
            data = f.read()
        info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))   # the same bytes from the same files
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = 0o644 << 16
        z.writestr(info, data)
os.replace(partial, out)
print(out)
