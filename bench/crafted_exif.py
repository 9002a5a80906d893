#!/usr/bin/env python3
"""Writes EXIF files made to cost a reader much work, for the bench's exif rows.

  loop-SIZE.jpg  a directory of 65535 entries that links to itself; every entry
                 is the image description, pointing at one text that fills the
                 rest of the file (SIZE: 852k, 1800k, 5000k bytes in all)
  loop-65000.jpg the same directory, its text 65000 bytes (one segment holds it)
  sparse.jpg     a 2 GB sparse file whose one description claims 0x7FFFFFF0 bytes
"""
import os
import struct
import sys


def head():
    # SOI, APP1 marker, a length nobody reads, the identifier.
    return b"\xFF\xD8\xFF\xE1\xFF\xFF" + b"Exif\0\0"


def loop_file(total=None, text_len=None):
    tiff = bytearray(b"II*\0" + struct.pack("<I", 8))
    entries = 65535
    text_at = 8 + 2 + entries * 12 + 4
    if text_len is None:
        text_len = total - len(head()) - text_at
    tiff += struct.pack("<H", entries)
    entry = struct.pack("<HHII", 0x010E, 2, text_len, text_at)
    tiff += entry * entries
    tiff += struct.pack("<I", 8)   # the link back to itself
    tiff += b"A" * text_len
    return head() + bytes(tiff)


def sparse_file(path):
    tiff = b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", 1)
    tiff += struct.pack("<HHII", 0x010E, 2, 0x7FFFFFF0, 64) + struct.pack("<I", 0)
    with open(path, "wb") as f:
        f.write(head() + tiff)
        f.truncate(2 * 1024 ** 3)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    for size in (852, 1800, 5000):
        with open(os.path.join(folder, "loop-%dk.jpg" % size), "wb") as f:
            f.write(loop_file(size * 1000))
    with open(os.path.join(folder, "loop-65000.jpg"), "wb") as f:
        f.write(loop_file(text_len=65000))
    sparse_file(os.path.join(folder, "sparse.jpg"))


if __name__ == "__main__":
    main(sys.argv[1])
