#!/usr/bin/env bash
# Delivery to alert on the real program, and its CPU use over an idle inbox, on a session bus
# of the benchmark's own (it plays the desktop's notification service).
#   bench/startup/alert_bench.sh [deliveries] [idle seconds]      (after a build into build/)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="${RINGWELL_BUILD:-$ROOT/build}"
exec dbus-run-session -- "$BUILD/bench/startup/bench_alert" "${1:-50}" "${2:-60}"
