#!/usr/bin/env python3
"""Builds the pilot's download: one zip that unpacks into Vantor's folder.

    readme.txt                         where the module goes, and to open the guide page
    MODULES/Kiv_Weather.dll            the 32-bit module, where Vantor looks for modules
    Kiv_Weather/pilots-guide.html      the guide as a page for any browser, its pictures in place
    Kiv_Weather/pilots-guide.md        the same guide as text: what each menu item does, with the
                                       pictures, and what to do when something goes wrong
    Kiv_Weather/pictures/*.png
    Kiv_Weather/Kiv_Weather.cfg        a sample configuration: every key at its default, explained
                                       (in its own folder, so that unpacking never replaces a pilot's
                                       own settings)
    Kiv_Weather/release-notes.md       what this version does differently

The page is rendered from docs/pilots-guide.md by cmark-gfm, the reference implementation of the
GitHub-flavoured Markdown the guide is written in (its tables included), inside a small page of our own
with its title and a style sheet; it needs no network.

Usage: make_release.py DLL SOURCE_DIR OUT_ZIP
"""
import html
import os
import re
import shutil
import subprocess
import sys
import zipfile

dll, source, out = sys.argv[1:4]
docs = os.path.join(source, "docs")
pictures = ["select_flight", "save_flight", "goto", "autopilot", "nav_radios", "com_radios", "options", "about",
            "main_window"]

README = """Kiv_Weather, an add-on module for Vantor 7.50

Unpack this zip into your Vantor folder (the one that holds Vantor's MODULES
folder): MODULES\\Kiv_Weather.dll lands where Vantor looks for modules, and
everything else in a folder of its own, Kiv_Weather. Start Vantor, and the
&Kiv menu is on its menu bar.

The pilot's guide: open Kiv_Weather\\pilots-guide.html in your web browser.
A sample configuration, every setting explained: Kiv_Weather\\Kiv_Weather.cfg
What this version does differently: Kiv_Weather\\release-notes.md
"""

PAGE = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>{title}</title>
<style>
body {{ font-family: Segoe UI, Tahoma, Arial, sans-serif; font-size: 15px; line-height: 1.45;
       max-width: 56em; margin: 1.5em auto; padding: 0 1em; color: #222; background: #fff; }}
h1, h2, h3 {{ line-height: 1.2; }}
h2 {{ border-bottom: 1px solid #ccc; padding-bottom: .2em; margin-top: 1.8em; }}
code {{ font-family: Consolas, "Courier New", monospace; background: #f3f3f3; padding: 0 .2em; }}
pre {{ background: #f3f3f3; padding: .6em; overflow: auto; }}
pre code {{ padding: 0; }}
table {{ border-collapse: collapse; margin: .8em 0; }}
th, td {{ border: 1px solid #bbb; padding: .25em .6em; text-align: left; vertical-align: top; }}
th {{ background: #eee; }}
img {{ max-width: 100%; border: 1px solid #ccc; margin: .4em 0; }}
</style>
</head>
<body>
{body}</body>
</html>
"""


def guide_page(markdown):
    renderer = shutil.which("cmark-gfm")
    if not renderer:
        sys.exit("make_release.py: cmark-gfm is missing (Debian's package cmark-gfm; scripts/setup.sh installs it)")
    body = subprocess.run([renderer, "--to", "html", "-e", "table", "-e", "strikethrough", "-e", "autolink"],
                          input=markdown, capture_output=True, check=True).stdout.decode("utf-8")
    title = re.search(r"^# (.+)$", markdown.decode("utf-8"), re.M)
    return PAGE.format(title=html.escape(title.group(1) if title else "Kiv_Weather"), body=body).encode("utf-8")


with open(os.path.join(docs, "pilots-guide.md"), "rb") as f:
    guide = f.read()
entries = [(README.replace("\n", "\r\n").encode("ascii"), "readme.txt"),   # for Notepad's sake
           (dll, "MODULES/Kiv_Weather.dll"),
           (guide_page(guide), "Kiv_Weather/pilots-guide.html"),
           (guide, "Kiv_Weather/pilots-guide.md"),
           (os.path.join(docs, "Kiv_Weather.cfg"), "Kiv_Weather/Kiv_Weather.cfg"),
           (os.path.join(docs, "release-notes.md"), "Kiv_Weather/release-notes.md")]
entries += [(os.path.join(docs, p + ".png"), "Kiv_Weather/pictures/" + p + ".png") for p in pictures]

os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
partial = out + ".part"
with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as z:
    for content, name in entries:
        if isinstance(content, str):   # a file's path
            with open(content, "rb") as f:
                content = f.read()
        info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))   # the same bytes from the same files
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = 0o644 << 16
        z.writestr(info, content)
os.replace(partial, out)
print(out)
