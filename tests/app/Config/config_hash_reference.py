#!/usr/bin/env python3
"""Independent reference of the hash kept in the .cfg file beside config.json.

Written straight from the description of the hash (a CityHash64 variant), without sharing code with
the program. Prints the hash of each file given, or with --vectors the test vectors that the C++
tests pin: for every length class, the hash of a deterministic byte pattern of that length.
"""
import sys

M = (1 << 64) - 1
K0 = 0xc3a5c85c97cb3127
K1 = 0xb492b66fbe98f273
K2 = 0x9ae16a3b2f90404f
K3 = 0xc949d7c7509e6557
MUL = 0x9ddfea08eb382d69


def l64(s, i):
    return int.from_bytes(s[i:i + 8], "little")


def l32(s, i):
    return int.from_bytes(s[i:i + 4], "little")


def rot(x, r):
    return x if r == 0 else ((x >> r) | (x << (64 - r))) & M


def shift(x):
    return x ^ (x >> 47)


def h16(u, v):
    a = ((u ^ v) * MUL) & M
    a ^= a >> 47
    b = ((v ^ a) * MUL) & M
    b ^= b >> 47
    return (b * MUL) & M


def weak(s, p, a, b):
    a = (a + l64(s, p)) & M
    b = rot((b + a + l64(s, p + 24)) & M, 21)
    c = a
    a = (a + l64(s, p + 8) + l64(s, p + 16)) & M
    b = (b + rot(a, 44)) & M
    return ((a + l64(s, p + 24)) & M, (b + c) & M)


def config_hash(s):
    n = len(s)
    if n == 0:
        return K2
    if n <= 3:
        y = (s[0] + 256 * s[n >> 1]) & 0xFFFFFFFF
        z = (n + 4 * s[n - 1]) & 0xFFFFFFFF
        return (shift(((y * K2) ^ (z * K3)) & M) * K2) & M
    if n <= 8:
        return h16((n + ((8 * l32(s, 0)) % (1 << 32))) & M, l32(s, n - 4))
    if n <= 16:
        b = l64(s, n - 8)
        return h16(l64(s, 0), rot((b + n) & M, n)) ^ b
    if n <= 32:
        a = (l64(s, 0) * K1) & M
        b = l64(s, 8)
        c = (l64(s, n - 8) * K2) & M
        d = (l64(s, n - 16) * K0) & M
        return h16((rot((a - b) & M, 43) + rot(c, 30) + d) & M, (a + rot(b ^ K3, 20) - c + n) & M)
    if n <= 64:
        z = l64(s, 24)
        a = (l64(s, 0) + (n + l64(s, n - 16)) * K0) & M
        b = rot((a + z) & M, 52)
        c = rot(a, 37)
        a = (a + l64(s, 8)) & M
        c = (c + rot(a, 7)) & M
        a = (a + l64(s, 16)) & M
        vf = (a + z) & M
        vs = (b + rot(a, 31) + c) & M
        a = (l64(s, 16) + l64(s, n - 32)) & M
        z = (z + l64(s, n - 8)) & M
        b = rot((a + z) & M, 52)
        c = rot(a, 37)
        a = (a + l64(s, n - 24)) & M
        c = (c + rot(a, 7)) & M
        a = (a + l64(s, n - 16)) & M
        wf = (a + z) & M
        ws = (b + rot(a, 31) + c) & M
        r = shift(((vf + ws) * K2 + (wf + vs) * K0) & M)
        return (shift((r * K0 + vs) & M) * K2) & M
    x = l64(s, n - 40)
    y = (l64(s, n - 16) + l64(s, n - 56)) & M
    z = h16((l64(s, n - 48) + n) & M, l64(s, n - 24))
    v = weak(s, n - 64, n, z)
    w = weak(s, n - 32, (y + K1) & M, x)
    x = (x * K1 + l64(s, 0)) & M
    p = 0
    count = (n - 1) & ~63
    while True:
        x = (rot((x + y + v[0] + l64(s, p + 8)) & M, 37) * K1) & M
        y = (rot((y + v[1] + l64(s, p + 48)) & M, 42) * K1) & M
        x ^= w[1]
        y = (y + v[0] + l64(s, p + 40)) & M
        z = (rot((z + w[0]) & M, 33) * K1) & M
        v = weak(s, p, (v[1] * K1) & M, (x + w[0]) & M)
        w = weak(s, p + 32, (z + w[1]) & M, (y + l64(s, p + 16)) & M)
        x, z = z, x
        p += 64
        count -= 64
        if count == 0:
            break
    return h16((h16(v[0], w[0]) + shift(y) * K1 + z) & M, (h16(v[1], w[1]) + x) & M)


def pattern(n):
    """Bytes i*167+13 mod 256: covers high bytes, so sign mistakes show."""
    return bytes((i * 167 + 13) % 256 for i in range(n))


VECTOR_LENGTHS = [0, 1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 1000, 61440]


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--vectors":
        for n in VECTOR_LENGTHS:
            print("{%d, %dULL}," % (n, config_hash(pattern(n))))
        return
    for path in sys.argv[1:]:
        with open(path, "rb") as f:
            print(config_hash(f.read()))


if __name__ == "__main__":
    main()
