#!/usr/bin/env python3
"""Lists and inflates every entry of an artwork document with nothing but zlib and struct:
prints "<folder><name> <size>" per entry and "<n> entries" at the end; exits 1 on any
inconsistency (a declared size that does not match, data past the end)."""
import struct
import sys
import zlib


def entries(data):
    pos = 0
    while pos < len(data):
        n = data[pos]
        folder = data[pos + 1:pos + 1 + n].decode("cp1252")
        pos += 1 + n
        m = data[pos]
        name = data[pos + 1:pos + 1 + m].decode("cp1252")
        pos += 1 + m
        size, csize = struct.unpack_from("<II", data, pos)
        pos += 8
        if pos + csize > len(data):
            raise ValueError(f"{folder}{name}: data past the end")
        raw = zlib.decompress(data[pos:pos + csize])
        if len(raw) != size:
            raise ValueError(f"{folder}{name}: {len(raw)} bytes, {size} declared")
        pos += csize
        yield folder + name, raw


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    count = 0
    for name, raw in entries(data):
        print(name, len(raw))
        if name.endswith(".raw"):
            w, h = struct.unpack_from("<ii", raw, 0)
            if (len(raw) - 8) % (w * h) != 0:
                raise ValueError(f"{name}: {len(raw)} bytes for {w} x {h}")
        count += 1
    print(count, "entries")


if __name__ == "__main__":
    main()
