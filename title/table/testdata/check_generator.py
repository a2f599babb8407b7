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
0x1CDDE0 function First_Function  thiscall 8 al  keeps=ecx
0x011000 function Earliest_Function  cdecl 0 st0
0x011010 entry    Earliest_Second
-        unplaced Without_Address  regs=eax+st0 4 edx:eax  # a comment after the interface
0x1CDE00 function Passing_Result  stdcall 4 al callers_eax
-        unplaced Yielding_Stdcall  stdcall 4 none
-        unplaced_data Unknown_Global 12
-        unplaced_data Tuning_Value 4 0.25f
-        unplaced_data Tuning_Count 8 -2
-        unplaced_data Tuning_Double 8 1.0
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
             'inline constexpr GuestUnplacedDatum Tuning_Count{"Tuning_Count", 8, 0xFFFFFFFEu};\n'
             'inline constexpr GuestUnplacedDatum Tuning_Double{"Tuning_Double", 8, '
             '0x3FF0000000000000ull};\n'
             'inline constexpr GuestUnplacedDatum Tuning_Value{"Tuning_Value", 4, 0x3E800000u};\n'
             'inline constexpr GuestUnplacedDatum Unknown_Global{"Unknown_Global", 12};'):
    if want not in header:
        failures.append(f"good: header lacks {want!r}:\n{header}")
# Interfaces: one constant per declared function for the checks, and the table of them all.
for want in ("#if RECOMP_GUEST_CHECKS",
             "inline constexpr GuestIface First_Function{GuestConv::kThiscall, 8, guest_reg::kAl, "
             "guest_reg::kEcx, 0, false, false};",
             "inline constexpr GuestIface Earliest_Function{GuestConv::kCdecl, 0, guest_reg::kSt0, 0, 0, "
             "false, false};",
             "inline constexpr GuestIface Without_Address{GuestConv::kRegs, 4, guest_reg::kEdxEax, 0, "
             "guest_reg::kEax | guest_reg::kSt0, false, false};",
             "inline constexpr GuestIface Passing_Result{GuestConv::kStdcall, 4, guest_reg::kAl, 0, 0, "
             "false, true};"):
    if want not in header:
        failures.append(f"good: header lacks {want!r}:\n{header}")
if "Earliest_Second{" in header:
    failures.append("good: an entry without an interface got one:\n" + header)
ifaces = open(os.path.join(d, "gen/title/symbols/interfaces.cpp")).read()
for want in ('{0x00011000, "Earliest_Function", {GuestConv::kCdecl, 0, guest_reg::kSt0, 0, 0, false, false}},\n'
             '    {0x001CDDE0, "First_Function", ',
             '{0, "Without_Address", {GuestConv::kRegs, 4, ',
             "kRegistrar(kPlaced, 3, kUnplaced, 2)"):
    if want not in ifaces:
        failures.append(f"good: the interface table lacks {want!r}:\n{ifaces}")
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
    ("M_PI", {"a.cpp": GOOD + "double f() { return M_PI / 2; }\n"}, ["a.cpp"], [], "use std::numbers"),
    ("wchar_t", {"a.cpp": GOOD + "wchar_t f();\n"}, ["a.cpp"], [], "wchar_t is 16 bits"),
    ("pointer-sized layout", {"a.cpp": GOOD + "int n = sizeof(size_t);\n"}, ["a.cpp"], [],
     "guest layouts"),
    ("this-call without ECX",
     {"a.cpp": GOOD + "void f(GuestContext& c) {\n  c.icall_std(1u, guest_addr::First_Function,\n"
                      "              2u, 3u);\n}\n"},
     ["a.cpp"], [], "a.cpp:9: First_Function is declared thiscall 8 al keeps=ecx, called through "
                    "c.icall_std: it is a this-call"),
    ("cdecl through a form whose callee pops",
     {"a.cpp": GOOD.replace("GUEST_UNPLACED", "void g(GuestContext& c) { c.call_std(1u, "
                            "Earliest_Function, 4u); }\nGUEST_UNPLACED")},
     ["a.cpp"], [], "Earliest_Function is declared cdecl 0 st0, called through c.call_std: it is cdecl"),
    ("a callee that pops through a cdecl form",
     {"a.cpp": GOOD + "void f(GuestContext& c) { c.icall_cdecl(1u, guest_addr::First_Function, 2u); }\n"},
     ["a.cpp"], [], "called through c.icall_cdecl: it is a this-call"),
    ("a stdcall routine through a this form",
     {"a.cpp": GOOD + "void f(GuestContext& c) { c.icall_this(1u, guest_addr::Passing_Result, 2u, 3u); }\n"},
     ["a.cpp"], [], "Passing_Result is declared stdcall 4 al callers_eax, called through c.icall_this: "
                    "it is stdcall"),
    ("an unplaced stdcall routine through a this form",
     {"a.cpp": GOOD + "void f(GuestContext& c) { c.ucall_this(1u, guest_unplaced::Yielding_Stdcall, 2u, 3u); }\n"},
     ["a.cpp"], [], "Yielding_Stdcall is declared stdcall 4 none, called through c.ucall_this: it is stdcall"),
    ("test declares a function",
     {"a.cpp": GOOD, "a_test.cpp": "GUEST_FUNCTION(0x1CDDE0, First_Function) {}\n"},
     ["a.cpp"], ["a_test.cpp"], "test files declare no translated functions"),
    ("a tail jump that leaves the arguments behind",
     {"a.cpp": GOOD.replace("First_Function) { c.ret(0); }",
                            "First_Function) {\n  c.g_ecx = ld32(c.g_ecx);\n  c.ijump(ld32(c.g_ecx));\n}")},
     ["a.cpp"], [], "a.cpp:5: First_Function is declared thiscall 8 al keeps=ecx, and jumps on through "
                    "c.ijump(ld32(c.g_ecx)): when nothing answers for the target that drops only the "
                    "return address; write c.ijump(target, n)"),
    ("a helper's tail jump that leaves the arguments behind",
     {"a.cpp": GOOD.replace("GUEST_FUNCTION(0x1cdde0, First_Function) { c.ret(0); }",
                            "namespace {\nvoid pass_on(GuestContext& c, uint32_t t) {\n  c.ijump(t);\n}\n"
                            "}  // namespace\nGUEST_FUNCTION(0x1cdde0, First_Function) { pass_on(c, 4u); }")},
     ["a.cpp"], [], "a.cpp:8: First_Function is declared thiscall 8 al keeps=ecx, and calls pass_on, "
                    "which jumps on through c.ijump(t)"),
]
# Call forms that match: a this-call through a _this form, a stdcall routine (placed or not)
# through a _std form, a cdecl call without arguments through any form, and forms of callees in
# registers or unknown.
FORMS = GOOD + """void f(GuestContext& c, uint32_t self) {
  c.icall_this(1u, guest_addr::First_Function, self, 2u, 3u);
  c.call_cdecl(2u, Earliest_Function, 1u, 2u);
  c.call_std(3u, Earliest_Function);
  c.call_this(4u, Earliest_Function, self);
  c.ucall_std(5u, guest_unplaced::Without_Address, 1u);
  c.ucall_this(6u, guest_unplaced::Without_Address, self, 1u);
  c.icall_std(9u, guest_addr::Passing_Result, 1u);
  c.ucall_std(10u, guest_unplaced::Yielding_Stdcall, 1u);
  c.icall_std(7u, ld32(self), 1u);
  c.vcall(8u, self, 3u, 1u);
}
"""
d = fresh("call_forms", {"lib.txt": LIST, "a.cpp": FORMS,
                         "a_test.cpp": "void t() { icall_std(guest_addr::First_Function, 1u); }\n"})
