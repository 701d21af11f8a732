#!/bin/sh
# Glyph page benchmark: N (default 2000) distinct glyph-sized textures drawn
# each frame as lines of text, with small textures on atlas pages and with a
# texture of its own for each (as before atlas pages), in turn, BENCH_RUNS
# times (default 5); each figure is the median of its runs. Also the frame
# that meets 200 new glyphs (made, filled and drawn in it).
#
#   bench/glyphs.sh [build-dir] [N]
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build/bench}
n=${2:-2000}
frames=${BENCH_FRAMES:-100}
runs=${BENCH_RUNS:-5}

if [ ! -x "$build/bin/bench_glyphs" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSEL_BENCH=ON >/dev/null
    cmake --build "$build" --target bench_glyphs -j2 >/dev/null
fi
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}

on="" off=""
i=0
while [ "$i" -lt "$runs" ]; do
    on="$on
$("$build/bin/bench_glyphs" --frames="$frames" "$n" 2>/dev/null | grep '^glyphs ')"
    off="$off
$("$build/bin/bench_glyphs" --frames="$frames" --no-atlas "$n" 2>/dev/null | grep '^glyphs ')"
    i=$((i + 1))
done

median() {
    echo "$1" | grep "$2" | sed "s/.*$3=\([0-9.]*\).*/\1/" | sort -n |
        awk '{ v[NR] = $1 } END { if (NR == 0) exit; if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
first() {
    echo "$1" | grep "$2" | head -n 1 | sed "s/.*$3=\([0-9.]*\).*/\1/"
}

echo "driver: $SDL_VIDEODRIVER, $frames frames, $(nproc) cores, median of $runs runs, N=$n glyph textures"
printf '%-10s %12s %10s %16s %18s\n' atlas ms/frame drawcalls first-use-ms first-use-calls
for mode in on off; do
    eval out=\$$mode
    printf '%-10s %12s %10s %16s %18s\n' "$mode" "$(median "$out" " N=" "ms\/frame")" \
        "$(first "$out" " N=" drawcalls)" "$(median "$out" " new=" first-use-ms)" "$(first "$out" " new=" drawcalls)"
done
