#!/usr/bin/env python3
"""Guest symbols and guest-function tables of the title, generated at build time.

The symbol lists (title/symbols/<library>.txt) name every guest address of the title once:

    # comment
    0x1CDDE0  function  Random_Int
    0x2F3014  constant  Random_FloatScale
    -         unplaced  MeshBlock_SelectAltProgram

Kinds: function (a guest function's entry), entry (a further entry into another function's body),
unplaced (a translated function that no guest address is known for), data (a global the title
reads or writes), vtable (a virtual table), constant (read-only image data: floats, texts, jump
tables, descriptors). A function or unplaced row carries the function's interface after its name:
CONV POPS RESULT [keeps=REG,...] [callers_eax] [unchecked] (see parse_iface and
docs/translated-code.md).

  guest_symbols.py symbols --out DIR [--slots FILE] LIST...
      Checks the lists (one name per address, one address per name, an interface for every
      function) and writes, only where the content changed, DIR/title/symbols/<library>.h for each
      list (guest_addr::Name for functions and entries, guest_data::Name for the rest, host
      declarations of the functions, guest_iface::Name for the checks of the test builds),
      DIR/title/symbols/index.tsv (every row, for the library scans) and
      DIR/title/symbols/interfaces.cpp (every interface, for the test fixture's fakes). With
      --slots FILE (title/symbols/slots.list) also DIR/title/symbols/slots.cpp: the declared
      virtual slots, each with the interface of the function it holds, those of a table found by a
      rule with the rule (runtime/core/guest_slots.h),
      and DIR/title/symbols/bindings.tsv: the slots that bind an unplaced function to the word the
      loaded image holds there (a row of the slot list whose function is an unplaced row), with
      the rule that finds the table where the list gives one (a found table, an anchor).

  guest_symbols.py library --name LIB --sources FILE --out DIR [--index FILE] [--tests FILE]
      Scans the GUEST_FUNCTION / GUEST_ENTRY / GUEST_UNPLACED declarations of the library's sources
      and writes DIR/LIB_table.cpp (the library's table, for its test program) and DIR/LIB.decls
      (its declarations, for the program's table), each only when its content changed. With an
      index it checks every declaration against the symbol lists, refuses code addresses written
      as literals outside their declaration (in sources and tests), refuses what would not
      build alike on both compilers (Windows headers, types of different width), and keeps the
      one form of each idiom in the sources (tests aside): guest loads and stores of a record's
      field by its name, deleting destructors through deleting_dtor, fills through guest_fill32,
      calls of listed functions through the call form of their declared convention, and tail
      jumps of routines that remove argument bytes through c.ijump(target, n).

      With --root R as well, each source and test must include the symbol list of every row it
      uses (guest_addr::Name and the other namespaces, a translated function by its host name, the
      interface of each function it declares), directly or through the title headers it includes:
      a file compiled in a batch of files sees what an earlier file of its batch included, but
      compiled alone (RECOMP_UNITY=OFF) it does not.

      With --views DIR --lists-dir D --root R --view-lists L..., it also writes the library's own
      view of each list L it includes: DIR/title/symbols/L.h holding only the rows whose names
      the library's files (sources, headers, tests and the title headers they include) mention.
      The library compiles against its views, so a row added to a list that many libraries
      include recompiles only the libraries that use it.

  guest_symbols.py includes --root R FILE...
      Prints the symbol lists (";"-separated) that the files include, directly or through the
      title headers they include: the lists a library gets views of.

  guest_symbols.py program --out FILE.cpp [--bindings FILE] DECLS...
      Merges the libraries' declarations into the program's guest-function table. With the
      bindings the symbols step wrote, also the image bindings of the unplaced functions these
      libraries define (ImageBinding, runtime/core/dispatch.h) and the rules that find their tables
      (ImageTableRule), which the program enters once it has loaded the image.

  guest_symbols.py complete --left-out FILE --stamp FILE --lists LIST... --decls DECLS...
                            --sources FILE...
      Checks that nothing called is silently missing: every function row of the lists is defined
      by some library's declarations and every unplaced name the sources (the --sources files list
      them) call or hand on is defined, or the name is in the left-out list with its reason; an
      entry of that list whose function is defined stops the build too. Writes the stamp.

Every failure prints "file:line: message" lines and exits with 1; the build stops there.
"""
import argparse
import os
import re
import struct
import sys

# The split of a declaration at its top-level commas is the device-state check's (imported without
# leaving compiled files in the source tree).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake"))
from check_device_state import split_top  # noqa: E402

CODE_FIRST, CODE_END = 0x11000, 0x2EE0C6  # the title's code section
KINDS = ("function", "entry", "unplaced", "unplaced_data", "data", "vtable", "constant")
ADDR_KINDS = ("function", "entry")  # guest_addr::Name
DATA_KINDS = ("data", "vtable", "constant")  # guest_data::Name
IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*\Z")
BANNER = "// Generated by title/table/guest_symbols.py. Do not edit.\n"


class Errors:
    def __init__(self):
        self.lines = []

    def add(self, where, message):
        self.lines.append(f"{where}: {message}")

    def stop_if_any(self):
        if self.lines:
            for line in self.lines[:200]:
                print(line, file=sys.stderr)
            if len(self.lines) > 200:
                print(f"... and {len(self.lines) - 200} more", file=sys.stderr)
            sys.exit(1)


def write_if_changed(path, content):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == content:
                return
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(content)
    os.replace(tmp, path)


# --- symbol lists -------------------------------------------------------------------------------

class Symbol:
    __slots__ = ("addr", "kind", "name", "library", "where", "size", "start", "iface")

    def __init__(self, addr, kind, name, library, where, size=0, start=0, iface=None):
        self.addr, self.kind, self.name, self.library, self.where = addr, kind, name, library, where
        self.size, self.start, self.iface = size, start, iface


# --- interfaces -----------------------------------------------------------------------------------
# A function's interface follows its name in its row: CONV POPS RESULT [keeps=R,R] [callers_eax]
# [unchecked] (docs/translated-code.md, "Interfaces").
IFACE_KINDS = ("function", "unplaced", "entry")
CONVS = ("cdecl", "stdcall", "thiscall", "fastcall")
ARG_REGS = ("eax", "ecx", "edx", "ebx", "esi", "edi", "ebp", "st0", "st1")
RESULTS = ("none", "al", "ax", "eax", "edx:eax", "st0", "flags")
KEEP_REGS = ("eax", "ecx", "edx")
# The C++ names of the register bits (runtime/core/guest_checks.h).
REG_BITS = {"eax": "kEax", "ecx": "kEcx", "edx": "kEdx", "ebx": "kEbx", "esi": "kEsi",
            "edi": "kEdi", "ebp": "kEbp", "st0": "kSt0", "st1": "kSt1", "al": "kAl", "ax": "kAx",
            "edx:eax": "kEdxEax", "flags": "kFlags"}


class Iface:
    __slots__ = ("conv", "args", "pops", "result", "keeps", "unchecked", "callers_eax")

    def __init__(self, conv, args, pops, result, keeps, unchecked, callers_eax=False):
        self.conv, self.args, self.pops, self.result = conv, args, pops, result
        self.keeps, self.unchecked, self.callers_eax = keeps, unchecked, callers_eax

    def text(self):
        conv = self.conv if self.conv != "regs" else "regs=" + "+".join(self.args)
        out = [conv, str(self.pops), "+".join(self.result) or "none"]
        if self.keeps:
            out.append("keeps=" + ",".join(self.keeps))
        if self.callers_eax:
            out.append("callers_eax")
        if self.unchecked:
            out.append("unchecked")
        return " ".join(out)

    def takes_ecx(self):
        return self.conv in ("thiscall", "fastcall") or "ecx" in self.args


def parse_iface(tokens):
    """The interface of a row's columns after its name, or a message saying what is wrong."""
    if len(tokens) < 3:
        return "an interface is: CONV POPS RESULT [keeps=REG,...] [callers_eax] [unchecked]"
    conv, pops_text, result_text, rest = tokens[0], tokens[1], tokens[2], tokens[3:]
    args = ()
    if conv.startswith("regs="):
        args = tuple(conv[5:].split("+"))
        if not args or any(a not in ARG_REGS for a in args) or len(set(args)) != len(args):
            return f"'{conv}': regs= names argument registers joined by + ({', '.join(ARG_REGS)})"
        conv = "regs"
    elif conv not in CONVS:
        return f"'{conv}' is no calling convention ({', '.join(CONVS)}, or regs=REG+...)"
    if not pops_text.isdigit() or int(pops_text) % 4 or int(pops_text) > 1024:
        return f"'{pops_text}' is no count of stack bytes removed (a multiple of 4, in decimal)"
    pops = int(pops_text)
    if conv == "cdecl" and pops:
        return "a cdecl routine removes no stack bytes: POPS is 0"
    if result_text == "none":
        result = ()
    else:
        result = tuple(result_text.split("+"))
        if any(r not in RESULTS or r == "none" for r in result) or len(result) > 2 \
                or len(set(result)) != len(result):
            return f"'{result_text}' is no result ({', '.join(RESULTS)}; two joined by +)"
    keeps, unchecked, callers_eax = (), False, False
    for tok in rest:
        if tok.startswith("keeps=") and not keeps:
            keeps = tuple(tok[6:].split(","))
            if not keeps or any(k not in KEEP_REGS for k in keeps):
                return f"'{tok}': keeps= names scratch registers ({', '.join(KEEP_REGS)})"
        elif tok == "unchecked" and not unchecked:
            unchecked = True
        elif tok == "callers_eax" and not callers_eax:
            # On some path the result is the caller's EAX, unchanged.
            if not set(result) & {"al", "ax", "eax", "edx:eax"}:
                return "callers_eax: the result is not in EAX (al, ax, eax or edx:eax)"
            callers_eax = True
        else:
            return f"'{tok}' is no part of an interface (keeps=REG,..., callers_eax or unchecked)"
    return Iface(conv, args, pops, result, keeps, unchecked, callers_eax)


