#!/usr/bin/env python3
"""Scale probe: the build and tests at the full size of the title, measured.

Copies the project (its working tree, as git sees it) into a scratch folder, replicates the
translated title libraries there until the copy holds about --functions guest functions (each
replica with renamed symbols and guest addresses of its own, so that it compiles, links into the
programs' table and passes its tests), and times `scripts/test.sh`'s steps there:

  clean     both configurations from an empty build folder and an empty compiler cache
  one-file  again after a change to one title source
  list      again after a row added to the most included symbol list (engine_core) and used by one
            source of another library
  header    again after a change to the most included title header (title/common/layouts.h)
  clone     `.ci/run` in a fresh clone in another folder, with the compiler cache the built tree
            left behind

on 2 cores (taskset -c 0,1) and on all cores. Prints a Markdown table (wall and CPU time per step,
per configuration, per core count) and the size measured, and writes it to --report.

  scripts/scale_probe.py [--workdir DIR] [--functions N] [--cores 2,all]
                         [--steps clean,one-file,list,header,clone]
"""
import argparse
import collections
import os
import re
import resource
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
IDENT = re.compile(r"\b[A-Za-z_][A-Za-z0-9_]*\b")
# A number (a preprocessing number: 0x1.8p-3f, 1e+5, 10'000) or an identifier; numbers stay as
# they are, even where a letter follows a dot inside them.
NUMBER_OR_IDENT = re.compile(r"\.?[0-9](?:[eEpP][+-]|[A-Za-z0-9_.']|)*|[A-Za-z_][A-Za-z0-9_]*")
CODE_FIRST, CODE_END = 0x11000, 0x2EE0C6


def sh(cmd, **kw):
    return subprocess.run(cmd, shell=True, check=True, text=True, capture_output=True, **kw).stdout


# --- replication --------------------------------------------------------------------------------

def read_lists(tree):
    rows = collections.OrderedDict()  # library -> [(addr or None, kind, name)]
    d = os.path.join(tree, "title", "symbols")
    for fn in sorted(os.listdir(d)):
        if not fn.endswith(".txt") or fn == "not_symbols.txt":
            continue
        lib = fn[:-4]
        rows[lib] = []
        for line in open(os.path.join(d, fn)):
            t = line.split("#", 1)[0].split()
            if len(t) == 3:
                rows[lib].append((None if t[0] == "-" else int(t[0], 16), t[1], t[2]))
            elif len(t) == 4 and t[1] == "unplaced_data":
                rows[lib].append((None, t[1], t[2]))
    return rows


def title_libraries(tree):
    """(library name, directory) of every title library with a CMakeLists.txt."""
    libs = []
    for top in ("platform",):
        libs.append(("platform", os.path.join(tree, "title", top)))
    for area in ("engine", "game"):
        base = os.path.join(tree, "title", area)
        for sub in sorted(os.listdir(base)):
            d = os.path.join(base, sub)
            if os.path.isfile(os.path.join(d, "CMakeLists.txt")):
                libs.append((f"{area}_{sub}", d))
    return libs


def split_code(text):
    """Yields (is_code, chunk): code apart from comments, string and character literals and
    #include lines, which are never renamed."""
    i, n, start = 0, len(text), 0
    while i < n:
        ch = text[i]
        if ch == "/" and text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
        elif ch == "/" and text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
        elif ch in "\"'":
            j = i + 1
            while j < n and text[j] != ch and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j += 1
        elif ch == "#" and re.match(r"#\s*include", text[i:i + 20]):
            j = text.find("\n", i)
            j = n if j < 0 else j
        else:
            i += 1
            continue
        if start < i:
            yield True, text[start:i]
        yield False, text[i:j]
        start = i = j
    if start < n:
        yield True, text[start:]


# Keywords and attribute names that no header need use (goto, fallthrough, ...) are never renamed.
CPP_KEYWORDS = set("""alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t
char16_t char32_t class compl concept const consteval constexpr constinit const_cast continue
co_await co_return co_yield decltype default delete do double dynamic_cast else enum explicit export
extern false float for friend goto if inline int long mutable namespace new noexcept not not_eq
nullptr operator or or_eq private protected public register reinterpret_cast requires return short
signed sizeof static static_assert static_cast struct switch template this thread_local throw true
try typedef typeid typename union unsigned using virtual void volatile wchar_t while xor
xor_eq fallthrough maybe_unused nodiscard noreturn likely unlikely deprecated""".split())


