#!/usr/bin/env python3
"""Prints the target path and the working folder of a Windows shortcut (.lnk), one a line, as
the shell link format (MS-SHLLINK) stores them: the target in the LinkInfo's local base path and
common path suffix, the working folder in the string data.
    read_shortcut.py <file.lnk>"""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR, IS_UNICODE = 1, 2, 4, 8, 0x10, 0x80


def c_string(data, offset, wide):
    if wide:
        end = offset
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[offset:end].decode("utf-16-le")
    return data[offset:data.index(b"\0", offset)].decode("cp1252")


def main(path):
    data = open(path, "rb").read()
    if struct.unpack_from("<I", data, 0)[0] != 0x4C or data[4:20] != bytes.fromhex("0114020000000000c000000000000046"):
        sys.exit(f"{path}: not a shell link")
    flags = struct.unpack_from("<I", data, 20)[0]
    pos = 76
    if flags & HAS_ID_LIST:
        pos += 2 + struct.unpack_from("<H", data, pos)[0]
    target = ""
    if flags & HAS_LINK_INFO:
        size, header, info_flags, _volume, base, _network, suffix = struct.unpack_from("<7I", data, pos)
        if info_flags & 1:  # VolumeIDAndLocalBasePath
            if header >= 0x24:
                base_w, suffix_w = struct.unpack_from("<2I", data, pos + 28)
                target = c_string(data, pos + base_w, True) + c_string(data, pos + suffix_w, True)
            else:
                target = c_string(data, pos + base, False) + c_string(data, pos + suffix, False)
        pos += size
    wide = bool(flags & IS_UNICODE)
    strings = {}
    for flag in (HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR):
        if flags & flag:
            count = struct.unpack_from("<H", data, pos)[0]
            length = count * (2 if wide else 1)
            raw = data[pos + 2:pos + 2 + length]
            strings[flag] = raw.decode("utf-16-le" if wide else "cp1252").rstrip("\0")
            pos += 2 + length
    print(target)
    print(strings.get(HAS_WORKING_DIR, ""))


if __name__ == "__main__":
    main(sys.argv[1])