def iface_initializer(f):
    """The GuestIface initializer of an interface (runtime/core/guest_checks.h)."""
    def bits(regs):
        return " | ".join(f"guest_reg::{REG_BITS[r]}" for r in regs) or "0"
    conv = {"cdecl": "kCdecl", "stdcall": "kStdcall", "thiscall": "kThiscall",
            "fastcall": "kFastcall", "regs": "kRegs"}[f.conv]
    return (f"{{GuestConv::{conv}, {f.pops}, {bits(f.result)}, {bits(f.keeps)}, {bits(f.args)}, "
            f"{'true' if f.unchecked else 'false'}, {'true' if f.callers_eax else 'false'}}}")


def start_value(text, size):
    """The starting value of an unplaced datum of size bytes, as the bits of its first word or
    words: a float with an f suffix (its 32-bit float bits), a float without it (its 64-bit float
    bits, for a datum of 8 bytes or more) or an integer (a 32-bit word, decimal or 0x, -2^31 ..
    2^32-1); None when it is none of these or does not fit."""
    if size < 4:
        return None
    try:
        if not text.lower().startswith(("0x", "-0x")):
            if text.endswith("f"):
                # Rounded to the nearest 32-bit float, as the literal would be in C++.
                return struct.unpack("<I", struct.pack("<f", float(text[:-1])))[0]
            if any(ch in text for ch in ".eE"):
                value = float(text)
                if size < 8 or value in (float("inf"), float("-inf")):
                    return None
                return struct.unpack("<Q", struct.pack("<d", value))[0]
        value = int(text, 0)
    except (ValueError, OverflowError, struct.error):
        return None
    return value & 0xFFFFFFFF if -(1 << 31) <= value < (1 << 32) else None


def list_lines(path):
    """The rows of a list file: (where, the row without its comment) for each line that holds more
    than a comment or white space."""
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            text = line.split("#", 1)[0].strip()
            if text:
                yield f"{path}:{n}", text


def read_list(path, errors):
    library = os.path.splitext(os.path.basename(path))[0]
    rows = []
    for where, text in list_lines(path):
        parts = text.split()
        if len(parts) in (4, 5) and parts[1] == "unplaced_data":
            try:
                size = int(parts[3], 0)
            except ValueError:
                size = 0
            if not 0 < size <= 1 << 20:
                errors.add(where, f"'{parts[3]}' is not a size in bytes (1 to 1 MiB)")
                continue
            if parts[0] != "-" or not IDENT.match(parts[2]):
                errors.add(where, "an unplaced datum is: - unplaced_data name size [start]")
                continue
            start = 0
            if len(parts) == 5:
                start = start_value(parts[4], size)
                if start is None:
                    errors.add(where, f"'{parts[4]}' is no starting value of a datum of {size} bytes "
                                      "(a 32-bit float such as 0.25f or an integer, 4 bytes or more; "
                                      "a 64-bit float such as 1.0, 8 bytes or more)")
                    continue
            rows.append(Symbol(None, "unplaced_data", parts[2], library, where, size, start))
            continue
        iface = None
        if len(parts) > 3 and parts[1] in IFACE_KINDS:
            iface = parse_iface(parts[3:])
            if isinstance(iface, str):
                errors.add(where, f"{parts[2]}: {iface}")
                continue
            parts = parts[:3]
        if len(parts) != 3:
            errors.add(where, "a row is: address kind name [interface] (an unplaced datum: "
                              "- unplaced_data name size)")
            continue
        a, kind, name = parts
        if kind == "unplaced_data":
            errors.add(where, f"an unplaced datum needs its size: - unplaced_data {name} size")
            continue
        if kind not in KINDS:
            errors.add(where, f"unknown kind '{kind}' (one of {', '.join(KINDS)})")
            continue
        if not IDENT.match(name):
            errors.add(where, f"'{name}' is not an identifier")
            continue
        if kind == "unplaced":
            if a != "-":
                errors.add(where, f"an unplaced function has no address: write '-' for {name}")
                continue
            addr = None
        else:
            try:
                addr = int(a, 16) if a.lower().startswith("0x") else None
            except ValueError:
                addr = None
            if addr is None or addr > 0xFFFFFFFF:
                errors.add(where, f"'{a}' is not a 32-bit guest address (0x...)")
                continue
            if kind in ADDR_KINDS and not CODE_FIRST <= addr < CODE_END:
                errors.add(where, f"{name}: 0x{addr:X} lies outside the title's code section")
                continue
        rows.append(Symbol(addr, kind, name, library, where, iface=iface))
    return library, rows


def check_lists(lists, errors):
    by_addr, by_name = {}, {}
    for _, rows in lists:
        for s in rows:
            if s.kind in ("function", "unplaced") and s.iface is None:
                errors.add(s.where, f"{s.name}: its interface is missing: CONV POPS RESULT "
                                    "[keeps=REG,...] [callers_eax] [unchecked] after the name "
                                    "(docs/translated-code.md)")
            if s.addr is not None:
                other = by_addr.get(s.addr)
                if other:
                    errors.add(s.where, f"guest address 0x{s.addr:08X} is named twice: {other.name} "
                                        f"({other.where}) and {s.name}")
                else:
                    by_addr[s.addr] = s
            other = by_name.get(s.name)
            if other:
                errors.add(s.where, f"the name {s.name} is given twice (also {other.where})")
            else:
                by_name[s.name] = s


WORD = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
QUOTED_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SYMBOL_HEADER = re.compile(r"title/symbols/([A-Za-z0-9_]+)\.h")


def include_closure(paths, root):
    """(the files and the title headers they include, transitively; the symbol lists included)."""
    title = os.path.join(os.path.abspath(root), "title") + os.sep
    seen, lists, texts = set(), set(), {}
    stack = [os.path.abspath(p) for p in paths]
    while stack:
        p = stack.pop()
        if p in seen:
            continue
        seen.add(p)
        try:
            with open(p, encoding="utf-8") as f:
                texts[p] = f.read()
        except OSError:
            continue
        for inc in QUOTED_INCLUDE.findall(texts[p]):
            m = SYMBOL_HEADER.fullmatch(inc)
            if m:
                lists.add(m.group(1))
                continue
            for cand in (os.path.join(os.path.dirname(p), inc), os.path.join(root, inc)):
                cand = os.path.abspath(cand)
                if cand.startswith(title) and os.path.isfile(cand):
                    stack.append(cand)
                    break
    return texts, lists


# A name of a symbol list written with its namespace, and any other word (a host function's name).
LIST_NAME_USE = re.compile(r"\b(guest_(?:addr|data|unplaced|unplaced_data|iface)::)([A-Za-z_]\w*)")
BARE_WORD = re.compile(r"(?<![\w:.>])([A-Za-z_]\w*)")
# Code with comments and literals blanked (strip_code), by absolute path: read once per scan.
STRIPPED = {}


def stripped_code(path):
    path = os.path.abspath(path)
    if path not in STRIPPED:
        try:
            with open(path, encoding="utf-8") as f:
                STRIPPED[path] = strip_code(f.read())
        except OSError:
            STRIPPED[path] = ""
    return STRIPPED[path]


def check_symbol_includes(files, index, root, errors):
    """Every row of a symbol list that a source or test uses (a name with its namespace, a
    translated function by its host name, the interface of a function it declares), there or in a
    title header it includes, comes from a list that the file includes, directly or through those
    headers. Headers are not checked on their own: their includers answer for them."""
    by_name = {s.name: s for s in index}
    host_functions = {s.name for s in index if s.kind in ("function", "unplaced")}
    title = os.path.join(os.path.abspath(root), "title") + os.sep
    memo = {}  # path -> (lists it includes, {name: (how it is written, path:line)})

    def uses_of(path, active):
        if path in memo:
            return memo[path]
        if path in active:  # an include cycle: what the outer file sees already
            return set(), {}
        active.add(path)
        code = stripped_code(path)
        lists, uses = set(), {}
        for inc in QUOTED_INCLUDE.findall(code):
            m = SYMBOL_HEADER.fullmatch(inc)
            if m:
                lists.add(m.group(1))
                continue
            for cand in (os.path.join(os.path.dirname(path), inc), os.path.join(root, inc)):
                cand = os.path.abspath(cand)
                if cand.startswith(title) and os.path.isfile(cand):
                    sub_lists, sub_uses = uses_of(cand, active)
                    lists |= sub_lists
                    for name, at in sub_uses.items():
                        uses.setdefault(name, at)
                    break
        defined = set()
        for m in DECL.finditer(code):
            args = [a.strip() for a in m.group(2).split(",")]
            name = args[0] if m.group(1) == "UNPLACED" else (args[1] if len(args) > 1 else "")
            defined.add(name)
            if args and m.group(1) == "ENTRY" and len(args) == 3:
                defined.add(args[2])
            if name in by_name and m.group(1) != "ENTRY":
                line = code.count("\n", 0, m.start()) + 1
                uses.setdefault(name, (f"the interface guest_iface::{name}", f"{path}:{line}"))
        for m in LIST_NAME_USE.finditer(code):
            if m.group(2) in by_name:
                line = code.count("\n", 0, m.start()) + 1
                uses.setdefault(m.group(2), (m.group(1) + m.group(2), f"{path}:{line}"))
        for m in BARE_WORD.finditer(code):
            name = m.group(1)
            if name in host_functions and name not in defined and name not in uses:
                line = code.count("\n", 0, m.start()) + 1
                uses[name] = (f"the function {name}", f"{path}:{line}")
        active.discard(path)
        memo[path] = (lists, uses)
        return memo[path]

    for path in files:
        lists, uses = uses_of(os.path.abspath(path), set())
        for name, (written, where) in sorted(uses.items(), key=lambda u: u[1][1]):
            lib = by_name[name].library
            if lib not in lists:
                errors.add(where, f"{written} comes from title/symbols/{lib}.txt, but "
                                  f"{os.path.relpath(path, root)} includes "
                                  f"\"title/symbols/{lib}.h\" neither itself nor through a title "
                                  f"header: compiled alone (RECOMP_UNITY=OFF) it does not build")


