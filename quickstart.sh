#!/usr/bin/env bash
# Sets up everything Tazuneko needs on Debian 12 and then runs it or tests it.
#   bash quickstart.sh run    build and show the saver (a window, or a recording without a display)
#   bash quickstart.sh test   build and run every test
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
action="${1:-}"
case "$action" in
  run|test) ;;
  *) echo "usage: bash quickstart.sh run|test" >&2; exit 2 ;;
esac

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

mapfile -t packages < <(grep -v '^#' "$here/tools/debian-packages.txt" | sed '/^\s*$/d')
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
  as_root apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The web page's tests drive Chromium from Node.js. Debian's nodejs and npm
# come only when the commands are missing: a Node.js from elsewhere may
# already stand where they would.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  as_root apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends nodejs npm
fi
if [ "$action" = test ]; then
  npm ci --prefix "$here/tests/web" --no-audit --no-fund
fi

# The tests are built with warnings as errors, so that a warning stops the
# test run (and CI) before any test does; a build to run the saver is not.
build="$here/build"
if [ "$action" = test ]; then warnings_as_errors=ON; else warnings_as_errors=OFF; fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_COMPILE_WARNING_AS_ERROR="$warnings_as_errors"
cmake --build "$build"

# The tests run in three lanes, the quick ones first: unit (seconds, no
# display), e2e (the real program on servers of its own), slow (sub-builds,
# Wine, the package, the soak). The first lane with a failure ends the run.
# A test that belongs to no lane would never run, so the run refuses it.
if [ "$action" = test ]; then
  unlaned=$(ctest --test-dir "$build" -N -LE '^(unit|e2e|slow)$' | sed -n 's/^ *Test *#[0-9]*: //p')
  if [ -n "$unlaned" ]; then
    echo "These tests belong to no lane (label them unit, e2e or slow):" >&2
    echo "$unlaned" >&2
    exit 1
  fi
  for lane in unit e2e slow; do
    echo "== The $lane tests" >&2
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -L "^$lane\$" --no-tests=error
  done
  exit
fi

# On a Wayland desktop or an X display the saver opens in a window of its
# own; it picks the window system itself.
runtime="${XDG_RUNTIME_DIR:-/run/user/$(id -u)}"
wayland_socket="${WAYLAND_DISPLAY:-}"
case "$wayland_socket" in /*) ;; ?*) wayland_socket="$runtime/$wayland_socket" ;; esac
if { [ -n "$wayland_socket" ] && [ -S "$wayland_socket" ]; } ||
   { [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; }; then
  exec "$build/tazuneko" --window
fi
echo "No display: recording 10 seconds of the saver into $build/tazuneko.gif instead." >&2
"$build/tazuneko" --record "$build/tazuneko.gif" --seconds 10
echo "Recording written to $build/tazuneko.gif (an animated GIF, 640x480)" >&2
