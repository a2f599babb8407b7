#!/usr/bin/env python3
"""Checks of the guest-symbol generator on small fixtures: each case writes a symbol list and
sources into a scratch folder, runs the generator and compares its outcome with what it must be.

check_generator.py <guest_symbols.py> <this folder> <scratch folder>
"""
import os
import shutil
import subprocess
import sys

tool, _, scratch = sys.argv[1:4]
failures = []


def run(*args):
    r = subprocess.run([sys.executable, tool, *args], capture_output=True, text=True)
    return r.returncode, r.stderr


def fresh(case, files):
    d = os.path.join(scratch, case)
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    for name, text in files.items():
        p = os.path.join(d, name)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "w") as f:
            f.write(text)
    return d


def build(d, lists, sources, tests=(), name="lib"):
    """symbols + library steps; returns (exit code, stderr) of the first step that fails."""
    rc, err = run("symbols", "--out", os.path.join(d, "gen"), *[os.path.join(d, x) for x in lists])
    if rc:
        return rc, err
    with open(os.path.join(d, "src.list"), "w") as f:
        f.write("".join(os.path.join(d, s) + "\n" for s in sources))
    with open(os.path.join(d, "test.list"), "w") as f:
        f.write("".join(os.path.join(d, s) + "\n" for s in tests))
    return run("library", "--name", name, "--sources", os.path.join(d, "src.list"), "--tests",
               os.path.join(d, "test.list"), "--index", os.path.join(d, "gen/title/symbols/index.tsv"),
               "--out", os.path.join(d, "out"))


def expect(case, outcome, want_failure, want_text=""):
    rc, err = outcome
    if (rc != 0) != want_failure or want_text not in err:
        failures.append(f"{case}: exit {rc}, wanted {'failure' if want_failure else 'success'}"
                        f"{' with ' + repr(want_text) if want_text else ''}; stderr:\n{err}")


LIST = """# test list
0x1CDDE0 function First_Function
0x011000 function Earliest_Function
0x011010 entry    Earliest_Second
-        unplaced Without_Address
-        unplaced_data Unknown_Global 12
0x2F3014 constant Scale
"""
GOOD = """#include <cstdint>
#include "runtime/core/guest.h"
GUEST_FUNCTION(0x1cdde0, First_Function) { c.ret(0); }
GUEST_FUNCTION(0x11000, Earliest_Function) { c.ret(0); }
GUEST_ENTRY(0x11010, Earliest_Second, Earliest_Function);
GUEST_UNPLACED(Without_Address) { c.ret(0); }
// 0x1CDDE0 in a comment and "0x1CDDE0" in a text are not code.
"""

# A good library: sorted table, header with both namespaces, unplaced function kept off the table.
d = fresh("good", {"lib.txt": LIST, "a.cpp": GOOD})
expect("good", build(d, ["lib.txt"], ["a.cpp"]), False)
table = open(os.path.join(d, "out/lib_table.cpp")).read()
if ("{0x00011000, 0, &Earliest_Function},\n    {0x00011010, 0, &Earliest_Function},\n"
        "    {0x001CDDE0, 0, &First_Function}") not in table:
    failures.append("good: table not sorted or entries missing:\n" + table)
if "0, &Without_Address}" in table.split("kUnplaced")[0]:
    failures.append("good: an unplaced function entered the table")
if '{"Without_Address", &Without_Address}' not in table:
    failures.append("good: the unplaced function is not in the table by name:\n" + table)
header = open(os.path.join(d, "gen/title/symbols/lib.h")).read()
for want in ("void First_Function();", "void Without_Address();",
             "inline constexpr uint32_t Earliest_Second = 0x00011010;",
             "namespace guest_data {\ninline constexpr uint32_t Scale = 0x002F3014;",
             'namespace guest_unplaced {\ninline constexpr char Without_Address[] = "Without_Address";',
             '#include "runtime/core/guest_unplaced_data.h"',
             'namespace guest_unplaced_data {\ninline constexpr GuestUnplacedDatum Unknown_Global{"Unknown_Global", 12};'):
    if want not in header:
        failures.append(f"good: header lacks {want!r}:\n{header}")
# Outputs are rewritten only when they change.
stamp = os.stat(os.path.join(d, "out/lib_table.cpp")).st_mtime_ns
os.utime(os.path.join(d, "a.cpp"))
build(d, ["lib.txt"], ["a.cpp"])
if os.stat(os.path.join(d, "out/lib_table.cpp")).st_mtime_ns != stamp:
    failures.append("good: an unchanged table was rewritten")
