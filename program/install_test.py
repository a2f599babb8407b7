#!/usr/bin/env python3
"""The folder a player gets: installs the build into a new folder and checks what is in it.

install_test.py CMAKE BUILD_DIR FOLDER BUILT_PROGRAM...

Removes FOLDER, runs `CMAKE --install BUILD_DIR --prefix FOLDER` and checks that the folder holds
exactly the three programs, the launcher's remover of the host (a program of the host's, for its
removals under Wine: executable, and linked statically, so that it needs no library of the host's)
and the players' text (with Windows line ends), and that every DLL each
program imports (its PE import and delay-import tables) is one that Windows itself ships, that
each program's manifest (its RT_MANIFEST resource 1) has it run with the UTF-8 code page, so that
a folder may have any name; and that the build itself makes the three programs (their paths
BUILT_PROGRAM) side by side at the top of BUILD_DIR, where scripts/run.sh starts them.
Exits with 1 and says what differs otherwise. The folder stays for the programs' run from it.
"""
import os
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

PROGRAMS = ["torvale_launcher.exe", "torvale_qev_recomp.exe", "torvale_qev_recomp_eu.exe"]
HOST_REMOVER = "torvale_host_remove"
EXPECTED_FILES = sorted(PROGRAMS + [HOST_REMOVER, "README.txt"])

# The system DLLs the programs may import, by the host services they use. Anything else (the
# compiler's runtime DLLs, a redistributable) would have to be shipped beside them.
ALLOWED_DLLS = {
    "kernel32.dll",        # files, memory, threads, processes
    "advapi32.dll",        # a folder's access list and the process's user (deletions under Wine)
    "user32.dll",          # windows, dialogs, message boxes
    "gdi32.dll",           # text and DIB drawing
    "msvcrt.dll",          # the C runtime of Windows itself, which the compiler's code calls
    "d3d11.dll",           # Direct3D 11
    "dxgi.dll",            # its swap chains
    "d3dcompiler_47.dll",  # the run-time HLSL compiler
    "winmm.dll",           # waveOut and the timer resolution
    "xaudio2_9.dll",       # XAudio2 2.9
    "xinput1_4.dll",       # XInput pads
    "hid.dll",             # HID pads
    "setupapi.dll",        # finding HID devices
    "ole32.dll",           # COM (Media Foundation, the launcher's file dialog)
    "mfplat.dll",          # Media Foundation
    "mfreadwrite.dll",     # its source reader
    "dbghelp.dll",         # symbols for crash reports and the sampling profiler
    "shell32.dll",         # command-line parsing and shell open
    "comctl32.dll",        # common controls and the task dialog
    "bcrypt.dll",          # SHA-1 of default.xbe
}


class PeFile:
    """The parts of a PE file that the checks read: its data directories and sections."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = data = f.read()
        self.path = path
        if data[:2] != b"MZ":
            raise ValueError(f"{path}: not an MZ executable")
        pe = self.u32(0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError(f"{path}: no PE signature")
        coff = pe + 4
        section_count = self.u16(coff + 2)
        optional = coff + 20
        optional_size = self.u16(coff + 16)
        magic = self.u16(optional)
        if magic == 0x20B:  # PE32+
            self.image_base = struct.unpack_from("<Q", data, optional + 24)[0]
            self.directory_count, self.directories = self.u32(optional + 108), optional + 112
        elif magic == 0x10B:  # PE32
            self.image_base = self.u32(optional + 28)
            self.directory_count, self.directories = self.u32(optional + 92), optional + 96
        else:
            raise ValueError(f"{path}: unknown optional header 0x{magic:X}")
        self.sections = []
        for i in range(section_count):
            s = optional + optional_size + 40 * i
            virtual_size, address, raw_size, raw_at = struct.unpack_from("<IIII", data, s + 8)
            self.sections.append((address, max(virtual_size, raw_size), raw_at))

    def u16(self, at):
        return struct.unpack_from("<H", self.data, at)[0]

    def u32(self, at):
        return struct.unpack_from("<I", self.data, at)[0]

    def file_offset(self, rva):
        for address, size, raw_at in self.sections:
            if address <= rva < address + size:
                return raw_at + rva - address
        raise ValueError(f"{self.path}: address 0x{rva:X} is in no section")

    def text_at(self, rva):
        at = self.file_offset(rva)
        return self.data[at:self.data.index(b"\0", at)].decode("ascii")

    def directory(self, index):
        """The address and size of a data directory (0, 0 when there is none)."""
        if index >= self.directory_count:
            return 0, 0
        return self.u32(self.directories + 8 * index), self.u32(self.directories + 8 * index + 4)


RT_MANIFEST = 24
UTF8_SETTING = "{http://schemas.microsoft.com/SMI/2019/WindowsSettings}activeCodePage"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"


def pe_resource(path, kind, ident):
    """The bytes of resource `ident` of type `kind` (its first language), or None."""
    pe = PeFile(path)
    root_rva, _ = pe.directory(2)
    if not root_rva:
        return None
    root = pe.file_offset(root_rva)

    def entry(table, wanted):
        """The offset word of the entry with ID `wanted` (any when None) in a directory table."""
        named, ids = pe.u16(table + 12), pe.u16(table + 14)
        for i in range(named + ids):
            at = table + 16 + 8 * i
            name, offset = pe.u32(at), pe.u32(at + 4)
            if i >= named and (wanted is None or name == wanted):
                return offset
        return None

    table = root
    for wanted in (kind, ident, None):
        offset = entry(table, wanted)
        if offset is None:
            return None
        if wanted is None:  # the language level: a data entry
            if offset & 0x80000000:
                return None
            data_rva, size = pe.u32(root + offset), pe.u32(root + offset + 4)
            at = pe.file_offset(data_rva)
            return pe.data[at:at + size]
        if not offset & 0x80000000:
            return None
        table = root + (offset & 0x7FFFFFFF)
    return None


def utf8_code_page_problem(path):
    """What keeps the program at `path` from running with the UTF-8 code page (None: nothing)."""
    manifest = pe_resource(path, RT_MANIFEST, 1)
    if manifest is None:
        return "has no manifest (RT_MANIFEST resource 1)"
    try:
        root = ET.fromstring(manifest)
    except ET.ParseError as e:
        return f"has a manifest that is not XML: {e}"
    found = [e.text for e in root.iter(UTF8_SETTING)]
    settings = root.findall(f"{ASM_V3}application/{ASM_V3}windowsSettings/{UTF8_SETTING}")
    if not settings or [e.text for e in settings] != ["UTF-8"]:
        return f"has a manifest without the UTF-8 code page (activeCodePage: {found})"
    return None


def pe_imported_dlls(path):
    """The DLL names of a PE file's import and delay-import tables, in table order."""
    pe = PeFile(path)
    names = []
    imports = pe.directory(1)[0]
    if imports:
        at = pe.file_offset(imports)
        while any(pe.data[at:at + 20]):  # 20-byte descriptors up to an empty one
            names.append(pe.text_at(pe.u32(at + 12)))
            at += 20
    delayed = pe.directory(13)[0]
    if delayed:
        at = pe.file_offset(delayed)
        while any(pe.data[at:at + 32]):  # 32-byte descriptors; attribute bit 0 clear: addresses
            attributes, name = pe.u32(at), pe.u32(at + 4)
            names.append(pe.text_at(name if attributes & 1 else name - pe.image_base))
            at += 32
    return names


