#!/bin/bash
# What `make run` starts: the main job the suite can run so far, on the built-in emulated PC.
set -euo pipefail
build="$1"
echo "The suite has no program to run yet: so far it builds the receiver library"
echo "libvornak.so with its teletext code tables ($build/lib). Run 'make test' to check them."
