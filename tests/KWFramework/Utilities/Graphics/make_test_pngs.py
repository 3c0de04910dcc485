#!/usr/bin/env python3
"""Writes the PNG files the bitmap tests decode, each beside a .txt file with
the pixels it must decode to (width, height, then one 0xAARRGGBB word a pixel,
not premultiplied). Uses only zlib and struct, so the files do not come from
the decoder under test. Run from anywhere; writes into png/ next to itself."""
import os
import struct
import zlib

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "png")
W, H = 5, 3


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def pack_row(samples, depth):
    if depth >= 8:
        fmt = ">" + ("B" if depth == 8 else "H") * len(samples)
        return struct.pack(fmt, *samples)
    out, acc, bits = bytearray(), 0, 0
    for s in samples:
        acc = (acc << depth) | s
        bits += depth
        if bits == 8:
            out.append(acc)
            acc, bits = 0, 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)


def adam7_passes():
    return [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def write_png(name, color_type, depth, rows, extra=b"", interlaced=False, expected=None):
    """rows: list of rows, each a list of per-pixel sample tuples."""
    ihdr = struct.pack(">IIBBBBB", W, H, depth, color_type, 0, 0, 1 if interlaced else 0)
    raw = bytearray()
    if not interlaced:
        for row in rows:
            raw.append(0)
            raw += pack_row([s for px in row for s in px], depth)
    else:
        for x0, y0, dx, dy in adam7_passes():
            for y in range(y0, H, dy):
                xs = list(range(x0, W, dx))
                if not xs:
                    continue
                raw.append(0)
                raw += pack_row([s for x in xs for s in rows[y][x]], depth)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(os.path.join(HERE, name + ".png"), "wb") as f:
        f.write(data)
    with open(os.path.join(HERE, name + ".txt"), "w") as f:
        f.write("%d %d\n" % (W, H))
        for row in expected:
            f.write(" ".join("%08X" % v for v in row) + "\n")


def argb(a, r, g, b):
    return (a << 24) | (r << 16) | (g << 8) | b


def scale(v, depth):
    """An n-bit sample widened to 8 bits as the decoder does (bit replication
    for low depths, high byte for 16)."""
    if depth == 16:
        return v >> 8
    return v * 255 // ((1 << depth) - 1)


def grey_image(depth):
    top = (1 << depth) - 1
    return [[((x * 7 + y * 3) * 97 + 13) % (top + 1) for x in range(W)] for y in range(H)]


def main():
    os.makedirs(HERE, exist_ok=True)
    for depth in (1, 2, 4, 8, 16):
        g = grey_image(depth)
        rows = [[(v,) for v in row] for row in g]
        exp = [[argb(255, scale(v, depth), scale(v, depth), scale(v, depth)) for v in row] for row in g]
        write_png("grey%d" % depth, 0, depth, rows, expected=exp)
    # Grey with a transparent value.
    g = grey_image(8)
    key = g[1][2]
    trns = chunk(b"tRNS", struct.pack(">H", key))
    exp = [[argb(0 if v == key else 255, v, v, v) for v in row] for row in g]
    write_png("grey8-trns", 0, 8, [[(v,) for v in row] for row in g], extra=trns, expected=exp)

    for depth in (8, 16):
        top = (1 << depth) - 1
        rows, exp = [], []
        for y in range(H):
            r_row, e_row = [], []
            for x in range(W):
                px = tuple(((x * 53 + y * 31 + c * 71) * 257 + c) % (top + 1) for c in range(3))
                r_row.append(px)
                e_row.append(argb(255, *(scale(s, depth) for s in px)))
            rows.append(r_row)
            exp.append(e_row)
        write_png("rgb%d" % depth, 2, depth, rows, expected=exp)
        if depth == 8:
            key = rows[2][4]
            trns = chunk(b"tRNS", struct.pack(">HHH", *key))
            exp_t = [[(e & 0x00FFFFFF) if rows[y][x] == key else e for x, e in enumerate(er)] for y, er in enumerate(exp)]
            write_png("rgb8-trns", 2, 8, rows, extra=trns, expected=exp_t)
            write_png("rgb8-interlaced", 2, 8, rows, interlaced=True, expected=exp)

    for depth in (1, 2, 4, 8):
        count = min(1 << depth, 6)
        palette = [((i * 40 + 10) % 256, (i * 90 + 20) % 256, (i * 150 + 30) % 256) for i in range(count)]
        alphas = [255 - i * 40 for i in range(count)]
        plte = chunk(b"PLTE", b"".join(struct.pack("BBB", *p) for p in palette))
        trns = chunk(b"tRNS", bytes(alphas))
        idx = [[(x + 2 * y) % count for x in range(W)] for y in range(H)]
        exp = [[argb(alphas[i], *palette[i]) for i in row] for row in idx]
        write_png("palette%d" % depth, 3, depth, [[(i,) for i in row] for row in idx], extra=plte + trns, expected=exp)

    for depth in (8, 16):
        top = (1 << depth) - 1
        rows, exp = [], []
        for y in range(H):
            r_row, e_row = [], []
            for x in range(W):
                v = ((x * 37 + y * 11) * 263) % (top + 1)
                a = ((x * 19 + y * 73) * 251 + 7) % (top + 1)
                r_row.append((v, a))
                e_row.append(argb(scale(a, depth), scale(v, depth), scale(v, depth), scale(v, depth)))
            rows.append(r_row)
            exp.append(e_row)
        write_png("grey-alpha%d" % depth, 4, depth, rows, expected=exp)

        rows, exp = [], []
        for y in range(H):
            r_row, e_row = [], []
            for x in range(W):
                px = tuple(((x * 29 + y * 43 + c * 61) * 271 + c * 5) % (top + 1) for c in range(4))
                r_row.append(px)
                e_row.append(argb(scale(px[3], depth), *(scale(s, depth) for s in px[:3])))
            rows.append(r_row)
            exp.append(e_row)
        write_png("rgba%d" % depth, 6, depth, rows, expected=exp)


if __name__ == "__main__":
    main()
