# Shared by the scripts: package installs and the build. Sourced, not run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${RINGWELL_BUILD:-$ROOT/build}"
# How many compilers, tests and checks run at once; RINGWELL_JOBS lets a shared or small machine
# ask for fewer.
JOBS="${RINGWELL_JOBS:-$(nproc)}"

# What the program needs to build and run.
BUILD_PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-qpa-plugins libqt6sql6-sqlite librsvg2-bin
  qt6-multimedia-dev qt6-svg-dev qtkeychain-qt6-dev libsqlite3-dev libgmime-3.0-dev libcurl4-openssl-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libxcb1-dev libxcb-xtest0-dev fonts-dejavu-core fonts-liberation2)
# What the tests and the screenshots need besides.
TEST_PACKAGES=(xvfb xauth openbox imagemagick poppler-utils sox dbus gnome-keyring sqlite3 openssl tzdata
  mmdebstrap xdotool x11-utils desktop-file-utils at-spi2-core python3-pyatspi)
# What building and checking the Debian package needs besides.
PACKAGE_PACKAGES=(build-essential debhelper dpkg-dev lintian desktop-file-utils appstream)
# What scripts/lint and scripts/format need.
LINT_PACKAGES=(clang-tidy clang-format python3)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the packages that are not installed yet; naming an installed one would upgrade it.
# One dpkg-query for the whole list keeps a run with everything installed quick.
need_packages() {
  local -A installed=()
  local missing=() p
  while read -r p; do installed[$p]=1; done < <(
    dpkg-query -W -f='${db:Status-Status} ${Package}\n' "$@" 2>/dev/null | sed -n 's/^installed //p')
  for p in "$@"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}

# The project's version, as CMakeLists.txt sets it, and the package scripts/package leaves.
project_version() {
  sed -n 's/^project(Ringwell VERSION \([0-9.]*\) .*/\1/p' "$ROOT/CMakeLists.txt"
}
package_file() {
  echo "$BUILD/ringwell_$(project_version)_$(dpkg-architecture -qDEB_HOST_ARCH).deb"
}

build_project() {
  if [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  fi
  cmake --build "$BUILD" --parallel "$JOBS"
}
