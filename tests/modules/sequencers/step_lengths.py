#!/usr/bin/env python3
"""Step lengths of the arpeggiator engine in frames, from its formulas:
the expected note-on and note-off frames of ArpeggiatorEngineTest's
step table (two notes held, 1/16 at 120 bpm and 48 kHz, gate 0.1)."""

from fractions import Fraction as Q


def edges(duration, gate, swing, proportional, held=2, tempo=120, rate=48000, count=6):
    frames_per_beat = Q(60, tempo) * rate
    frame, phase, out = Q(0), True, []
    while len(out) < count:
        length = duration / held if proportional else duration
        if swing == 0:
            length *= 1 - gate
        w = duration * Q(1, 2) * swing
        on, off = length, duration - length
        if swing > 0:
            on = length + w if phase else length - w
            g = on * gate
            off, on = off + g, on - g
        gap = frames_per_beat * (duration / held - length) if proportional else frames_per_beat * off
        out.append(int(frame))
        frame += frames_per_beat * on
        out.append(int(frame))
        frame += gap
        phase = not phase
    return out[:count]


if __name__ == "__main__":
    q16, gate = Q(1, 4), Q(1, 10)
    print("swing 0     ", edges(q16, gate, 0, False, count=5))
    print("swing 0.5   ", edges(q16, gate, Q(1, 2), False))
    print("proportional", edges(q16, gate, 0, True, count=5))
