#!/bin/bash
# Runs the README's examples as a reader copies them: every indented block of the README
# is either run here, exactly as written, in a copy of the build's program folder, or
# named below with the reason it cannot run in a test. A new example that is neither
# fails the test, so that none goes untried.
#   readme_examples_test.sh REPO BUILD
# The copied default machines run on the virtual clock, so that a run takes little time.
set -euo pipefail
unset DISPLAY  # headless, as on a machine without a display
repo=$1 build=$2
work=$(mktemp -d)
children=()
cleanup() {
  for pid in "${children[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/build"
cp -a "$build/bin" "$work/build/bin"
ln -s "$build/lib" "$work/build/lib"
rm -rf "$work/build/bin/pages2" "$work/build/bin"/ttxskimlo*.ini "$work/build/bin"/vornak[1-9].vxd
for machine in "$work/build/bin/machine.ini" "$work/build/bin/machine95two.ini"; do
  sed -i -e 's/^Clock=[a-z]*/Clock=virtual/' -e 's/^Start=[^;]*/Start=2026-12-16 08:00:00 /' \
    "$machine"
done
cd "$work"

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# The README's indented blocks, each as a file blocks/N, without the indent.
mkdir blocks
# A block may hold blank lines; it ends at the first line that is not indented.
awk -v dir=blocks '
  /^    / && (inblock || previous == "") {
    if (!inblock) { n++; inblock = 1 }
    if (blank) print "" > (dir "/" n)
    blank = 0
    print substr($0, 5) > (dir "/" n)
  }
  /^$/ && inblock { blank = 1 }
  !/^    / && !/^$/ { if (inblock) close(dir "/" n); inblock = 0; blank = 0 }
  { previous = $0 }
' "$repo/README.md"

block_starting() {
  grep -l -m1 -x -F -- "$1" blocks/* | head -n 1
}

# The configuration example with the further GENERAL keys and the pictures' key, OUTPUTDIR
# pointed at a folder of this run as the reader would: pages named CT1.XYZ in that folder,
# their pictures beside them, the card tuned to the built-in station.
run_configuration() {
  local ini=$1 keys=$2 pictures=$3
  mkdir -p build/pages
  {
    sed -n '1p' "$ini"
    cat "$keys" "$pictures"
    sed -e '1d' -e "s|/path/to/build/pages/|$work/build/pages/|" "$ini"
  } >build/bin/ttxskimlo.ini
  build/bin/ttxskimlo --headless --run-for 20 >configuration.out 2>&1 ||
    fail "the configuration example: status $?: $(cat configuration.out)"
  [ -f build/pages/CT1.100 ] || fail "the configuration example wrote no build/pages/CT1.100: $(ls build/pages)"
  ls build/pages | grep -v -q -e '^CT1\.[1-8][0-9A-F][0-9A-F]$' -e '^CT1-pictures$' &&
    fail "the configuration example wrote files of other names: $(ls build/pages)"
  [ -f build/pages/CT1-pictures/index.html ] || fail "the configuration example drew no pictures"
  grep -q '49\.75' configuration.out || fail "the configuration example: not tuned to 49.75 MHz"
  rm -rf build/pages build/bin/ttxskimlo.ini
}

# Every option of the synopsis is one the program knows.
run_synopsis() {
  build/bin/ttxskimlo --help >help.out 2>&1 || true
  for option in $(grep -o -- '--[a-z-]*' "$1"); do
    grep -q -- "$option" help.out || fail "the synopsis names $option, which --help does not"
  done
}

# A command line of the program, as written.
run_command() {
  local command
  command=$(cat "$1")
  mkdir -p build/pages
  bash -c "$command" >command.out 2>&1 || fail "\"$command\": status $?: $(tail -n 20 command.out)"
  grep -q '49\.75' command.out || fail "\"$command\": not tuned to 49.75 MHz"
  rm -rf build/pages build/bin/ttxskimlo.ini
}

# The second card: the lines as written, the one that opens the cloner's window for a person
# left out (its headless twin follows), and the capture program ended as Ctrl+C ends it
# once its header row shows CEEFAX and its pages are in build/pages2.
run_second_card() {
  local script=second_card.sh
  grep -v -x -F 'build/bin/mirrand          # channel 2 is preset: "Go !" writes build/bin/vornak2.vxd' \
    "$1" | sed '$ s/$/ >second_card.out 2>\&1 \& echo $! >capture.pid/' >"$script"
  bash "$script" >script.out 2>&1 || fail "the second card's lines: $(cat script.out)"
  [ -f build/bin/vornak2.vxd ] || fail "the cloner wrote no build/bin/vornak2.vxd"
  local pid
  pid=$(cat capture.pid)
  children+=("$pid")
  # A generous limit, only so that a fault cannot hang the run.
  for _ in $(seq 600); do
    grep -q -s CEEFAX second_card.out && [ -n "$(ls build/pages2)" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  kill -INT "$pid" 2>/dev/null || true
  local status=0
  wait "$pid" 2>/dev/null || status=$?
  grep -q CEEFAX second_card.out || fail "the header row never showed CEEFAX: $(tail -n 20 second_card.out)"
  [ -n "$(ls build/pages2)" ] || fail "no page in build/pages2"
  grep -q 'Channel 2' second_card.out || fail "the caption does not end in \"Channel 2\""
}

for block in blocks/*; do
  first=$(head -n 1 "$block")
  case "$first" in
    "make run "*) echo "skipped: make itself ($first)" ;;
    "[GENERAL]")
      run_configuration "$block" "$(block_starting 'MAGAZINES=serial')" "$(block_starting 'HTML=1')" &&
        echo "ran: the configuration" ;;
    "; serial, parallel or auto" | "; in [GENERAL]; 0 (the default) writes no pictures")
      echo "ran with the configuration: $first" ;;
    "build/bin/ttxskimlo [--headless]"*) run_synopsis "$block" && echo "ran: the synopsis" ;;
    "build/bin/ttxskimlo --headless --run-for "*) run_command "$block" && echo "ran: $first" ;;
    "build/bin/mirrand "*) run_second_card "$block" && echo "ran: the second card" ;;
    "R=/path/to/this/repository") echo "skipped: a program of the reader's own (tests/outside builds one by it)" ;;
    "[Air]") echo "skipped: stations of the reader's own recordings and receivers" ;;
    "cp build/bin/machine.ini capture.ini"*) echo "skipped: a DVB receiver" ;;
    "TOOL ..."*) echo "skipped: a live signal of the reader's" ;;
    *) fail "an example this test does not know: \"$first\" (run it here, or say why it cannot run)" ;;
  esac
done
echo "every example of the README ran or is named"
