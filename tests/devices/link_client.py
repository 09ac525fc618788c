#!/usr/bin/env python3
"""An independent client of the program's host link, as a mixer's device
library would drive it: maps the two shared blocks, connects to the socket
and exchanges blocks of audio, MIDI and transport. Standard library only.

Every block carries the same four events. Prints one result per line:
"exchanges N", "frequency F" and "peak P" of channel 0, "silent_peak P" of
channel 1, then "event PORT FRAME DATA1" for each event the program
returned on the last exchanged block. With --pace it keeps the mixer's
time, one block's duration per block.
"""

import argparse
import math
import mmap
import os
import socket
import struct
import sys
import time

DATA_SIZE = 0x40000
CONTROL_SIZE = 32
MAX_EVENTS = 1353
EVENT = struct.Struct("<BBBBiI")  # status, data1, data2, port, frame, aux

# Data block offsets.
AUDIO_IN_NUM = 0x0000
TRANSPORT = 0x0004
BUFF_SIZE_CLIENT = 0x0084
SAMPLE_RATE_CLIENT = 0x0088
MIDI_IN_NUM = 0x008C
DIRECT_MATCH = 0x0090
MIDI_IN = 0x0094
AUDIO_OUT_NUM = 0x4000
MIDI_OUT_NUM = 0x408C
MIDI_OUT = 0x4094
AUDIO_OUT = 0x8000

# Control words.
THREAD_PRIORITY = 0
CONNECTED = 8
SERVER_READY = 12
PRIORITY_CLASS = 24

INT_MAX = 2147483647


def map_block(name, size, deadline):
    path = "/dev/shm/" + name.lstrip("/")
    while True:
        try:
            fd = os.open(path, os.O_RDWR)
            break
        except FileNotFoundError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.01)
    try:
        return mmap.mmap(fd, size, mmap.MAP_SHARED, mmap.PROT_READ | mmap.PROT_WRITE)
    finally:
        os.close(fd)


def word(view, offset):
    return struct.unpack_from("<i", view, offset)[0]


def set_word(view, offset, value):
    struct.pack_into("<i", view, offset, value)


def write_transport(data, sample_position, rate, frames, tempo):
    quarter = sample_position / rate * tempo / 60.0
    bar_length = 4.0
    image = bytearray(128)
    struct.pack_into("<8d", image, 0, sample_position, rate, 0.0, quarter, tempo,
                     math.floor(quarter / bar_length) * bar_length, 0.0, 16.0)
    struct.pack_into("<iii", image, 64, 4, 4, 0)
    image[84] = 1  # playing
    image[86] = 0  # not looping
    struct.pack_into("<H", image, 90, frames)
    struct.pack_into("<i", image, 92, 9999999)
    struct.pack_into("<ddd", image, 96, bar_length, tempo / 60.0 / rate * frames, -1.0)
    data[TRANSPORT:TRANSPORT + 128] = bytes(image)


def write_events(data, events):
    count = min(len(events), MAX_EVENTS)
    for index, (port, frame, data1) in enumerate(events[:count]):
        EVENT.pack_into(data, MIDI_IN + index * EVENT.size, 0x90, data1, 100, port, frame, 0)
    set_word(data, MIDI_IN_NUM, count)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--data", required=True)
    parser.add_argument("--control", required=True)
    parser.add_argument("--socket", required=True)
    parser.add_argument("--blocks", type=int, default=1000)
    parser.add_argument("--frames", type=int, default=256)
    parser.add_argument("--rate", type=int, default=48000)
    parser.add_argument("--channels", type=int, default=2)
    parser.add_argument("--tempo", type=float, default=120.0)
    parser.add_argument("--pace", action="store_true")
    args = parser.parse_args()

    deadline = time.monotonic() + 30
    data = map_block(args.data, DATA_SIZE, deadline)
    control = map_block(args.control, CONTROL_SIZE, deadline)
    set_word(control, CONNECTED, 0)
    set_word(control, THREAD_PRIORITY, INT_MAX)

    set_word(data, AUDIO_IN_NUM, 0)
    set_word(data, AUDIO_OUT_NUM, args.channels)
    set_word(data, SAMPLE_RATE_CLIENT, args.rate)
    set_word(data, BUFF_SIZE_CLIENT, args.frames)

    # Every block: port 0 at frames 5, 3, 3 (told apart by data1); port 200 is not a port.
    block_events = [(0, 5, 60), (0, 3, 61), (0, 3, 62), (200, 1, 63)]
    pipe = None
    exchanges = 0
    position = 0.0
    tone = []
    silent_peak = 0.0
    returned = []
    while exchanges < args.blocks:
        if time.monotonic() > deadline + 60:
            print("timed out", file=sys.stderr)
            return 1
        data[DIRECT_MATCH] = 1
        write_events(data, block_events)
        write_transport(data, position, float(args.rate), args.frames, args.tempo)
        set_word(control, THREAD_PRIORITY, 15)
        set_word(control, PRIORITY_CLASS, 0x20)

        if word(control, CONNECTED) != 1:
            pipe = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
            try:
                pipe.connect(args.socket)
                set_word(control, CONNECTED, 1)
            except OSError:
                pipe.close()
                pipe = None
                time.sleep(0.01)
            continue
        if word(control, SERVER_READY) == 0:
            time.sleep(0.001)
            continue
        pipe.send(b"\0\0\0\0")
        reply = pipe.recv(8)
        if len(reply) != 4:
            print("failed read", file=sys.stderr)
            return 1

        samples = struct.unpack_from("<%df" % args.frames, data, AUDIO_OUT)
        tone.extend(samples)
        silent = struct.unpack_from("<%df" % args.frames, data, AUDIO_OUT + args.frames * 4)
        silent_peak = max([silent_peak] + [abs(s) for s in silent])
        returned = []
        for index in range(min(max(word(data, MIDI_OUT_NUM), 0), MAX_EVENTS)):
            _, data1, _, port, frame, _ = EVENT.unpack_from(data, MIDI_OUT + index * EVENT.size)
            returned.append((port, frame, data1))
        exchanges += 1
        position += args.frames
        if args.pace:
            time.sleep(args.frames / float(args.rate))

    set_word(control, CONNECTED, 0)
    pipe.close()

    # Rising zero crossings, placed between samples by linear interpolation.
    crossings = [i + tone[i] / (tone[i] - tone[i + 1])
                 for i in range(len(tone) - 1) if tone[i] <= 0.0 < tone[i + 1]]
    frequency = 0.0
    if len(crossings) > 1:
        frequency = (len(crossings) - 1) * args.rate / (crossings[-1] - crossings[0])
    print("exchanges %d" % exchanges)
    print("frequency %.6f" % frequency)
    print("peak %.6f" % max(abs(s) for s in tone))
    print("silent_peak %.6f" % silent_peak)
    for port, frame, data1 in returned:
        print("event %d %d %d" % (port, frame, data1))
    return 0


if __name__ == "__main__":
    sys.exit(main())