def cmd_includes(args):
    _, lists = include_closure(args.files, args.root)
    print(";".join(sorted(lists)))


def write_views(args, sources, tests, errors):
    """The library's views of the symbol lists it includes (see the module's description)."""
    texts, _ = include_closure(sources + tests, args.root)
    words = set()
    for text in texts.values():
        words.update(WORD.findall(text))
    out_dir = os.path.join(args.views, "title", "symbols")
    wanted = set()
    for lib in args.view_lists:
        path = os.path.join(args.lists_dir, lib + ".txt")
        if not os.path.isfile(path):
            continue
        _, rows = read_list(path, errors)
        wanted.add(lib + ".h")
        write_if_changed(os.path.join(out_dir, lib + ".h"),
                         symbol_header(lib, [r for r in rows if r.name in words], view_of=args.name))
    # A view the library no longer includes would go stale: the full header serves it instead.
    if os.path.isdir(out_dir):
        for fn in os.listdir(out_dir):
            if fn.endswith(".h") and fn not in wanted:
                os.remove(os.path.join(out_dir, fn))


def symbol_header(library, rows, view_of=None):
    fns = [s for s in rows if s.kind in ("function", "unplaced")]
    addrs = sorted((s for s in rows if s.kind in ADDR_KINDS), key=lambda s: s.addr)
    data = sorted((s for s in rows if s.kind in DATA_KINDS), key=lambda s: s.addr)
    udata = sorted((s for s in rows if s.kind == "unplaced_data"), key=lambda s: s.name)
    what = (f"The guest symbols of title/symbols/{library}.txt" if view_of is None else
            f"The guest symbols of title/symbols/{library}.txt that {view_of} uses")
    out = [BANNER, f"// {what}.\n#pragma once\n\n#include <cstdint>\n"]
    if udata:
        out.append('\n#include "runtime/core/guest_unplaced_data.h"\n')
    if fns:
        out.append("\n// Translated functions, for direct calls within a file and for tests.\n")
        out.extend(f"void {s.name}();\n" for s in sorted(fns, key=lambda s: s.name))
    if addrs:
        out.append("\n// Guest entry addresses: calls by address, fakes in tests.\nnamespace guest_addr {\n")
        out.extend(f"inline constexpr uint32_t {s.name} = 0x{s.addr:08X};\n" for s in addrs)
        out.append("}  // namespace guest_addr\n")
    if udata:
        out.append("\n// Globals without a guest address: unplaced_datum(guest_unplaced_data::Name).\n"
                   "namespace guest_unplaced_data {\n")
        out.extend(f'inline constexpr GuestUnplacedDatum {s.name}{{"{s.name}", {s.size}'
                   + (f", 0x{s.start:08X}u" if 0 < s.start <= 0xFFFFFFFF else
                      f", 0x{s.start:016X}ull" if s.start else "") + "};\n" for s in udata)
        out.append("}  // namespace guest_unplaced_data\n")
    unplaced = sorted((s for s in rows if s.kind == "unplaced"), key=lambda s: s.name)
    if unplaced:
        out.append("\n// Functions without a guest address: calls from other libraries by name (c.ucall_...),\n"
                   "// fakes in tests.\nnamespace guest_unplaced {\n")
        out.extend(f'inline constexpr char {s.name}[] = "{s.name}";\n' for s in unplaced)
        out.append("}  // namespace guest_unplaced\n")
    ifaces = sorted((s for s in rows if s.kind in IFACE_KINDS and s.iface), key=lambda s: s.name)
    if ifaces:
        out.append("\n// Interfaces, which the test builds hold every call to (runtime/core/guest_checks.h).\n"
                   "#if RECOMP_GUEST_CHECKS\n#include \"runtime/core/guest_checks.h\"\n"
                   "namespace guest_iface {\n")
        out.extend(f"inline constexpr GuestIface {s.name}{iface_initializer(s.iface)};\n" for s in ifaces)
        out.append("}  // namespace guest_iface\n#endif\n")
    if data:
        out.append("\n// Guest data: globals, virtual tables and image constants.\nnamespace guest_data {\n")
        out.extend(f"inline constexpr uint32_t {s.name} = 0x{s.addr:08X};\n" for s in data)
        out.append("}  // namespace guest_data\n")
    return "".join(out)


def cmd_symbols(args):
    errors = Errors()
    lists = [read_list(p, errors) for p in sorted(args.lists)]
    errors.stop_if_any()
    check_lists(lists, errors)
    errors.stop_if_any()
    out_dir = os.path.join(args.out, "title", "symbols")
    index = ["# address\tkind\tname\tlibrary\tinterface\n"]
    for library, rows in lists:
        write_if_changed(os.path.join(out_dir, library + ".h"), symbol_header(library, rows))
        for s in rows:
            a = "-" if s.addr is None else f"0x{s.addr:08X}"
            index.append(f"{a}\t{s.kind}\t{s.name}\t{s.library}\t{s.iface.text() if s.iface else ''}\n")
    write_if_changed(os.path.join(out_dir, "index.tsv"), "".join(index))
    write_if_changed(os.path.join(out_dir, "interfaces.cpp"),
                     interface_table([s for _, rows in lists for s in rows]))
    if args.slots:
        bindings, found_rows = [], []
        slots = read_slots(args.slots, [s for _, rows in lists for s in rows], errors, bindings,
                           found_rows)
        errors.stop_if_any()
        write_if_changed(os.path.join(out_dir, "slots.cpp"), slot_table(slots, found_rows))
        write_if_changed(os.path.join(out_dir, "bindings.tsv"), binding_list(bindings))


def interface_table(rows):
    """Every declared interface, by guest address and by name: what the test fixture's fakes follow."""
    placed = sorted((s for s in rows if s.iface and s.addr is not None), key=lambda s: s.addr)
    named = sorted((s for s in rows if s.iface and s.kind == "unplaced"), key=lambda s: s.name)
    out = [BANNER, '#include "runtime/core/testing/guest_iface_table.h"\n\nnamespace {\n\n']
    out.append("const GuestIfaceRow kPlaced[] = {\n")
    out.extend(f'    {{0x{s.addr:08X}, "{s.name}", {iface_initializer(s.iface)}}},\n' for s in placed)
    out.append("    {0, nullptr, {}},\n};\n\nconst GuestIfaceRow kUnplaced[] = {\n")
    out.extend(f'    {{0, "{s.name}", {iface_initializer(s.iface)}}},\n' for s in named)
    out.append("    {0, nullptr, {}},\n};\n\n")
    out.append(f"const GuestIfaceRegistrar kRegistrar(kPlaced, {len(placed)}, kUnplaced, {len(named)});\n")
    out.append("\n}  // namespace\n")
    return "".join(out)


# --- declared virtual slots -------------------------------------------------------------------
# title/symbols/slots.list: which function a slot of a title virtual table holds, where the
# documentation gives it. One row a line: TABLE SLOT FUNCTION (the table's vtable row, the slot in
# decimal, the name of a function, entry or unplaced row with an interface); '#' starts a comment.
# Two more forms declare a table that the loaded image answers: `table NAME where SLOT holds
# FUNCTION` and `among NAME TABLE...` (see read_slots).

class SlotRow:
    __slots__ = ("table", "slot", "function", "where")

    def __init__(self, table, slot, function, where):
        self.table, self.slot, self.function, self.where = table, slot, function, where


class FoundTable:
    """A table of the slot list that the loaded image answers: the one of `tables` whose slot
    `anchor_slot` holds the address of `anchor` (a placed function). Its length is not known: the
    slots of tables[k] end at ends[k], where the next vtable row of the symbol lists starts (0 where
    none follows). A known table whose row rests on a reading of its slot order has one of these
    too, with itself as its one table and no ends."""
    __slots__ = ("name", "tables", "anchor_slot", "anchor", "where", "ends")

    def __init__(self, name, tables, anchor_slot, anchor, where):
        self.name, self.tables, self.where = name, tables, where
        self.anchor_slot, self.anchor = anchor_slot, anchor
        self.ends = None


class Binding:
    """An unplaced function that the loaded image's table word binds: the word at table + 4 x slot
    of one of `slots` (several where the image fixes which; see read_slots). `table` is the vtable
    row, or the FoundTable whose rule finds it; `found` the rule, when there is one."""
    __slots__ = ("table", "slots", "function", "where", "found")

    def __init__(self, table, slots, function, where, found=None):
        self.table, self.slots, self.function, self.where = table, slots, function, where
        self.found = found