expect("call forms that match", build(d, ["lib.txt"], ["a.cpp"], ["a_test.cpp"]), False)

# Tail jumps that keep the caller's stack: the count of a routine that removes argument bytes, in
# its body or a helper it calls, and the one-argument form where the routine removes nothing (its
# own helper included, and a jump in a comment or a text).
JUMPS = """#include <cstdint>
#include "runtime/core/guest.h"
namespace {
void pass_on(GuestContext& c, uint32_t t, uint32_t n) { c.ijump(t, n); }
void drop_return(GuestContext& c, uint32_t t) { c.ijump(t); }
}  // namespace
GUEST_FUNCTION(0x1cdde0, First_Function) {
  // c.ijump(target) in a comment
  const char* text = "c.ijump(target)";
  if (text != nullptr) {
    c.ijump(ld32(c.g_ecx), 8);
    return;
  }
  pass_on(c, ld32(c.g_ecx), 8);
}
GUEST_FUNCTION(0x11000, Earliest_Function) {
  c.ijump(ld32(c.g_ecx));
  drop_return(c, 0u);
}
GUEST_ENTRY(0x11010, Earliest_Second, Earliest_Function);
GUEST_UNPLACED(Without_Address) { c.ijump(c.g_eax, 4); }
"""
d = fresh("tail_jumps", {"lib.txt": LIST, "a.cpp": JUMPS})
expect("tail jumps that keep the stack", build(d, ["lib.txt"], ["a.cpp"]), False)

for case, files, sources, tests, text in cases:
    d = fresh(case.replace(" ", "_"), {"lib.txt": LIST, **files})
    expect(case, build(d, ["lib.txt"], sources, tests), True, text)

# Names private to a source (top of an anonymous namespace) must differ between the files of one
# library, which share translation units in batches; named namespaces, members, aliases, locals,
# forward declarations and tests do not count.
PRIVATE_A = """namespace {
constexpr uint32_t kShared = 4;
uint32_t helper(uint32_t v) { uint32_t local = v; return local; }
struct Probe { uint32_t step(); };
using Lanes = float[4];
struct Later;
}  // namespace
uint32_t Probe::step() { return 1; }
namespace file_a { constexpr int kOwn = 1; }
"""
PRIVATE_B = """#include "runtime/core/guest.h"
namespace {
// kShared and helper in a comment, "helper(" in a text
constexpr const char* kText = "helper(";
uint32_t probe_local(uint32_t local, uint32_t kShared) { return local + kShared; }
int first_of_two = 1, second_of_two = 2;
struct Other { uint32_t step(); };
using Lanes = float[4];
struct Later;
}  // namespace
uint32_t Other::step() { return 2; }
namespace file_b { constexpr int kOwn = 2; }
"""
d = fresh("private_names_apart", {"lib.txt": LIST, "a.cpp": PRIVATE_A, "b.cpp": PRIVATE_B,
                                  "a_test.cpp": PRIVATE_A})
