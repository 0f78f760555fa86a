#!/usr/bin/python3
# Checks the Windows module as a host and Windows see it, without running it: the VST3 entry points it
# exports, the DLLs it imports (Windows' own only: a user has no MinGW runtime or image library beside
# it) and its version resource, field by field. One line per check; exits 1 if any fails.
#   check-module.py PATH/TO/ORVANE.vst3 VERSION COMPANY PRODUCT
import sys

import pefile

ENTRY_POINTS = {"GetPluginFactory", "InitDll", "ExitDll"}

# DLLs that 64-bit Windows ships in its system folder; msvcrt.dll is the C runtime MinGW-w64 programs use,
# part of Windows itself. Only the DLLs' names are checked, not the functions the module takes from them:
# a function that some Windows release lacks passes here, and shows only when the module loads there.
SYSTEM_DLLS = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "dxgi.dll", "gdi32.dll", "imm32.dll", "kernel32.dll",
    "msvcrt.dll", "ole32.dll", "oleaut32.dll", "rpcrt4.dll", "shell32.dll", "shlwapi.dll", "user32.dll",
    "version.dll", "winmm.dll", "wininet.dll", "ws2_32.dll", "wsock32.dll",
}

failures = 0


def check(name, passed, detail):
    global failures
    print(f"{'ok' if passed else 'FAILED'}: {name}: {detail}")
    if not passed:
        failures += 1


def exported_names(module):
    directory = getattr(module, "DIRECTORY_ENTRY_EXPORT", None)
    if directory is None:
        return set()
    return {symbol.name.decode() for symbol in directory.symbols if symbol.name}


def imported_dlls(module):
    return {entry.dll.decode().lower() for entry in getattr(module, "DIRECTORY_ENTRY_IMPORT", [])}


def version_strings(module):
    strings = {}
    for file_info in getattr(module, "FileInfo", []):
        for entry in file_info:
            for table in getattr(entry, "StringTable", []):
                strings.update({key.decode(): value.decode() for key, value in table.entries.items()})
    return strings


def fixed_version(most_significant, least_significant):
    return (most_significant >> 16, most_significant & 0xFFFF, least_significant >> 16, least_significant & 0xFFFF)


def main():
    if len(sys.argv) != 5:
        sys.exit(f"usage: {sys.argv[0]} PATH/TO/ORVANE.vst3 VERSION COMPANY PRODUCT")
    path, version, company, product = sys.argv[1:]
    module = pefile.PE(path)

    check("64-bit DLL", module.FILE_HEADER.Machine == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]
          and module.is_dll(), f"machine {module.FILE_HEADER.Machine:#x}, DLL {module.is_dll()}")

    exports = exported_names(module)
    check("exports", exports == ENTRY_POINTS, f"{sorted(exports)} (expected {sorted(ENTRY_POINTS)})")

    imports = imported_dlls(module)
    foreign = sorted(imports - SYSTEM_DLLS)
    check("imports Windows system DLLs only", bool(imports) and not foreign,
          f"{sorted(imports)}" + (f"; not Windows' own: {foreign}" if foreign else ""))

    expected_numbers = tuple(int(part) for part in version.split(".")) + (0,)
    fixed = module.VS_FIXEDFILEINFO[0] if getattr(module, "VS_FIXEDFILEINFO", None) else None
    for field, most, least in (("FILEVERSION", "FileVersionMS", "FileVersionLS"),
                               ("PRODUCTVERSION", "ProductVersionMS", "ProductVersionLS")):
        numbers = fixed_version(getattr(fixed, most), getattr(fixed, least)) if fixed else None
        check(f"version resource {field}", numbers == expected_numbers, f"{numbers} (expected {expected_numbers})")

    strings = version_strings(module)
    expected_strings = {
        "CompanyName": company,
        "FileDescription": product,
        "ProductName": product,
        "FileVersion": version,
        "ProductVersion": version,
    }
    for key, expected in expected_strings.items():
        value = strings.get(key)
        check(f"version resource {key}", value == expected, f"{value!r} (expected {expected!r})")

    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
