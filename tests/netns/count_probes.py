#!/usr/bin/env python3
# Prints, one a line, the kernel's time stamp (seconds) of every path probe that comes in on
# IFACE (the user's router's side of the user's link): a UDP datagram to the telephony port with
# a TTL of 30 or less (the workers' own go out with the system's TTL). Runs for SECONDS, or until it is ended; says "watching" once it is.
#   count_probes.py IFACE SECONDS
import errno
import socket
import struct
import sys
import time

SO_TIMESTAMPNS = 35
PACKET_OUTGOING = 4

iface, seconds = sys.argv[1], float(sys.argv[2])
capture = socket.socket(socket.AF_PACKET, socket.SOCK_DGRAM, socket.htons(0x0800))
capture.setsockopt(socket.SOL_SOCKET, SO_TIMESTAMPNS, 1)
capture.bind((iface, 0))
capture.settimeout(0.2)
print("watching", flush=True)
end = time.monotonic() + seconds
while time.monotonic() < end:
    try:
        data, ancillary, _, address = capture.recvmsg(2048, 64)
    except socket.timeout:
        continue
    except OSError as error:
        # The link's state changing under the capture: read on.
        if error.errno != errno.ENETDOWN:
            raise
        continue
    if address[2] == PACKET_OUTGOING or len(data) < 24 or data[9] != 17:
        continue
    header = (data[0] & 15) * 4
    if len(data) < header + 4 or data[8] > 30:
        continue
    if struct.unpack("!H", data[header + 2:header + 4])[0] != 4569:
        continue
    stamp = None
    for level, kind, value in ancillary:
        if level == socket.SOL_SOCKET and kind == SO_TIMESTAMPNS:
            seconds_part, nanoseconds = struct.unpack("qq", value[:16])
            stamp = seconds_part + nanoseconds / 1e9
    print("%.6f" % (stamp if stamp is not None else time.time()), flush=True)
