#!/usr/bin/env python3
"""Writes the small picture fixtures in pictures/ (our own work).

PNG files are written here byte by byte; the JPEG files are made from a PPM by cjpeg
(Debian package libjpeg-turbo-progs). Run from this folder.
"""
import os
import struct
import subprocess
import tempfile
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pictures")


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(name, width, height, depth, colour_type, rows, plte=None, trns=None, interlace=False):
    """rows[y] is the list of samples of row y (already packed for depths below 8)."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]

    def pack(samples):
        if depth == 16:
            return b"".join(struct.pack(">H", s) for s in samples)
        if depth == 8:
            return bytes(samples)
        out, acc, bits = bytearray(), 0, 0
        for s in samples:
            acc, bits = (acc << depth) | s, bits + depth
            if bits == 8:
                out.append(acc)
                acc, bits = 0, 0
        if bits:
            out.append(acc << (8 - bits))
        return bytes(out)

    def scanlines(xs, ys):
        data = b""
        for y in ys:
            samples = []
            for x in xs:
                samples += rows[y][x * channels:(x + 1) * channels]
            data += b"\0" + pack(samples)
        return data

    if interlace:
        passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
        raw = b""
        for x0, y0, dx, dy in passes:
            xs, ys = range(x0, width, dx), range(y0, height, dy)
            if len(xs) and len(ys):
                raw += scanlines(xs, ys)
    else:
        raw = scanlines(range(width), range(height))
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 1 if interlace else 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
    if plte:
        data += chunk(b"PLTE", bytes(plte))
    if trns:
        data += chunk(b"tRNS", bytes(trns))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    # 13x11 RGB, Adam7: every pass holds pixels.
    png("interlaced.png", 13, 11, 8, 2, [sum(([x * 19, y * 23, (x + y) * 7] for x in range(13)), []) for y in range(11)],
        interlace=True)
    # 8x8, 4-bit palette: red opaque, green half transparent, blue clear, yellow (no tRNS entry) opaque.
    png("palette_trns.png", 8, 8, 4, 3, [[(x // 2 + y // 2) % 4 for x in range(8)] for y in range(8)],
        plte=[255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0], trns=[255, 128, 0])
    # 6x5 RGBA, 16 bits a sample; every sample is v * 257 so its 8-bit value is v.
    png("rgba16.png", 6, 5, 16, 6,
        [sum(([257 * (x * 40), 257 * (y * 50), 257 * (255 - x * 20), 257 * (55 + y * 50)] for x in range(6)), [])
         for y in range(5)])
    # 10x4 greyscale, 8 bits.
    png("grey.png", 10, 4, 8, 0, [[x * 25 + y * 3 for x in range(10)] for y in range(4)])

    # 32x32 in four flat 16x16 quadrants: red, green / blue, grey.
    quadrants = [[(200, 30, 30), (30, 160, 60)], [(40, 60, 200), (128, 128, 128)]]
    ppm = b"P6 32 32 255\n" + bytes(
        c for y in range(32) for x in range(32) for c in quadrants[y // 16][x // 16])
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "q.ppm")
        with open(src, "wb") as f:
            f.write(ppm)
        subprocess.run(["cjpeg", "-quality", "95", "-baseline", "-outfile", os.path.join(OUT, "baseline.jpg"), src],
                       check=True)
        subprocess.run(["cjpeg", "-quality", "95", "-progressive", "-outfile", os.path.join(OUT, "progressive.jpg"),
                        src], check=True)
        subprocess.run(["cjpeg", "-quality", "95", "-grayscale", "-outfile", os.path.join(OUT, "grey.jpg"), src],
                       check=True)
    # A progressive file of far more scans than any real one: its smallest scan repeated.
    with open(os.path.join(OUT, "progressive.jpg"), "rb") as f:
        data = f.read()
    scans, pos = [], 2
    while data[pos + 1] != 0xD9:  # up to EOI
        length = struct.unpack(">H", data[pos + 2:pos + 4])[0]
        end = pos + 2 + length
        if data[pos + 1] == 0xDA:  # entropy-coded data runs to the next marker other than a stuffed 0 or RSTn
            while not (data[end] == 0xFF and data[end + 1] != 0 and not 0xD0 <= data[end + 1] <= 0xD7):
                end += 1
            scans.append(data[pos:end])
        pos = end
    with open(os.path.join(OUT, "many_scans.jpg"), "wb") as f:
        f.write(data[:pos] + min(scans, key=len) * 600 + data[pos:])

if __name__ == "__main__":
    main()