def visible_identifiers(tree):
    """Identifiers and macros that title code sees from outside the title: the C++ library, the
    test framework and the kit. These are never renamed."""
    probe = os.path.join(tree, "build", "scale-visible.cpp")
    os.makedirs(os.path.dirname(probe), exist_ok=True)
    headers = ["runtime/core/guest.h", "runtime/core/testing/guest_test.h"]
    kit = os.path.join(tree, "runtime", "core")
    headers += [f"runtime/core/{f}" for f in os.listdir(kit) if f.endswith(".h")]
    sys.path.insert(0, os.path.join(tree, "title", "table"))
    import guest_symbols  # the standard headers title code may include
    std = sorted(guest_symbols.STD_HEADERS)
    with open(probe, "w") as f:
        f.write("".join(f"#include <{h}>\n" for h in std))
        f.write("".join(f'#include "{h}"\n' for h in headers))
    flags = ["-std=c++20", f"-I{tree}", "-isystem", "/usr/src/googletest/googletest/include",
             "-isystem", "/usr/src/googletest/googlemock/include"]
    pre = subprocess.run(["g++", "-E", "-P", *flags, probe], check=True, capture_output=True, text=True).stdout
    macros = subprocess.run(["g++", "-E", "-dM", *flags, probe], check=True, capture_output=True, text=True).stdout
    seen = set(IDENT.findall(pre)) | CPP_KEYWORDS
    seen.update(m.group(1) for m in re.finditer(r"#define\s+([A-Za-z_][A-Za-z0-9_]*)", macros))
    return seen


