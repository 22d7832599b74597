#!/bin/bash
# Builds a program outside the tree with nothing but the README's recipe (include paths
# and link flags), then runs it on a virtual-clock NT machine and on a 95 machine.
#   outside_program_test.sh REPO BUILD CC [EXTRA_FLAGS...]
set -euo pipefail
repo=$1 build=$2 cc=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cc" -I"$repo/vornak/include" -I"$repo/contracts" -I"$repo/platform/win32/include" "$repo/tests/outside/vornak_peek.c" \
  -L"$build/lib" -Wl,-rpath,"$build/lib" -lvornak -lkernel32 "$@" -o "$work/vornak_peek"

# Both machines use the build's system folder (firmware image, driver) and the card of the
# default machine; the clock is virtual so that the run takes no wall-clock time.
machine() {
  cat <<INI
[Machine]
Windows=$1
Clock=virtual
Start=2026-12-16 08:00:00
SystemDir=$build/bin/system32
Registry=$build/bin/system.reg
[Card]
Base=0xD0000
IRQ=10
[Air]
49.75=builtin
INI
}
machine NT >"$work/nt.ini"
machine 95 >"$work/95.ini"
# On the 95 family the virtual device lies beside the program.
cp "$build/bin/vornakm.vxd" "$work/"

echo "== NT"
VORNAK_MACHINE="$work/nt.ini" "$work/vornak_peek"
echo "== 95"
VORNAK_MACHINE="$work/95.ini" "$work/vornak_peek"
