#!/usr/bin/env bash
# The real program, offscreen, ended by SIGTERM and by SIGINT: it runs its close sequence and
# exits 0 with every log line whole; a second signal ends it at once. It runs in a network
# namespace of its own with only loopback, so its built-in server names reach no one.
#   ProgramEndsOnSignalTest.sh PROGRAM
set -uo pipefail
program="$1"
skip=77

if [ "${VQ_IN_NAMESPACE:-}" != 1 ]; then
  unshare --net true 2>/dev/null || { echo "skipped: no network namespace here (needs root)"; exit "$skip"; }
  VQ_IN_NAMESPACE=1 exec unshare --net "$0" "$@"
fi

ip link set lo up 2>/dev/null || true
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=offscreen
log="$home/Documents/vq_analytics.csv"
failed=0
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

for signal in TERM INT; do
  "$program" 2>/dev/null &
  pid=$!
  sleep 3.5
  rows_before=$(wc -l <"$log")
  start=$(now_ms)
  kill -s "$signal" "$pid"
  wait "$pid"
  status=$?
  took=$(( $(now_ms) - start ))
  echo "SIG$signal: exit $status after $took ms, $rows_before lines before"
  [ "$status" = 0 ] || { echo "FAIL: SIG$signal exit status $status"; failed=1; }
  [ "$took" -ge 900 ] || { echo "FAIL: SIG$signal ended without the close pause"; failed=1; }
  [ "$took" -lt 5000 ] || { echo "FAIL: SIG$signal took $took ms"; failed=1; }
done

# Every line whole: 16 fields and CR LF, the last one included.
[ "$(tail -c 2 "$log" | od -An -tx1 | tr -d ' \n')" = 0d0a ] ||
  { echo "FAIL: the log does not end in CR LF"; failed=1; }
bad=$(tr -d '\r' <"$log" | awk -F';' 'NF != 16' | wc -l)
[ "$bad" = 0 ] || { echo "FAIL: $bad log lines without 16 fields"; failed=1; }
[ "$(grep -c '^;;' "$log")" = 2 ] || { echo "FAIL: not one header per run"; failed=1; }

"$program" 2>/dev/null &
pid=$!
sleep 2
start=$(now_ms)
kill -s TERM "$pid"
sleep 0.1
kill -s TERM "$pid"
wait "$pid"
status=$?
took=$(( $(now_ms) - start ))
echo "two SIGTERMs: exit $status after $took ms"
[ "$status" = 143 ] || { echo "FAIL: a second signal did not end the program at once"; failed=1; }
[ "$took" -lt 900 ] || { echo "FAIL: the second signal waited for the close sequence"; failed=1; }
exit "$failed"
