#!/usr/bin/env python3
"""Prints the version resource (RT_VERSION) of a PE file: its size, SHA-256 and the
FileVersion string, read from the resource section through the PE headers.
   version_resource.py FILE
Exit code 1 when the file has no version resource."""
import hashlib
import struct
import sys

RT_VERSION = 16


def sections(data, pe):
    count, = struct.unpack_from("<H", data, pe + 6)
    optional_size, = struct.unpack_from("<H", data, pe + 20)
    table = pe + 24 + optional_size
    for i in range(count):
        size, rva, raw_size, raw_offset = struct.unpack_from("<IIII", data, table + 40 * i + 8)
        yield rva, max(size, raw_size), raw_offset


def file_offset(data, pe, rva):
    for start, size, raw in sections(data, pe):
        if start <= rva < start + size:
            return raw + rva - start
    raise ValueError(f"RVA {rva:#x} lies in no section")


def entries(data, base, directory):
    named, numbered = struct.unpack_from("<HH", data, directory + 12)
    for i in range(named + numbered):
        name, target = struct.unpack_from("<II", data, directory + 16 + 8 * i)
        yield name, target


def version_resource(data):
    pe, = struct.unpack_from("<I", data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    optional = pe + 24
    magic, = struct.unpack_from("<H", data, optional)
    directories = optional + (96 if magic == 0x10B else 112)
    resource_rva, _ = struct.unpack_from("<II", data, directories + 8 * 2)
    base = file_offset(data, pe, resource_rva)
    node = base
    for wanted in (RT_VERSION, None, None):  # type, then the first name and language
        for name, target in entries(data, base, node):
            if wanted is None or name == wanted:
                node = base + (target & 0x7FFFFFFF)
                break
        else:
            return None
    rva, size = struct.unpack_from("<II", data, node)
    offset = file_offset(data, pe, rva)
    return data[offset:offset + size]


def file_version(block):
    text = block.decode("utf-16-le", errors="replace")
    at = text.find("FileVersion")
    return text[at + len("FileVersion"):].strip("\0").split("\0")[0] if at >= 0 else "?"


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    block = version_resource(data)
    if block is None:
        print("no version resource")
        return 1
    print(f"version resource: {len(block)} bytes, sha256 {hashlib.sha256(block).hexdigest()}, "
          f"FileVersion {file_version(block)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