expect("private names apart", build(d, ["lib.txt"], ["a.cpp", "b.cpp"], ["a_test.cpp"]), False)
for case, extra, want in (
        ("private constant twice", "namespace {\nconstexpr uint32_t kShared = 4;\n}\n",
         "c.cpp:2: kShared is also private to"),
        ("private function twice", "namespace {\n\ninline uint32_t helper(uint32_t v)\n{ return v; }\n}\n",
         "c.cpp:3: helper is also private to"),
        ("private type twice", "namespace {\ntemplate <int N> struct Probe {};\n}\n",
         "c.cpp:2: Probe is also private to"),
        ("private table twice", "namespace {\nconst int helper[] = {1, 2};\n}\n", "helper is also private"),
        ("second declarator twice", "namespace {\nconstexpr uint32_t kMine = 1, kShared = 2;\n}\n",
         "c.cpp:2: kShared is also private to")):
    d = fresh(case.replace(" ", "_"), {"lib.txt": LIST, "a.cpp": PRIVATE_A, "c.cpp": extra})
    expect(case, build(d, ["lib.txt"], ["a.cpp", "c.cpp"]), True, want)

# Records by name: a guest load or store at <base> + <number> stops the build; named offsets, the
# bare base, strides and the same numbers in tests pass.
LAYOUT = """#include "runtime/core/guest.h"
namespace Rec {
inline constexpr uint32_t kCount = 8;
inline constexpr uint32_t kPair = 12;
inline constexpr uint32_t kSize = 20;
}
namespace WordPair { inline constexpr uint32_t kSecond = 4; }
"""
ALLOWED = LAYOUT + """void f(uint32_t self, uint32_t i) {
  st32(self, ld32(self + Rec::kCount));                     // offset 0: the bare base
  st32(self + i * Rec::kSize + Rec::kCount, 0x10);          // an array element by its stride
  st32(self + 4 * i, 1);                                    // a word array
  stf32(self + Rec::kPair + WordPair::kSecond, 1.5f);       // a part of a field, by name
  ld8(self + (Rec::kCount - 1));                            // a named term
  ld32(self + i - Rec::kCount);
  guest_fill32(self + Rec::kCount, 0u, 3);
}
"""
d = fresh("named_offsets", {"lib.txt": LIST, "a.cpp": ALLOWED + GOOD,
                            "a_test.cpp": "void t() { ld32(0x500000 + 8); }\n"})
expect("named offsets", build(d, ["lib.txt"], ["a.cpp"], ["a_test.cpp"]), False)
for case, body, want in [
        ("raw load offset", "uint32_t f(uint32_t self) { return ld32(self + 8); }",
         "a.cpp:9: ld32(self + 8): the offset 8 is written as a number"),
        ("raw store offset", "void f(uint32_t s) {\n  stf32(s + Rec::kPair + 4, 1.0f);\n}",
         "a.cpp:10: stf32(s + Rec::kPair + 4): the offset 4 is written as a number"),
        ("raw negative offset", "uint32_t f(uint32_t p) { return lds32((p - 0x10)); }",
         "the offset 0x10 is written as a number"),
        ("raw offset sum", "void f(uint32_t p) { st8(p + (2 + 1), 0); }",
         "write ld32(base + Rec::kField)"),
        ("raw offset in a header", "inline void f(uint32_t p) { st16(p + 2, 0); }",
         "docs/translated-code.md"),
]:
    name = "a.h" if "header" in case else "a.cpp"
    files = {"lib.txt": LIST, name: LAYOUT + "\n" + body + "\n", "b.cpp": GOOD}
    d = fresh(case.replace(" ", "_"), files)
    expect(case, build(d, ["lib.txt"], [name, "b.cpp"]), True, want)

# One form per idiom: deleting destructors through deleting_dtor, zero fills through guest_fill32.
DTOR_LIST = LIST + "0x011100 function Thing_DeletingDtor thiscall 4 eax\n0x011200 function Other_Free thiscall 0 none\n"
HAND_DTOR = """GUEST_FUNCTION(0x11100, Thing_DeletingDtor) {
  uint32_t self = c.g_ecx;
  uint32_t flags = c.arg(0);
  st32(self, 0x2000);
  if ((flags & 1) != 0) {
    c.icall_cdecl(site(1), guest_addr::MemFree, self);
  }
  c.g_eax = self;
  c.ret(4);
}
"""
d = fresh("hand_deleting_dtor", {"lib.txt": DTOR_LIST, "a.cpp": HAND_DTOR})
expect("hand-written deleting destructor", build(d, ["lib.txt"], ["a.cpp"]), True,
       "a.cpp:6: a deleting destructor written by hand")
d = fresh("hand_deleting_dtor_name", {"lib.txt": DTOR_LIST, "a.cpp": HAND_DTOR.replace("(flags & 1)", "flags")})
expect("deleting destructor calling MemFree", build(d, ["lib.txt"], ["a.cpp"]), True,
       "Thing_DeletingDtor calls MemFree itself: write it with title/common/deleting_dtor.h")
