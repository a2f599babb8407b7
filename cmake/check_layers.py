#!/usr/bin/env python3
"""Dependencies run one way: the translated title (title/) sees only the kit in runtime/core/, and
no source of the runtime, the programs or the launcher includes a title header, apart from the
generated symbol headers (title/symbols/<library>.h) and the function table the program links
(title/table/guest_function_table.h). Records that a device writes and a title stand-in reads
belong to the kit, where both sides include them. Tests may cross the layers: files whose name
holds "_test" and everything under a testing/ folder are not scanned.

One lock is also kept to its place: no source of the runtime, the programs or the launcher (tests
included) names the standard library's reader/writer lock but runtime/core/shared_mutex.h. On the
Windows build that lock rests on the toolchain's threads library, whose reader/writer lock was seen
to let an exclusive holder in beside shared ones; SharedMutex is the system's lock there.

check_layers.py <project root>

Prints every offending include as "file:line: ..." and exits with 1 when there is one.
"""
import os
import re
import sys

SCANNED = ("runtime", "program", "launcher")
SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".inc", ".inl", ".rc")
ALLOWED = re.compile(r"^title/(symbols/[A-Za-z0-9_]+\.h|table/guest_function_table\.h)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')
STD_SHARED_MUTEX = re.compile(r"\bstd::shared_(timed_)?mutex\b")
SHARED_MUTEX_HOME = "runtime/core/shared_mutex.h"


def is_test(path):
    parts = path.replace(os.sep, "/").split("/")
    return "_test" in parts[-1] or "testing" in parts[:-1]


def title_header(root, source, name):
    """The include as a path below the project root when it names a title header, else None."""
    if name.startswith("title/"):
        return os.path.normpath(name).replace(os.sep, "/")
    resolved = os.path.normpath(os.path.join(os.path.dirname(source), name))
    rel = os.path.relpath(resolved, root).replace(os.sep, "/")
    return rel if rel.startswith("title/") else None


def main():
    root = os.path.abspath(sys.argv[1])
    problems = []
    for top in SCANNED:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for f in sorted(files):
                path = os.path.join(folder, f)
                rel = os.path.relpath(path, root)
                if not f.endswith(SUFFIXES):
                    continue
                test = is_test(rel)
                with open(path, encoding="utf-8", errors="replace") as text:
                    for number, line in enumerate(text, 1):
                        if (STD_SHARED_MUTEX.search(line) and
                                rel.replace(os.sep, "/") != SHARED_MUTEX_HOME):
                            problems.append(f"{rel}:{number}: names the standard reader/writer "
                                            "lock; use SharedMutex (runtime/core/shared_mutex.h)")
                        if test:
                            continue
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        header = title_header(root, path, m.group(1))
                        if header and not ALLOWED.match(header):
                            problems.append(f"{rel}:{number}: includes the title header {header}; "
                                            "a record shared with title code belongs to the kit "
                                            "(runtime/core/)")
    for p in problems:
        print(p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