SLOT_NUMBER = re.compile(r"(?:0|[1-9][0-9]{0,3})\Z")


def slot_number(text):
    """The slot a row names, or None: decimal, 0 to 1023."""
    return int(text) if SLOT_NUMBER.match(text) and int(text) <= 1023 else None


def read_found_tables(lines, by_name, errors):
    """The `table NAME where SLOT holds FUNCTION` and `among NAME TABLE...` rows: the tables found
    at load, by name. Each needs both kinds of row; the anchor is a placed function."""
    found, among = {}, {}
    for where, parts in lines:
        if parts[0] == "table":
            if (len(parts) != 6 or parts[2] != "where" or parts[4] != "holds"
                    or slot_number(parts[3]) is None):
                errors.add(where, "a found table is: table NAME where SLOT holds FUNCTION")
                continue
            name, anchor = parts[1], by_name.get(parts[5])
            if not IDENT.match(name) or name in by_name:
                errors.add(where, f"{name}: a found table's name is an identifier that no symbol "
                                  "list gives")
            elif name in found:
                errors.add(where, f"the table {name} is declared twice (also {found[name].where})")
            elif anchor is None or anchor.kind not in ADDR_KINDS:
                errors.add(where, f"{parts[5]} is no function or entry row with a guest address: "
                                  "the anchor is a placed function's word")
            else:
                found[name] = FoundTable(name, [], slot_number(parts[3]), anchor, where)
        else:  # among
            if len(parts) < 3:
                errors.add(where, "a found table's tables are: among NAME TABLE...")
                continue
            for t in parts[2:]:
                table = by_name.get(t)
                if table is None or table.kind != "vtable":
                    errors.add(where, f"{t} is no vtable row of the symbol lists")
                elif table in among.setdefault(parts[1], []):
                    errors.add(where, f"{t} is named twice among the tables of {parts[1]}")
                else:
                    among[parts[1]].append(table)
    for name, tables in among.items():
        if name not in found:
            errors.add(lines[0][0] if lines else "slots.list",
                       f"{name}: tables given with no `table {name} where ...` row")
        else:
            found[name].tables = tables
    for name, t in found.items():
        if not t.tables:
            errors.add(t.where, f"{name}: no `among {name} TABLE...` row gives its tables")
    starts = sorted(s.addr for s in by_name.values() if s.kind == "vtable")
    for t in found.values():
        t.ends = [next((a for a in starts if a > table.addr), 0) for table in t.tables]
    return found


def read_slots(path, symbols, errors, bindings=None, found_rows=None):
    """The slot list's rows, checked against the symbol lists, sorted by table address and slot.

    A row whose function is an unplaced row also binds it (appended to `bindings`): once the program
    has loaded the image, the word in that slot of the table is the function's guest address. A row
    TABLE A|B|C FUNCTION names the slots of which the image's table fixes one: it only binds (to the
    one slot whose word nothing else answers), and declares no slot for the checks. A row's table
    may be a found table (read_found_tables), whose rows bind and, one slot each, are declared for
    the checks by the table's rule (appended to `found_rows`); a row of a placed table that rests on
    a reading of the slot order ends in `if SLOT holds FUNCTION`: it binds only when that slot of
    the loaded table holds that placed function's word."""
    by_name = {s.name: s for s in symbols}
    lines = [(where, text.split()) for where, text in list_lines(path)]
    found = read_found_tables([l for l in lines if l[1][0] in ("table", "among")], by_name, errors)
    rows, seen = [], {}
    for where, parts in lines:
        if parts[0] in ("table", "among"):
            continue
        anchor = None
        if len(parts) == 7 and parts[3] == "if" and parts[5] == "holds":
            anchor_slot, anchor_fn = slot_number(parts[4]), by_name.get(parts[6])
            if anchor_slot is None or anchor_fn is None or anchor_fn.kind not in ADDR_KINDS:
                errors.add(where, f"{parts[6]} is no function or entry row with a guest address: "
                                  "a row's anchor is: if SLOT holds FUNCTION")
                continue
            anchor, parts = (anchor_slot, anchor_fn), parts[:3]
        slot_texts = parts[1].split("|") if len(parts) == 3 else []
        if (len(parts) != 3 or not all(slot_number(t) is not None for t in slot_texts)
                or len(set(slot_texts)) != len(slot_texts)):
            errors.add(where, "a slot row is: TABLE SLOT FUNCTION [if SLOT holds FUNCTION] (the slot "
                              "in decimal, 0 to 1023; A|B|C for slots of which the image fixes one)")
            continue
        table, function = by_name.get(parts[0]) or found.get(parts[0]), by_name.get(parts[2])
        slot_list = [int(t) for t in slot_texts]
        if table is None or not (isinstance(table, FoundTable) or table.kind == "vtable"):
            errors.add(where, f"{parts[0]} is no vtable row of the symbol lists and no found table")
            continue
        if function is None or function.kind not in IFACE_KINDS:
            errors.add(where, f"{parts[2]} is no function, entry or unplaced row of the symbol lists")
            continue
        if function.iface is None:
            errors.add(where, f"{parts[2]} has no interface in its row: name the function whose "
                              "body the slot runs")
            continue
        if isinstance(table, FoundTable):
            if anchor is not None:
                errors.add(where, f"a row of the found table {table.name} has its table's anchor")
                continue
            if function.kind != "unplaced":
                errors.add(where, f"{parts[2]} has a guest address: a found table's rows bind only "
                                  "unplaced functions")
                continue
            if len(slot_list) == 1:
                key = (table.name, slot_list[0])
                if key in seen:
                    errors.add(where, f"slot {slot_list[0]} of {table.name} is given twice (also "
                                      f"{seen[key]})")
                    continue
                seen[key] = where
                if found_rows is not None:
                    found_rows.append(SlotRow(table, slot_list[0], function, where))
            if bindings is not None:
                bindings.append(Binding(table, slot_list, function, where, table))
            continue
        if anchor is not None and (function.kind != "unplaced" or len(slot_list) > 1):
            errors.add(where, f"{parts[2]}: a row with an anchor binds one slot of an unplaced "
                              "function")
            continue
        if len(slot_list) > 1:
            if function.kind != "unplaced":
                errors.add(where, f"{parts[2]} has a guest address: slots of which the image fixes "
                                  "one bind only an unplaced function")
                continue
            if bindings is not None:
                bindings.append(Binding(table, slot_list, function, where))
            continue
        slot = slot_list[0]
        key = (table.addr, slot)
        if key in seen:
            errors.add(where, f"slot {slot} of {table.name} is given twice (also {seen[key]})")
            continue
        seen[key] = where
        rows.append(SlotRow(table, slot, function, where))
        if function.kind == "unplaced" and bindings is not None:
            rule = None if anchor is None else FoundTable(table.name, [table], anchor[0], anchor[1],
                                                          where)
            bindings.append(Binding(table, slot_list, function, where, rule))
    return sorted(rows, key=lambda r: (r.table.addr, r.slot))


def binding_list(bindings):
    """The bindings for the program's table, tab-separated: TABLE_ADDR TABLE SLOTS FUNCTION WHERE,
    then for a binding whose table a rule finds (or whose row has an anchor) RULE_TABLES (the
    tables it may be, comma-separated), ANCHOR (SLOT=ADDRESS) and TABLE_ENDS (where each of the
    tables ends, comma-separated, 0x00000000 where no table follows; '-' for an anchored row of a
    known table); TABLE_ADDR is then '-'."""
    out = ["# table address\ttable\tslots\tfunction\twhere\trule tables\tanchor\ttable ends\n"]

    def key(b):
        return (b.function.name, b.found.tables[0].addr if b.found else b.table.addr, b.slots)

    for b in sorted(bindings, key=key):
        slots = "|".join(str(n) for n in b.slots)
        if b.found is None:
            out.append(f"0x{b.table.addr:08X}\t{b.table.name}\t{slots}\t{b.function.name}\t"
                       f"{b.where}\n")
        else:
            tables = ",".join(f"0x{t.addr:08X}" for t in b.found.tables)
            ends = "-" if b.found.ends is None else ",".join(f"0x{e:08X}" for e in b.found.ends)
            out.append(f"-\t{b.found.name}\t{slots}\t{b.function.name}\t{b.where}\t{tables}\t"
                       f"{b.found.anchor_slot}=0x{b.found.anchor.addr:08X}\t{ends}\n")
    return "".join(out)


