#!/usr/bin/python3
"""The analysis an FFT module makes of a run of samples, in double precision.

Usage: spectral_reference.py FOLDER. FOLDER/jobs.txt holds one job a line:
"name N O rate w0,w1,...", one window index per frame. FOLDER/name.in holds
the float32 samples from the block the framing starts at; frame m ends
after (m + 1) * N / O of them, the frame before its first sample being
zeros. FOLDER/name.out gets, per frame, N/2 magnitudes 2|X|/N and then N/2
frequencies from the phase advance, as float64. Bin 0 pairs the DC value
with minus the value at N/2. The windows are the five tables of the DSP
settings, made in double precision and stored as float32 (the triangle in
float32).
"""
import sys

import numpy as np


def windows(n):
    a = n // 2
    j = np.arange(n)
    x = (j - a) / a
    rect = np.ones(n, dtype=np.float32)
    bartlett = (np.float32(1.0) - np.abs(j.astype(np.float32) - np.float32(a)) / np.float32(a)).astype(np.float32)
    hamming = (0.54 + 0.46 * np.cos(np.pi * x)).astype(np.float32)
    hann = (0.5 * (1.0 + np.cos(np.pi * (j - a) / (a + 1.0)))).astype(np.float32)
    blackman = (0.42 + 0.5 * np.cos(np.pi * x) + 0.08 * np.cos(2.0 * np.pi * x)).astype(np.float32)
    return [rect, bartlett, hamming, hann, blackman]


def analyse(samples, n, overlap, rate, window_list):
    hop = n // overlap
    bins = n // 2
    padded = np.concatenate([np.zeros(n - hop, dtype=np.float32), samples.astype(np.float32)])
    tables = windows(n)
    k = np.arange(bins)
    previous = np.zeros(bins)
    rows = []
    for m, w in enumerate(window_list):
        frame = (padded[m * hop:m * hop + n] * tables[w]).astype(np.float32).astype(np.float64)
        spectrum = np.fft.rfft(frame)
        re = spectrum.real[:bins].copy()
        im = spectrum.imag[:bins].copy()
        im[0] = -spectrum.real[bins]
        magnitude = np.sqrt(re * re + im * im) * 2.0 / n
        phase = np.arctan2(im, re)
        d = phase - previous
        previous = phase
        d = d - k * hop * 2.0 * np.pi / n
        q = np.trunc(d / np.pi).astype(np.int64)
        q = np.where(q >= 0, q + (q & 1), q - (q & 1))
        d = d - q * np.pi
        frequency = (d * overlap / (2.0 * np.pi) + k) * rate / n
        rows.append(magnitude)
        rows.append(frequency)
    return np.concatenate(rows)


def main():
    folder = sys.argv[1]
    with open(folder + "/jobs.txt") as jobs:
        for line in jobs:
            if not line.strip():
                continue
            name, n, overlap, rate, window_text = line.split()
            samples = np.fromfile(folder + "/" + name + ".in", dtype="<f4")
            window_list = [int(w) for w in window_text.split(",")]
            result = analyse(samples, int(n), int(overlap), float(rate), window_list)
            result.astype("<f8").tofile(folder + "/" + name + ".out")


if __name__ == "__main__":
    main()
