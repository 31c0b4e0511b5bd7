#!/usr/bin/env bash
# Runs a command with a private D-Bus session and an unlocked keyring of its own, in a
# throw-away HOME, so that a test meets a real Secret Service and leaves nothing behind.
set -euo pipefail
home="$(mktemp -d "${TMPDIR:-/tmp}/ringwell-keyring-XXXXXX")"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/data" "$home/runtime"
chmod 700 "$home/runtime"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" RINGWELL_KEYRING_HOME="$home"
exec dbus-run-session -- bash -c '
  # The keyring'"'"'s own unlock password, not a mail password.
  printf "keyring-unlock" | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
  exec "$@"' withkeyring "$@"