KIT_DTOR = """GUEST_FUNCTION(0x11100, Thing_DeletingDtor) { deleting_dtor_vtable(c, site, 0x2000); }
GUEST_FUNCTION(0x11200, Other_Free) {
  uint32_t block = ld32(c.g_ecx + Rec::kCount);
  if ((block & 3) == 0) c.icall_cdecl(site(1), guest_addr::MemFree, block);  // not a flags test
  c.ret(0);
}
"""
d = fresh("kit_deleting_dtor", {"lib.txt": DTOR_LIST, "a.cpp": LAYOUT + KIT_DTOR,
                                "common/deleting_dtor.h": HAND_DTOR.replace("GUEST_FUNCTION(0x11100, Thing_DeletingDtor)", "inline void g(GuestContext& c, GuestSite site)")})
expect("deleting destructor through the kit", build(d, ["lib.txt"], ["a.cpp", "common/deleting_dtor.h"]), False)
for case, loop in [("zero loop by index", "for (uint32_t i = 0; i < 3; ++i) st32(p + Rec::kCount + 4 * i, 0);"),
                   ("zero loop by offset", "for (uint32_t o = Rec::kCount; o <= Rec::kSize; o += 4) {\n st32(p + o, 0u);\n}"),
                   ("fill loop of one word", "for (int k = 0; k < 8; ++k) st32(p + 4 * k, value);")]:
    d = fresh(case.replace(" ", "_"), {"lib.txt": LIST, "a.cpp": LAYOUT + "void f(uint32_t p, uint32_t value) {\n" + loop + "\n}\n"})
    expect(case, build(d, ["lib.txt"], ["a.cpp"]), True, "write guest_fill32(address, word, count)")
d = fresh("loop_of_values", {"lib.txt": LIST, "a.cpp": LAYOUT + "void f(uint32_t p) {\n"
                             "  for (uint32_t i = 0; i < 3; ++i) { st32(p + 4 * i, 0); st8(p + Rec::kSize + i, 1); }\n"
                             "  for (uint32_t i = 0; i < 3; ++i) st32(p + 4 * i, i);\n"
                             "  for (uint32_t i = 0; i < 3; ++i) st32(p + 4 * i, ld32(p + Rec::kSize + 4 * i));\n}\n"})
expect("loops that are no zero fill", build(d, ["lib.txt"], ["a.cpp"]), False)

# long long is 64 bits on both compilers and passes.
d = fresh("long_long", {"lib.txt": LIST, "a.cpp": GOOD + "unsigned long long f();\n"})
expect("long long", build(d, ["lib.txt"], ["a.cpp"]), False)

# A library's views of the lists it includes hold the rows its files and the title headers they
# include mention, and nothing else; a view no longer wanted goes.
VIEW_LIST = """0x011000 function Used_In_Source cdecl 0 none
0x011010 function Used_In_Test cdecl 0 none
0x2F3000 data     Used_In_Header
0x2F3004 data     Used_Nowhere
"""
d = fresh("views", {
    "title/symbols/core.txt": VIEW_LIST,
    "title/engine/x/helper.h": '#pragma once\n#include "title/symbols/core.h"\ninline uint32_t h() { return guest_data::Used_In_Header; }\n',
    "title/game/y/a.cpp": '#include "title/engine/x/helper.h"\nuint32_t f() { return guest_addr::Used_In_Source; }\n',
    "title/game/y/a_test.cpp": '#include "title/symbols/core.h"\nvoid t() { Used_In_Test(); }\n',
    "views/title/symbols/gone.h": "// a list the library included once\n",
})
rc, err = run("symbols", "--out", os.path.join(d, "gen"), os.path.join(d, "title/symbols/core.txt"))
expect("views: symbols", (rc, err), False)
r = subprocess.run([sys.executable, tool, "includes", "--root", d, os.path.join(d, "title/game/y/a.cpp")],
                   capture_output=True, text=True)
if r.stdout.strip() != "core":
    failures.append(f"views: the included lists are {r.stdout.strip()!r}, not 'core' (through the header)")
with open(os.path.join(d, "src.list"), "w") as f:
    f.write(os.path.join(d, "title/game/y/a.cpp") + "\n")
with open(os.path.join(d, "test.list"), "w") as f:
    f.write(os.path.join(d, "title/game/y/a_test.cpp") + "\n")
view_args = ["library", "--name", "game_y", "--sources", os.path.join(d, "src.list"), "--tests",
             os.path.join(d, "test.list"), "--index", os.path.join(d, "gen/title/symbols/index.tsv"),
             "--out", os.path.join(d, "out"), "--views", os.path.join(d, "views"), "--lists-dir",
             os.path.join(d, "title/symbols"), "--root", d, "--view-lists", "core"]
expect("views: library", run(*view_args), False)
view_path = os.path.join(d, "views/title/symbols/core.h")
view = open(view_path).read() if os.path.isfile(view_path) else ""
for name, wanted in (("Used_In_Source", True), ("Used_In_Test", True), ("Used_In_Header", True),
                     ("Used_Nowhere", False)):
    if (name in view) != wanted:
        failures.append(f"views: {name} {'missing from' if wanted else 'in'} the view:\n{view}")
if os.path.exists(os.path.join(d, "views/title/symbols/gone.h")):
    failures.append("views: a view of a list no longer included was kept")
