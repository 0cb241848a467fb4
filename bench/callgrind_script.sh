#!/bin/sh
# Runs bench_script under callgrind and prints the instructions it executed, a count that does not
# depend on the machine's load. Arguments go to bench_script (the number of records).
# Uses the optimised build without sanitizers (valgrind cannot run sanitized programs); set
# BUILD_DIR to measure another build of the same kind.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-release}
if [ -z "${BUILD_DIR:-}" ]; then
  (cd "$root" && cmake --preset release >/dev/null)
fi
cmake --build "$build" --target bench_script -j"${JOBS:-4}" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
  "$build/bin/bench_script" "$@" 2>"$work/valgrind.log" || {
  cat "$work/valgrind.log" >&2
  exit 1
}
count=$(sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$work/callgrind.out")
if [ -z "$count" ]; then
  cat "$work/valgrind.log" >&2
  exit 1
fi
echo "instructions: $count"
