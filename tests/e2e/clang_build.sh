#!/usr/bin/env bash
# Builds the whole program with clang++ in a sub-build, with every warning an
# error, and runs the unit suite there: the tree builds and passes with
# either compiler.
set -euo pipefail
source_dir="${TAZUNEKO_SOURCE_DIR:?}"
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
command -v clang++ >/dev/null || skip "clang++ is not installed"
# The build takes every core; at a lower priority it leaves the tests beside
# it that time real X input at their pace.
renice -n 10 -p $$ >/dev/null
build="${TAZUNEKO_BUILD_DIR:?}/clang"
mkdir -p "$build"
cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS=-Werror >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc)" >"$build/build.log" 2>&1 || { grep -E -A3 'error|warning' "$build/build.log" | head -60; exit 1; }
ctest --test-dir "$build" -L unit --output-on-failure -j "$(nproc)"
echo "clang build: the unit suite passes"
