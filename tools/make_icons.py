#!/usr/bin/env python3
"""Draws the program's icons and writes them as .ico files into res/icons.

The pictures are simple shapes in normalised coordinates, so each size is drawn
directly rather than scaled. Run it again only when the pictures change; the
.ico files it writes are checked in.
"""
import os
import struct

VGA = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
       (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
       (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BLACK, MAROON, SILVER, GREY, RED, YELLOW, NAVY, WHITE, OLIVE = 0, 1, 7, 8, 9, 11, 4, 15, 3


def calendar_with_bell(u, v):
    """Colour index at (u, v) in [0,1)^2 for the calendar page with a bell, or None."""
    # bell, drawn over the page's lower right corner
    bx, by = u - 0.74, v - 0.70
    if -0.05 <= bx <= 0.05 and 0.20 <= by + 0.0 <= 0.27:
        return BLACK                                  # clapper
    half = 0.06 + 0.16 * max(0.0, min(1.0, (by + 0.22) / 0.38))
    if -0.22 <= by <= 0.17 and abs(bx) <= half:
        edge = abs(bx) > half - 0.06 or by < -0.17 or by > 0.11
        return BLACK if edge else YELLOW
    # page
    if 0.08 <= u <= 0.84 and 0.14 <= v <= 0.90:
        if u < 0.12 or u > 0.80 or v > 0.86 or v < 0.17:
            return BLACK
        if v < 0.34:
            return RED
        col, row = (u - 0.16) / 0.13, (v - 0.40) / 0.12
        if col >= 0 and row >= 0 and col % 1 < 0.55 and row % 1 < 0.55 and col < 5 and row < 4:
            return GREY
        return WHITE
    # binder rings above the page
    for ring in (0.26, 0.62):
        if ring <= u <= ring + 0.08 and 0.06 <= v <= 0.22:
            return SILVER if ring + 0.02 <= u <= ring + 0.06 and v > 0.09 else BLACK
    return None


def clock(u, v):
    """RGB at (u, v) for the method button: a clock face, or None."""
    dx, dy = u - 0.5, v - 0.5
    r = (dx * dx + dy * dy) ** 0.5
    if r > 0.48:
        return None
    if r > 0.38:
        return (30, 80, 200)
    if abs(dx) < 0.06 and -0.30 < dy < 0.02:
        return (0, 0, 0)
    if abs(dy) < 0.06 and 0 < dx < 0.24:
        return (0, 0, 0)
    return (255, 255, 255)


def dib(size, bits, pixel, palette):
    """One icon image: BITMAPINFOHEADER, palette, XOR bits (bottom-up), AND mask."""
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, bits, 0, 0, 0, 0,
                         len(palette) if palette else 0, 0)
    pal = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in (palette or []))
    xor_rows, and_rows = [], []
    for y in range(size - 1, -1, -1):
        values = [pixel((x + 0.5) / size, (y + 0.5) / size) for x in range(size)]
        if bits == 24:
            row = b''.join(struct.pack('<BBB', c[2], c[1], c[0]) if c else b'\0\0\0' for c in values)
        elif bits == 8:
            row = bytes(c if c is not None else 0 for c in values)
        else:
            idx = [c if c is not None else 0 for c in values]
            row = bytes((idx[i] << 4) | idx[i + 1] for i in range(0, size, 2))
        xor_rows.append(row + b'\0' * (-len(row) % 4))
        mask = 0
        mask_bits = b''
        for x, c in enumerate(values):
            mask = (mask << 1) | (1 if c is None else 0)
            if x % 8 == 7:
                mask_bits += bytes([mask])
                mask = 0
        if size % 8:
            mask_bits += bytes([mask << (8 - size % 8)])
        and_rows.append(mask_bits + b'\0' * (-len(mask_bits) % 4))
    return header + pal + b''.join(xor_rows) + b''.join(and_rows)


def write_ico(path, images):
    """images: list of (size, bits, palette_count, data)."""
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    blobs = b''
    for size, bits, colours, data in images:
        out += struct.pack('<BBBBHHII', size, size, colours if colours < 256 else 0, 0, 1, bits,
                           len(data), offset + len(blobs))
        blobs += data
    with open(path, 'wb') as f:
        f.write(out + blobs)


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'res', 'icons')
    os.makedirs(folder, exist_ok=True)
    pal256 = VGA + [(0, 0, 0)] * 240
    # Windows picks the image nearest the size it needs (the small icon of the tray and the
    # captions, the large one of the taskbar) at each display scale: 100, 125, 150 and 200 %.
    write_ico(os.path.join(folder, 'app.ico'),
              [(size, 4, 16, dib(size, 4, calendar_with_bell, VGA)) for size in (32, 16, 20, 24, 40, 48, 64)])
    write_ico(os.path.join(folder, 'spare.ico'),
              [(32, 4, 16, dib(32, 4, calendar_with_bell, VGA)),
               (16, 8, 256, dib(16, 8, calendar_with_bell, pal256)),
               (16, 4, 16, dib(16, 4, calendar_with_bell, VGA))])
    write_ico(os.path.join(folder, 'method.ico'),
              [(size, 24, 0, dib(size, 24, clock, None)) for size in (16, 20, 24, 32)])


if __name__ == '__main__':
    main()