def slot_table(rows, found_rows=()):
    """The declared slots with their functions' interfaces (runtime/core/guest_slots.h): the rows
    of known tables, then those of each table a rule finds, with the rule (its tables, anchor and
    the tables' ends, as the program's bindings have them)."""
    def row(table, r):
        return (f'    {{0x{table:08X}, {r.slot}, 0x{r.function.addr or 0:08X}, "{r.table.name}", '
                f'"{r.function.name}", {iface_initializer(r.function.iface)}}},\n')

    out = [BANNER, '#include "runtime/core/dispatch.h"\n#include "runtime/core/guest_slots.h"\n\n'
           "namespace {\n\nconst GuestSlotRow kSlots[] = {\n"]
    out.extend(row(r.table.addr, r) for r in rows)
    out.append('    {0, 0, 0, nullptr, nullptr, {}},\n};\n')
    found = {}
    for r in sorted(found_rows, key=lambda r: (r.table.name, r.slot)):
        found.setdefault(r.table.name, []).append(r)
    for k, (name, table_rows) in enumerate(sorted(found.items())):
        t = table_rows[0].table
        tables = ", ".join(f"0x{x.addr:08X}" for x in t.tables)
        ends = ", ".join(f"0x{e:08X}" for e in t.ends)
        out.append(f"\nconst uint32_t kFoundTables{k}[] = {{{tables}}};\n"
                   f"const uint32_t kFoundEnds{k}[] = {{{ends}}};\n"
                   f'const ImageTableRule kFoundRule{k} = {{"{name}", kFoundTables{k}, {len(t.tables)}, '
                   f"{t.anchor_slot}, 0x{t.anchor.addr:08X}, kFoundEnds{k}}};\n"
                   f"const GuestSlotRow kFoundSlots{k}[] = {{\n")
        out.extend(row(0, r) for r in table_rows)
        out.append("};\n")
    out.append("\nconst GuestFoundSlots kFound[] = {\n")
    out.extend(f"    {{&kFoundRule{k}, kFoundSlots{k}, {len(table_rows)}}},\n"
               for k, (_, table_rows) in enumerate(sorted(found.items())))
    out.append("    {nullptr, nullptr, 0},\n};\n\n")
    out.append(f"const GuestSlotRegistrar kRegistrar(kSlots, {len(rows)}, kFound, {len(found)});\n\n"
               "}  // namespace\n")
    return "".join(out)


def read_index(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            a, kind, name, library, iface = line.rstrip("\n").split("\t")
            rows.append(Symbol(None if a == "-" else int(a, 16), kind, name, library, path,
                               iface=parse_iface(iface.split()) if iface else None))
    return rows


# --- scanning sources ---------------------------------------------------------------------------

DECL = re.compile(r"\bGUEST_(FUNCTION|ENTRY|UNPLACED)\s*\(([^)]*)\)")
HEX = re.compile(r"\b0[xX]([0-9A-Fa-f]+)[uUlL]*\b")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# What translated code may include: the C and C++ standard headers, the test framework in tests,
# the kit and the title's own headers (and the generated ones under title/).
STD_HEADERS = set("""
algorithm any array atomic bit bitset cassert cctype cerrno cfenv cfloat charconv chrono cinttypes
climits clocale cmath compare concepts cstdarg cstddef cstdint cstdio cstdlib cstring ctime deque
exception functional initializer_list iomanip ios iosfwd iostream istream iterator limits list map
memory mutex new numbers numeric optional ostream queue random ratio set span sstream stack
stdexcept string string_view system_error thread tuple type_traits typeinfo unordered_map
unordered_set utility variant vector
""".split())
TEST_HEADERS = ("gtest/", "gmock/", "benchmark/")
# Types whose width differs between the two compilers or from the guest's.
TYPE_RULES = [
    (re.compile(r"\blong\s+double\b"), "long double is 80 bits on one compiler's targets and not the guest's; use double"),
    (re.compile(r"\bwchar_t\b|\bL'|\bL\""), "wchar_t is 16 bits on Windows and 32 on the host; use uint16_t for guest text"),
    (re.compile(r"(?<!long\s)(?<!long)\blong\b(?!\s+long)(?!\s+double)"),
     "long is 32 bits on Windows and 64 on the host; use int32_t / int64_t"),
    (re.compile(r"\bsizeof\s*\(\s*(size_t|ssize_t|ptrdiff_t|intptr_t|uintptr_t|void\s*\*)\s*\)"),
     "host pointer-sized types have no place in guest layouts (4 bytes on the guest)"),
    (re.compile(r"\bM_(PI|PI_2|PI_4|E|SQRT2|LN2|LN10|LOG2E|LOG10E|1_PI|2_PI|2_SQRTPI|SQRT1_2)\b"),
     "the M_ constants of <cmath> are not declared by the Windows compiler's headers; use std::numbers"),
]


def strip_code(text):
    """Blanks comments and the contents of string and character literals, keeping line breaks, so
    that scans see only code. Include lines are kept whole."""
    out = []
    i, n = 0, len(text)
    while i < n:
        ch = text[i]
        if ch == "/" and i + 1 < n and text[i + 1] == "/":
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif ch == "/" and i + 1 < n and text[i + 1] == "*":
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join("\n" if c == "\n" else " " for c in text[i:j]))
            i = j
        elif ch == '"' or ch == "'":
            # Raw strings are not used by translated code; a plain scan to the closing quote.
            j = i + 1
            while j < n and text[j] != ch and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            line_start = text.rfind("\n", 0, i) + 1
            if ch == '"' and re.match(r"\s*#\s*include\b", text[line_start:i]):
                out.append(text[i:j + 1])
            else:
                out.append(ch + " " * max(0, j - i - 1) + (ch if j < n else ""))
            i = j + 1
        else:
            out.append(ch)
            i += 1
    return "".join(out)


class Decl:
    __slots__ = ("kind", "addr", "name", "target", "where")

    def __init__(self, kind, addr, name, target, where):
        self.kind, self.addr, self.name, self.target, self.where = kind, addr, name, target, where


def scan_file(path, is_test, errors, checks, ifaces=None):
    code = stripped_code(path)
    lines = code.split("\n")
    decls = []
    decl_lines = set()
    decl_starts = []
    for m in DECL.finditer(code):
        line_no = code.count("\n", 0, m.start()) + 1
        line_text = lines[line_no - 1]
        if re.match(r"\s*#\s*define", line_text):
            continue
        where = f"{path}:{line_no}"
        args = [a.strip() for a in m.group(2).split(",")]
        kind = {"FUNCTION": "function", "ENTRY": "entry", "UNPLACED": "unplaced"}[m.group(1)]
        want = {"function": 2, "entry": 3, "unplaced": 1}[kind]
        names = args if kind == "unplaced" else args[1:]
        if len(args) != want or not all(IDENT.match(a) for a in names):
            errors.add(where, f"cannot read the declaration GUEST_{m.group(1)}({m.group(2)})")
            continue
        addr = None
        if kind != "unplaced":
            a = args[0]
            hm = re.fullmatch(r"0[xX]([0-9A-Fa-f]{1,8})", a)
            if not hm:
                errors.add(where, f"the guest address of {args[1]} must be a hexadecimal literal")
                continue
            addr = int(hm.group(1), 16)
        name = args[0] if kind == "unplaced" else args[1]
        target = args[2] if kind == "entry" else name
        decls.append(Decl(kind, addr, name, target, where))
        decl_lines.add(line_no)
        decl_starts.append((name, m.start()))
    if checks is not None:
        code_addrs = checks
        for line_no, text in enumerate(lines, 1):
            if line_no in decl_lines:
                continue
            inc = INCLUDE.match(text)
            if inc:
                check_include(path, line_no, inc.group(1), inc.group(2), is_test, errors)
                continue
            for m in HEX.finditer(text):
                v = int(m.group(1), 16)
                s = code_addrs.get(v)
                if s is not None:
                    errors.add(f"{path}:{line_no}",
                               f"guest address 0x{v:X} written as a literal: use {s}")
            for rx, why in TYPE_RULES:
                if rx.search(text):
                    errors.add(f"{path}:{line_no}", why)
        name = os.path.basename(path)
        if not is_test and "_test" not in name and not name.startswith("fake_"):
            spans = [(n, st, decl_starts[i + 1][1] if i + 1 < len(decl_starts) else len(code))
                     for i, (n, st) in enumerate(decl_starts)]
            check_conventions(path, code, spans, errors)
            if ifaces is not None:
                check_call_forms(path, code, ifaces, errors)
                check_tail_jumps(path, code, ifaces, errors)
    return decls


# The kit's call forms with a callee written where the call is: by guest address, by name (a
# function without an address) or a translated function of the same file.
CALL_FORM = re.compile(r"(?<![\w.])c\.(i|u)?call_(this|std|cdecl)\s*\(")
CALLEE = {"i": re.compile(r"guest_addr::(\w+)\Z"), "u": re.compile(r"guest_unplaced::(\w+)\Z"),
          "": re.compile(r"(\w+)\Z")}
FORM_OF_CONV = {"thiscall": "this", "stdcall": "std", "cdecl": "cdecl"}


def call_arguments(code, start):
    """The arguments of a call whose '(' ends just before start (split at top-level commas)."""
    args, depth, cur = [], 0, start
    for j in range(start, len(code)):
        ch = code[j]
        if ch in "([{":
            depth += 1
        elif ch in ")]}":
            if depth == 0:
                args.append(code[cur:j])
                return [a.strip() for a in args]
            depth -= 1
        elif ch == "," and depth == 0:
            args.append(code[cur:j])
            cur = j + 1
    return None


def check_call_forms(path, code, ifaces, errors):
    """A call whose callee is a symbol of the lists, placed or unplaced, uses a form that matches
    the callee's declared convention: a this-call through a _this form (the one that sets ECX); a
    stdcall routine through a _std form (it takes no ECX: a _this form would say the caller's
    reading of the routine differs from its row); a cdecl routine with arguments through a _cdecl
    form (without arguments every form is the same call). Callees that take arguments in registers
    of their own (fastcall, regs=) may be called through any form."""
    for m in CALL_FORM.finditer(code):
        args = call_arguments(code, m.end())
        if args is None or len(args) < 2:
            continue
        kind, form = m.group(1) or "", m.group(2)
        callee = CALLEE[kind].match(args[1])
        if not callee:
            continue
        f = ifaces.get(callee.group(1))
        if f is None or f.conv not in FORM_OF_CONV:
            continue
        want = FORM_OF_CONV[f.conv]
        pushed = len(args) - (3 if form == "this" else 2)
        if form == want or (want == "cdecl" and pushed == 0):
            continue
        if want == "std" and form == "cdecl" and pushed == 0:
            continue
        line_no = code.count("\n", 0, m.start()) + 1
        how = {"this": "a this-call: write c.{k}call_this(ret, callee, self, args...), which sets ECX",
               "std": "stdcall: the callee removes its arguments, and takes no ECX: c.{k}call_std",
               "cdecl": "cdecl: the caller removes the arguments: c.{k}call_cdecl"}[want].format(k=kind)
        errors.add(f"{path}:{line_no}", f"{callee.group(1)} is declared {f.text()}, called through "
                                        f"c.{kind}call_{form}: it is {how}")



