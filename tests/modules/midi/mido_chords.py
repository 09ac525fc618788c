#!/usr/bin/python3
"""Writes MIDIFilterChords.inc: a standard MIDI file of chords written with
mido (format 0, 480 ticks a beat, 120 beats a minute), read back with mido,
its note messages listed with their time in frames at 48 kHz.

Run from this folder: python3 mido_chords.py > MIDIFilterChords.inc
"""
import io

import mido

RATE = 48000
CHORDS = [
    # (start beat, length in beats, notes in the order they are struck)
    (0.0, 0.9, [60, 64, 67]),
    (1.0, 1.5, [67, 64, 60]),
    (2.0, 0.5, [55, 71]),
    (2.25, 1.0, [62, 65, 69, 72]),
    (3.0, 2.0, [48, 59, 64, 70]),
]

events = []
for start, length, notes in CHORDS:
    for k, note in enumerate(notes):
        # A rolled chord: each note two ticks after the one before.
        events.append((int(start * 480) + 2 * k, 1, mido.Message("note_on", note=note, velocity=40 + 10 * k)))
        off_kind = "note_off" if k % 2 == 0 else "note_on"
        events.append((int((start + length) * 480) + k, 0,
                       mido.Message(off_kind, note=note, velocity=64 if off_kind == "note_off" else 0)))
events.sort(key=lambda e: (e[0], e[1]))

track = mido.MidiTrack()
track.append(mido.MetaMessage("set_tempo", tempo=500000, time=0))
now = 0
for tick, _, message in events:
    track.append(message.copy(time=tick - now))
    now = tick
song = mido.MidiFile(type=0, ticks_per_beat=480)
song.tracks.append(track)
data = io.BytesIO()
song.save(file=data)

read = mido.MidiFile(file=io.BytesIO(data.getvalue()))
seconds = 0.0
print("// Written by mido_chords.py from a file mido wrote and read back: frame, status, data 1, data 2.")
for message in read:
    seconds += message.time
    if message.type in ("note_on", "note_off"):
        status, data1, data2 = message.bytes()
        print("{%d, 0x%02X, %d, %d}," % (round(seconds * RATE), status, data1, data2))
