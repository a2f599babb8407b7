#!/usr/bin/env python3
"""Links a mingw-w64 program with LLD instead of the toolchain's GNU ld.

Debian's mingw-w64 GCC is built with its linker path fixed, so -fuse-ld=lld has no effect. This
launcher (set as the link rule launcher of the Windows configuration) asks the compiler driver for
the linker command it would run (-###), and runs the same command with ld.lld, which reads the GNU
ld options of the MinGW target (-m i386pep). LLD links the test programs in well under a second
where GNU ld takes about fifteen. Anything that is not a link of the mingw driver (an archive step)
runs unchanged, and so does every link when ld.lld is missing or the driver's output is not
understood.

Usage: mingw_lld_link.py <ld.lld path or ""> <command...>
"""
import os
import shlex
import subprocess
import sys


def linker_command(driver_args, lld):
    """The driver's own linker command with ld.lld in place of collect2, or None."""
    probe = subprocess.run(driver_args + ["-###"], capture_output=True, text=True)
    if probe.returncode != 0:
        return None
    for line in probe.stderr.splitlines():
        words = shlex.split(line)
        if words and os.path.basename(words[0]) in ("collect2", "collect2.exe"):
            out = [lld]
            rest = iter(words[1:])
            for word in rest:
                if word == "-plugin":  # the LTO plugin of GNU ld and its options
                    next(rest, None)
                elif not word.startswith("-plugin-opt"):
                    out.append(word)
            return out if "i386pep" in out else None
    return None


def main():
    lld, command = sys.argv[1], sys.argv[2:]
    is_link = (command and "mingw32-g" in os.path.basename(command[0]) and "-c" not in command
               and "-o" in command)
    if lld and is_link:
        cmd = linker_command(command, lld)
        if cmd is not None:
            return subprocess.run(cmd).returncode
    return subprocess.run(command).returncode


if __name__ == "__main__":
    sys.exit(main())
