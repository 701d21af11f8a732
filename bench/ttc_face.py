#!/usr/bin/env python3
"""Writes one face of a TrueType collection (.ttc) as a font file of its own.

    ttc_face.py <collection> <index> <out.ttf>

LÖVE opens the first face of a collection only; the GUI benchmark gives it the
face the engine draws 宋体 with, the same tables from the same file."""
import struct
import sys


def main():
    src, index, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    data = open(src, "rb").read()
    if data[:4] != b"ttcf":
        open(out, "wb").write(data)  # a single face already
        return
    count = struct.unpack_from(">I", data, 8)[0]
    if not 0 <= index < count:
        sys.exit(f"{src} holds {count} faces")
    start = struct.unpack_from(">I", data, 12 + 4 * index)[0]
    flavor, tables = struct.unpack_from(">IH", data, start)
    records = [struct.unpack_from(">4sIII", data, start + 12 + 16 * i) for i in range(tables)]
    header = bytearray(data[start:start + 12])
    body = bytearray()
    directory = bytearray()
    offset = 12 + 16 * tables
    for tag, checksum, at, length in records:
        directory += struct.pack(">4sIII", tag, checksum, offset + len(body), length)
        body += data[at:at + length]
        body += b"\0" * (-len(body) % 4)
    open(out, "wb").write(bytes(header) + bytes(directory) + bytes(body))


if __name__ == "__main__":
    main()