# The program's table lists the unplaced function by name and keeps it off the table.
prog = os.path.join(d, "program.cpp")
expect("program", run("program", "--out", prog, os.path.join(d, "out/lib.decls")), False)
text = open(prog).read()
if ('"Without_Address"' not in text or "guest_function_count = 3;" not in text
        or '{"Without_Address", &Without_Address}' not in text):
    failures.append("program: " + text)

cases = [
    ("duplicate address", {"a.cpp": GOOD, "b.cpp": "GUEST_FUNCTION(0x11000, Other) { c.ret(0); }\n"},
     ["a.cpp", "b.cpp"], [], "guest address 0x00011000 is declared twice"),
    ("name differs from the list", {"a.cpp": "GUEST_FUNCTION(0x1CDDE0, Random_Int) { c.ret(0); }\n"},
     ["a.cpp"], [], "0x1CDDE0 is named First_Function in lib.txt, not Random_Int"),
    ("address missing from the list", {"a.cpp": "GUEST_FUNCTION(0x1CDDF0, Other) { c.ret(0); }\n"},
     ["a.cpp"], [], "is in no symbol list"),
    ("entry declared as a function",
     {"a.cpp": "GUEST_FUNCTION(0x11010, Earliest_Second) { c.ret(0); }\n"},
     ["a.cpp"], [], "listed as entry"),
    ("literal code address",
     {"a.cpp": GOOD + "void f(GuestContext& c) { c.icall(0x1CDDE0 + 1, 0x11000); }\n"},
     ["a.cpp"], [], "guest address 0x1CDDE0 written as a literal: use guest_addr::First_Function"),
    ("literal data address in a test",
     {"a.cpp": GOOD, "a_test.cpp": "float f() { return ldf32(0x2F3014); }\n"},
     ["a.cpp"], ["a_test.cpp"], "use guest_data::Scale"),
    ("windows header", {"a.cpp": "#include <windows.h>\n" + GOOD}, ["a.cpp"], [],
     "<windows.h> is not a standard header"),
    ("runtime header", {"a.cpp": '#include "runtime/kernel/kernel_call.h"\n' + GOOD}, ["a.cpp"], [],
     "title code includes the kit"),
    ("long", {"a.cpp": GOOD + "unsigned long f();\n"}, ["a.cpp"], [], "long is 32 bits on Windows"),
    ("wchar_t", {"a.cpp": GOOD + "wchar_t f();\n"}, ["a.cpp"], [], "wchar_t is 16 bits"),
    ("pointer-sized layout", {"a.cpp": GOOD + "int n = sizeof(size_t);\n"}, ["a.cpp"], [],
     "guest layouts"),
    ("test declares a function",
     {"a.cpp": GOOD, "a_test.cpp": "GUEST_FUNCTION(0x1CDDE0, First_Function) {}\n"},
     ["a.cpp"], ["a_test.cpp"], "test files declare no translated functions"),
]
for case, files, sources, tests, text in cases:
    d = fresh(case.replace(" ", "_"), {"lib.txt": LIST, **files})
    expect(case, build(d, ["lib.txt"], sources, tests), True, text)

# long long is 64 bits on both compilers and passes.
d = fresh("long_long", {"lib.txt": LIST, "a.cpp": GOOD + "unsigned long long f();\n"})
expect("long long", build(d, ["lib.txt"], ["a.cpp"]), False)

list_cases = [
    ("address named twice", LIST + "0x011000 function Again\n", "guest address 0x00011000 is named twice"),
    ("name given twice", LIST + "0x011020 function First_Function\n", "the name First_Function is given twice"),
    ("function outside the code", LIST + "0x2F3018 function Late\n", "outside the title's code section"),
    ("unplaced with an address", LIST + "0x011020 unplaced Odd\n", "an unplaced function has no address"),
    ("unknown kind", LIST + "0x011020 routine Odd\n", "unknown kind"),
    ("unplaced datum without a size", LIST + "- unplaced_data Odd\n", "needs its size"),
    ("unplaced datum with an address", LIST + "0x011020 unplaced_data Odd 4\n", "- unplaced_data name size"),
    ("unplaced datum of no size", LIST + "- unplaced_data Odd 0\n", "is not a size in bytes"),
]
for case, text, want in list_cases:
    d = fresh(case.replace(" ", "_"), {"lib.txt": text, "a.cpp": GOOD})
    expect(case, build(d, ["lib.txt"], ["a.cpp"]), True, want)

if failures:
    print("\n\n".join(failures))
    sys.exit(1)
print("all generator checks passed")