# A jump through a table word or a register (c.ijump(target)), and the start of a helper function
# of a file: a definition at the start of a line (its name, then its parameters and the brace).
IJUMP = re.compile(r"(?<![\w.])c\.ijump\s*\(")
HELPER_DEF = re.compile(r"^(?:template\s*<[^\n]*>\s*)?(?:[\w:<>,*&\[\]]+[ \t]+)+(\w+)\s*\(([^;{}]*)\)"
                        r"\s*(?:const\s*)?\{", re.M)


def brace_span(code, open_at):
    """The end of the block whose opening brace is at open_at (the index of its closing brace)."""
    depth = 0
    for j in range(open_at, len(code)):
        if code[j] == "{":
            depth += 1
        elif code[j] == "}":
            depth -= 1
            if depth == 0:
                return j
    return len(code)


def function_bodies(code):
    """(name, start, end) of each GUEST_FUNCTION / GUEST_UNPLACED body of a file: the span from its
    opening brace to the matching closing one."""
    for m in DECL.finditer(code):
        if m.group(1) == "ENTRY":
            continue
        line_start = code.rfind("\n", 0, m.start()) + 1
        if re.match(r"\s*#\s*define", code[line_start:m.start()]):
            continue
        args = [a.strip() for a in m.group(2).split(",")]
        open_at = m.end()
        while open_at < len(code) and code[open_at].isspace():
            open_at += 1
        if open_at < len(code) and code[open_at] == "{":
            yield args[-1], open_at, brace_span(code, open_at)


def bare_ijumps(code, start, end):
    """(offset, target) of each one-argument c.ijump in code[start:end]."""
    for m in IJUMP.finditer(code, start, end):
        args = call_arguments(code, m.end())
        if args is not None and len(args) == 1:
            yield m.start(), args[0]


def check_tail_jumps(path, code, ifaces, errors):
    """A routine whose row removes argument bytes jumps on through c.ijump(target, n): the one-
    argument form drops only the return address when nothing answers for the target, which leaves
    the routine's arguments on its caller's stack. Held in the routine's own body and in the helper
    functions of its file that the body calls."""
    bodies = list(function_bodies(code))
    helpers = {}
    for m in HELPER_DEF.finditer(code):
        if m.group(1) in ("if", "for", "while", "switch") or "GuestContext" not in m.group(2):
            continue
        open_at = m.end() - 1
        jumps = list(bare_ijumps(code, open_at, brace_span(code, open_at)))
        if jumps:
            helpers[m.group(1)] = jumps[0][1]
    how = ("when nothing answers for the target that drops only the return address; write "
           "c.ijump(target, n), n the argument bytes still on the stack at the jump ({pops} where "
           "ESP is as on entry), so that the caller's stack stays balanced")
    for name, start, end in bodies:
        f = ifaces.get(name)
        if f is None or f.pops == 0:
            continue
        for at, target in bare_ijumps(code, start, end):
            errors.add(f"{path}:{code.count(chr(10), 0, at) + 1}",
                       f"{name} is declared {f.text()}, and jumps on through c.ijump({target}): "
                       + how.format(pops=f.pops))
        for helper, target in helpers.items():
            for m in re.finditer(r"(?<![\w.:])" + helper + r"\s*[(<]", code[start:end]):
                at = start + m.start()
                errors.add(f"{path}:{code.count(chr(10), 0, at) + 1}",
                           f"{name} is declared {f.text()}, and calls {helper}, which jumps on "
                           f"through c.ijump({target}): " + how.format(pops=f.pops))


# Guest loads and stores whose first argument is a guest address.
ACCESS = re.compile(
    r"(?<![\w.:>])(ld8|ld16|ld32|lds8|lds16|lds32|ldf32|ldf64|st8|st16|st32|stf32|stf64|"
    r"guest_load64|guest_load128|guest_store64|guest_store128|guest_store64_lane|guest_cmpxchg32|"
    r"guest_string|guest_strlen|guest_write_string|guest_self_relative|x87_load_f32|"
    r"x87_load_extended)\s*\(")
NUMBER = re.compile(r"\b(0[xX][0-9A-Fa-f]+|\d+)[uU]?\b")
LAYOUT_HINT = ("name the field in the layout namespace of its record, in the header of the file "
               "that owns the record, and write ld32(base + Rec::kField); offset 0 is the bare base, "
               "an array element base + i * Rec::kSize, a part of a field base + Rec::kField + "
               "Vec4::kY (title/common/layouts.h); see 'Layouts are data' in docs/translated-code.md")
DTOR_HINT = ("write it with title/common/deleting_dtor.h: deleting_dtor(c, site, Class_dtor), "
             "deleting_dtor(c, site, guest_addr::Class_dtor), deleting_dtor_vtable(c, site, "
             "guest_data::Class_vtable), or deleting_dtor_with(c, site, [&](uint32_t self) { ... }) "
             "for destructor steps written out")
BIT0_TEST = re.compile(r"&\s*(?:0[xX]0*1|1)[uU]?\s*\)")
# A loop whose one statement stores the same word at consecutive words: by index (base + 4 * i)
# or by an offset stepped by 4 (base + off); the stored value does not depend on the loop variable.
FILL_LOOPS = [
    re.compile(r"\bfor\s*\(\s*(?:uint32_t|int32_t|int|size_t)\s+(?P<v>\w+)\s*=[^;]*;[^;]*;[^)]*\)\s*"
               r"(?P<open>\{\s*)?st32\s*\((?P<base>[^;]*?)\+\s*4\s*\*\s*(?P=v)\s*,(?P<value>[^;]*)\)\s*;"
               r"(?P<close>\s*\})?"),
    re.compile(r"\bfor\s*\(\s*(?:uint32_t|int32_t|int|size_t)\s+(?P<v>\w+)\s*=[^;]*;[^;]*;\s*(?P=v)\s*\+=\s*4\s*\)"
               r"\s*(?P<open>\{\s*)?st32\s*\((?P<base>[^;,]*?)\+\s*(?P=v)\s*,(?P<value>[^;]*)\)\s*;"
               r"(?P<close>\s*\})?"),
]


def fill_loops(code):
    """The start offsets of the loops that fill words with one value (guest_fill32's job)."""
    for rx in FILL_LOOPS:
        for m in rx.finditer(code):
            if m.group("open") and not m.group("close"):
                continue  # more statements in the body
            v = re.compile(r"\b" + m.group("v") + r"\b")
            if v.search(m.group("base")) or v.search(m.group("value")):
                continue
            yield m.start()


def call_argument(code, start):
    """The first argument of a call whose '(' ends just before start."""
    depth, j = 0, start
    while j < len(code):
        ch = code[j]
        if ch in "([{":
            depth += 1
        elif ch in ")]}":
            if depth == 0:
                break
            depth -= 1
        elif ch == "," and depth == 0:
            break
        j += 1
    return code[start:j]


def address_terms(expr):
    """The terms added to or subtracted from an address at its top level (the base first)."""
    e = expr.strip()
    while e.startswith("(") and e.endswith(")"):
        depth = 0
        for k, ch in enumerate(e):
            depth += ch == "("
            depth -= ch == ")"
            if depth == 0:
                break
        if k != len(e) - 1:
            break
        e = e[1:-1].strip()
    terms, cur, depth = [], "", 0
    for ch in e:
        if ch in "([{":
            depth += 1
        elif ch in ")]}":
            depth -= 1
        if depth == 0 and ch in "+-" and cur.strip() and not re.search(r"[*/(<>=&|^,]\s*$|[eE]$", cur):
            terms.append(cur)
            cur = ""
            continue
        cur += ch
    terms.append(cur)
    return [t.strip() for t in terms]


def is_number_term(term):
    return bool(NUMBER.search(term)) and not re.search(r"[A-Za-z_]", NUMBER.sub("", term))


def check_conventions(path, code, decl_spans, errors):
    """Records by name, deleting destructors and fills through the kit (sources, not tests)."""
    for m in ACCESS.finditer(code):
        arg = call_argument(code, m.end())
        terms = address_terms(arg)
        numbers = [t for t in terms[1:] if is_number_term(t)]
        if numbers:
            line_no = code.count("\n", 0, m.start()) + 1
            errors.add(f"{path}:{line_no}", f"{m.group(1)}({' '.join(arg.split())}): the offset "
                                            f"{numbers[0]} is written as a number: {LAYOUT_HINT}")
    if os.path.basename(os.path.dirname(os.path.abspath(path))) == "common":
        return
    for m in re.finditer(r"guest_addr::MemFree\b", code):
        before = code[max(0, m.start() - 240):m.start()]
        cut = max(before.rfind(";"), before.rfind("}"))
        if BIT0_TEST.search(before[cut + 1:]):
            line_no = code.count("\n", 0, m.start()) + 1
            errors.add(f"{path}:{line_no}", "a deleting destructor written by hand (a test of bit 0 "
                                            f"of the flags, then MemFree): {DTOR_HINT}")
    for name, start, end in decl_spans:
        if name.endswith("_DeletingDtor") and "guest_addr::MemFree" in code[start:end]:
            line_no = code.count("\n", 0, start) + 1
            errors.add(f"{path}:{line_no}", f"{name} calls MemFree itself: {DTOR_HINT}")
    for start in fill_loops(code):
        line_no = code.count("\n", 0, start) + 1
        errors.add(f"{path}:{line_no}", "a loop of its own that stores one word over and over: write "
                                        "guest_fill32(address, word, count) (runtime/core)")


