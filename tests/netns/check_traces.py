#!/usr/bin/env python3
"""Checks path log lines (vq_paths.jsonl, or the prober's output) against what a namespace case
expects. Every line must be one JSON object in the path log's format; the checks named on the
command line then run over them.

  check_traces.py FILE CHECK [ARG...]
"""
import json
import sys

FIELDS = ["time", "location", "host", "address", "trigger", "protocol", "reached", "answer", "hops",
          "unmatched"]
# Written only where they say something.
OPTIONAL = {"answer", "unmatched"}
HOP_FIELDS = ["ttl", "address", "rtt_ms", "answer"]


def fail(message):
    print("check_traces: " + message, file=sys.stderr)
    sys.exit(1)


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    if data and not data.endswith(b"\n"):
        fail(path + ": the last line has no line end")
    if b"\r" in data:
        fail(path + ": CR in the file")
    traces = []
    for number, raw in enumerate(data.split(b"\n")[:-1], 1):
        trace = json.loads(raw.decode("utf-8"))
        keys = list(trace.keys())
        if keys != [f for f in FIELDS if f in keys] or set(FIELDS) - set(keys) - OPTIONAL:
            fail("line %d: fields %s" % (number, keys))
        if ("answer" in trace) != trace["reached"]:
            fail("line %d: reached %s, answer %s" % (number, trace["reached"], trace.get("answer")))
        if trace["trigger"] not in ("schedule", "location_loss", "local_outage"):
            fail("line %d: trigger %s" % (number, trace["trigger"]))
        # A TTL answered by several routers: once per address.
        ttls = [hop["ttl"] for hop in trace["hops"]]
        entries = [(hop["ttl"], hop["address"]) for hop in trace["hops"]]
        if ttls != sorted(ttls) or len(set(entries)) != len(entries) or (ttls and ttls[0] != 1) \
                or (ttls and sorted(set(ttls)) != list(range(1, ttls[-1] + 1))):
            fail("line %d: TTLs %s" % (number, entries))
        for hop in trace["hops"]:
            keys = list(hop.keys())
            if keys != HOP_FIELDS[:3] and keys != HOP_FIELDS:
                fail("line %d: hop fields %s" % (number, keys))
            answered = [r for r in hop["rtt_ms"] if r is not None]
            if (hop["address"] is None) != (not answered):
                fail("line %d: hop %d has address %s and answers %s"
                     % (number, hop["ttl"], hop["address"], hop["rtt_ms"]))
            if any(r < 0 or r > 1020 for r in answered):
                fail("line %d: hop %d round trips %s" % (number, hop["ttl"], hop["rtt_ms"]))
        traces.append(trace)
    if not traces:
        fail(path + ": no trace")
    return traces


def hop_of(trace, ttl):
    for hop in trace["hops"]:
        if hop["ttl"] == ttl:
            return hop
    fail("trace of %s at %s has no hop %d" % (trace["location"], trace["time"], ttl))


def nulls(traces, ttl):
    return sum(hop_of(t, ttl)["rtt_ms"].count(None) for t in traces)


def answers(traces, ttl):
    return sum(len(hop_of(t, ttl)["rtt_ms"]) for t in traces) - nulls(traces, ttl)


def path(trace):
    return [hop["address"] for hop in trace["hops"]]


def credited(traces, ttl):
    # Answers per address at a TTL, over all traces.
    counts = {}
    for t in traces:
        for hop in t["hops"]:
            if hop["ttl"] == ttl and hop["address"] is not None:
                answered = len([r for r in hop["rtt_ms"] if r is not None])
                counts[hop["address"]] = counts.get(hop["address"], 0) + answered
    return counts


def silent_after(traces, answered):
    # Hops up to `answered` answered every probe, the server never, and every TTL probed past
    # it (at most 5 of them) stayed silent.
    for t in traces:
        if t["reached"]:
            fail("the cut-off server was reached")
        ttls = [hop["ttl"] for hop in t["hops"]]
        if ttls != list(range(1, answered + 6)):
            fail("TTLs probed %s" % ttls)
        for hop in t["hops"]:
            silent = hop["address"] is None and hop["rtt_ms"] == [None] * len(hop["rtt_ms"])
            if (hop["ttl"] > answered) != silent or (not silent and None in hop["rtt_ms"]):
                fail("hop %s" % hop)


