#!/usr/bin/python3
"""Writes MIDIControlStreams.mid: a format-0 MIDI file of parameter-number
and 14-bit controller streams, one section per marker, one tick apart:
- "rpn": 101=0, 100=5 (channel 3) select 640, 6=64; a lone 101=3, 6=127,
  36=127;
- "nrpn": 99=1, 98=2 select 257, 6=10, 38=5 (passed over); 99=0, 98=7
  select 896, 6=127;
- "cc14": controller 7 = 64 with 39 = 32, then 1 = 127 with 33 = 127.

Run from this folder: python3 midi_control_streams.py
"""
import mido

SECTIONS = [
    ("rpn", [(2, 101, 0), (2, 100, 5), (2, 6, 64), (0, 101, 3), (0, 6, 127), (0, 36, 127)]),
    ("nrpn", [(0, 99, 1), (0, 98, 2), (0, 6, 10), (0, 38, 5), (5, 99, 0), (5, 98, 7), (5, 6, 127)]),
    ("cc14", [(0, 7, 64), (0, 39, 32), (0, 1, 127), (0, 33, 127)]),
]

track = mido.MidiTrack()
for name, controls in SECTIONS:
    track.append(mido.MetaMessage("marker", text=name, time=1))
    for channel, control, value in controls:
        track.append(mido.Message("control_change", channel=channel, control=control, value=value, time=1))
track.append(mido.MetaMessage("end_of_track", time=1))

song = mido.MidiFile(type=0, ticks_per_beat=480)
song.tracks.append(track)
song.save("MIDIControlStreams.mid")
