#!/usr/bin/env python3
"""Checks PNG files and reads their first pixel.

    png_probe.py FILE...

Prints one line per file: "complete R G B PATH" when every chunk is whole, every checksum holds,
the image data inflates to exactly the rows the header announces and IEND ends the file, with the
colour of the pixel at (0, 0); "cut PATH REASON" otherwise. Only 8-bit RGB and RGBA files, as
Lumisnap writes them, count as complete.
"""
import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def probe(path):
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(SIGNATURE):
        return "no PNG signature"
    pos = len(SIGNATURE)
    header = None
    idat = []
    ended = False
    while pos < len(data):
        if pos + 8 > len(data):
            return "chunk header cut at byte %d" % pos
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        end = pos + 8 + length + 4
        if end > len(data):
            return "chunk %r cut at byte %d" % (kind, len(data))
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:end])
        if zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            return "chunk %r has a wrong checksum" % kind
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            ended = end == len(data)
            break
        pos = end
    if header is None or not ended:
        return "no IHDR" if header is None else "no IEND at the end"
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace != 0:
        return "not 8-bit RGB or RGBA"
    try:
        pixels = zlib.decompress(b"".join(idat))
    except zlib.error as error:
        return "image data does not inflate: %s" % error
    if len(pixels) != height * (1 + width * channels):
        return "image data has %d bytes, not %d" % (len(pixels), height * (1 + width * channels))
    # Whatever the first row's filter, its first pixel is stored as it is: nothing lies left of
    # or above it.
    return tuple(pixels[1:4])


def main():
    status = 0
    for path in sys.argv[1:]:
        result = probe(path)
        if isinstance(result, tuple):
            print("complete %d %d %d %s" % (result + (path,)))
        else:
            print("cut %s %s" % (path, result))
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
