#!/usr/bin/python3
"""Writes the converter tests' format-0 MIDI file: 22050 ticks a beat at
120 beats a minute, so that a tick is one frame at 44100 Hz. A chord of
three notes on one tick, a 14-bit controller pair, a pitch bend, and the
chord's release."""

import sys

import mido

midi = mido.MidiFile(type=0, ticks_per_beat=22050)
track = mido.MidiTrack()
midi.tracks.append(track)
track.append(mido.MetaMessage('set_tempo', tempo=500000, time=0))
# (absolute tick, message)
events = [
    (100, mido.Message('note_on', channel=0, note=64, velocity=90)),
    (100, mido.Message('note_on', channel=0, note=60, velocity=100)),
    (100, mido.Message('note_on', channel=0, note=67, velocity=80)),
    (300, mido.Message('control_change', channel=2, control=1, value=64)),
    (300, mido.Message('control_change', channel=2, control=33, value=0)),
    (400, mido.Message('pitchwheel', channel=0, pitch=-8192)),
    (1000, mido.Message('note_off', channel=0, note=60, velocity=0)),
    (1000, mido.Message('note_on', channel=0, note=64, velocity=0)),
    (1000, mido.Message('note_off', channel=0, note=67, velocity=10)),
]
now = 0
for tick, message in events:
    track.append(message.copy(time=tick - now))
    now = tick
track.append(mido.MetaMessage('end_of_track', time=0))
midi.save(sys.argv[1])