def check_include(path, line_no, kind, header, is_test, errors):
    where = f"{path}:{line_no}"
    if kind == "<":
        if header in STD_HEADERS or (is_test and header.startswith(TEST_HEADERS)):
            return
        errors.add(where, f"<{header}> is not a standard header: title code includes the standard "
                          "library, the kit and title headers only (no Windows or host headers)")
    elif not (header.startswith("runtime/core/") or header.startswith("title/")):
        errors.add(where, f'"{header}": title code includes the kit (runtime/core/) and title/ '
                          "headers only, by their path from the project root")


PRIVATE_TYPE = re.compile(r"(?:template\s*<[^>]*>\s*)?(?:struct|class|union|enum(?:\s+class)?)\s+(\w+)")
PRIVATE_NAME = re.compile(r"(.*?)\b(\w+)\s*(?:\(|=|\[|\{|$)")


def private_names(code):
    """Names a source defines at the top of its anonymous namespaces, with their lines: what one
    batch of the library's files must not define twice. Aliases (which may repeat) and member
    definitions (Class::name) are left out."""
    names = {}
    stack = []  # what each open brace opened: "anon", "named" or "block"
    stmt, stmt_line, line_no = [], 1, 1

    def take(text, at):
        text = " ".join(text.split())
        if not text or text.startswith(("using ", "namespace ", "friend ", "static_assert")):
            return
        m = PRIVATE_TYPE.match(text)
        if m:
            names.setdefault(m.group(1), at)
            return
        m = PRIVATE_NAME.match(text)
        if m and not m.group(1).rstrip().endswith("::") and not m.group(2).isupper() \
                and m.group(2) not in ("operator", "const", "noexcept", "override"):
            names.setdefault(m.group(2), at)
            # Further declarators of one declaration: "int a = 1, b = 2;".
            if "(" not in m.group(1) and not text[m.end() - 1:].startswith("("):
                for more in split_top(text)[1:]:
                    d = re.match(r"\s*[*&\s]*(\w+)", more)
                    if d:
                        names.setdefault(d.group(1), at)

    for raw_line in code.split("\n"):
        text = "" if raw_line.lstrip().startswith("#") else raw_line
        for ch in text + "\n":
            if ch == "{":
                pre = " ".join("".join(stmt).split())
                if pre == "namespace":
                    stack.append("anon")
                elif re.fullmatch(r"(inline\s+)?namespace\s+[\w:]+", pre):
                    stack.append("named")
                else:
                    if stack and stack[-1] == "anon":
                        take(pre, stmt_line)
                    stack.append("block")
                stmt = []
            elif ch == "}":
                if stack:
                    stack.pop()
                stmt = []
            elif ch == ";":
                if stack and stack[-1] == "anon":
                    st = "".join(stmt)
                    if not re.match(r"\s*(struct|class|union|enum)\b", st):  # forward declarations
                        take(st, stmt_line)
                stmt = []
            elif not stack or stack[-1] != "block":
                if not stmt and not ch.isspace():
                    stmt_line = line_no
                if stmt or not ch.isspace():
                    stmt.append(ch)
        line_no += 1
    return names


def check_private_names(codes, errors):
    """Sources of one library are compiled in batches, one translation unit each: a name private
    to two of its files would clash as soon as both fall into one batch."""
    first = {}
    for path, code in codes:
        for name, line in sorted(private_names(code).items(), key=lambda kv: kv[1]):
            other = first.get(name)
            if other is None:
                first[name] = f"{path}:{line}"
            else:
                errors.add(f"{path}:{line}", f"{name} is also private to {other}: files of one library "
                           "share a translation unit in batches; give it a name of this file's own, or "
                           "share one definition through a header")


def read_paths(path):
    with open(path, encoding="utf-8") as f:
        return [p.strip() for p in f if p.strip()]


def cmd_library(args):
    errors = Errors()
    index = read_index(args.index) if args.index else None
    checks = None
    if index is not None:
        checks = {s.addr: ("guest_addr::" if s.kind in ADDR_KINDS else "guest_data::") + s.name
                  for s in index if s.addr is not None}
    ifaces = None
    if index is not None:
        ifaces = {s.name: s.iface for s in index if s.iface is not None}
    sources = read_paths(args.sources)
    tests = read_paths(args.tests) if args.tests else []
    decls = []
    for p in sources:
        decls.extend(scan_file(p, False, errors, checks, ifaces))
    if checks is not None:
        check_private_names([(p, stripped_code(p)) for p in sources], errors)
    for p in tests:
        for d in scan_file(p, True, errors, checks):
            errors.add(d.where, "test files declare no translated functions")
    if index is not None and args.root:
        check_symbol_includes([p for p in sources + tests if p.endswith(".cpp")], index, args.root,
                              errors)
    errors.stop_if_any()
    if index is not None:
        check_against_index(args.name, decls, index, errors)
    check_duplicates(decls, errors)
    errors.stop_if_any()
    placed = sorted((d for d in decls if d.addr is not None), key=lambda d: d.addr)
    unplaced = sorted((d for d in decls if d.kind == "unplaced"), key=lambda d: d.name)
    out = os.path.join(args.out, args.name)
    lines = "".join(f"{'-' if d.addr is None else f'0x{d.addr:08X}'}\t{d.kind}\t{d.name}\t{d.target}\t{d.where}\n"
                    for d in sorted(decls, key=lambda d: (d.addr is None, d.addr or 0, d.name)))
    write_if_changed(out + ".decls", lines)
    if placed or unplaced:
        body = (BANNER + '#include "runtime/core/testing/guest_table_registrar.h"\n\n'
                + "".join(f"void {t}();\n" for t in sorted({d.target for d in placed} | {d.name for d in unplaced}))
                + "\nnamespace {\n")
        if placed:
            body += ("\nconst DispatchEntry kTable[] = {\n"
                     + "".join(f"    {{0x{d.addr:08X}, 0, &{d.target}}},\n" for d in placed)
                     + "};\n\nconst GuestTableRegistrar kRegistrar(kTable, sizeof kTable / sizeof kTable[0]);\n")
        if unplaced:
            body += ("\nconst UnplacedEntry kUnplaced[] = {\n"
                     + "".join(f'    {{"{d.name}", &{d.name}}},\n' for d in unplaced)
                     + "};\n\nconst GuestTableRegistrar kUnplacedRegistrar(kUnplaced, sizeof kUnplaced / sizeof kUnplaced[0]);\n")
        body += "\n}  // namespace\n"
    else:
        body = BANNER + f"// {args.name} declares no guest functions with an address.\n"
    write_if_changed(out + "_table.cpp", body)
    if args.views:
        write_views(args, sources, tests, errors)
        errors.stop_if_any()


def check_against_index(library, decls, index, errors):
    by_addr = {s.addr: s for s in index if s.addr is not None}
    by_name = {s.name: s for s in index}
    for d in decls:
        s = by_addr.get(d.addr) if d.addr is not None else by_name.get(d.name)
        if s is None:
            if d.addr is not None:
                errors.add(d.where, f"0x{d.addr:X} ({d.name}) is in no symbol list: add it to "
                                    f"title/symbols/{library}.txt")
            else:
                errors.add(d.where, f"{d.name} is in no symbol list: add '- unplaced {d.name}' to "
                                    f"title/symbols/{library}.txt")
            continue
        if s.name != d.name:
            errors.add(d.where, f"0x{d.addr:X} is named {s.name} in {s.library}.txt, not {d.name}")
        elif s.kind != d.kind:
            errors.add(d.where, f"{d.name} is listed as {s.kind} in {s.library}.txt but declared as "
                                f"GUEST_{d.kind.upper()}")
        elif s.library != library:
            errors.add(d.where, f"{d.name} is listed in {s.library}.txt but translated in {library}: "
                                f"move its row to title/symbols/{library}.txt")


def check_duplicates(decls, errors):
    seen_addr, seen_name = {}, {}
    for d in decls:
        if d.addr is not None:
            if d.addr in seen_addr:
                errors.add(d.where, f"guest address 0x{d.addr:08X} is declared twice: "
                                    f"{seen_addr[d.addr].name} ({seen_addr[d.addr].where}) and {d.name}")
            seen_addr[d.addr] = d
        if d.kind != "entry":
            if d.name in seen_name:
                errors.add(d.where, f"{d.name} is declared twice (also {seen_name[d.name].where})")
            seen_name[d.name] = d


