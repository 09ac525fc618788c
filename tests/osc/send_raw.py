#!/usr/bin/python3
"""Sends raw UDP datagrams, each given in hexadecimal, to a host and port.

    send_raw.py HOST PORT HEX [HEX ...]

A HEX of the form "zeros:N" sends N zero bytes.
"""

import socket
import sys


def main():
    host, port = sys.argv[1], int(sys.argv[2])
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    for packet in sys.argv[3:]:
        data = bytes(int(packet[6:])) if packet.startswith("zeros:") else bytes.fromhex(packet)
        sender.sendto(data, (host, port))
    sender.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
