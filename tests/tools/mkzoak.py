#!/usr/bin/env python3
"""An independent ZOAK archive builder (stored and RLE entries), written from
the format's description alone, so that zoak is checked against archives it
did not make.

usage: mkzoak.py OUT NON|RLE [--key N] NAME=FILE...
NAME is the entry name as stored (may be hostile); FILE is read from disk.
"""
import os
import struct
import sys
import time

MARKER = 0x94


def rle(data):
    # Another strategy than zoak's: runs of four or more, at most 200 a group.
    out = bytearray()
    i = 0
    while i < len(data):
        b = data[i]
        if b == MARKER:
            out += bytes((MARKER, 0))
            i += 1
            continue
        j = i
        while j < len(data) and data[j] == b and j - i < 200:
            j += 1
        n = j - i
        if n >= 4:
            out += bytes((b, MARKER, n))
        else:
            out += bytes([b]) * n
        i = j
    return bytes(out)


def dos_date(seconds):
    t = time.localtime(seconds)
    date = ((max(t.tm_year, 1980) - 1980) << 9) | (t.tm_mon << 5) | t.tm_mday
    clock = (t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec // 2)
    return (date << 16) | clock


def main(argv):
    out, method, rest = argv[1], argv[2], argv[3:]
    key = 0
    if rest[:1] == ["--key"]:
        key = int(rest[1], 0) & 0xFFFFFFFF
        rest = rest[2:]
    index = {"NON": 0, "RLE": 1}[method]
    entries = []
    total = 0
    for arg in rest:
        name, path = arg.split("=", 1)
        with open(path, "rb") as f:
            data = f.read()
        stored = rle(data) if index == 1 else data
        if key and index:
            stored = bytes(b ^ ((key >> (8 * (i % 4))) & 0xFF) for i, b in enumerate(stored))
        checksum = (sum(data) + key) & 0xFFFFFFFF
        header = struct.pack("<hIhiiBIi", len(name.encode("latin-1")), dos_date(os.path.getmtime(path)), 0x20,
                             len(data), len(stored), index, checksum, 2 if key else 0)
        entries.append(header + name.encode("latin-1") + stored)
        total += len(data)
    head = b"ZOAK\x1a" + method.encode() + struct.pack("<iBii", total, 1, 0, 2 if 0 < key < 2**31 else 0)
    with open(out, "wb") as f:
        f.write(head + b"".join(entries))


if __name__ == "__main__":
    main(sys.argv)
