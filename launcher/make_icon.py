#!/usr/bin/env python3
"""Writes torvale.ico: an ember on a dark round badge, at 16, 24, 32, 48, 64 and 128 pixels,
32 bits per pixel with alpha (BMP images inside the icon file)."""
import math
import struct
import sys


def pixel(x, y, n):
    # Coordinates in 0..1 with the centre at 0.5.
    u = (x + 0.5) / n
    v = (y + 0.5) / n
    dx, dy = u - 0.5, v - 0.5
    r = math.hypot(dx, dy)
    if r > 0.48:
        return (0, 0, 0, 0)
    edge = min(1.0, (0.48 - r) * n)  # soft rim
    # Badge: dark slate.
    cr, cg, cb = 34, 30, 38
    # Ember: a teardrop, wide at the bottom, pointed at the top.
    ty = v - 0.22  # 0 at the tip
    if 0.0 <= ty <= 0.62:
        half = 0.2 * math.sin(math.pi * min(1.0, ty / 0.62) ** 0.8)
        if abs(dx) <= half:
            t = 1.0 - abs(dx) / max(half, 1e-6)
            cr = int(200 + 55 * t)
            cg = int(60 + 150 * t * (ty / 0.62))
            cb = int(20 + 40 * t * t)
    return (cb, cg, cr, int(255 * edge))


def image(n):
    rows = []
    for y in range(n - 1, -1, -1):  # bottom-up
        rows.append(b"".join(bytes(pixel(x, y, n)) for x in range(n)))
    xor = b"".join(rows)
    mask_row = ((n + 31) // 32) * 4
    mask = b"\0" * (mask_row * n)
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + xor + mask


def main(path):
    sizes = [16, 24, 32, 48, 64, 128]
    images = [image(n) for n in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for n, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "torvale.ico")
