#!/usr/bin/env python3
"""Checks the 32-bit Kiv_Weather.dll from the file: machine, exports by name, and the import table."""
import os
import re
import struct
import subprocess
import sys
import pefile

GCC = {
    "_ZN11MissionTimeC1Ev", "_ZN11MissionTimeC2Ev", "_ZN11MissionTimeC1ERKS_", "_ZN11MissionTimeC2ERKS_",
    "_ZN11MissionTimeD1Ev", "_ZN11MissionTimeD2Ev", "_ZN11MissionTimeaSERKS_", "_ZNK11MissionTimeeqERKS_",
    "_ZNK11MissionTimeneERKS_", "_ZNK11MissionTimeltERKS_", "_ZNK11MissionTimegtERKS_",
    "_ZN11MissionTime4InitEjjj", "_ZNK11MissionTime7IsValidEv", "_ZNK11MissionTime7GetHourEv",
    "_ZNK11MissionTime9GetMinuteEv", "_ZNK11MissionTime9GetSecondEv", "_ZN11MissionTime7FromStrEPKc",
    "_ZNK11MissionTime5ToStrEPcb", "_ZN6CEventaSERKS_", "_ZN8WaypointaSERKS_",
}
# Microsoft-decorated name -> the member it must share an address with (None: a constructor shim).
MSVC = {
    "??0MissionTime@@QAE@XZ": None,
    "??0MissionTime@@QAE@ABV0@@Z": None,
    "??1MissionTime@@QAE@XZ": "_ZN11MissionTimeD1Ev",
    "??4MissionTime@@QAEAAV0@ABV0@@Z": "_ZN11MissionTimeaSERKS_",
    "??8MissionTime@@QBE_NABV0@@Z": "_ZNK11MissionTimeeqERKS_",
    "??9MissionTime@@QBE_NABV0@@Z": "_ZNK11MissionTimeneERKS_",
    "??MMissionTime@@QBE_NABV0@@Z": "_ZNK11MissionTimeltERKS_",
    "??OMissionTime@@QBE_NABV0@@Z": "_ZNK11MissionTimegtERKS_",
    "?Init@MissionTime@@QAE_NIII@Z": "_ZN11MissionTime4InitEjjj",
    "?IsValid@MissionTime@@QBE_NXZ": "_ZNK11MissionTime7IsValidEv",
    "?GetHour@MissionTime@@QBEIXZ": "_ZNK11MissionTime7GetHourEv",
    "?GetMinute@MissionTime@@QBEIXZ": "_ZNK11MissionTime9GetMinuteEv",
    "?GetSecond@MissionTime@@QBEIXZ": "_ZNK11MissionTime9GetSecondEv",
    "?FromStr@MissionTime@@QAE_NPBD@Z": "_ZN11MissionTime7FromStrEPKc",
    "?ToStr@MissionTime@@QBEXPAD_N@Z": "_ZNK11MissionTime5ToStrEPcb",
    "??4CEvent@@QAEAAV0@ABV0@@Z": "_ZN6CEventaSERKS_",
    "??4Waypoint@@QAEAAV0@ABV0@@Z": "_ZN8WaypointaSERKS_",
}
EXPECTED_EXPORTS = {"Linkage", "ImportTable", "DllGetVersion"} | GCC | set(MSVC)
# The Windows system DLLs the module is allowed to need; a new one is a decision, made here.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "version.dll", "msvcrt.dll"}
HOST_ORDINALS = {"ai_playr.dll": {489, 79, 150, 187}, "vntres.dll": {506}}

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


