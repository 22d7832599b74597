#!/bin/bash
# Runs every benchmark program of the bench build.
set -euo pipefail
build="$1"
shopt -s nullglob
found=0
for b in "$build"/bench/*; do
  [ -x "$b" ] && [ -f "$b" ] || continue
  found=1
  echo "== $(basename "$b")"
  "$b"
done
[ $found = 1 ] || echo "No benchmarks built yet."
