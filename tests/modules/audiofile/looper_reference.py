#!/usr/bin/python3
# Reference output for AudioFileLooperTest.cpp, computed with numpy from the
# formulas: a 64-frame float32 file s[k] = 0.01 k + 0.25 sin(0.7 k) at 48000 Hz,
# looped freely at speed 1 in a 44100 Hz engine with 64-frame blocks, read
# with the 6-point spline (the 39 samples after the file repeat its start),
# the gain ramping from 0 to 1 over the first block. Prints the left output.
import numpy as np

N = 64
B = 64
s = np.array([0.01 * k + 0.25 * np.sin(0.7 * k) for k in range(N)], dtype=np.float32)
s = np.concatenate([s, s[:39]])
K = float(np.float32(1.0 / 24.0))


def spline6(p):
    q = max(p, 2.0)
    i = int(q)
    t = q - i
    m2, m1, z, p1, p2, p3 = (float(s[i + d]) for d in (-2, -1, 0, 1, 2, 3))
    a1 = 16.0 * (p1 - m1) + 2.0 * (m2 - p2)
    a2 = 16.0 * (p1 + m1) - 30.0 * z - m2 - p2
    a3 = 66.0 * p1 - 70.0 * z - 33.0 * p2 + 39.0 * m1 + 7.0 * p3 - 9.0 * m2
    a4 = 126.0 * z - 124.0 * p1 + 61.0 * p2 - 64.0 * m1 - 12.0 * p3 + 13.0 * m2
    a5 = 50.0 * (p1 - z) + 25.0 * (m1 - p2) + 5.0 * (p3 - m2)
    return float(np.float32(z + (t * K) * (a1 + t * (a2 + t * (a3 + t * (a4 + t * a5))))))


loop_end = N - 1.0
increment = 48000.0 * (1.0 / 44100.0) * 1.0
position = 0.0
gain = 0.0
out = []
for block in range(3):
    step = (1.0 - gain) * (1.0 / B)
    for i in range(B):
        if not position <= loop_end:
            position = 0.0
        out.append(float(np.float32(spline6(position) * gain)))
        position += increment
        gain += step



def literal(v):
    text = "%.9g" % v
    return text + ("f" if "." in text or "e" in text else ".0f")


for n in range(0, len(out), 6):
    print("    " + " ".join(literal(v) + "," for v in out[n:n + 6]))