pe = pefile.PE(sys.argv[1])
check(pe.FILE_HEADER.Machine == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"], "not a 32-bit x86 image")
check(pe.is_dll(), "not a DLL")

exports = {e.name.decode(): e.address for e in pe.DIRECTORY_ENTRY_EXPORT.symbols if e.name}
missing = EXPECTED_EXPORTS - set(exports)
extra = set(exports) - EXPECTED_EXPORTS
check(not missing, f"missing exports: {sorted(missing)}")
check(not extra, f"unexpected exports: {sorted(extra)}")
for msvc, gcc in MSVC.items():
    if gcc and msvc in exports and gcc in exports:
        check(exports[msvc] == exports[gcc], f"{msvc} is not an alias of {gcc}")

imports = {}
for d in pe.DIRECTORY_ENTRY_IMPORT:
    imports[d.dll.decode().lower()] = d.imports
for dll, entries in imports.items():
    if dll in HOST_ORDINALS:
        for imp in entries:
            check(imp.import_by_ordinal, f"{dll} imported by name: {imp.name}")
            check(imp.ordinal in HOST_ORDINALS[dll], f"{dll} ordinal {imp.ordinal} is not one the host exports")
    else:
        check(dll in SYSTEM_DLLS, f"imports {dll}, which is not a Windows system DLL")
# The C runtime's number and character functions follow the process's locale, which belongs to the
# host (a localised host or another module may set a decimal comma): the module formats and reads its
# numbers itself, and never sets the locale.
LOCALE_DEPENDENT = re.compile(r"printf|scanf|^_?strto|^_?wcsto|^_?ato|^_?wto|^_?isctype$|pctype|mb_cur_max|locale|^_?[efg]cvt|^_?is(alnum|alpha|blank|cntrl|digit|graph|lower|print|punct|space|upper|xdigit)$|^_?to(upper|lower)$"
                              r"|^_?str(coll|xfrm|ftime)$|^_?(mbstowcs|wcstombs|mbtowc|wctomb|mblen)$")
msvcrt = [i.name.decode() for i in imports.get("msvcrt.dll", []) if i.name]
# Only the runtime's own report of a failed pseudo-relocation (mingw-w64's start-up code) writes with
# vfprintf: a message of text, an address and a count of bits, before any of the module's code runs.
RUNTIME_OWN = {"vfprintf"}
used = sorted(n for n in msvcrt if LOCALE_DEPENDENT.search(n) and n not in RUNTIME_OWN)
check(not used, f"imports C runtime functions that follow the process's locale: {used}")
# The x87 FPU's precision, rounding and exception masks belong to the host's thread: the module's
# floating point is SSE2 code, and no x87 instruction may be in it but the store of the double the
# host's diagnostic query returns on the x87's stack (the host's calling convention).
# mingw-w64's start-up code keeps the lists of constructors and destructors (each -1, the functions'
# addresses, 0) at the end of .text: data, whose bytes a disassembly would read as instructions (an
# address holding 0x9b reads as fwait). The listing stops where they begin.
text = next(s for s in pe.sections if s.Name.rstrip(b"\0") == b".text")
data = text.get_data()[:text.Misc_VirtualSize]
words = [struct.unpack_from("<I", data, i)[0] for i in range(0, len(data) - 3, 4)]
lists_start = len(words)
at = len(words)
for _ in range(2):   # the destructors' list, then the constructors' before it
    if at == 0 or words[at - 1] != 0:
        break
    begin = at - 2
    while begin >= 0 and words[begin] not in (0, 0xFFFFFFFF):
        begin -= 1
    if begin < 0 or words[begin] != 0xFFFFFFFF:
        break
    lists_start = at = begin
check(lists_start < len(words), "the lists of constructors and destructors are not at the end of .text")
stop = pe.OPTIONAL_HEADER.ImageBase + text.VirtualAddress + 4 * lists_start
objdump = os.environ.get("OBJDUMP", "i686-w64-mingw32-objdump")
listing = subprocess.run([objdump, "-d", f"--stop-address={stop:#x}", sys.argv[1]], capture_output=True, text=True,
                         check=True).stdout
# A line of the listing: address, bytes and instruction, parted by tabs.
mnemonics = [line.split("\t")[2].split()[0] for line in listing.splitlines() if line.count("\t") >= 2 and line.split("\t")[2].strip()]
x87 = [m for m in mnemonics if m.startswith("f") and m not in ("fs", "fs:")]
counted = {m: x87.count(m) for m in set(x87)}
check(counted in ({}, {"fstpl": 1}), f"x87 instructions in the module: {counted}")
check("ai_playr.dll" in imports and {i.ordinal for i in imports["ai_playr.dll"]} == HOST_ORDINALS["ai_playr.dll"],
      "ai_playr.dll must be imported by ordinals 489, 79, 150 and 187")

print(f"{sys.argv[1]}: {len(exports)} exports; imports " +
      ", ".join(f"{k} ({len(v)})" for k, v in sorted(imports.items())))
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
