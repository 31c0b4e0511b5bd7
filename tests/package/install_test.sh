#!/usr/bin/env bash
# The Debian package on a clean Debian 12: installed into a throw-away root made with
# mmdebstrap from the machine's own mirror, with only what the package's dependencies bring.
# A new user starts the installed program from its menu entry on an X server of the test's own
# and follows the README's first steps (a phone message to oneself arrives and alerts, ringhook
# opens it); the package is then upgraded to a later one, the program started again on the
# user's files, and the package purged: nothing of it may be left.
#
# usage: install_test.sh BUILD_DIR VERSION
# The package is $RINGWELL_PACKAGE when set (scripts/test builds it first), else scripts/package
# builds it. Needs root, as CI and scripts/test run; exits 77 (skipped) without.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
project="$(cd "$here/../.." && pwd)"
build="$1"
version="$2"
if [ "$(id -u)" != 0 ]; then
  echo "install_test: making a Debian root and installing into it needs root" >&2
  exit 77
fi

# A mount namespace of the test's own: the root's mounts vanish with it, however it ends.
if [ "${RINGWELL_PACKAGE_TEST_NAMESPACE:-}" != 1 ]; then
  exec env RINGWELL_PACKAGE_TEST_NAMESPACE=1 unshare --mount --propagation private "$0" "$@"
fi

package="${RINGWELL_PACKAGE:-}"
if [ -z "$package" ]; then
  RINGWELL_BUILD="$build" "$project/scripts/package"
  package="$build/ringwell_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb"
fi
[ -f "$package" ] || { echo "install_test: no package $package" >&2; exit 1; }

rm -rf "$build/package-test-failure.png" "$build/package-test-logs"
work="$(mktemp -d "$build/package-test.XXXXXX")"
mkdir "$work/logs"
rootfs="$work/root"
cache="$build/package-test-cache"  # the packages downloaded, kept for the next run
user=ann
uid=4242
app_id=""
program=""  # the program's process while it runs
xvfb=""

