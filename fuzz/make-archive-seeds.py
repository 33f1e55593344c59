#!/usr/bin/env python3
"""Writes the seed archives of fuzz_archive into corpus/archive/ (small, valid update.dat
files covering the format's corners). Re-run after a change of the format."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "archive")


def record(name: bytes, extra: int, size: int, offset: int) -> bytes:
    length = len(name)
    stored = bytes((b - (length - i)) & 0xFF for i, b in enumerate(name))
    return bytes([length]) + stored + struct.pack(">III", extra, size, offset)


def archive(entries) -> bytes:
    """entries: (name, extra, data) in header order; data follows the header."""
    header_size = sum(13 + len(name) for name, _, _ in entries)
    offset = 4 + header_size
    records, blobs = b"", b""
    for name, extra, data in entries:
        records += record(name, extra, len(data), offset)
        offset += len(data)
        blobs += data
    return struct.pack("<I", header_size) + records + blobs


SEEDS = {
    "worked-example": archive([(b"abc", 0, b"hello")]),
    "no-entries": b"\0\0\0\0",
    "folders-and-duplicates": archive([
        (b"sub\\a.txt", 1, b"one"), (b"a.txt", 2, b""), (b"C:a.txt", 3, b"three"),
        (b"A.TXT", 4, b"4")]),
    "shift-jis-name": archive([("bgm\\表題.ogg".encode("cp932"), 0, b"OggS" * 4)]),
    "empty-name": archive([(b"", 0, b"x")]),
    "long-name": archive([(b"n" * 251 + b".bin", 0xFFFFFFFF, b"\0" * 32)]),
}

os.makedirs(OUT, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(OUT, name + ".dat"), "wb") as f:
        f.write(data)
