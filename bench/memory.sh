#!/usr/bin/env bash
# Memory of the client at the demo hall: runs the client on the demo
# installation without a display (SDL's offscreen driver, auto-login as demo,
# the development server on loopback as run.sh starts it), waits until the
# hall has been on screen for two seconds (the client writes hall-ready.png),
# then samples /proc/<pid>/status and /proc/<pid>/smaps for a while and prints
# the anonymous memory and the mapped files apart: at the start, at the end,
# the lowest and highest, and the slope over the whole run and over its second
# half (a cache that fills levels off; a leak keeps its slope).
#
#   bench/memory.sh [--seconds N] [--interval S] [--build DIR] [--keep]
#
#   --seconds N   how long to sample the running hall (default 600)
#   --interval S  seconds between samples (default 10)
#   --build DIR   the build directory (default build/bench; configured with
#                 the bench preset and the run_demo target built when missing)
#   --keep        leave the samples (CSV) and the last smaps in the run folder
#   --love-seconds N  how long LÖVE shows its hall-like scene before its
#                 RssAnon is read (default 10; 0 leaves LÖVE out)
#
# Then, when LÖVE 11.4 is installed (tools/setup/install-deps.sh --bench), it
# shows a hall-like frame (bench/love-hall: the demo hall's backdrop, 170 CJK
# glyphs of the face and size of the hall's text, 40 rectangles, 50 sprites)
# on the same driver, and the client's RssAnon at the end is printed against
# LÖVE's, with their ratio.
#
# Any further environment reaches the client, e.g. MALLOC_ARENA_MAX=1 to
# compare, or LIBGL_ALWAYS_SOFTWARE=1. The hall is today's demo hall: rebuild
# (cmake --build --preset bench --target run_demo) after its scripts change and
# run this again to measure the whole GUI it shows.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
# shellcheck source=demo-run.sh
source "$here/demo-run.sh"
build=$root/build/bench
seconds=600
love_seconds=10
interval=10
keep=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --interval) interval=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --love-seconds) love_seconds=$2; shift 2 ;;
    -h|--help) sed -n '2,31p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "memory.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

bin=$build/bin
bench_demo_build memory.sh

