#!/bin/bash
# What `make run` starts: the demo viewer ostrel on the default emulated PC beside it
# (build/bin/machine.ini). With a display it opens a real window; without one it runs
# headless and prints a line whenever what the window shows changes.
#   RUN_FOR=SECONDS  end the run after that many seconds (the normal way a user would
#                    close it); without it the viewer runs until its window is closed,
#                    or headless until interrupted (Ctrl+C).
set -euo pipefail
build="$1"
program="$build/bin/ostrel"
if [ ! -x "$program" ]; then
  echo "$program is missing: build it first (make run builds it)." >&2
  exit 1
fi
args=()
if [ -n "${RUN_FOR:-}" ]; then
  args+=(--run-for "$RUN_FOR")
fi
echo "Starting the demo viewer ostrel on the default emulated PC ($build/bin/machine.ini)."
echo "The card starts up first (reset and firmware download, a few seconds)."
exec "$program" "${args[@]}"