stamp = os.stat(view_path).st_mtime_ns if view else 0
with open(os.path.join(d, "title/symbols/core.txt"), "a") as f:
    f.write("0x011020 function Added_Later cdecl 0 none\n")
run("symbols", "--out", os.path.join(d, "gen"), os.path.join(d, "title/symbols/core.txt"))
expect("views: a row nobody uses", run(*view_args), False)
if view and os.stat(view_path).st_mtime_ns != stamp:
    failures.append("views: a row that no file uses rewrote the view")

# Every row a source or test uses comes from a list it includes, itself or through a title header:
# a file compiled alone sees nothing an earlier file of its batch included.
OWN_LIST = "0x011000 function Own_Function cdecl 0 none\n"
OTHER_LIST = """0x011010 function Other_Function cdecl 0 none
0x2F3000 data     Other_Datum
-        unplaced Other_Unplaced cdecl 0 none
"""
KIT = '#include "runtime/core/guest.h"\n'
include_cases = [
    ("a name through a title header", {
        "title/game/y/helper.h": '#pragma once\n#include "title/symbols/other.h"\n',
        "title/game/y/a.cpp": KIT + '#include "title/game/y/helper.h"\n#include "title/symbols/game_y.h"\n'
                              "GUEST_FUNCTION(0x11000, Own_Function) { ld32(guest_data::Other_Datum); }\n",
    }, ""),
    ("a datum of a list not included", {
        "title/game/y/a.cpp": KIT + '#include "title/symbols/game_y.h"\n'
                              "GUEST_FUNCTION(0x11000, Own_Function) { ld32(guest_data::Other_Datum); }\n",
    }, "guest_data::Other_Datum comes from title/symbols/other.txt"),
    ("the interface of a function the file declares", {
        "title/game/y/a.cpp": KIT + '#include "title/symbols/other.h"\n'
                              "GUEST_FUNCTION(0x11000, Own_Function) { c.ret(0); }\n",
    }, "the interface guest_iface::Own_Function comes from title/symbols/game_y.txt"),
    ("a function by its host name in a test", {
        "title/game/y/a.cpp": KIT + '#include "title/symbols/game_y.h"\n'
                              "GUEST_FUNCTION(0x11000, Own_Function) { c.ret(0); }\n",
        "title/game/y/a_test.cpp": '#include "title/symbols/game_y.h"\n'
                                   "void t() { Other_Function(); Own_Function(); }\n",
    }, "the function Other_Function comes from title/symbols/other.txt"),
    ("an unplaced name used in a title header", {
        "title/game/y/helper.h": "#pragma once\ninline const char* h() { return guest_unplaced::Other_Unplaced; }\n",
        "title/game/y/a.cpp": KIT + '#include "title/game/y/helper.h"\n#include "title/symbols/game_y.h"\n'
                              "GUEST_FUNCTION(0x11000, Own_Function) { c.ret(0); }\n",
    }, "guest_unplaced::Other_Unplaced comes from title/symbols/other.txt"),
]
for case, files, want in include_cases:
    files = dict(files, **{"title/symbols/game_y.txt": OWN_LIST, "title/symbols/other.txt": OTHER_LIST})
    d = fresh("includes_" + case.replace(" ", "_"), files)
    rc, err = run("symbols", "--out", os.path.join(d, "gen"), os.path.join(d, "title/symbols/game_y.txt"),
                  os.path.join(d, "title/symbols/other.txt"))
    expect(case + ": symbols", (rc, err), False)
    with open(os.path.join(d, "src.list"), "w") as f:
        f.write(os.path.join(d, "title/game/y/a.cpp") + "\n")
    with open(os.path.join(d, "test.list"), "w") as f:
        if "title/game/y/a_test.cpp" in files:
            f.write(os.path.join(d, "title/game/y/a_test.cpp") + "\n")
    expect(case, run("library", "--name", "game_y", "--sources", os.path.join(d, "src.list"),
                     "--tests", os.path.join(d, "test.list"), "--index",
                     os.path.join(d, "gen/title/symbols/index.tsv"), "--out", os.path.join(d, "out"),
                     "--root", d), bool(want), want)

# Nothing called is missing: every function row of the lists is defined, and every unplaced name
# the sources call or hand on, or it is left out with its reason (one entry may name a kind by its
# suffix); an entry for a defined function, or a kind that matches nothing, stops the build too.
# Names only tests use, and names in comments, ask for nothing.
COMPLETE_LIST = """0x011000 function Defined_Function cdecl 0 none
0x011010 function Undefined_Function cdecl 0 none
0x011020 function Thing_Unwind cdecl 0 none
-        unplaced Defined_Unplaced cdecl 0 none
-        unplaced Called_Unplaced cdecl 0 none
-        unplaced Faked_In_A_Test cdecl 0 none
"""
COMPLETE_SRC = """#include "runtime/core/guest.h"
GUEST_FUNCTION(0x11000, Defined_Function) {
  c.ucall(site(1), guest_unplaced::Defined_Unplaced);
  c.icall(site(2), unplaced_guest_address(guest_unplaced::Called_Unplaced));
  c.ret(0);
}
GUEST_UNPLACED(Defined_Unplaced) { c.ret(0); }
// guest_unplaced::Named_In_A_Comment
"""
COMPLETE_TEST = "void t() { fake_unplaced(guest_unplaced::Faked_In_A_Test); }\n"
LEFT_OUT = """# name  reason
Undefined_Function   no document gives its body
*_Unwind             the compiler's exception handlers
Called_Unplaced      being built
"""


