#!/usr/bin/env python3
# Checks the hop watch's history and the probes counted on the user's link, from the
# hop_watch case:
#   check_hops.py HOPS PROBES START END
# HOPS: the program's vq_hops.csv; PROBES: one time stamp per path probe sent (count_probes.py);
# START, END: the Unix times around the program's run. Every location is sampled at least every
# 30 s from the start to the end; no 10 s hold more than 100 probes; the 30 % loss at the second
# router shows in the answers of hops 2 to 4 and not in hop 1's.
import calendar
import sys
import time

hops_file, probes_file, start, end = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
rounds = {k: [] for k in range(1, 8)}
sent = {}
answered = {}
addresses = {}
for line in open(hops_file):
    fields = line.rstrip("\n").split(";")
    minute = calendar.timegm(time.strptime(fields[0], "%Y-%m-%d %H:%M")) - int(fields[1]) * 60
    location = int(fields[2])
    depths = []
    for token in fields[3].split(" "):
        rounds[location].append(minute + int(token[:2]))
        depths.append(int(token[3:]))
    for ttl, hop in enumerate(fields[4:], start=1):
        parts = hop.split(",")
        sent[ttl] = sent.get(ttl, 0) + sum(1 for d in depths if d >= ttl)
        answered[ttl] = answered.get(ttl, 0) + int(parts[0])
        if len(parts) > 1:
            addresses.setdefault(ttl, set()).update(parts[4].split("|"))

failures = []
for location, times in rounds.items():
    times.sort()
    if not times:
        failures.append("location %d: no round" % location)
        continue
    marks = [start] + times + [end]
    worst = max(b - a for a, b in zip(marks, marks[1:]))
    print("location %d: %d rounds, the longest gap %.0f s" % (location, len(times), worst))
    if worst > 30:
        failures.append("location %d: %.0f s without a round" % (location, worst))

probes = sorted(float(x) for x in open(probes_file) if x.strip())
most, first = 0, 0
for i, t in enumerate(probes):
    while t - probes[first] >= 10:
        first += 1
    most = max(most, i - first + 1)
print("%d probes, at most %d in 10 s" % (len(probes), most))
if most > 100:
    failures.append("%d probes in 10 s" % most)
if len(probes) < 50:
    failures.append("only %d probes counted" % len(probes))

ratio = {ttl: answered[ttl] / sent[ttl] for ttl in sent if sent[ttl]}
for ttl in sorted(ratio):
    print("hop %d: %d of %d answered, %s" % (ttl, answered[ttl], sent[ttl],
                                            ",".join(sorted(addresses.get(ttl, [])))))
if ratio.get(1, 0) < 0.95:
    failures.append("hop 1 answered %.2f" % ratio.get(1, 0))
later = sum(answered.get(t, 0) for t in (2, 3, 4)) / max(1, sum(sent.get(t, 0) for t in (2, 3, 4)))
if not 0.45 <= later <= 0.88:
    failures.append("hops 2 to 4 answered %.2f" % later)
# Each of them lost some: all of two dozen probes through a 30 % loss come through 1 in 5000.
for ttl in (2, 3, 4):
    if answered.get(ttl, 0) >= sent.get(ttl, 0):
        failures.append("hop %d lost nothing" % ttl)
if addresses.get(1) != {"c0a80701"}:
    failures.append("hop 1 answered from %s" % addresses.get(1))
if failures:
    sys.exit("\n".join(failures))
