#!/usr/bin/env python3
"""Checks the pilot's download: its layout, the module in it (the 32-bit release build of this tree,
with only the allowed imports and its version block), that every other file is the one in docs/, and
that the guide's page shows every picture from the zip, has the guide's headings in order and its
tables, lost nothing as raw HTML, and reaches nothing outside the zip.

Usage: check_release.py ZIP DLL SOURCE_DIR
"""
import html.parser
import os
import posixpath
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

import pefile

zip_path, dll_path, source = sys.argv[1:4]
docs = os.path.join(source, "docs")
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


PICTURES = ["select_flight", "save_flight", "goto", "autopilot", "nav_radios", "com_radios", "options", "about",
            "main_window"]
EXPECTED = {"readme.txt", "MODULES/Kiv_Weather.dll", "Kiv_Weather/pilots-guide.html", "Kiv_Weather/pilots-guide.md",
            "Kiv_Weather/Kiv_Weather.cfg", "Kiv_Weather/release-notes.md"} | {f"Kiv_Weather/pictures/{p}.png" for p in PICTURES}
MADE_HERE = {"readme.txt", "MODULES/Kiv_Weather.dll", "Kiv_Weather/pilots-guide.html"}   # not copies of docs/

with zipfile.ZipFile(zip_path) as z:
    names = set(z.namelist())
    check(names == EXPECTED, f"layout: missing {sorted(EXPECTED - names)}, extra {sorted(names - EXPECTED)}")
    check(z.testzip() is None, "a damaged member")
    files = {n: z.read(n) for n in names & EXPECTED}

dll = files.get("MODULES/Kiv_Weather.dll", b"")
with open(dll_path, "rb") as f:
    check(dll == f.read(), "the module in the zip is not the one built")