login_port=19001 # the port of the demo's "server.luac" lines
run=$(mktemp -d -t memory.XXXXXX)
client=""
server=""
love_pid=""
cleanup() {
  [[ -n "$client" ]] && kill "$client" 2>/dev/null && wait "$client" 2>/dev/null || true
  [[ -n "$love_pid" ]] && kill "$love_pid" 2>/dev/null && wait "$love_pid" 2>/dev/null || true
  [[ -n "$server" ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null || true
  "$bin/democonfig" --dir "$bin" --account demo --password demo123 --line DX1 --no-auto-login >/dev/null 2>&1 || true
  rm -f "$bin/hall-ready.png"
  if [[ $keep -eq 0 ]]; then rm -rf "$run"; else echo "memory.sh: samples in $run"; fi
}
trap cleanup EXIT

bench_start_server memory.sh

"$bin/democonfig" --dir "$bin" --account demo --password demo123 --line DX1 >/dev/null
rm -f "$bin/hall-ready.png"
# A runtime folder of its own: the client's single-instance lock lives there,
# so a client another user of the machine runs does not end this one at once.
mkdir -m 700 "$run/runtime"
export XDG_RUNTIME_DIR=$run/runtime
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} TESSEL_HALL_READY=hall-ready.png \
  "$bin/client" -n >"$run/client.log" 2>&1 &
client=$!
for _ in $(seq 1 600); do
  [[ -s "$bin/hall-ready.png" ]] && break
  if ! kill -0 "$client" 2>/dev/null; then
    cat "$run/client.log" >&2
    echo "memory.sh: the client ended before the hall was shown" >&2
    exit 1
  fi
  sleep 0.1
done
if [[ ! -s "$bin/hall-ready.png" ]]; then
  echo "memory.sh: the hall was not shown within 60 s" >&2
  exit 1
fi
cp "$bin/hall-ready.png" "$run/hall.png"

# One sample: seconds since the hall was shown, then kB of RssAnon, RssFile,
# RssShmem, and from smaps the anonymous pages split into the brk heap, other
# anonymous mappings (large malloc blocks, thread arenas, the driver's
# buffers), the copied-on-write pages of mapped libraries (their relocated
# data: counted in RssAnon, but the libraries' own) and stacks.
sample() {
  local t=$1
  awk -v t="$t" '
    FILENAME ~ /status$/ {
      if ($1 == "RssAnon:") anon = $2
      else if ($1 == "RssFile:") file = $2
      else if ($1 == "RssShmem:") shmem = $2
      next
    }
    /^[0-9a-f]+-[0-9a-f]+ / { name = (NF >= 6) ? $6 : ""; next }
    $1 == "Anonymous:" {
      if (name == "[heap]") heap += $2
      else if (name ~ /^\[stack/) stack += $2
      else if (name ~ /^\//) libs += $2
      else other += $2
    }
    END { printf "%d,%d,%d,%d,%d,%d,%d,%d\n", t, anon, file, shmem, heap, other, libs, stack }
  ' "/proc/$client/status" "/proc/$client/smaps"
}

echo "memory.sh: hall shown (picture: hall-ready.png); sampling pid $client for $seconds s every $interval s"
echo "seconds,rss_anon_kb,rss_file_kb,rss_shmem_kb,heap_kb,anon_mmap_kb,lib_cow_kb,stack_kb" >"$run/samples.csv"
start=$(date +%s)
while :; do
  now=$(($(date +%s) - start))
  if ! kill -0 "$client" 2>/dev/null; then
    echo "memory.sh: the client ended after $now s" >&2
    cat "$run/client.log" >&2
    exit 1
  fi
  sample "$now" >>"$run/samples.csv"
  [[ $now -ge $seconds ]] && break
  sleep "$interval"
done
cp "/proc/$client/smaps_rollup" "$run/smaps_rollup"
cp "/proc/$client/smaps" "$run/smaps"

# The figures: start, end, lowest, highest, and least-squares slopes in kB a
# minute over the whole run and over its second half.
awk -F, '
  NR == 1 { for (i = 2; i <= NF; ++i) label[i] = $i; cols = NF; next }
  {
    n++; t[n] = $1
    for (i = 2; i <= cols; ++i) v[n, i] = $i
  }
  function slope(from, to, i,   k, m, st, sv, stt, stv) {
    m = 0; st = sv = stt = stv = 0
    for (k = from; k <= to; ++k) { m++; st += t[k]; sv += v[k, i]; stt += t[k] * t[k]; stv += t[k] * v[k, i] }
    if (m < 2 || m * stt - st * st == 0) return 0
    return (m * stv - st * sv) / (m * stt - st * st) * 60
  }
  END {
    printf "\n%d samples over %d s\n", n, t[n]
    printf "%-14s %10s %10s %10s %10s %14s %14s\n", "kB", "start", "end", "lowest", "highest", "slope kB/min", "2nd half"
    half = int((n + 1) / 2)
    for (i = 2; i <= cols; ++i) {
      lo = hi = v[1, i]
      for (k = 2; k <= n; ++k) { if (v[k, i] < lo) lo = v[k, i]; if (v[k, i] > hi) hi = v[k, i] }
      printf "%-14s %10d %10d %10d %10d %14.1f %14.1f\n", label[i], v[1, i], v[n, i], lo, hi,
             slope(1, n, i), slope(half, n, i)
    }
  }
' "$run/samples.csv"

echo
echo "smaps_rollup at the end:"
grep -E '^(Rss|Pss|Anonymous|Private_Dirty|Shared_Clean|Private_Clean|Swap):' "$run/smaps_rollup" | sed 's/^/  /'

# Mapped files by file, the largest first: the GL driver's libraries lead.
echo
echo "mapped files at the end (Rss kB by file):"
awk '
  /^[0-9a-f]+-[0-9a-f]+ / { name = (NF >= 6 && $6 ~ /^\//) ? $6 : ""; next }
  $1 == "Rss:" && name != "" { rss[name] += $2 }
  END { for (f in rss) printf "%8d  %s\n", rss[f], f }
' "$run/smaps" | sort -rn | head -12 | sed 's/^/  /'

# The same driver showing a hall-like frame in LÖVE, for the comparison.
client_anon=$(tail -n 1 "$run/samples.csv" | cut -d, -f2)
kill "$client" 2>/dev/null && wait "$client" 2>/dev/null || true
client=""
if [[ $love_seconds -gt 0 ]] && command -v love >/dev/null 2>&1; then
  match=$(fc-match "WenQuanYi Zen Hei Sharp" family file index)
  file=$(echo "$match" | sed -n 's/.*:file=\([^:]*\).*/\1/p')
  index=$(echo "$match" | sed -n 's/.*:index=\([0-9]*\).*/\1/p')
  python3 "$here/ttc_face.py" "$file" "${index:-0}" "$run/face.ttf"
  SDL_VIDEODRIVER=offscreen BENCH_BACKDROP="$bin/hall/Image/hall_bg.png" BENCH_SPRITE="$bin/hall/Image/particle.png" \
    BENCH_FONT="$run/face.ttf" BENCH_SIZE=12 love "$here/love-hall" >"$run/love.log" 2>&1 &
  love_pid=$!
  for _ in $(seq 1 300); do
    grep -q ready "$run/love.log" && break
    kill -0 "$love_pid" 2>/dev/null || break
    sleep 0.1
  done
  if grep -q ready "$run/love.log"; then
    sleep "$love_seconds"
    love_anon=$(awk '$1 == "RssAnon:" { print $2 }' "/proc/$love_pid/status")
    echo
    echo "RssAnon: client at the demo hall $client_anon kB, LÖVE showing a hall-like frame $love_anon kB" \
      "(after $love_seconds s), ratio $(awk -v a="$client_anon" -v b="$love_anon" 'BEGIN { printf "%.2f", a / b }')"
  else
    echo "memory.sh: LÖVE did not show its scene" >&2
    cat "$run/love.log" >&2
  fi
fi
