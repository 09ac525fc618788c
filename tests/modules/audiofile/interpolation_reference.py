#!/usr/bin/python3
# Reference reads for AudioBufferInterpolationTest.cpp, computed with numpy from
# the formulas: float32 samples s[k] = k + sin(k) for k < N, the first 7 repeated
# after them, double arithmetic, results rounded to float32. Prints the table.
import numpy as np

N = 8
s = np.array([k + np.sin(k) for k in range(N)], dtype=np.float32)
s = np.concatenate([s, s[:7]])
K = float(np.float32(1.0 / 24.0))


def d(i):
    return float(s[i])


def trunc(p):
    return d(int(p))


def rounding(p):
    return d(int(np.floor(np.float32(p) + np.float32(0.5))))


def linear(p):
    i = int(p)
    f = p - i
    return (d(i + 1) - d(i)) * f + d(i)


def split(p, low):
    q = max(p, low)
    i = int(q)
    return i, q - i


def spline4(p):
    i, t = split(p, 1.0)
    a, b, c, e = d(i - 1), d(i), d(i + 1), d(i + 2)
    return b + 0.5 * t * ((c - a) + t * ((a - 2 * b + c) + t * (9 * (c - b) + 3 * (a - e) + t * (
        15 * (b - c) + 5 * (e - a) + t * (6 * (c - b) + 2 * (a - e))))))


def hermite(p):
    i, t = split(p, 1.0)
    a, b, c, e = d(i - 1), d(i), d(i + 1), d(i + 2)
    c1 = 0.5 * (c - a)
    c2 = a - 2.5 * b + 2 * c - 0.5 * e
    c3 = 1.5 * (b - c) + 0.5 * (e - a)
    return ((c3 * t + c2) * t + c1) * t + b


def spline6(p):
    i, t = split(p, 2.0)
    m2, m1, z, p1, p2, p3 = (d(i + k) for k in range(-2, 4))
    a1 = 16 * (p1 - m1) + 2 * (m2 - p2)
    a2 = 16 * (p1 + m1) - 30 * z - m2 - p2
    a3 = 66 * p1 - 70 * z - 33 * p2 + 39 * m1 + 7 * p3 - 9 * m2
    a4 = 126 * z - 124 * p1 + 61 * p2 - 64 * m1 - 12 * p3 + 13 * m2
    a5 = 50 * (p1 - z) + 25 * (m1 - p2) + 5 * (p3 - m2)
    return z + (t * K) * (a1 + t * (a2 + t * (a3 + t * (a4 + t * a5))))


kinds = [trunc, rounding, linear, spline4, hermite, spline6]
positions = [0.0, 0.5, 1.25, 3.7, N - 0.5, float(np.float32(0.49999997))]
for k, fn in enumerate(kinds):
    for p in positions:
        p32 = float(np.float32(p))
        print("        {%d, %.9gf, %.9gf}," % (k, p32, np.float32(fn(p32))))
