#!/usr/bin/env python3
"""malformed_archive.py OUT: writes a 114-byte ZIP archive of one stored entry
whose central record claims 65,535 bytes of extra field that the file does not
hold. Everything else is sound: the local header, the data, the end record's
count, size and offset of the central directory."""
import struct
import sys
import zlib

NAME = b"a.txt"
DATA = b"hello\n"
CLAIMED_EXTRA = 65535
DOS_TIME, DOS_DATE = 0, (2024 - 1980) << 9 | 1 << 5 | 1

crc = zlib.crc32(DATA)
local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 0, DOS_TIME, DOS_DATE, crc, len(DATA), len(DATA),
                    len(NAME), 0) + NAME + DATA
central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 0, DOS_TIME, DOS_DATE, crc, len(DATA),
                      len(DATA), len(NAME), CLAIMED_EXTRA, 0, 0, 0, 0, 0) + NAME
end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central), len(local), 0)
archive = local + central + end
assert len(archive) == 114, len(archive)
with open(sys.argv[1], "wb") as f:
    f.write(archive)
