#!/usr/bin/env bash
# Runs a command on an X server and a session D-Bus of its own: Xvfb takes the first free
# display itself (-displayfd), so that runs side by side never meet.
set -euo pipefail
folder="$(mktemp -d "${TMPDIR:-/tmp}/ringwell-desktop-XXXXXX")"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$folder/display" 2>"$folder/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$folder"' EXIT
for _ in $(seq 200); do
  [ -s "$folder/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$folder/xvfb.log" >&2; exit 2; }
  sleep 0.05
done
[ -s "$folder/display" ] || { echo "withdesktop.sh: Xvfb gave no display" >&2; exit 2; }
export DISPLAY=":$(head -n1 "$folder/display")"
dbus-run-session -- "$@"
