#!/bin/bash
# Formats the tracked C and C++ files as .clang-format says, or with --check only says
# which files differ (and fails when one does).
#   format.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.c' '*.h' '*.cpp' '*.hpp')
if [ "${1:-}" = --check ]; then
  said=$(mktemp)
  trap 'rm -f "$said"' EXIT
  if ! clang-format --dry-run --Werror "${files[@]}" 2>"$said"; then
    grep -o '^[^:]*\.[ch]p*:' "$said" | sort -u | sed 's/:$//; s/^/not formatted: /'
    echo "make format formats them."
    exit 1
  fi
  echo "${#files[@]} files formatted as .clang-format says."
else
  clang-format -i "${files[@]}"
fi
