#!/usr/bin/env python3
"""Unmounts, lazily, every mount below each folder named (not the folder itself: a build folder
may be a volume of its own), the deepest first.

unmount_below.py <folder>...

Mount points are taken from the table of mounts (/proc/self/mountinfo), whose codes (\\ooo for a
blank, a tab, a line end, a backslash) are decoded only to compare them with the folders; each is
unmounted by its path of bytes, whatever they are. Each mount point unmounted is written on standard
output, one a line, written as the table writes it (a line end in a name as \\012). The status is 1
when a mount below a folder is still there at the end.
"""
import ctypes
import os
import re
import sys

MNT_DETACH = 2
UMOUNT_NOFOLLOW = 8

_libc = ctypes.CDLL(None, use_errno=True)
_libc.umount2.argtypes = [ctypes.c_char_p, ctypes.c_int]


def decoded(field):
    return re.sub(rb"\\([0-7]{3})", lambda m: bytes([int(m.group(1), 8) & 0xFF]), field)


def shown(point):
    """A mount point as the table writes it: one line, whatever its bytes."""
    return re.sub(rb"[\x00-\x20\\\x7f]", lambda m: b"\\%03o" % m.group(0)[0], point)


def mounts_below(root):
    """The mount points below `root` (bytes), the deepest first, the later mounted first."""
    prefix = root.rstrip(b"/") + b"/"
    with open("/proc/self/mountinfo", "rb") as table:
        points = [decoded(line.split(b" ")[4]) for line in table if line.count(b" ") >= 4]
    below = [(len(p), order, p) for order, p in enumerate(points) if p.startswith(prefix)]
    return [p for _, _, p in sorted(below, reverse=True)]


def main():
    status = 0
    out = sys.stdout.buffer
    for folder in sys.argv[1:]:
        if not os.path.isdir(folder):
            continue
        root = os.path.realpath(os.fsencode(folder))
        # A mount hidden by one mounted later above it is reached once that one has gone.
        while True:
            gone = 0
            for point in mounts_below(root):
                if _libc.umount2(point, MNT_DETACH | UMOUNT_NOFOLLOW) == 0:
                    out.write(shown(point) + b"\n")
                    gone += 1
            if gone == 0:
                break
        left = mounts_below(root)
        if left:
            names = b" ".join(shown(p) for p in left).decode(errors="replace")
            print(f"unmount_below.py: still mounted below {folder}: {names}", file=sys.stderr)
            status = 1
    out.flush()
    return status


if __name__ == "__main__":
    sys.exit(main())
