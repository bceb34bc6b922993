#!/usr/bin/env bash
# Builds the web page in a sub-build of the test build (build/web/site) with
# Emscripten, and installs the browser driver of the page's tests from its
# lock file when it is missing or older than the lock.
set -euo pipefail
source_dir="${TAZUNEKO_SOURCE_DIR:?}"
build="${TAZUNEKO_BUILD_DIR:?}/web"
command -v emcmake >/dev/null || { echo "emscripten is not installed" >&2; exit 1; }
# Debian's emcc finds its JavaScript optimiser's modules only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs
mkdir -p "$build"
cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
  -DTAZUNEKO_BUILD_TESTS=OFF -DTAZUNEKO_BUILD_BENCH=OFF -DTAZUNEKO_HOST_BUILD_DIR="$TAZUNEKO_BUILD_DIR" >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
cmake --build "$build" >"$build/build.log" 2>&1 || { grep -E -A5 'error|FAILED' "$build/build.log" | head -60; exit 1; }
test -f "$build/site/index.html" -a -f "$build/site/tazuneko.js"

tests="$source_dir/tests/web"
if [ ! -f "$tests/node_modules/.package-lock.json" ] ||
   [ "$tests/package-lock.json" -nt "$tests/node_modules/.package-lock.json" ]; then
  npm ci --prefix "$tests" --no-audit --no-fund
fi
echo "web page built in $build/site"
