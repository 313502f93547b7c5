#!/usr/bin/env python3
"""Writes the seed inputs of the document readers' fuzz targets into tests/files/corpus/:
container/ (documents of the container form), zip/, zlib/ (the older "ZLIB" archive),
dump/ (texture dumps) and ini/ (artwork information). Run by hand; the output is committed."""
import io
import os
import struct
import zipfile
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")

INFO = ("[Main]\r\nFileVersion=28\r\nWidth=64\r\nHeight=64\r\nLBMRatio=1\r\nOutputScale=1\r\n"
        "DryMaskRatio=1\r\nMode=2\r\nLayerCount=1\r\nDataFormat=2\r\nLayerName_0=Layer 1\r\n")


def dump(w, h, fill=b"\x10\x20\x30\xff"):
    return struct.pack("<ii", w, h) + fill * (w * h)


def entry(folder, name, data):
    z = zlib.compress(data)
    f, n = folder.encode("cp1252"), name.encode("cp1252")
    return bytes([len(f)]) + f + bytes([len(n)]) + n + struct.pack("<II", len(data), len(z)) + z


def write(sub, name, data):
    os.makedirs(os.path.join(ROOT, sub), exist_ok=True)
    with open(os.path.join(ROOT, sub, name), "wb") as f:
        f.write(data)


def main():
    maps = ["Ly0FlowMap", "Ly0PaintMap", "Ly0DryMaskMap", "Ly0DryPaintMap"]
    doc = entry("", "ArtworkInfoUTF8.ini", INFO.encode())
    for m in maps:
        doc += entry("Ly00\\", m + ".raw", dump(64, 64))
    write("container", "document.qaw", doc)
    write("container", "empty.qaw", b"")
    write("container", "compressed_dump.z", entry("", "Ly0PaintMap.raw", dump(8, 8)))

    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("ArtworkInfoUTF8.ini", INFO)
        for m in maps:
            z.writestr("Ly00/" + m + ".raw", dump(64, 64))
    write("zip", "exchange.qaw", buf.getvalue())

    files = [("ArtworkInfo.txt", b"9\n64\n64\n1\n1\n1\n0\n0.5\n0\n"), ("PaintMap.raw", dump(16, 16))]
    data, directory, offset = b"", b"", 12
    for name, raw in files:
        z = zlib.compress(raw)
        directory += name.encode().ljust(120, b"\0") + struct.pack("<iii", offset, len(z), 6)
        data += z
        offset += len(z)
    write("zlib", "legacy.qaw", b"ZLIB" + struct.pack("<ii", offset, len(directory)) + data + directory)

    write("dump", "bytes_64x64.raw", dump(64, 64))
    write("dump", "header_only.raw", struct.pack("<ii", 16, 8))
    write("ini", "ArtworkInfoUTF8.ini", b"\xef\xbb\xbf" + INFO.encode())
    write("ini", "ArtworkInfo.ini", INFO.replace("28", "11").encode("cp1252"))


if __name__ == "__main__":
    main()
