#!/bin/bash
# Makes docs/bbc-ceefax-PAGE.png, the picture the capture program draws with HTML=1 of a
# page of the 2006 BBC recording, as headless Chromium shows it. The program runs on a
# machine of its own in a temporary folder (the built machine's driver and firmware, the
# virtual clock, the recording played once), so the build tree is left as it was.
#
#   bash scripts/picture.sh [BUILD [PAGE]]      defaults: build 100
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
page=${2:-100}
bin=$build/bin
recording=$root/tests/data/bbc1-ceefax-2006-01-22.t42
out=$root/docs/bbc-ceefax-$page.png

command -v chromium >/dev/null || { echo "chromium is not installed (Debian package chromium)" >&2; exit 1; }
[ -x "$bin/ttxskimlo" ] || { echo "no $bin/ttxskimlo: build first (make build)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/program/pages"
cat > "$work/machine.ini" <<EOF
[Machine]
Windows=NT
Clock=virtual
Start=2006-01-22 12:00:00
SystemDir=$bin/system32
Registry=$bin/system.reg
Locale=en_GB

[Card]
Base=0xD0000
IRQ=10
Tuner=1

[Air]
49.75=t42once:$recording
EOF
ln -s "$bin/ttxskimlo" "$work/program/ttxskimlo"
ln -s "$bin/channels.dta" "$work/program/channels.dta"
printf '[GENERAL]\nOUTPUTDIR=%s/\nMAGAZINES=auto\nHTML=1\n[VARS]\nFREQUENCE=49.75\n' \
  "$work/program/pages" > "$work/program/ttxskimlo.ini"

# The recording lasts 97 s; the card's start-up comes first.
"$work/program/ttxskimlo" --headless --machine "$work/machine.ini" --run-for 110 > "$work/run.txt" 2>&1 ||
  { cat "$work/run.txt" >&2; exit 1; }
picture=$work/program/pages/CT1-pictures/$page.html
[ -f "$picture" ] || { echo "the recording has no page $page" >&2; exit 1; }

# The page and its heading: the body's margin and one grid of 800 x 600.
mkdir -p "$root/docs"
chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --disable-extensions --user-data-dir="$work/profile" --hide-scrollbars \
  --force-device-scale-factor=1 --force-prefers-reduced-motion \
  --window-size=816,672 --screenshot="$out" "file://$picture" > "$work/chromium.txt" 2>&1 ||
  { cat "$work/chromium.txt" >&2; exit 1; }
echo "wrote $out"
