#!/usr/bin/env bash
# A fuzzing campaign: every fuzz target of the "fuzz" preset for the given time,
# each with a corpus of its own kept between campaigns, then a table of what
# each target did.
#
#   tests/fuzz/campaign.sh [minutes]      (default 10 minutes a target)
#
# Settings (environment):
#   TESSEL_FUZZ_CAMPAIGN_DIR  where the corpora, findings and logs are kept
#                             (default build/fuzz-campaign, outside the sources)
#   TESSEL_FUZZ_JOBS          targets run at once (default 4)
#   TESSEL_FUZZ_ONLY          a regular expression: only the targets it matches
#   TESSEL_FUZZ_NICE          the niceness of the targets (default 10)
#
# Each target runs with the options and seed folders of its CTest test, its own
# corpus folder taking the place of the build tree's. A finding (crash, leak,
# timeout, out-of-memory) is kept in <dir>/<target>/findings and the target is
# started again for the rest of its time, so one fault does not end the search.
# The table shows executions, the coverage (edges "cov" and features "ft") when
# the kept corpus was loaded and at the end, the inputs added to the corpus and
# the findings of this campaign. The exit status is 1 when anything was found.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
minutes="${1:-10}"
if ! [[ "$minutes" =~ ^[0-9]+$ ]] || ((minutes == 0)); then
  echo "usage: $0 [minutes]   (a whole number of minutes a target, default 10)" >&2
  exit 2
fi
dir="${TESSEL_FUZZ_CAMPAIGN_DIR:-$PWD/build/fuzz-campaign}"
jobs="${TESSEL_FUZZ_JOBS:-4}"
only="${TESSEL_FUZZ_ONLY:-.}"
niceness="${TESSEL_FUZZ_NICE:-10}"
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_targets >/dev/null
# The campaign runs copies of the targets, so that rebuilding the fuzz preset
# while it runs changes nothing under it.
bin="$PWD/build/fuzz/bin"
rm -rf "$dir/bin"
mkdir -p "$dir/bin"
cp -a "$bin"/fuzz_* "$bin"/*.so* "$dir/bin/"

# name<TAB>argument<TAB>argument... for every fuzz test, from CTest itself.
mapfile -t tests < <(ctest --preset fuzz --show-only=json-v1 |
  jq -r '.tests[] | [.name] + .command | @tsv' | awk -F'\t' -v re="$only" '$1 ~ re')
if ((${#tests[@]} == 0)); then
  echo "no fuzz target matches '$only'" >&2
  exit 2
fi

# Runs one target for its whole time, again after each finding; writes
# <dir>/<name>/summary: executions, coverage and features at the start and end,
# inputs added, findings.
run_target() {
  local name="$1" binary="$dir/bin/${2##*/}"
  shift 2
  local work="$dir/$name"
  mkdir -p "$work/corpus" "$work/findings"
  : >"$work/log"
  touch "$work/started" # findings newer than this are this campaign's
  # The test's options, without its time and its build-tree corpus (the first
  # folder); the seed folders after it stay.
  local options=() seeds=() folder_seen=0 arg
  for arg in "$@"; do
    if [[ "$arg" == -max_total_time=* ]]; then
      continue
    elif [[ "$arg" == -* ]]; then
      options+=("$arg")
    elif ((folder_seen == 0)); then
      folder_seen=1
    else
      seeds+=("$arg")
    fi
  done
  local deadline=$((SECONDS + minutes * 60)) left runs=0
  local execs=0 added=0 cov0="" ft0="" cov1="" ft1="" run_log
  while left=$((deadline - SECONDS)) && ((left > 5 && runs < 50)); do
    runs=$((runs + 1))
    run_log="$work/run.log"
    nice -n "$niceness" "$binary" "${options[@]}" -max_total_time="$left" -print_final_stats=1 \
      -artifact_prefix="$work/findings/" "$work/corpus" "${seeds[@]}" >"$run_log" 2>&1 || true
    cat "$run_log" >>"$work/log"
    local line
    line="$(grep -m1 'INITED' "$run_log" || true)"
    if [[ -z "$cov0" && -n "$line" ]]; then
      cov0="$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$line")"
      ft0="$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$line")"
    fi
    line="$(grep -E '^#[0-9]+' "$run_log" | grep ' cov: ' | tail -1 || true)"
    if [[ -n "$line" ]]; then
      cov1="$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$line")"
      ft1="$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$line")"
    fi
    local n
    n="$(sed -n 's/^stat::number_of_executed_units: *//p' "$run_log" | tail -1)"
    if [[ -z "$n" ]]; then
      # A run that ended in a finding prints no final statistics: its last
      # status line counts its executions.
      n="$(grep -oE '^#[0-9]+' "$run_log" | tail -1 | tr -d '#' || true)"
    fi
    execs=$((execs + ${n:-0}))
    n="$(sed -n 's/^stat::new_units_added: *//p' "$run_log" | tail -1)"
    added=$((added + ${n:-0}))
    if ! grep -qE '^==[0-9]+==|^SUMMARY: |Test unit written to' "$run_log"; then
      break # the time ran out without a finding
    fi
  done
  local findings
  findings="$(find "$work/findings" -type f -newer "$work/started" | wc -l)"
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$execs" "${cov0:-?}" "${cov1:-?}" "${ft0:-?}" "${ft1:-?}" \
    "$added" "$findings" >"$work/summary"
}

echo "fuzz campaign: ${#tests[@]} targets, $minutes min each, $jobs at a time, kept in $dir" >&2
start=$SECONDS
for entry in "${tests[@]}"; do
  IFS=$'\t' read -r -a fields <<<"$entry"
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
  echo "  $(date -u +%H:%M:%S) ${fields[0]}" >&2
  run_target "${fields[@]}" &
done
wait

found=0
printf '\n%-26s %12s %8s %15s %17s %7s %9s\n' target executions exec/s "cov start>end" "ft start>end" added findings
for entry in "${tests[@]}"; do
  name="${entry%%$'\t'*}"
  if [[ ! -s "$dir/$name/summary" ]]; then
    printf '%-26s  (no summary: see %s)\n' "$name" "$dir/$name/log"
    found=1
    continue
  fi
  IFS=$'\t' read -r execs cov0 cov1 ft0 ft1 added findings <"$dir/$name/summary"
  printf '%-26s %12s %8s %15s %17s %7s %9s\n' "$name" "$execs" "$((execs / (minutes * 60)))" \
    "$cov0>$cov1" "$ft0>$ft1" "$added" "$findings"
  if ((findings > 0)); then
    found=1
    find "$dir/$name/findings" -type f -newer "$dir/$name/started" -printf '    %p\n'
  fi
done
echo "($(((SECONDS - start) / 60)) min; logs in $dir/<target>/log)"
exit "$found"
