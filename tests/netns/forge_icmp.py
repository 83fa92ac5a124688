#!/usr/bin/env python3
"""Forged ICMP errors "from the server" for the namespace cases, sent from a router's namespace
with a raw socket (root there).

  forge_icmp.py answer IFACE SERVER KIND TTLS [--junk]
      Watches the probes that come in on IFACE and answers each whose TTL (as it arrives) is in
      TTLS (e.g. 1 or 1-3) with a forged ICMP error of KIND (time-exceeded, port-unreachable)
      from SERVER that quotes the probe; with --junk, also one that quotes its flow but not its
      bytes. Runs until killed.
  forge_icmp.py spray USER SECONDS SERVER...
      Port-unreachables from every SERVER to USER quoting every ephemeral port, as fast as it
      can for SECONDS; prints how many it sent.
"""
import socket
import struct
import sys
import time

KINDS = {"time-exceeded": (11, 0), "port-unreachable": (3, 3)}
POKE = bytes([0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x06, 0x1E])


def checksum(data):
    if len(data) % 2:
        data += b"\0"
    total = sum(struct.unpack("!%dH" % (len(data) // 2), data))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return ~total & 0xFFFF


def ip_header(src, dst, proto, length, ttl=64):
    header = struct.pack("!BBHHHBBH4s4s", 0x45, 0, length, 0, 0, ttl, proto, 0,
                         socket.inet_aton(src), socket.inet_aton(dst))
    return header[:10] + struct.pack("!H", checksum(header)) + header[12:]


def icmp_error(src, dst, kind, quoted):
    type_, code = KINDS[kind]
    body = struct.pack("!BBHI", type_, code, 0, 0) + quoted
    body = body[:2] + struct.pack("!H", checksum(body)) + body[4:]
    return ip_header(src, dst, 1, 20 + len(body)) + body


def raw_sender():
    sender = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_RAW)
    sender.setsockopt(socket.IPPROTO_IP, socket.IP_HDRINCL, 1)
    return sender


def ttl_set(text):
    if "-" in text:
        low, high = text.split("-")
        return set(range(int(low), int(high) + 1))
    return {int(text)}


def answer(iface, server, kind, ttls, junk):
    watcher = socket.socket(socket.AF_PACKET, socket.SOCK_DGRAM, socket.htons(0x0800))
    watcher.bind((iface, 0))
    sender = raw_sender()
    wanted = ttl_set(ttls)
    print("watching", flush=True)
    while True:
        packet, where = watcher.recvfrom(65535)
        if where[2] == socket.PACKET_OUTGOING or len(packet) < 28:
            continue
        ihl = (packet[0] & 0x0F) * 4
        ttl, proto = packet[8], packet[9]
        if proto != 17 or ttl not in wanted:
            continue
        dport = struct.unpack("!H", packet[ihl + 2:ihl + 4])[0]
        if dport != 4569:
            continue
        user = socket.inet_ntoa(packet[12:16])
        # The probe as it left the user: one TTL more than it arrived with is what it quotes
        # at most; the receiver matches by addresses, ports and payload.
        quoted = packet[:ihl + 8 + 12]
        sender.sendto(icmp_error(server, user, kind, quoted), (user, 0))
        if junk:
            wrong = bytearray(quoted)
            for i in range(ihl + 8 + 4, ihl + 8 + 8):
                wrong[i] ^= 0x5A
            sender.sendto(icmp_error(server, user, "port-unreachable", bytes(wrong)), (user, 0))


def spray(user, seconds, servers):
    sender = raw_sender()
    packets = []
    for server in servers:
        for port in range(32768, 61000):
            udp = struct.pack("!HHHH", port, 4569, 8 + len(POKE), 0) + POKE
            quoted = ip_header(user, server, 17, 20 + len(udp)) + udp
            packets.append(icmp_error(server, user, "port-unreachable", quoted))
    sent = 0
    end = time.monotonic() + seconds
    target = (user, 0)
    while time.monotonic() < end:
        for packet in packets:
            try:
                sender.sendto(packet, target)
                sent += 1
            except OSError:
                pass
            if sent % 4096 == 0 and time.monotonic() >= end:
                break
    print("sent", sent, flush=True)


def main():
    if sys.argv[1] == "answer":
        answer(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5], "--junk" in sys.argv[6:])
    elif sys.argv[1] == "spray":
        spray(sys.argv[2], float(sys.argv[3]), sys.argv[4:])
    else:
        sys.exit("forge_icmp: unknown mode " + sys.argv[1])


main()
