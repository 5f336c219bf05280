#!/usr/bin/env python3
# Writes the player data files the game tests compare against, laid out byte by byte from the
# file's table of offsets (independently of the program's own writer). Run it from this folder.
import struct

SIGNATURE = bytes([0xC3, 0x65, 0xC5, 0xBB, 0x90, 0x46, 0xA6, 0x43,
                   0xB3, 0xD3, 0xFD, 0xDD, 0xAE, 0x48, 0x89, 0xD9])


def name(text):
    raw = text.encode('utf-16-le')
    return raw + bytes(256 - len(raw))


def header(music=60, sound=60, windowed=0, mute=0, current=-1, version=15):
    return (SIGNATURE + struct.pack('<iii', version, music, sound) + bytes([windowed, mute, 0, 0])
            + struct.pack('<ii', current, 0))


def table(entries):
    out = b''
    for i in range(10):
        text, score = entries[i] if i < len(entries) else ('', 0)
        out += name(text) + struct.pack('<i', score)
    return out


def profile(text, day, seed):
    out = bytearray(912)
    out[0:256] = name(text)
    struct.pack_into('<i', out, 256, 0x01020304 * seed)       # reserved, kept as it is
    for i in range(29):                                         # upgrades bought: every seed-th
        out[260 + i] = 1 if i % (seed + 1) == 0 else 0
    out[289:292] = bytes([seed, seed + 1, seed + 2])            # padding, kept as it is
    struct.pack_into('<i', out, 292, day)
    for d in range(1, day):
        struct.pack_into('<i', out, 296 + 4 * d, 100 * d + seed)
    out[536:552] = bytes([seed] * 16)                           # reserved progress
    for d in range(1, day):
        out[552 + d] = (d + seed) % 2
        out[612 + 5 * d + (d % 5)] = 1
    return bytes(out)


assert len(header()) == 40 and len(table([])) == 2600 and len(profile('x', 1, 1)) == 912

# A first start with the test texts of the default tables (tests/game/player/PlayerDataFixture.h).
survival = [('Mia', 1500), ('Tom', 900)] + [('', 0)] * 7 + [('Zed', 0)]
career = [('Lou', -12)]
with open('fresh.dat', 'wb') as f:
    f.write(header() + table(survival) + table(career))

# Three profiles, the second one current, options changed, scores entered, and 100 stray bytes
# after the last whole record (a record cut short).
with open('three-profiles.dat', 'wb') as f:
    f.write(header(music=35, sound=80, windowed=1, mute=1, current=1))
    f.write(table([('Ann', 700), ('Bob', 650), ('Cyd', 20)]))
    f.write(table([('Bob', 12000), ('Ann', 8000)]))
    f.write(profile('Ann', 4, 1) + profile('Bob', 17, 2) + profile('Cyd\u00e9', 59, 3))
    f.write(bytes(range(100)))
