#!/bin/bash
# What `make run` starts: the capture program ttxskimlo on the default emulated PC beside
# it (build/bin/machine.ini), with its configuration build/bin/ttxskimlo.ini. It keeps
# every page of the built-in service as a file in the folder that OUTPUTDIR there names.
# With a display it opens a real window; without one it runs headless and prints what
# changed in the window, at most every five seconds, and each warning at once.
#   RUN_FOR=SECONDS  end the run after that many seconds (the normal way a user would
#                    close it); without it the program runs until its window is closed,
#                    or headless until interrupted (Ctrl+C).
set -euo pipefail
build="$1"
program="$build/bin/ttxskimlo"
if [ ! -x "$program" ]; then
  echo "$program is missing: build it first (make run builds it)." >&2
  exit 1
fi
# The program writes the file back with CR LF line ends; the CR is no part of the value.
pages=$(tr -d '\r' <"$build/bin/ttxskimlo.ini" | sed -n 's/^OUTPUTDIR=//p' | head -n 1)
# The program writes into the folder but does not make it.
[ -n "$pages" ] && mkdir -p "$pages"
args=()
if [ -n "${RUN_FOR:-}" ]; then
  args+=(--run-for "$RUN_FOR")
fi
echo "Starting the capture program ttxskimlo on the default emulated PC ($build/bin/machine.ini)."
echo "The card starts up first (reset and firmware download, a few seconds)."
echo "Page files go to ${pages:-the folder of the program} (OUTPUTDIR in $build/bin/ttxskimlo.ini)."
exec "$program" "${args[@]}"