def complete(case, left_out):
    d = fresh(case.replace(" ", "_"), {"lib.txt": COMPLETE_LIST, "a.cpp": COMPLETE_SRC,
                                       "a_test.cpp": COMPLETE_TEST, "left_out.list": left_out})
    rc, err = build(d, ["lib.txt"], ["a.cpp"], ["a_test.cpp"])
    if rc:
        return rc, err
    return run("complete", "--left-out", os.path.join(d, "left_out.list"), "--stamp",
               os.path.join(d, "complete.stamp"), "--lists", os.path.join(d, "lib.txt"),
               "--decls", os.path.join(d, "out/lib.decls"), "--sources", os.path.join(d, "src.list"))


expect("complete", complete("complete", LEFT_OUT), False)
if not os.path.isfile(os.path.join(scratch, "complete", "complete.stamp")):
    failures.append("complete: no stamp written")
for case, left_out, want in [
        ("function row neither defined nor left out", LEFT_OUT.replace("Undefined_Function ", "# "),
         "lib.txt:2: Undefined_Function (0x11010) is defined by no library"),
        ("kind of function not left out", LEFT_OUT.replace("*_Unwind", "# "),
         "lib.txt:3: Thing_Unwind (0x11020) is defined by no library"),
        ("unplaced name called but neither defined nor left out", LEFT_OUT.replace("Called_Unplaced ", "# "),
         "a.cpp:4: Called_Unplaced is called or handed on here but no GUEST_UNPLACED defines it"),
        ("left out but defined", LEFT_OUT + "Defined_Unplaced  being built\n",
         "left_out.list:5: Defined_Unplaced is defined: remove it from the left-out list"),
        ("kind that matches nothing", LEFT_OUT + "*_Handler  handlers\n",
         "left_out.list:5: *_Handler matches no function that is left out"),
        ("left out without a reason", LEFT_OUT + "Another_Function\n", "left out without a reason"),
]:
    expect(case, complete(case, left_out), True, want)

list_cases = [
    ("address named twice", LIST + "0x011000 function Again cdecl 0 none\n", "guest address 0x00011000 is named twice"),
    ("name given twice", LIST + "0x011020 function First_Function cdecl 0 none\n", "the name First_Function is given twice"),
    ("function outside the code", LIST + "0x2F3018 function Late cdecl 0 none\n", "outside the title's code section"),
    ("unplaced with an address", LIST + "0x011020 unplaced Odd\n", "an unplaced function has no address"),
    ("unknown kind", LIST + "0x011020 routine Odd\n", "unknown kind"),
    ("unplaced datum without a size", LIST + "- unplaced_data Odd\n", "needs its size"),
    ("unplaced datum with an address", LIST + "0x011020 unplaced_data Odd 4\n", "- unplaced_data name size"),
    ("unplaced datum of no size", LIST + "- unplaced_data Odd 0\n", "is not a size in bytes"),
    ("starting value of a datum too small", LIST + "- unplaced_data Odd 2 1\n", "no starting value"),
    ("starting value that is no number", LIST + "- unplaced_data Odd 4 half\n", "no starting value"),
    ("starting value too wide", LIST + "- unplaced_data Odd 4 0x100000000\n", "no starting value"),
    ("float starting value out of range", LIST + "- unplaced_data Odd 4 1e40f\n", "no starting value"),
    ("64-bit float starting value of a datum too small", LIST + "- unplaced_data Odd 4 1.0\n",
     "no starting value"),
    ("64-bit float starting value out of range", LIST + "- unplaced_data Odd 8 1e400\n",
     "no starting value"),
    ("no interface", LIST + "0x011020 function Odd\n", "Odd: its interface is missing"),
    ("unplaced without an interface", LIST + "- unplaced Odd\n", "Odd: its interface is missing"),
    ("unknown convention", LIST + "0x011020 function Odd pascal 4 eax\n", "'pascal' is no calling convention"),
    ("odd byte count", LIST + "0x011020 function Odd stdcall 6 eax\n", "'6' is no count of stack bytes"),
    ("cdecl that pops", LIST + "0x011020 function Odd cdecl 4 eax\n", "a cdecl routine removes no stack bytes"),
    ("unknown result", LIST + "0x011020 function Odd cdecl 0 bl\n", "'bl' is no result"),
    ("unknown argument register", LIST + "0x011020 function Odd regs=eax+xmm0 0 eax\n", "regs= names"),
    ("kept register that is not scratch", LIST + "0x011020 function Odd cdecl 0 eax keeps=esi\n",
     "keeps= names scratch registers"),
    ("caller's EAX for a result elsewhere", LIST + "0x011020 function Odd cdecl 0 st0 callers_eax\n",
     "callers_eax: the result is not in EAX"),
    ("short interface", LIST + "0x011020 function Odd cdecl 0\n", "an interface is: CONV POPS RESULT"),
    ("interface on data", LIST + "0x2F3020 data Odd cdecl 0 eax\n", "a row is: address kind name"),
]
for case, text, want in list_cases:
    d = fresh(case.replace(" ", "_"), {"lib.txt": text, "a.cpp": GOOD})
    expect(case, build(d, ["lib.txt"], ["a.cpp"]), True, want)