def elf_static_problem(path):
    """What keeps the host program at `path` from running on any Linux host of its machine's kind:
    not an executable ELF file of 64 bits, or one that asks for the host's loader (a program header
    PT_INTERP); None when nothing does."""
    with open(path, "rb") as f:
        head = f.read(64)
        if len(head) < 64 or head[:4] != b"\x7fELF" or head[4] != 2 or head[5] != 1:
            return "is no ELF program of 64 bits"
        phoff, = struct.unpack_from("<Q", head, 32)
        phentsize, phnum = struct.unpack_from("<HH", head, 54)
        f.seek(phoff)
        table = f.read(phentsize * phnum)
    for i in range(phnum):
        kind, = struct.unpack_from("<I", table, i * phentsize)
        if kind == 3:
            return "asks for the host's loader (it is not linked statically)"
    if not os.access(path, os.X_OK):
        return "is not executable"
    return None


def main():
    cmake, build_dir, folder, built = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    problems = []
    top = os.path.realpath(build_dir)
    if sorted(os.path.basename(p) for p in built) != sorted(PROGRAMS):
        problems.append(f"the build makes {built}, not the programs {PROGRAMS}")
    apart = [p for p in built if os.path.dirname(os.path.realpath(p)) != top]
    if apart:
        problems.append(f"built elsewhere than at the top of the build folder: {', '.join(apart)}")
    shutil.rmtree(folder, ignore_errors=True)
    run = subprocess.run([cmake, "--install", build_dir, "--prefix", folder],
                         capture_output=True, text=True)
    if run.returncode != 0:
        print(run.stdout + run.stderr)
        problems.append(f"cmake --install ended with {run.returncode}")
    found = sorted(os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/")
                   for root, _, names in os.walk(folder) for name in names)
    if found != EXPECTED_FILES:
        problems.append(f"the folder holds {found}, not {EXPECTED_FILES}")

    remover = os.path.join(folder, HOST_REMOVER)
    if os.path.isfile(remover):
        problem = elf_static_problem(remover)
        if problem:
            problems.append(f"{HOST_REMOVER} {problem}")

    readme = os.path.join(folder, "README.txt")
    if os.path.isfile(readme):
        with open(readme, "rb") as f:
            text = f.read()
        if not text.strip() or text.count(b"\n") != text.count(b"\r\n") or not text.endswith(b"\r\n"):
            problems.append("README.txt is empty or has lines without Windows line ends")

    for program in PROGRAMS:
        path = os.path.join(folder, program)
        if not os.path.isfile(path):
            continue
        try:
            dlls = pe_imported_dlls(path)
        except (ValueError, struct.error) as e:
            problems.append(str(e))
            continue
        print(f"{program} imports {', '.join(dlls)}")
        lower = [d.lower() for d in dlls]
        if "kernel32.dll" not in lower:
            problems.append(f"{program}: no import of KERNEL32.dll read (the reader is wrong?)")
        others = sorted(d for d in dlls if d.lower() not in ALLOWED_DLLS)
        if others:
            problems.append(f"{program} imports DLLs that Windows does not ship: {', '.join(others)}")
        try:
            problem = utf8_code_page_problem(path)
        except (ValueError, struct.error) as e:
            problem = f"has a resource directory that cannot be read: {e}"
        if problem:
            problems.append(f"{program} {problem}")
        else:
            print(f"{program} runs with the UTF-8 code page")

    for p in problems:
        print("FAILED: " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