def main():
    traces = read(sys.argv[1])
    check, args = sys.argv[2], sys.argv[3:]
    if check == "path":
        # path A1,A2,...: every trace reached the server over exactly these hops, all answered.
        expected = args[0].split(",")
        for t in traces:
            if not t["reached"] or path(t) != expected:
                fail("reached %s over %s, not %s" % (t["reached"], path(t), expected))
            if any(None in hop["rtt_ms"] or len(hop["rtt_ms"]) != 3 for hop in t["hops"]):
                fail("unanswered probes on a clean path: %s" % t["hops"])
    elif check == "loss-from":
        # loss-from H S: hops before H answered every probe; H and every later hop up to the
        # server's S missed some.
        first, last = int(args[0]), int(args[1])
        for t in traces:
            for hop in t["hops"]:
                if hop["ttl"] < first and None in hop["rtt_ms"]:
                    fail("hop %d lost probes before the loss: %s" % (hop["ttl"], hop))
        for ttl in range(first, last + 1):
            if nulls(traces, ttl) == 0:
                fail("hop %d shows no loss over %d traces" % (ttl, len(traces)))
        # A router's lost answer leaves its probe open when the server's datagram comes:
        # the datagram is the answer of a probe that went the whole way, never of that one.
        for t in traces:
            for hop in t["hops"]:
                if hop["ttl"] < last and hop.get("address") == t["address"]:
                    fail("the server credited at hop %d of %d: %s" % (hop["ttl"], last, t))
    elif check == "partial-hop":
        # partial-hop H LAST: hop H answered some probes and missed some; hops H+1..LAST all.
        partial, last = int(args[0]), int(args[1])
        if nulls(traces, partial) == 0 or answers(traces, partial) == 0:
            fail("hop %d: %d answered, %d not" % (partial, answers(traces, partial),
                                                  nulls(traces, partial)))
        for ttl in range(partial + 1, last + 1):
            if nulls(traces, ttl) != 0:
                fail("hop %d missed %d probes" % (ttl, nulls(traces, ttl)))
        if not all(t["reached"] for t in traces):
            fail("a trace did not reach the server")
    elif check == "silent-after":
        silent_after(traces, int(args[0]))
    elif check == "cut-after-clean":
        # cut-after-clean H: the first trace reached the server over more than H hops; every
        # later one is silent-after H.
        answered = int(args[0])
        if not traces[0]["reached"] or len(traces[0]["hops"]) <= answered:
            fail("the first trace did not reach the server past hop %d" % answered)
        if len(traces) < 2:
            fail("no trace after the cut")
        silent_after(traces[1:], answered)
    elif check == "route-change":
        # route-change H BEFORE AFTER: traces that all reached, hop H at BEFORE in the first and
        # AFTER in every later one.
        ttl, before, after = int(args[0]), args[1], args[2]
        if len(traces) < 2 or not all(t["reached"] for t in traces):
            fail("%d traces, reached %s" % (len(traces), [t["reached"] for t in traces]))
        seen = [hop_of(t, ttl)["address"] for t in traces]
        if seen != [before] + [after] * (len(traces) - 1):
            fail("hop %d was %s" % (ttl, seen))
    elif check == "program":
        # program SCHEDULED LOST HOPS: the measuring program's own path log of the namespace run
        # (see path-case): SCHEDULED traced on schedule over four hops, LOST traced for its loss
        # and not reached past HOPS, and the user's cut link traced as a local outage.
        by = lambda trigger: [t for t in traces if t["trigger"] == trigger]
        scheduled = [t for t in by("schedule") if t["location"] == args[0]]
        if not scheduled or not scheduled[0]["reached"] or len(scheduled[0]["hops"]) != 4:
            fail("no scheduled trace of %s over four hops: %s" % (args[0], scheduled))
        lost = [t for t in by("location_loss") if t["location"] == args[1]]
        if not lost:
            fail("no location_loss trace of %s" % args[1])
        for t in lost:
            if t["reached"] or path(t)[:3] != args[2].split(","):
                fail("location_loss trace %s" % t)
        local = by("local_outage")
        if not local:
            fail("no local_outage trace")
        silent = [t for t in local if all(hop["address"] is None for hop in t["hops"])]
        if not silent or any(t["reached"] for t in silent):
            fail("no local_outage trace in which nothing answered: %s" % local)
    elif check == "balanced":
        # balanced TTL ADDRESS=COUNT...: every trace reached the server; at TTL, the answers
        # credited to each ADDRESS are the COUNT its router sent (seen in its own namespace),
        # and no other address answered there.
        ttl = int(args[0])
        expected = dict((a, int(n)) for a, n in (arg.split("=") for arg in args[1:]))
        if not all(t["reached"] and t["answer"] == "datagram" for t in traces):
            fail("not every trace reached the server")
        if credited(traces, ttl) != {a: n for a, n in expected.items() if n}:
            fail("hop %d credited %s, the routers sent %s" % (ttl, credited(traces, ttl), expected))
        if sum(1 for n in expected.values() if n) < 2:
            fail("one router took every flow: %s" % expected)
    elif check == "reached-then-not":
        # reached-then-not: the first trace reached the server, none of the others did.
        if not traces[0]["reached"] or len(traces) < 2 or any(t["reached"] for t in traces[1:]):
            fail("reached: %s" % [t["reached"] for t in traces])
    elif check == "unmatched":
        # unmatched: some trace ignored answers that quoted no probe of it.
        if not any(t.get("unmatched", 0) > 0 for t in traces):
            fail("no trace counted an unmatched answer")
    elif check == "host-answers":
        # host-answers H: every trace reached the server's host at hop H, by its port-unreachable.
        hop = int(args[0])
        for t in traces:
            if not t["reached"] or t["answer"] != "port_unreachable" or t["hops"][-1]["ttl"] != hop:
                fail("trace %s" % t)
            last = t["hops"][-1]
            if last["address"] != t["address"] or last.get("answer") != "port_unreachable":
                fail("the host's hop is %s" % last)
    elif check == "refused":
        # refused ADDRESS ANSWER: not reached, and ADDRESS answered some TTL with ANSWER.
        for t in traces:
            if t["reached"] or not any(h["address"] == args[0] and h.get("answer") == args[1]
                                       for h in t["hops"]):
                fail("trace %s" % t)
    else:
        fail("unknown check " + check)


main()