say() { echo "install_test: $*" >&2; }
shoot() { [ -n "${DISPLAY:-}" ] && import -window root "$build/package-test-failure.png" 2>/dev/null || true; }
# Says why, keeps a picture of the screen and the logs in the build folder, and ends the test.
failed=""
fail() {
  failed=1
  say "FAILED: $*"
  shoot
  rm -rf "$build/package-test-logs"
  cp -r "$work/logs" "$build/package-test-logs"
  for log in "$work"/logs/*.log; do [ -s "$log" ] && { echo "--- ${log#"$work/logs/"}"; tail -n 40 "$log"; }; done >&2
  exit 1
}
# A command that failed where no step expected it ends the test too, with the same evidence.
finish() {
  local status=$?
  if [ "$status" != 0 ] && [ -z "$failed" ]; then
    (fail "a step failed with status $status: $last_command") || true
  fi
  cleanup
}
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  umount "$rootfs/proc" 2>/dev/null || true
  # Never into a file system mounted below the root.
  rm -rf --one-file-system "$work"
}
last_command=""
trap 'last_command="$BASH_COMMAND"' DEBUG
trap finish EXIT

in_root() { chroot "$rootfs" "$@"; }
# As the user, with what a desktop session gives a program and nothing of the test's own.
# exec_as_user becomes the program, so that a background one's pid is the program's.
as_user() { (exec_as_user "$@"); }
exec_as_user() {
  exec chroot --userspec="$user:$user" "$rootfs" env -i HOME="/home/$user" USER="$user" LOGNAME="$user" \
    PATH=/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="/run/user/$uid" "$@"
}
# Waits up to the bound for the command to succeed; it runs anew each time.
wait_until() {
  local seconds="$1"
  shift
  for _ in $(seq $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# ---- A clean Debian 12 from the mirrors this machine is set up with ----
mirrors=()
while read -r uri release component; do
  mirrors+=("deb $uri $release $component")
done < <(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Created-By: Packages' \
  'Target-Of: deb' | grep -E ' bookworm(-updates|-security)? ' | sort -u)
[ ${#mirrors[@]} -gt 0 ] || fail "this machine has no Debian 12 mirror in its apt sources"
# The machine's own settings for reaching them: a proxy, a frozen snapshot's dates.
apt_options=()
for key in Acquire::http::Proxy Acquire::https::Proxy Acquire::Check-Valid-Until Acquire::Check-Date; do
  value="$(apt-config shell value "$key" | sed -n "s/^value='\(.*\)'$/\1/p")"
  [ -n "$value" ] && apt_options+=(--aptopt="$key \"$value\"")
done
mkdir -p "$cache"
say "making a Debian 12 root"
mmdebstrap --variant=minbase --skip=cleanup/apt "${apt_options[@]}" \
  --setup-hook='mkdir -p "$1/var/cache/apt/archives"' \
  --setup-hook="sync-in $cache /var/cache/apt/archives/" \
  bookworm "$rootfs" "${mirrors[@]}" > "$work/logs/mmdebstrap.log" 2>&1 || fail "mmdebstrap did not make the root"
mount -t proc proc "$rootfs/proc"
in_root useradd --create-home --uid "$uid" --user-group "$user"
install -d -m 0700 -o "$uid" -g "$uid" "$rootfs/run/user/$uid"

# ---- Install ----
cp "$package" "$rootfs/tmp/ringwell.deb"
say "installing $(basename "$package")"
# No recommended packages: what the package names must be enough.
in_root apt-get install -y --no-install-recommends /tmp/ringwell.deb > "$work/logs/install.log" 2>&1 ||
  fail "the package did not install"
cp -u "$rootfs"/var/cache/apt/archives/*.deb "$cache/" 2>/dev/null || true
[ "$(in_root dpkg-query -W -f='${Status} ${Version}' ringwell)" = "install ok installed $version" ] ||
  fail "the package is not installed at $version"
in_root dpkg --verify ringwell || fail "the installed files differ from the package's"
in_root dpkg -L ringwell > "$work/files"

# The menu entry names the program, its icon and its windows' class as installed.
entries=("$rootfs"/usr/share/applications/*.desktop)
[ ${#entries[@]} = 1 ] && [ -f "${entries[0]}" ] || fail "the package has not one menu entry"
entry="${entries[0]}"
app_id="$(basename "$entry" .desktop)"
field() { sed -n "s/^$1=//p" "$entry"; }
[ "$(field Icon)" = "$app_id" ] || fail "the menu entry's icon is not $app_id"
for size in 16x16 32x32 48x48 256x256 scalable; do
  ls "$rootfs/usr/share/icons/hicolor/$size/apps/$app_id".* > /dev/null 2>&1 ||
    fail "no $size icon $app_id in the hicolor theme"
done
[ -f "$rootfs/usr/share/metainfo/$app_id.metainfo.xml" ] || fail "no metainfo $app_id.metainfo.xml"
read -r -a launch <<< "$(field Exec)"

# ---- An X server of the test's own; the root's programs reach it through its abstract socket ----
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2> "$work/logs/xvfb.log" &
xvfb=$!
wait_until 10 test -s "$work/display" || fail "Xvfb gave no display"
export DISPLAY=":$(head -n1 "$work/display")"

# The queries below never fail: they answer with what they found. The main window and the
# program's message boxes share a caption; a box stands over the window (WM_TRANSIENT_FOR).
windows_named() { xdotool search --onlyvisible --name "^$1\$" 2> /dev/null || true; }
window_shown() { [ -n "$(windows_named "$1")" ]; }
over_another() { xprop -id "$1" WM_TRANSIENT_FOR 2> /dev/null | grep -q 'window id'; }
program_window() {
  local want="$1" window kind
  for window in $(windows_named 'MAPI Ringwell'); do
    if over_another "$window"; then kind=box; else kind=main; fi
    if [ "$kind" = "$want" ]; then echo "$window"; break; fi
  done
}
main_shown() { [ -n "$(program_window main)" ]; }
box_shown() { [ -n "$(program_window box)" ]; }
window_gone() { ! windows_named 'MAPI Ringwell' | grep -q -x "$1"; }
main_window=""
find_main_window() {
  wait_until 60 main_shown || fail "the main window did not appear"
  main_window="$(program_window main)"
}
# Presses the default button of the message box the program shows next. A key that comes
# before the program has taken the box's focus goes to the window under it, so it is pressed
# again until the box is gone.
answer_box() {
  wait_until 60 box_shown || fail "no box: $1"
  local box
  box="$(program_window box)"
  for _ in $(seq 10); do
    xdotool windowfocus --sync "$box" 2> /dev/null || true
    xdotool key Return
    wait_until 3 window_gone "$box" && return 0
  done
  fail "the box stayed: $1"
}
start_program() {
  exec_as_user "${launch[@]}" > "$work/logs/ringwell-$1.log" 2>&1 &
  program=$!
  find_main_window
  local class
  class="$(xprop -id "$main_window" WM_CLASS | sed -n 's/.*= "[^"]*", "\([^"]*\)"$/\1/p')"
  [ "$class" = "$(field StartupWMClass)" ] ||
    fail "the main window's class \"$class\" is not the menu entry's StartupWMClass"
}
stop_program() {
  kill -TERM "$program"
  local status=0
  wait "$program" || status=$?
  program=""
  [ "$status" = 0 ] || fail "the program ended with status $status on SIGTERM"
}
mailbox="$rootfs/home/$user/.local/share/Ringwell/postoffice/$user"
messages() { find "$mailbox/new" "$mailbox/cur" -type f 2> /dev/null || true; }
messages_are() { [ "$(messages | wc -l)" = "$1" ]; }
# File > Compose Message, the user's own login name in To, a caller, File > Send Message; the
# mailbox then holds one message more, and the program alerts.
send_slip() {
  local caller="$1"
  local count
  count=$(($(messages | wc -l) + 1))
  find_main_window
  xdotool windowfocus --sync "$main_window"
  xdotool key ctrl+n
  xdotool type --delay 20 "$user"
  xdotool key Return
  xdotool type --delay 20 "$caller"
  xdotool key ctrl+s
  wait_until 60 messages_are "$count" || fail "the phone message from $caller did not arrive"
  wait_until 60 window_shown 'New Phone Message' || fail "no alert for the phone message from $caller"
}

# The first start's setup, by the keyboard: a post office of one's own (Alt+K), Next on its
# page, and Finish, each the default button; Start at login stays ticked.
go_through_setup() {
  wait_until 60 window_shown 'Set Up Ringwell' || fail "the first start offered no setup"
  local setup
  setup="$(windows_named 'Set Up Ringwell' | head -n1)"
  xdotool windowfocus --sync "$setup"
  xdotool key alt+k Return
  sleep 0.5
  xdotool key Return
  sleep 0.5
  xdotool key Return
  wait_until 60 bash -c '! xdotool search --onlyvisible --name "^Set Up Ringwell\$" > /dev/null 2>&1' ||
    fail "the setup did not finish"
  [ -f "$rootfs/home/$user/.config/autostart/ringwell.desktop" ] || fail "the setup wrote no login entry"
}

# ---- The README's first steps ----
say "first start"
start_program first
go_through_setup
send_slip "Pat Doe"
# ringhook finds the installed library through the system's search and hands "open" over.
message="$(basename "$(messages)")"
identifier="${message%%:2,*}"
as_user ringhook 1 "$identifier" > "$work/logs/ringhook.log" 2>&1 || fail "ringhook 1 did not call the library"
wait_until 60 test -f "$mailbox/cur/$identifier:2,S" || fail "ringhook 1 did not open the message"
[ "$(as_user ringwell --version)" = "ringwell (Ringwell) $version" ] || fail "ringwell --version"
stop_program
profiles="$rootfs/home/$user/.config/Ringwell/profiles.ini"
profiles_before="$(cat "$profiles")"

# ---- Upgrade to a later package: the same files under a higher version ----
later="$version+upgrade1"
dpkg-deb -R "$package" "$work/later"
sed -i "s/^Version: .*/Version: $later/" "$work/later/DEBIAN/control"
dpkg-deb --root-owner-group -b "$work/later" "$rootfs/tmp/ringwell-later.deb" > /dev/null
say "upgrading to $later"
in_root apt-get install -y --no-install-recommends /tmp/ringwell-later.deb > "$work/logs/upgrade.log" 2>&1 ||
  fail "the later package did not install over the first"
[ "$(in_root dpkg-query -W -f='${Status} ${Version}' ringwell)" = "install ok installed $later" ] ||
  fail "the package is not at $later after the upgrade"
in_root dpkg --verify ringwell || fail "the upgraded files differ from the package's"
# This time with the message log and caller search switched on, as Tools > Data Options does:
# at start each gets its SQLite file in the data folder, and the slip sent is logged.
data="$rootfs/home/$user/.local/share/Ringwell"
as_user sh -c 'printf "[MessageLog]\nMsgLogEnabled=True\n[Data]\nCallerEnabled=True\n" >> ~/.config/Ringwell/Ringwell.ini'
start_program upgraded
answer_box "a caller database will now be created"
answer_box "a message log database will now be created"
sqlite_file() { [ "$(head -c 15 "$1" 2> /dev/null)" = "SQLite format 3" ]; }
for database in rgwell.mdb msglog.mdb; do
  wait_until 60 sqlite_file "$data/$database" || fail "no database $database (is Qt's SQLite driver there?)"
done
[ "$(cat "$profiles")" = "$profiles_before" ] || fail "the upgrade changed the user's profiles"
[ -f "$mailbox/cur/$identifier:2,S" ] || fail "the user's message is gone after the upgrade"
send_slip "Lee Roe"
stop_program
sqlite3 -readonly "$data/msglog.mdb" .dump | grep -q "Lee Roe" || fail "the message log did not record the slip sent"

# ---- Purge: nothing of the package left, the user's own files kept ----
say "purging"
in_root apt-get purge -y ringwell > "$work/logs/purge.log" 2>&1 || fail "the package did not purge"
in_root dpkg-query -W ringwell > /dev/null 2>&1 && fail "dpkg still knows the package"
while read -r path; do
  [ "$path" = "/." ] && continue
  [ -e "$rootfs$path" ] || [ -L "$rootfs$path" ] || continue
  # A folder that other packages share stays.
  [ -d "$rootfs$path" ] && [ ! -L "$rootfs$path" ] && in_root dpkg-query -S "$path" > /dev/null 2>&1 && continue
  fail "the purge left $path"
done < "$work/files"
left="$(find "$rootfs" -xdev \( -path "$rootfs/home" -o -path "$rootfs/run/user" -o -path "$rootfs/tmp" \) -prune -o \
  \( -iname '*ringwell*' -o -iname '*ringhook*' -o -iname "*$app_id*" \) -print)"
[ -z "$left" ] || fail "the purge left ${left//"$rootfs"/}"
in_root ldconfig -p | grep -q libringhook && fail "the library search still finds libringhook"
[ -f "$profiles" ] || fail "the purge took the user's own files"
say "passed"
