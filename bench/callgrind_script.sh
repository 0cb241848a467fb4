#!/bin/sh
# Runs bench_script under callgrind and prints the instructions it executed, a count that does not
# depend on the machine's load: in all, and per script run (those inside EXECUTE, divided by the
# number of records). Arguments go to bench_script (the number of records, 10,000 by default).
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
records=${1:-10000}
summary() { sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$1"; }
for part in all runs; do
  toggle=
  [ "$part" = runs ] && toggle="--toggle-collect=forms::EXECUTE*"
  valgrind --tool=callgrind ${toggle:+"$toggle"} --callgrind-out-file="$work/$part.out" \
    "$build/bin/bench_script" "$records" >/dev/null 2>"$work/valgrind.log" || {
    cat "$work/valgrind.log" >&2
    exit 1
  }
  if [ -z "$(summary "$work/$part.out")" ]; then
    cat "$work/valgrind.log" >&2
    exit 1
  fi
done
echo "instructions: $(summary "$work/all.out")"
echo "per run: $(( $(summary "$work/runs.out") / records ))"