def replicate(tree, target_functions):
    lists = read_lists(tree)
    libs = title_libraries(tree)
    lib_names = {name for name, _ in libs}
    data_names = {n for rows in lists.values() for a, k, n in rows
                  if k in ("data", "vtable", "constant", "unplaced_data")}
    other_names = {n for lib, rows in lists.items() if lib not in lib_names for _, _, n in rows}
    used_addrs = {a for rows in lists.values() for a, _, _ in rows if a is not None}
    declared = 0
    files = {}  # path relative to tree -> text, for every file of the copied libraries
    # The title's shared headers are replicated with the libraries (each replica's deleting
    # destructor frees through its own replica of the heap).
    copied = libs + [("common", os.path.join(tree, "title", "common"))]
    for name, d in copied:
        for root, _, fns in os.walk(d):
            for fn in fns:
                p = os.path.join(root, fn)
                files[os.path.relpath(p, tree)] = open(p, encoding="utf-8").read()
    for text in files.values():
        declared += len(re.findall(r"\bGUEST_(?:FUNCTION|ENTRY|UNPLACED)\s*\(", text))
        # Literal numbers of the code (case addresses, scratch addresses of tests) are never given
        # to a replica's function, so the literal-address check sees no clash.
        used_addrs.update(int(m, 16) for m in re.findall(r"\b0[xX]([0-9A-Fa-f]{5,8})\b", text))
    copies = max(0, -(-target_functions // max(declared, 1)) - 1)
    visible = visible_identifiers(tree) - {n for rows in lists.values() for _, _, n in rows}
    own = set()
    for rel, text in files.items():
        if not rel.endswith((".cpp", ".h")):
            continue
        for is_code, chunk in split_code(text):
            if is_code:
                own.update(IDENT.findall(chunk))
    rename = own - visible - data_names - other_names
    # Layout namespaces may share a name with a guest symbol (namespace RateNodePool beside
    # guest_data::RateNodePool): the namespace is the replica's, the symbol stays shared.
    namespaces = set()
    for rel, text in files.items():
        namespaces.update(re.findall(r"\bnamespace\s+([A-Za-z_]\w*)\s*\{", text))
    symbol_namespaces = (namespaces & (data_names | other_names)) & own - visible
    # The body's parameters (named by the kit's macros) and the symbol headers' namespaces.
    symbol_spaces = {"guest_addr", "guest_data", "guest_unplaced", "guest_unplaced_data"}
    # Short names of the symbol namespaces (namespace d = guest_data;) stay, and mark symbols too.
    for text in files.values():
        for alias, target in re.findall(r"\bnamespace\s+(\w+)\s*=\s*(\w+)\s*;", text):
            if target in symbol_spaces:
                symbol_spaces.add(alias)
    rename -= {"c", "site"} | symbol_spaces
    symbol_prefixes = tuple(sorted(n + "::" for n in symbol_spaces))
    fn_rows = {lib: [r for r in lists.get(lib, []) if r[1] in ("function", "entry", "unplaced")]
               for lib in lib_names}
    # The functions left out with their reasons (title/symbols/left_out.list, which the build
    # checks): each replica leaves out the same ones under its own names.
    left_out_path = os.path.join(tree, "title", "symbols", "left_out.list")
    left_out = []
    if os.path.isfile(left_out_path):
        for line in open(left_out_path, encoding="utf-8"):
            entry = line.split("#", 1)[0].split(None, 1)
            if len(entry) == 2:
                left_out.append((entry[0], entry[1].strip()))
    added = 0
    for k in range(1, copies + 1):
        suffix = f"_R{k:02d}"
        if left_out:
            with open(left_out_path, "a", encoding="utf-8") as f:
                f.write(f"# replica {k} (scale probe)\n")
                f.writelines(f"{name}{suffix}  {reason}\n" for name, reason in left_out)
        names = {n: n + suffix for n in rename}
        ns_names = {n: n + suffix for n in symbol_namespaces}

        def replace(m):
            word = m.group(0)
            if not (word[0].isalpha() or word[0] == "_"):
                return word  # a number
            if word in ns_names:
                before = m.string[max(0, m.start() - 24):m.start()]
                for prefix in symbol_prefixes:
                    head = before[:-len(prefix)]
                    if before.endswith(prefix) and not (head and (head[-1].isalnum() or head[-1] == "_")):
                        return word
                return ns_names[word]
            return names.get(word, word)
        addr_map = {}
        for lib in sorted(lib_names):
            for a, kind, n in fn_rows[lib]:
                if a is None or a in addr_map:
                    continue
                cand = a + k
                while cand in used_addrs or not CODE_FIRST <= cand < CODE_END:
                    cand = cand + 1 if cand + 1 < CODE_END else CODE_FIRST
                used_addrs.add(cand)
                addr_map[a] = cand
        dirs = {}
        for name, d in copied:
            rel = os.path.relpath(d, tree)
            dirs[rel] = f"title/game/scale_r{k:02d}_{name}"
        for rel, text in files.items():
            top = next(r for r in dirs if rel == r or rel.startswith(r + "/"))
            out_rel = dirs[top] + rel[len(top):]
            dst = os.path.join(tree, out_rel)
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            if not rel.endswith((".cpp", ".h")):
                # CMakeLists.txt and data: verbatim, but other title libraries are the replica's.
                if os.path.basename(rel) == "CMakeLists.txt":
                    text = re.sub(r"(TEST_WITH|LIBS)([^)]*)", lambda m: m.group(1) + re.sub(
                        r"\b(" + "|".join(sorted(lib_names)) + r")\b",
                        lambda n: f"game_scale_r{k:02d}_{n.group(1)}", m.group(2)), text)
                with open(dst, "w", encoding="utf-8") as f:
                    f.write(text)
                continue
            out = []
            for is_code, chunk in split_code(text):
                if is_code:
                    chunk = NUMBER_OR_IDENT.sub(replace, chunk)
                    chunk = re.sub(r"\b(GUEST_(?:FUNCTION|ENTRY)\s*\(\s*)0[xX]([0-9A-Fa-f]+)",
                                   lambda m: f"{m.group(1)}0x{addr_map[int(m.group(2), 16)]:X}", chunk)
                elif chunk[:1] == '"' and chunk[1:-1] in names:
                    # A text that is exactly a renamed name (a function's name in a call log or a
                    # fake registered by name) follows the name.
                    chunk = '"' + names[chunk[1:-1]] + '"'
                elif chunk[:1] == '"':
                    chunk = re.sub(r"0x([0-9A-Fa-f]{5,8})\b", lambda m: (
                        f"0x{addr_map[int(m.group(1), 16)]:0{len(m.group(1))}X}"
                        if int(m.group(1), 16) in addr_map else m.group(0)), chunk)
                elif chunk.lstrip().startswith("#"):
                    inc = re.match(r'(#\s*include\s*")([^"]+)(")', chunk)
                    if inc:
                        path = inc.group(2)
                        for old_dir, new_dir in dirs.items():
                            if path.startswith(old_dir + "/"):
                                path = new_dir + path[len(old_dir):]
                        sym = re.fullmatch(r"title/symbols/([A-Za-z0-9_]+)\.h", path)
                        if sym and sym.group(1) in lib_names:
                            # Data stay shared with the original; the functions are the copy's.
                            chunk = (f'{inc.group(1)}{path}{inc.group(3)}\n'
                                     f'#include "title/symbols/game_scale_r{k:02d}_{sym.group(1)}.h"')
                        else:
                            chunk = f"{inc.group(1)}{path}{inc.group(3)}" + chunk[inc.end():]
                out.append(chunk)
            with open(dst, "w", encoding="utf-8") as f:
                f.write("".join(out))
        for lib in sorted(lib_names):
            rows = fn_rows[lib]
            if not rows:
                continue
            lines = [f"# replica {k} of {lib} (scale probe)\n"]
            for a, kind, n in rows:
                lines.append(f"{'-' if a is None else f'0x{addr_map[a]:06X}'} {kind} {n + suffix}\n")
            with open(os.path.join(tree, "title", "symbols", f"game_scale_r{k:02d}_{lib}.txt"), "w") as f:
                f.write("".join(lines))
        added += declared
    return copies, declared, declared + added


def measure_size(tree):
    fns = lines_src = lines_test = 0
    for root, _, names in os.walk(os.path.join(tree, "title")):
        for fn in names:
            if not fn.endswith((".cpp", ".h")):
                continue
            text = open(os.path.join(root, fn), encoding="utf-8").read()
            n = text.count("\n")
            if fn.endswith("_test.cpp"):
                lines_test += n
            else:
                lines_src += n
            fns += len(re.findall(r"^\s*GUEST_(?:FUNCTION|ENTRY|UNPLACED)\s*\(", text, re.M))
    return fns, lines_src, lines_test


# --- timing -------------------------------------------------------------------------------------

def timed(cmd, cwd, env, log):
    """Runs cmd; returns (wall seconds, CPU seconds of it and its children, exit code)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    with open(log, "a") as f:
        f.write(f"\n$ {cmd}\n")
        f.flush()
        rc = subprocess.run(cmd, shell=True, cwd=cwd, env=env, stdout=f, stderr=subprocess.STDOUT).returncode
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu, rc


PIN = "0,1"  # the two processors of the 2-core runs (--pin)


def run_steps(tree, cores, env, log, results, label):
    """scripts/test.sh's steps one by one: configure, build and test of each configuration."""
    pin = f"taskset -c {PIN} " if cores == "2" else ""
    jobs = "2" if cores == "2" else str(os.cpu_count())
    ok = True
    for preset in ("host", "host-tsan", "windows"):
        bd = os.path.join(tree, "build", preset)
        for step, cmd in (("configure", f"cmake --preset {preset}"),
                          ("build", f"cmake --build --preset {preset} --parallel {jobs}"),
                          ("test", f"rm -rf {bd}/test-results && ctest --preset {preset} --parallel {jobs} "
                                   f"--output-junit {bd}/ctest-results.xml")):
            wall, cpu, rc = timed(pin + cmd, tree, env, log)
            results.append((label, cores, preset, step, wall, cpu, rc))
            print(f"  {label:9} {cores:>3} cores {preset:9} {step:9} {wall:7.0f} s wall {cpu:7.0f} s CPU"
                  f"{'' if rc == 0 else '  FAILED (exit %d)' % rc}", flush=True)
            ok = ok and rc == 0
        summary = subprocess.run([sys.executable, os.path.join(tree, "scripts", "test_summary.py"), preset, bd,
                                  "0", "0"], capture_output=True, text=True).stdout.strip().split("\n")[0]
        results.append((label, cores, preset, "cases: " + summary.split(": ", 1)[-1].split(";")[0], 0, 0, 0))
        print(f"  {summary}", flush=True)
    subprocess.run("wineserver -k", shell=True, env={**env, "WINEPREFIX": os.path.join(tree, "build/windows/wineprefix")},
                   stderr=subprocess.DEVNULL)
    return ok


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--workdir", default="/tmp/torvale-scale-probe")
    ap.add_argument("--functions", type=int, default=9700)
    ap.add_argument("--cores", default="2,all")
    ap.add_argument("--steps", default="clean,one-file,list,header,clone")
    ap.add_argument("--report", default=None)
    ap.add_argument("--pin", default="0,1", help="the two processors of the 2-core runs")
    ap.add_argument("--keep", action="store_true",
                    help="reuse the replicated tree and its build folders of an earlier run in --workdir")
    args = ap.parse_args()
    global PIN
    PIN = args.pin
    work = os.path.abspath(args.workdir)
    tree = os.path.join(work, "tree")
    if args.keep and os.path.isdir(os.path.join(tree, ".git")):
        with open(os.path.join(work, "size.txt")) as f:
            copies, per_copy = (int(x) for x in f.read().split())
        fns, lines_src, lines_test = measure_size(tree)
        print(f"reusing the tree replicated {copies} times: {fns:,} guest functions", flush=True)
    else:
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(tree)
        files = sh("git ls-files -co --exclude-standard", cwd=ROOT).split("\n")
        for rel in filter(None, files):
            src = os.path.join(ROOT, rel)
            if os.path.isfile(src):
                dst = os.path.join(tree, rel)
                os.makedirs(os.path.dirname(dst), exist_ok=True)
                shutil.copy2(src, dst)
        base_fns, base_src, base_test = measure_size(tree)
        copies, per_copy, total = replicate(tree, args.functions)
        fns, lines_src, lines_test = measure_size(tree)
        with open(os.path.join(work, "size.txt"), "w") as f:
            f.write(f"{copies} {per_copy}\n")
        print(f"replicated the title {copies} times: {fns:,} guest functions, {lines_src:,} lines of title "
              f"code, {lines_test:,} lines of title tests (today: {base_fns:,} / {base_src:,} / {base_test:,})",
              flush=True)
        sh("git init -q && git add -A && git -c user.name=probe -c user.email=probe@localhost commit -qm probe",
           cwd=tree)
    log = os.path.join(work, "probe.log")
    results = []
    steps = args.steps.split(",")
    for cores in args.cores.split(","):
        cache = os.path.join(work, f"ccache-{cores}")
        env = {**os.environ, "CCACHE_DIR": cache}
        if "clean" in steps:
            shutil.rmtree(os.path.join(tree, "build"), ignore_errors=True)
            shutil.rmtree(cache, ignore_errors=True)
            run_steps(tree, cores, env, log, results, "clean")
        if "one-file" in steps:
            victim = os.path.join(tree, "title", "engine", "core", "heap.cpp")
            # A change to the code, not to a comment: the compiler cache would answer a comment
            # change from the preprocessed text, which no real edit does.
            stamp = time.time_ns()
            with open(victim, "a") as f:
                f.write(f"\nnamespace {{ [[maybe_unused]] int scale_probe_changed_{stamp}() {{ return {stamp % 1000}; }} }}\n")
            run_steps(tree, cores, env, log, results, "one-file")
        if "list" in steps:
            stamp = time.time_ns()
            with open(os.path.join(tree, "title", "symbols", "engine_core.txt"), "a") as f:
                f.write(f"-  unplaced  ScaleProbe_Row{stamp}\n")
            user = os.path.join(tree, "title", "engine", "lists", "bounding_box.cpp")
            with open(user, "a") as f:
                f.write(f"\n// Uses ScaleProbe_Row{stamp}\n")
            run_steps(tree, cores, env, log, results, "list")
        if "header" in steps:
            stamp = time.time_ns()
            with open(os.path.join(tree, "title", "common", "layouts.h"), "a") as f:
                f.write(f"\nnamespace {{ [[maybe_unused]] inline int scale_probe_header_{stamp}() {{ return 1; }} }}\n")
            run_steps(tree, cores, env, log, results, "header")
        if "clone" in steps:
            clone = os.path.join(work, f"clone-{cores}")
            shutil.rmtree(clone, ignore_errors=True)
            sh(f"git clone -q {tree} {clone}")
            pin = f"taskset -c {PIN} " if cores == "2" else ""
            wall, cpu, rc = timed(pin + ".ci/run", clone, env, log)
            results.append(("clone", cores, "both", ".ci/run", wall, cpu, rc))
            print(f"  clone     {cores:>3} cores .ci/run {wall:7.0f} s wall {cpu:7.0f} s CPU"
                  f"{'' if rc == 0 else '  FAILED (exit %d)' % rc}", flush=True)
    lines = [f"Size: {fns:,} guest functions ({copies} replicas of today's {per_copy:,}), "
             f"{lines_src:,} lines of title code, {lines_test:,} lines of title tests.\n\n",
             "| run | cores | configuration | step | wall | CPU |\n|---|---|---|---|---|---|\n"]
    totals = collections.defaultdict(lambda: [0.0, 0.0])
    for label, cores, preset, step, wall, cpu, rc in results:
        if step.startswith("cases: "):
            if label == "clean":
                lines.append(f"| {label} | {cores} | {preset} | {step} | | |\n")
            continue
        flag = "" if rc == 0 else " (failed)"
        lines.append(f"| {label} | {cores} | {preset} | {step}{flag} | {wall / 60:.1f} min | {cpu / 60:.1f} min |\n")
        totals[(label, cores)][0] += wall
        totals[(label, cores)][1] += cpu
    lines.append("\n| run | cores | total wall | total CPU |\n|---|---|---|---|\n")
    for (label, cores), (wall, cpu) in totals.items():
        lines.append(f"| {label} | {cores} | {wall / 60:.1f} min | {cpu / 60:.1f} min |\n")
    report = "".join(lines)
    print(report)
    with open(args.report or os.path.join(work, "report.md"), "w") as f:
        f.write(report)


if __name__ == "__main__":
    main()