pe = pefile.PE(data=dll)
check(pe.FILE_HEADER.Machine == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"], "the module is not 32-bit")
# The release build: no symbol table, no debug directory.
check(pe.FILE_HEADER.NumberOfSymbols == 0 and pe.FILE_HEADER.PointerToSymbolTable == 0, "the module keeps its symbols")
check(not hasattr(pe, "DIRECTORY_ENTRY_DEBUG"), "the module has debug information")
# Its version block.
fixed = pe.VS_FIXEDFILEINFO[0] if hasattr(pe, "VS_FIXEDFILEINFO") else None
check(fixed is not None, "no version block")
if fixed is not None:
    version = (fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF, fixed.FileVersionLS >> 16, fixed.FileVersionLS & 0xFFFF)
    check(version == (7, 5, 7, 3067), f"file version {version}")
    check(re.search(r"Kiv_Weather-(\d+\.\d+\.\d+\.\d+)\.zip$", zip_path).group(1) == "%d.%d.%d.%d" % version,
          "the zip's name does not carry the module's version")
strings = {}
for info in getattr(pe, "FileInfo", []):
    for entry in info:
        for table in getattr(entry, "StringTable", []):
            strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
check(strings.get("FileVersion") == "7.5.7.3067", f"the version text is {strings.get('FileVersion')}")

# Its exports and imports, as the deliverable's own check has them.
with tempfile.TemporaryDirectory() as t:
    extracted = os.path.join(t, "Kiv_Weather.dll")
    with open(extracted, "wb") as f:
        f.write(dll)
    r = subprocess.run([sys.executable, os.path.join(source, "tests", "check_deliverable.py"), extracted],
                       capture_output=True, text=True)
    check(r.returncode == 0, "the module in the zip: " + (r.stdout + r.stderr).strip())

# Every other file as docs/ holds it; the guide shows only pictures that are in the zip.
for name, data in files.items():
    if name in MADE_HERE:
        continue
    local = os.path.join(docs, os.path.basename(name))
    with open(local, "rb") as f:
        check(data == f.read(), f"{name} differs from docs/{os.path.basename(name)}")
guide = files.get("Kiv_Weather/pilots-guide.md", b"").decode("utf-8")
for link in re.findall(r"\]\((pictures/[^)]+)\)", guide):
    check("Kiv_Weather/" + link in names, f"the guide shows {link}, which is not in the zip")
check(len(re.findall(r"\]\((pictures/[^)]+)\)", guide)) >= len(PICTURES), "the guide does not show every picture")


# The guide's page: every picture it shows is in the zip and every picture is shown; every link and
# source stays in the zip.
class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.images, self.links, self.headings, self.ids, self.tables = [], [], [], set(), 0
        self._heading = None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if "id" in a:
            self.ids.add(a["id"])
        if tag == "img":
            self.images.append(a.get("src", ""))
        if tag == "table":
            self.tables += 1
        for attr in ("href", "src", "data", "poster", "action", "formaction", "background"):
            if attr in a:
                self.links.append(a[attr])
        if "srcset" in a:
            self.links += [c.split()[0] for c in a["srcset"].split(",") if c.split()]
        if re.fullmatch(r"h[1-6]", tag):
            self._heading = ""

    def handle_endtag(self, tag):
        if re.fullmatch(r"h[1-6]", tag) and self._heading is not None:
            self.headings.append(" ".join(self._heading.split()))
            self._heading = None

    def handle_data(self, data):
        if self._heading is not None:
            self._heading += data


page = Page()
page_text = files.get("Kiv_Weather/pilots-guide.html", b"").decode("utf-8")
page.feed(page_text)
check(re.search(rb'<meta charset="utf-8">', files.get("Kiv_Weather/pilots-guide.html", b"")) is not None,
      "the page does not say it is UTF-8")
for src in page.images:
    check("Kiv_Weather/" + posixpath.normpath(src) in names, f"the page shows {src}, which is not in the zip")
check({posixpath.basename(s) for s in page.images} >= {p + ".png" for p in PICTURES},
      f"the page does not show every picture: {sorted(page.images)}")
for link in page.links:
    if link.startswith("#"):
        check(link[1:] in page.ids, f"the page links to {link}, which it does not have")
        continue
    leaves = re.match(r"[a-zA-Z][a-zA-Z0-9+.-]*:", link) or link.startswith("/") or link.startswith("\\")
    target = posixpath.normpath(posixpath.join("Kiv_Weather", link.split("#")[0]))
    check(not leaves and target in names, f"the page links to {link}, outside the zip")


# The guide as the renderer parses it (its syntax tree, not a reading of our own): the page has its
# headings in order and as many tables, and nothing of it was dropped as raw HTML, which the renderer
# leaves out with no more than a comment.
renderer = shutil.which("cmark-gfm")
check(renderer is not None, "cmark-gfm is missing")
if renderer:
    tree = ET.fromstring(subprocess.run([renderer, "--to", "xml", "-e", "table"], input=guide.encode("utf-8"),
                                        capture_output=True, check=True).stdout)
    ns = "{http://commonmark.org/xml/1.0}"
    def words(heading):   # the text of its inline nodes; a line break is a blank (the XML's own layout is none)
        return " ".join("".join(" " if e.tag.endswith("break") else (e.text or "") for e in heading.iter()
                                if e is not heading).split())
    guide_headings = [words(h) for h in tree.iter(ns + "heading")]
    check(len(guide_headings) > 10, f"the guide has {len(guide_headings)} headings")
    missing = [h for h in guide_headings if h not in page.headings]
    check(missing == [], f"the guide's headings {missing} are no headings of the page")
    check(missing != [] or page.headings == guide_headings,
          "the page's headings are not the guide's, in its order: " + repr(page.headings))
    tables = len(list(tree.iter(ns + "table")))
    check(page.tables == tables, f"the guide has {tables} tables, the page {page.tables}")
check("raw HTML omitted" not in page_text, "the renderer left out raw HTML of the guide")
# No resource from outside by way of the style sheet either.
check(re.search(r"url\(|@import", page_text, re.I) is None, "the page's style sheet loads something")

# readme.txt, read in Notepad: Windows line ends, where the module goes, and the page to open.
readme = files.get("readme.txt", b"").decode("ascii")
check("\r\n" in readme and "\n" not in readme.replace("\r\n", ""), "readme.txt has other line ends than Windows'")
for must in ("MODULES\\Kiv_Weather.dll", "Kiv_Weather\\pilots-guide.html"):
    check(must in readme, f"readme.txt does not name {must}")

# The sample configuration: comments on their own lines only (the module would read a comment after a
# value as part of it), and every key the module reads.
cfg = files.get("Kiv_Weather/Kiv_Weather.cfg", b"").decode("ascii")
for line in cfg.splitlines():
    check(";" not in line or line.lstrip().startswith(";"), f"a comment after a value: {line}")
for key in ("EnableDebug", "SystemTime", "SequentialAircraftDisplay", "LoadZavuz", "ChangeDisplay"):
    check(re.search(rf"^{key}=", cfg, re.M) is not None, f"the sample configuration lacks {key}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print(f"{zip_path}: {len(names)} files, the module {len(dll)} bytes")
