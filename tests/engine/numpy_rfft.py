"""Writes random real blocks and numpy's real FFT of them for the FFT tests.

For each N = 8 ... 131072: <N>.in holds N float32 samples in [-1, 1];
<N>.out holds N float64 values in the FFT's own layout: the real parts of
bins 0 .. N/2, then minus the imaginary parts of bins 1 .. N/2 - 1.
"""
import os
import sys

import numpy as np

folder = sys.argv[1]
rng = np.random.default_rng(20240611)
for bits in range(3, 18):
    n = 1 << bits
    x = rng.uniform(-1.0, 1.0, n).astype(np.float32)
    spectrum = np.fft.rfft(x.astype(np.float64))
    layout = np.concatenate([spectrum.real, -spectrum.imag[1:n // 2]])
    assert layout.size == n
    x.tofile(os.path.join(folder, "%d.in" % n))
    layout.astype(np.float64).tofile(os.path.join(folder, "%d.out" % n))