# The slot list: each row names a vtable row, a slot and a function row with an interface; the
# generated table is sorted by table address and slot and carries the function's interface.
SLOT_LIST = LIST + """0x320AB8 vtable   Follower_vtable
0x2F1000 vtable   Early_vtable
0x011040 function Get_Point  thiscall 8 eax
"""


def slots(case, slot_text, list_text=SLOT_LIST):
    d = fresh(case.replace(" ", "_"), {"lib.txt": list_text, "slots.list": slot_text})
    outcome = run("symbols", "--out", os.path.join(d, "gen"), "--slots", os.path.join(d, "slots.list"),
                  os.path.join(d, "lib.txt"))
    return d, outcome


d, outcome = slots("slots good", "# comment\nFollower_vtable 1 Get_Point\nEarly_vtable 0  Without_Address\n"
                   "Follower_vtable 0 First_Function  # a comment\n")
expect("slots good", outcome, False)
if not outcome[0]:
    text = open(os.path.join(d, "gen/title/symbols/slots.cpp")).read()
    want = ('{0x002F1000, 0, 0x00000000, "Early_vtable", "Without_Address", {GuestConv::kRegs, 4, '
            'guest_reg::kEdxEax, 0, guest_reg::kEax | guest_reg::kSt0, false, false}},\n'
            '    {0x00320AB8, 0, 0x001CDDE0, "Follower_vtable", "First_Function", {GuestConv::kThiscall, 8, '
            'guest_reg::kAl, guest_reg::kEcx, 0, false, false}},\n'
            '    {0x00320AB8, 1, 0x00011040, "Follower_vtable", "Get_Point", {GuestConv::kThiscall, 8, '
            'guest_reg::kEax, 0, 0, false, false}},\n')
    if want not in text or "kRegistrar(kSlots, 3, kFound, 0)" not in text:
        failures.append("slots good: rows not sorted or interfaces missing:\n" + text)
# A row whose function is unplaced also binds it to the image's word; a row of several slots
# (A|B|C) only binds, and the program's table carries the bindings of the functions it defines.
# A found table (`table` and `among` rows) and a row with an anchor bind through a rule the
# program's table carries once per table.
SLOT_LIST_BINDS = SLOT_LIST + """-        unplaced Not_Defined  thiscall 0 none
-        unplaced Found_Op  thiscall 4 eax
0x2F2000 vtable   Second_vtable
"""
FOUND = ("table Found_vtable where 0 holds First_Function\n"
         "among Found_vtable Early_vtable  # a comment\namong Found_vtable Second_vtable\n")
d, outcome = slots("slots bind", FOUND + "Follower_vtable 2 Without_Address\n"
                   "Early_vtable 2|3|4 Yielding_Stdcall\nEarly_vtable 1 Not_Defined\n"
                   "Follower_vtable 1 Get_Point\nFound_vtable 3 Found_Op\nFound_vtable 4 Without_Address\n"
                   "Follower_vtable 5 Found_Op if 1 holds Get_Point\n", SLOT_LIST_BINDS)
