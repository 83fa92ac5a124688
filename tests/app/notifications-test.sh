#!/usr/bin/env bash
# The desktop notifications checked with a real notification server: dunst on an Xvfb display
# in a D-Bus session of the test's own, while the window (AlertsProofWindow) follows its course
# of silent responders. dbus-monitor records every Notify call as it is made; `dunstctl history`
# shows what the server kept. A second run with VQ_ALERTS=0 must show nothing.
#   notifications-test.sh PROOF_WINDOW
# Exits 77 (skipped) when dunst, Xvfb or dbus-run-session is missing, unless CI=true.
set -euo pipefail
proof=$1
for tool in dunst dunstctl Xvfb dbus-run-session dbus-monitor python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "missing $tool"
    [ "${CI:-}" = true ] && exit 1
    exit 77
  fi
done

work=$(mktemp -d)
trap '[ "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
cat >"$work/dunstrc" <<'CONF'
[global]
    history_length = 100
    sticky_history = yes
[urgency_low]
    timeout = 0
[urgency_normal]
    timeout = 0
[urgency_critical]
    timeout = 0
CONF

# Runs inside the private session bus: Xvfb, dunst, the monitor, then each run of the window.
inside() {
  set -euo pipefail
  local pids=()
  stop_all() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  }
  trap stop_all EXIT
  local display
  for display in $(seq 90 140); do [ -e "/tmp/.X11-unix/X$display" ] || break; done
  Xvfb ":$display" -screen 0 800x600x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  export DISPLAY=":$display"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  dunst -config "$work/dunstrc" >"$work/dunst.log" 2>&1 &
  pids+=($!)
  # Asked of the bus, not of dunst: a call to the service would start another one by D-Bus
  # activation, without the display.
  for _ in $(seq 100); do
    dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null |
      grep -q true && break
    sleep 0.1
  done
  dbus-monitor --session "type='method_call',interface='org.freedesktop.Notifications',member='Notify'" \
    >"$work/monitor.log" 2>&1 &
  pids+=($!)
  sleep 0.5

  local run=$1
  mkdir -p "$work/$run"
  if [ "$run" = off ]; then export VQ_ALERTS=0; fi
  # Off, the first outage is enough to show that nothing is shown.
  local seconds=31
  [ "$run" = off ] && seconds=8
  QT_QPA_PLATFORM=offscreen "$proof" "$work/$run" "$seconds" >"$work/$run.out" 2>&1
  dunstctl close-all
  sleep 0.5
  dunstctl history >"$work/history-$run.json"
  cp "$work/monitor.log" "$work/monitor-$run.log"
}
export -f inside
export work proof
dbus-run-session -- bash -c "inside on"
dbus-run-session -- bash -c "inside off"
# No bus at all: said once, and the measuring and its logs go on.
mkdir -p "$work/nobus"
DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" QT_QPA_PLATFORM=offscreen \
  "$proof" "$work/nobus" 8 >"$work/nobus.out" 2>&1

python3 - "$work" <<'PY'
import json, re, sys, datetime
work = sys.argv[1]

def history(name):
    data = json.load(open(f"{work}/{name}"))["data"]
    return [{k: v["data"] for k, v in n.items()} for n in (data[0] if data else [])]

def events(folder):
    try:
        lines = open(f"{work}/{folder}/vq_events.jsonl").read().splitlines()
    except FileNotFoundError:
        return []
    return [json.loads(line) for line in lines]

failures = []
def check(ok, what):
    if not ok:
        failures.append(what)

shown = history("history-on.json")
told = events("on")
summaries = sorted(n["summary"] for n in shown)
print("dunst kept:", *(f"{n['summary']} | {n['body']}" for n in shown), sep="\n  ")

# Three locations, then every location at once; location 1's second outage within the five
# minutes goes on in its first notification.
starts = [e for e in told if e["event"] == "start"]
kinds = sorted((e["kind"], e["location"] or "") for e in starts)
check(("local_outage", "") in kinds, "no local outage event")
first_three = {"Location Nordic-1", "Location Nordic-2", "Location CEU-5"}
check({e["location"] for e in starts if e["kind"] == "location_outage"} == first_three,
      "not the three silent locations told, or a location of the local outage told on its own")
check(len(shown) == len({(e["kind"], e["location"]) for e in starts if e["notified"]}),
      "more notifications than kinds and locations")
check(all(e["notified"] for e in told if e["event"] == "start"), "an event not notified")
local = [n for n in shown if n["summary"].startswith("Local outage")]
check(len(local) == 1, "not one local outage notification")
check(all(n["appname"] == "Velquor Location Optimizer" for n in shown), "app name")
# The end replaced the start in place: what the server kept is each one's last words.
check(all("over" in n["summary"] and "Back to normal after" in n["body"] for n in shown),
      "a notification not ended in place")
flapping = [n for n in shown if n["summary"].startswith("Location outage: Nordic-1")]
check(len(flapping) == 1 and "(and 1 more)" in flapping[0]["summary"],
      "location 1's second outage not folded into its notification")

# Each Notify call as dbus-monitor saw it: when, its summary and its urgency.
calls = []
for block in open(f"{work}/monitor-on.log").read().split("method call time=")[1:]:
    strings = re.findall(r'^\s*string "(.*)"$', block, re.M)
    urgency = re.search(r'string "urgency"\s*variant\s*byte (\d)', block)
    calls.append((float(block.split()[0]), strings[2], urgency and int(urgency.group(1))))
check(all(u == (2 if s.startswith("Local outage") else 1) for _, s, u in calls),
      "urgency not critical for the local outage and normal otherwise")
# Each start shown within 2 s of the tick that started it (its time, to the second).
for e in starts:
    t = datetime.datetime.fromisoformat(e["time"]).timestamp()
    later = [c for c, s, _ in calls if c >= t and s == e["summary"]]
    check(bool(later) and min(later) - t < 2.0, f"{e['summary']}: no Notify within 2 s")

check(history("history-off.json") == [], "notifications with VQ_ALERTS=0")
check(any(e["event"] == "start" and not e["notified"] for e in events("off")),
      "the event log is not written with the notifications off")

told_none = open(f"{work}/nobus.out").read().count("no desktop notifications")
check(told_none == 1, f"without a bus, said {told_none} times instead of once")
check(any(e["event"] == "start" and not e["notified"] for e in events("nobus")),
      "without a bus, the event log is not written")

if failures:
    print("FAILED:", *failures, sep="\n  ")
    sys.exit(1)
print("ok")
PY
