#!/bin/sh
# GUI text benchmark: the engine's GUI (bench_gui) against LÖVE 11.4 printing
# the same text from Lua (bench/love-gui), with the same font file and size,
# on the same machine and video driver, in one run.
#
#   bench/gui.sh [build-dir]
#
# 宋体 14 is drawn from the face fontconfig gives the engine for it (WenQuanYi
# Zen Hei Sharp, a face of a collection); LÖVE opens only the first face of a
# collection, so it gets that face written out as a font file of its own.
# Both programs run BENCH_RUNS times (default 5) in turn, and each figure is the
# median of its runs, so that a passing load spike on the machine does not
# decide the comparison. The load average is printed before and after.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build/bench}
frames=${BENCH_FRAMES:-100}
runs=${BENCH_RUNS:-5}
size=14

if [ ! -x "$build/bin/bench_gui" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSEL_BENCH=ON >/dev/null
    cmake --build "$build" --target bench_gui -j2 >/dev/null
fi
if ! command -v love >/dev/null 2>&1; then
    echo "love is not installed (tools/setup/install-deps.sh --bench installs it)" >&2
    exit 1
fi

# The face the engine draws 宋体 with (the same choice platform/font makes).
match=$(fc-match "WenQuanYi Zen Hei Sharp" family file index)
file=$(echo "$match" | sed -n 's/.*:file=\([^:]*\).*/\1/p')
index=$(echo "$match" | sed -n 's/.*:index=\([0-9]*\).*/\1/p')
case "$match" in
*"Zen Hei Sharp"*) ;;
*) echo "WenQuanYi Zen Hei Sharp is not installed (fonts-wqy-zenhei)" >&2; exit 1 ;;
esac
face=$(mktemp --suffix=.ttf)
trap 'rm -f "$face"' EXIT
python3 "$here/ttc_face.py" "$file" "${index:-0}" "$face"
BENCH_FONT=$face BENCH_SIZE=$size BENCH_FRAMES=$frames
export BENCH_FONT BENCH_SIZE BENCH_FRAMES

runner=""
export SDL_VIDEODRIVER=offscreen
if ! "$build/bin/bench_gui" --frames=1 >/dev/null 2>&1 || \
   ! BENCH_FRAMES=1 love "$here/love-gui" >/dev/null 2>&1; then
    unset SDL_VIDEODRIVER
    runner="xvfb-run -a -s '-screen 0 1024x768x24'"
fi

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
engine_out="" love_out=""
i=0
while [ "$i" -lt "$runs" ]; do
    engine_out="$engine_out
$(eval "$runner" '"$build/bin/bench_gui"' --frames="$frames" 2>/dev/null | grep -E '^(text|first|gui) ')"
    love_out="$love_out
$(eval "$runner" love '"$here/love-gui"' 2>/dev/null | grep '^love ')"
    i=$((i + 1))
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# median <output> <prefix> <field>: the median of a field over the runs' lines
# that start with <prefix>; first: the field of the first such line.
median() {
    echo "$1" | grep "^$2 " | sed "s/.* $3=\([0-9.]*\).*/\1/" | sort -n |
        awk '{ v[NR] = $1 } END { if (NR == 0) exit; if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
first() {
    echo "$1" | grep "^$2 " | head -n 1 | sed "s/.* $3=\([0-9.]*\).*/\1/"
}
ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "-" }'
}
maxof() {
    echo "$1" | grep "^$2 " | sed "s/.* $3=\([0-9.]*\).*/\1/" | sort -n | tail -n 1
}

echo "driver: ${SDL_VIDEODRIVER:-x11 (xvfb)}, $frames frames, $(nproc) cores, median of $runs runs"
echo "font: $(basename "$file") face $index at $size px; load average before $load_before, after $load_after"
printf '%-28s %12s %12s %8s %14s %12s\n' workload engine-ms love-ms ratio engine-calls love-calls
et=$(median "$engine_out" text "ms\/frame")
lt=$(median "$love_out" "love text" "ms\/frame")
printf '%-28s %12s %12s %8s %14s %12s\n' "cached text, 2000 glyphs" "$et" "$lt" "$(ratio "$et" "$lt")" \
    "$(first "$engine_out" text drawcalls)" "$(first "$love_out" "love text" drawcalls)"
ef=$(median "$engine_out" first "ms\/frame")
lf=$(median "$love_out" "love first" "ms\/frame")
printf '%-28s %12s %12s %8s\n' "first use, 200 CJK glyphs" "$ef" "$lf" "$(ratio "$ef" "$lf")"
# Each run's worst first-use frame: the median over the runs, and the worst of all.
printf '%-28s %12s %12s\n' "  worst frame, median" "$(median "$engine_out" first worst)" \
    "$(median "$love_out" "love first" worst)"
printf '%-28s %12s %12s\n' "  worst frame, all runs" "$(maxof "$engine_out" first worst)" \
    "$(maxof "$love_out" "love first" worst)"
eg=$(median "$engine_out" gui "elements=300 ms\/frame")
ed=$(median "$engine_out" gui "direct ms\/frame")
printf '%-28s %12s %12s %8s %14s\n' "static GUI, 300 elements" "$eg" "direct $ed" "$(ratio "$eg" "$ed")" \
    "$(first "$engine_out" gui drawcalls) / $(first "$engine_out" gui directcalls)"