expect("slots bind", outcome, False)
if not outcome[0]:
    text = open(os.path.join(d, "gen/title/symbols/slots.cpp")).read()
    # The found table's rows are declared by its rule, apart from the known tables' rows.
    known, _, found = text.partition("const uint32_t kFoundTables0[]")
    found_wants = ("= {0x002F1000, 0x002F2000};", "const uint32_t kFoundEnds0[] = {0x002F2000, 0x00320AB8};",
                   'const ImageTableRule kFoundRule0 = {"Found_vtable", kFoundTables0, 2, 0, 0x001CDDE0, '
                   "kFoundEnds0};",
                   '{0x00000000, 3, 0x00000000, "Found_vtable", "Found_Op", {GuestConv::kThiscall, 4, '
                   "guest_reg::kEax, 0, 0, false, false}},",
                   '{0x00000000, 4, 0x00000000, "Found_vtable", "Without_Address", ',
                   "{&kFoundRule0, kFoundSlots0, 2},", "kRegistrar(kSlots, 4, kFound, 1)")
    if ('"Yielding_Stdcall"' in text or '"Found_vtable"' in known
            or not all(w in found for w in found_wants)):
        failures.append("slots bind: a row of several slots was declared as a slot, the anchored row "
                        "was not, or the found table's rows not by its rule:\n" + text)
    bindings = open(os.path.join(d, "gen/title/symbols/bindings.tsv")).read()
    want = ("0x002F1000\tEarly_vtable\t1\tNot_Defined\t", "0x00320AB8\tFollower_vtable\t2\tWithout_Address\t",
            "0x002F1000\tEarly_vtable\t2|3|4\tYielding_Stdcall\t",
            "-\tFound_vtable\t3\tFound_Op\t",
            # each found table ends where the next vtable row starts; an anchored row has no ends
            "\t0x002F1000,0x002F2000\t0=0x001CDDE0\t0x002F2000,0x00320AB8\n",
            "-\tFollower_vtable\t5\tFound_Op\t", "\t0x00320AB8\t1=0x00011040\t-\n")
    if not all(w in bindings for w in want) or "Get_Point" in bindings:
        failures.append("slots bind: bindings.tsv:\n" + bindings)
    decls = os.path.join(d, "lib.decls")
    with open(decls, "w") as f:
        f.write("-\tunplaced\tWithout_Address\tWithout_Address\ta.cpp:1\n"
                "-\tunplaced\tYielding_Stdcall\tYielding_Stdcall\ta.cpp:2\n"
                "-\tunplaced\tFound_Op\tFound_Op\ta.cpp:3\n")
    prog = os.path.join(d, "program.cpp")
    expect("program bindings", run("program", "--out", prog, "--bindings",
                                   os.path.join(d, "gen/title/symbols/bindings.tsv"), decls), False)
    text = open(prog).read()
    wants = ('{"Without_Address", &Without_Address, 0x00320AB8, 1, {2}, nullptr},',
             '{"Yielding_Stdcall", &Yielding_Stdcall, 0x002F1000, 3, {2, 3, 4}, nullptr},',
             "const uint32_t kImageRuleTables0[] = {0x002F1000, 0x002F2000};",
             "const uint32_t kImageRuleEnds0[] = {0x002F2000, 0x00320AB8};",
             'const ImageTableRule kImageRule0 = {"Found_vtable", kImageRuleTables0, 2, 0, 0x001CDDE0, '
             'kImageRuleEnds0};',
             "const uint32_t kImageRuleTables1[] = {0x00320AB8};",
             'const ImageTableRule kImageRule1 = {"Follower_vtable", kImageRuleTables1, 1, 1, 0x00011040, '
             'nullptr};',
             '{"Found_Op", &Found_Op, 0x00000000, 1, {3}, &kImageRule0},',
             '{"Found_Op", &Found_Op, 0x00000000, 1, {5}, &kImageRule1},',
             '{"Without_Address", &Without_Address, 0x00000000, 1, {4}, &kImageRule0},',
             "guest_image_binding_count = 5;")
    # One rule for each table, however many rows it binds.
    if not all(w in text for w in wants) or "Not_Defined" in text or "kImageRule2" in text:
        failures.append("program bindings: " + text)
slot_cases = [
    ("several slots of a placed function", "Follower_vtable 1|2 Get_Point\n",
     "Get_Point has a guest address: slots of which the image fixes one bind only an unplaced function"),
    ("a slot named twice", "Follower_vtable 1|1 Without_Address\n", "a slot row is: TABLE SLOT FUNCTION"),
    ("slot of no vtable", "Scale 1 Get_Point\n", "Scale is no vtable row"),
    ("slot of an unknown table", "Other_vtable 1 Get_Point\n", "Other_vtable is no vtable row"),
    ("slot holding no function", "Follower_vtable 1 Scale\n", "Scale is no function, entry or unplaced row"),
    ("slot holding an entry without an interface", "Follower_vtable 1 Earliest_Second\n",
     "Earliest_Second has no interface"),
    ("slot given twice", "Follower_vtable 1 Get_Point\nFollower_vtable 1 First_Function\n",
     "slot 1 of Follower_vtable is given twice"),
    ("slot not a number", "Follower_vtable one Get_Point\n", "a slot row is: TABLE SLOT FUNCTION"),
    ("slot row too short", "Follower_vtable 1\n", "a slot row is: TABLE SLOT FUNCTION"),
    ("found table without its tables", "table Found_vtable where 0 holds First_Function\n",
     "Found_vtable: no `among Found_vtable TABLE...` row gives its tables"),
    ("tables of no found table", "among Found_vtable Early_vtable\n",
     "Found_vtable: tables given with no `table Found_vtable where ...` row"),
    ("found table among no vtable", "table Found_vtable where 0 holds First_Function\n"
     "among Found_vtable Scale\n", "Scale is no vtable row"),
    ("found table named like a symbol", "table Early_vtable where 0 holds First_Function\n"
     "among Early_vtable Follower_vtable\n", "Early_vtable: a found table's name is an identifier"),
    ("found table whose anchor has no address", "table Found_vtable where 0 holds Without_Address\n"
     "among Found_vtable Early_vtable\n", "Without_Address is no function or entry row with a guest address"),
    ("found table row of a placed function", FOUND + "Found_vtable 1 Get_Point\n",
     "Get_Point has a guest address: a found table's rows bind only unplaced functions"),
    ("found table's slot given twice", FOUND + "Found_vtable 3 Found_Op\nFound_vtable 3 Without_Address\n",
     "slot 3 of Found_vtable is given twice"),
    ("anchor without a guest address", "Follower_vtable 5 Without_Address if 1 holds Without_Address\n",
     "a row's anchor is: if SLOT holds FUNCTION"),
    ("anchor on a placed function's row", "Follower_vtable 5 Get_Point if 1 holds First_Function\n",
     "Get_Point: a row with an anchor binds one slot of an unplaced function"),
]
for case, text, want in slot_cases:
    expect(case, slots(case, text, SLOT_LIST_BINDS)[1], True, want)

if failures:
    print("\n\n".join(failures))
    sys.exit(1)
print("all generator checks passed")
