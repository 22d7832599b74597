#!/bin/bash
# Runs each fuzz target of the fuzz build for SECONDS, starting from a small corpus of the
# repository's own files (and of files the build makes), and prints its final figures.
#   scripts/fuzz.sh BUILD SECONDS [TARGET...]     (no target: every one)
set -euo pipefail
build="$1"
seconds="$2"
shift 2

# The seed files of each target: FILE, FILE:BYTES for the head of FILE, +FILE for FILE
# behind one zero byte (targets whose first byte steers them).
seeds() {
  case "$1" in
    ts_demux_fuzz) echo tests/data/arte-tnt-dvbt-teletext.ts:3760 ;;
    profile_fuzz)
      echo platform/pc/default/machine.ini platform/win95/default/machine95.ini \
        platform/vcl/forms/tests/demo_machine.ini "$build/bin/machine95two.ini" ;;
    regedit_fuzz) echo platform/pc/default/system.reg ;;
    inifile_fuzz) echo platform/pc/default/machine.ini "$build/bin/ttxskimlo.ini" ;;
    t42_fuzz)
      echo tests/data/arte-tnt-dvbt-teletext.t42:1344 tests/data/bbc1-ceefax-2006-01-22.t42:1344 ;;
    tti_fuzz) echo platform/air/builtin/P100.tti platform/air/builtin/P200.tti tests/data/tti/*.* ;;
    channels_fuzz) echo capture/channels.dta ;;
    capture_thread_fuzz)
      echo tests/data/bbc1-ceefax-2006-01-22.t42:4200 tests/data/arte-tnt-dvbt-teletext.t42:4200 ;;
    firmware_fuzz) echo "+$build/bin/system32/KELDRIN.BIN" ;;
    vxd_image_fuzz) echo "$build/bin/vornakm.vxd" ;;
    driver_image_fuzz) echo "+$build/bin/system32/drivers/tele.sys" ;;
  esac
}

# A target runs its inputs on the emulated machine's main thread without a platform call
# between them, which the machine's watchdog would take for a hang; libFuzzer's own
# timeout catches inputs that hang.
export VORNAK_WATCHDOG_SECONDS=0

targets=("$@")
if [ ${#targets[@]} = 0 ]; then
  for t in "$build"/fuzz/*_fuzz; do targets+=("$(basename "$t")"); done
fi
for target in "${targets[@]}"; do
  corpus="$build/fuzz/corpus/$target"
  mkdir -p "$corpus"
  for seed in $(seeds "$target"); do
    file="${seed#+}"
    file="${file%%:*}"
    name="$corpus/seed-$(basename "$file")"
    case "$seed" in
      +*) { printf '\0'; cat "$file"; } >"$name" ;;
      *:*) head -c "${seed##*:}" "$file" >"$name" ;;
      *) cp "$file" "$name" ;;
    esac
  done
  log="$build/fuzz/$target.log"
  if ! "$build/fuzz/$target" "$corpus" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz/$target-" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "$target: failed; the input that failed is beside $log"
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  echo "$target: $runs runs, $rate a second, corpus $(ls "$corpus" | wc -l) inputs"
done