def cmd_program(args):
    errors = Errors()
    decls = []
    for path in args.decls:
        with open(path, encoding="utf-8") as f:
            for line in f:
                a, kind, name, target, where = line.rstrip("\n").split("\t")
                decls.append(Decl(kind, None if a == "-" else int(a, 16), name, target, where))
    check_duplicates(decls, errors)
    errors.stop_if_any()
    placed = sorted((d for d in decls if d.addr is not None), key=lambda d: d.addr)
    unplaced = sorted(d.name for d in decls if d.kind == "unplaced")
    out = [BANNER, '#include "title/table/guest_function_table.h"\n\n']
    out.extend(f"void {t}();\n" for t in sorted({d.target for d in placed} | set(unplaced)))
    out.append("\nconst DispatchEntry guest_function_table[] = {\n")
    out.extend(f"    {{0x{d.addr:08X}, 0, &{d.target}}},\n" for d in placed)
    if not placed:
        out.append("    {0, 0, nullptr},\n")
    out.append(f"}};\n\nconst size_t guest_function_count = {len(placed)};\n\n")
    out.append("const char* const guest_unplaced_functions[] = {\n")
    out.extend(f'    "{n}",\n' for n in unplaced)
    if not unplaced:
        out.append("    nullptr,\n")
    out.append(f"}};\n\nconst size_t guest_unplaced_count = {len(unplaced)};\n\n")
    out.append("const UnplacedEntry guest_unplaced_table[] = {\n")
    out.extend(f'    {{"{n}", &{n}}},\n' for n in unplaced)
    if not unplaced:
        out.append("    {nullptr, nullptr},\n")
    out.append("};\n")
    bindings = read_bindings(args.bindings, set(unplaced), errors) if args.bindings else []
    errors.stop_if_any()
    out.append(image_binding_table(bindings))
    write_if_changed(args.out, "".join(out))


# The most slots one binding may name (ImageBinding in runtime/core/dispatch.h).
BINDING_SLOTS_MAX = 8


class ProgramBinding:
    """A binding of the program's table: the table's address (0 when a rule finds it), the slots,
    the function and the rule (name, tables, anchor slot, anchor word, table ends or None) or
    None."""
    __slots__ = ("table", "slots", "function", "rule")

    def __init__(self, table, slots, function, rule):
        self.table, self.slots, self.function, self.rule = table, slots, function, rule


def read_bindings(path, defined, errors):
    """The slot list's bindings (written by the symbols step) of the unplaced functions that the
    table's libraries define, in the list's order. A binding of a function that no library of this
    table defines has nothing to bind and is left out."""
    out = []
    for where, text in list_lines(path):
        cells = text.split("\t")
        table, name, slots, function, origin = cells[:5]
        slot_list = [int(n) for n in slots.split("|")]
        if len(slot_list) > BINDING_SLOTS_MAX:
            errors.add(origin, f"{function}: at most {BINDING_SLOTS_MAX} slots may be named")
            continue
        if function not in defined:
            continue
        rule = None
        if table == "-":
            anchor_slot, anchor = cells[6].split("=")
            ends = None if cells[7] == "-" else tuple(int(e, 16) for e in cells[7].split(","))
            rule = (name, tuple(int(t, 16) for t in cells[5].split(",")), int(anchor_slot),
                    int(anchor, 16), ends)
        out.append(ProgramBinding(0 if rule else int(table, 16), slot_list, function, rule))
    return out


def image_binding_table(bindings):
    """guest_image_bindings and the rules their tables are found by (one per distinct rule)."""
    rules = []
    for b in bindings:
        if b.rule is not None and b.rule not in rules:
            rules.append(b.rule)
    out = []
    for k, (name, tables, anchor_slot, anchor, ends) in enumerate(rules):
        words = ", ".join(f"0x{t:08X}" for t in tables)
        out.append(f"\nconst uint32_t kImageRuleTables{k}[] = {{{words}}};\n")
        if ends is not None:
            words = ", ".join(f"0x{e:08X}" for e in ends)
            out.append(f"const uint32_t kImageRuleEnds{k}[] = {{{words}}};\n")
        out.append(f'const ImageTableRule kImageRule{k} = {{"{name}", kImageRuleTables{k}, '
                   f"{len(tables)}, {anchor_slot}, 0x{anchor:08X}, "
                   f"{'nullptr' if ends is None else f'kImageRuleEnds{k}'}}};\n")
    out.append("\nconst ImageBinding guest_image_bindings[] = {\n")
    for b in bindings:
        words = ", ".join(str(n) for n in b.slots)
        rule = "nullptr" if b.rule is None else f"&kImageRule{rules.index(b.rule)}"
        out.append(f'    {{"{b.function}", &{b.function}, 0x{b.table:08X}, {len(b.slots)}, '
                   f"{{{words}}}, {rule}}},\n")
    if not bindings:
        out.append("    {nullptr, nullptr, 0, 0, {}, nullptr},\n")
    out.append(f"}};\n\nconst size_t guest_image_binding_count = {len(bindings)};\n")
    return "".join(out)


# --- nothing called is missing -----------------------------------------------------------------

UNPLACED_USE = re.compile(r"\bguest_unplaced::([A-Za-z_][A-Za-z0-9_]*)")
NEWLINE = "\n"


def cmd_complete(args):
    """Every function row of the symbol lists is defined by a declaration (GUEST_FUNCTION or
    GUEST_ENTRY at its address), and every unplaced name the title's sources call or hand on
    (guest_unplaced::Name, tests and fakes aside) by a GUEST_UNPLACED, or else the name is in the
    left-out list with its reason. A left-out entry is a name, or *suffix for every name ending so
    (a kind of function), then its reason; an entry for a defined name is stale and stops the build
    too. Of the lists it reads only what read_list gives: each row's kind, address and name."""
    errors = Errors()
    lists = [read_list(p, errors) for p in sorted(args.lists)]
    left_out = []  # (name or *suffix, where)
    for where, text in list_lines(args.left_out):
        parts = text.split(None, 1)
        name = parts[0]
        if not IDENT.match(name[1:] if name.startswith("*") else name):
            errors.add(where, f"'{name}' is neither a name nor *suffix")
        elif len(parts) < 2:
            errors.add(where, f"{name} is left out without a reason: write it after the name")
        else:
            left_out.append((name, where))
    errors.stop_if_any()
    defined_addrs, defined_names = set(), set()
    for path in args.decls:
        with open(path, encoding="utf-8") as f:
            for line in f:
                a, _kind, name, _target, _where = line.rstrip("\n").split("\t")
                if a != "-":
                    defined_addrs.add(int(a, 16))
                defined_names.add(name)
    exact = {name for name, _ in left_out if not name.startswith("*")}
    suffixes = [name[1:] for name, _ in left_out if name.startswith("*")]
    used_suffixes = set()

    def excused(name):
        if name in exact:
            return True
        hits = [x for x in suffixes if name.endswith(x)]
        used_suffixes.update(hits)
        return bool(hits)

    hint = f"define it, or list it with its reason in {args.left_out}"
    for library, rows in lists:
        for s in rows:
            if s.kind == "function" and s.addr not in defined_addrs and not excused(s.name):
                errors.add(s.where, f"{s.name} (0x{s.addr:X}) is defined by no library: {hint} "
                                    f"(its row is in {library}.txt)")
    uses = {}
    for list_path in args.sources:
        for path in read_paths(list_path):
            base = os.path.basename(path)
            if "_test" in base or base.startswith("fake_"):
                continue
            with open(path, encoding="utf-8") as f:
                code = strip_code(f.read())
            for m in UNPLACED_USE.finditer(code):
                if m.group(1) not in uses:
                    uses[m.group(1)] = f"{path}:{code.count(NEWLINE, 0, m.start()) + 1}"
    for name, where in uses.items():
        if name not in defined_names and not excused(name):
            errors.add(where, f"{name} is called or handed on here but no GUEST_UNPLACED defines it: {hint}")
    for name, where in left_out:
        if name.startswith("*"):
            if name[1:] not in used_suffixes:
                errors.add(where, f"{name} matches no function that is left out: remove the entry")
        elif name in defined_names:
            errors.add(where, f"{name} is defined: remove it from the left-out list")
    errors.stop_if_any()
    # Written every time: the stamp says the check passed for these inputs.
    with open(args.stamp, "w", encoding="utf-8", newline="\n") as f:
        f.write("".join(f"{name}\n" for name, _ in left_out))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = ap.add_subparsers(dest="cmd", required=True)
    s = sub.add_parser("symbols")
    s.add_argument("--out", required=True)
    s.add_argument("--slots", help="the slot list: which function each declared virtual slot holds")
    s.add_argument("lists", nargs="*")
    s.set_defaults(fn=cmd_symbols)
    lib = sub.add_parser("library")
    lib.add_argument("--name", required=True)
    lib.add_argument("--sources", required=True)
    lib.add_argument("--tests")
    lib.add_argument("--index")
    lib.add_argument("--out", required=True)
    lib.add_argument("--views")
    lib.add_argument("--lists-dir")
    lib.add_argument("--root")
    lib.add_argument("--view-lists", nargs="*", default=[])
    lib.set_defaults(fn=cmd_library)
    inc = sub.add_parser("includes")
    inc.add_argument("--root", required=True)
    inc.add_argument("files", nargs="*")
    inc.set_defaults(fn=cmd_includes)
    comp = sub.add_parser("complete")
    comp.add_argument("--left-out", required=True)
    comp.add_argument("--stamp", required=True)
    comp.add_argument("--lists", nargs="*", default=[])
    comp.add_argument("--decls", nargs="*", default=[])
    comp.add_argument("--sources", nargs="*", default=[], help="files listing sources, one a line")
    comp.set_defaults(fn=cmd_complete)
    p = sub.add_parser("program")
    p.add_argument("--out", required=True)
    p.add_argument("--bindings", help="the bindings the symbols step wrote (bindings.tsv)")
    p.add_argument("decls", nargs="*")
    p.set_defaults(fn=cmd_program)
    args = ap.parse_args()
    args.fn(args)


if __name__ == "__main__":
    main()
