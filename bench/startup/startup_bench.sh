#!/usr/bin/env bash
# Start-up of the real program over a post office of 1,000 phone messages: the time from the
# start to the main window shown with its list filled (the event loop's first wait), the
# resident memory then, and the time from SIGTERM to the end of the process.
#   bench/startup/startup_bench.sh [runs]      (after a build into build/)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="${RINGWELL_BUILD:-$ROOT/build}"
RUNS="${1:-11}"
MESSAGES=1000

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
for d in config data cache runtime; do mkdir -m 700 "$home/$d"; done
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
  XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=offscreen \
  QT_PLUGIN_PATH="$BUILD/tests/startup/plugins" QT_QPA_GENERIC_PLUGINS=ringwellprobe
"$BUILD/bench/startup/startup_mailbox" "$MESSAGES"
ready="$home/ready"

# One start that is not counted: it registers the program.
RINGWELL_PROBE_T0=$EPOCHREALTIME RINGWELL_PROBE_READY="$home/warmup" "$BUILD/ringwell" 2>/dev/null
for ((i = 0; i < RUNS; i++)); do
  RINGWELL_PROBE_T0=$EPOCHREALTIME RINGWELL_PROBE_READY="$ready" "$BUILD/ringwell" 2>/dev/null
done

stops=()
for ((i = 0; i < RUNS; i++)); do
  : >"$home/stay"
  RINGWELL_PROBE_T0=$EPOCHREALTIME RINGWELL_PROBE_READY="$home/stay" RINGWELL_PROBE_STAY=1 "$BUILD/ringwell" 2>/dev/null &
  pid=$!
  until [ -s "$home/stay" ]; do sleep 0.01; done
  t0=$EPOCHREALTIME
  kill -TERM "$pid"
  wait "$pid"
  stops+=("$(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }')")
done

listed="$(cut -d' ' -f3 "$ready" | sort -u)"
[ "$listed" = "$MESSAGES" ] || { echo "the list held $listed messages, not $MESSAGES" >&2; exit 1; }

summary() { sort -n | awk '{v[NR]=$1} END {printf "median %s  min %s  max %s  (%d runs)\n", v[int((NR+1)/2)], v[1], v[NR], NR}'; }
echo "start to main window shown, ${MESSAGES} phone messages (s):  $(cut -d' ' -f1 "$ready" | summary)"
echo "resident memory then (kB):                     $(cut -d' ' -f2 "$ready" | summary)"
echo "SIGTERM to the end of the process (s):         $(printf '%s\n' "${stops[@]}" | summary)"
