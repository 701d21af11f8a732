#!/bin/sh
# Drawing benchmark: the same workload (N textured, alpha-blended 16 x 16 quads
# per frame at 800 x 600 from a 32 x 32 texture, 100 frames) in this engine and
# in LÖVE 11.4, on the same machine and video driver, in one run.
#
#   bench/draw.sh [build-dir] [N...]
#
# The build directory (default build/bench) is configured with benchmarks and
# the bench_draw program built in it when missing. Both programs run on SDL's
# offscreen driver when it gives an OpenGL context, else under xvfb-run.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build/bench}
[ $# -gt 0 ] && shift
counts=${*:-1000 10000}
frames=${BENCH_FRAMES:-100}

if [ ! -x "$build/bin/bench_draw" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSEL_BENCH=ON >/dev/null
    cmake --build "$build" --target bench_draw -j2 >/dev/null
    if grep -q bench_draw_lua "$build/build.ninja" 2>/dev/null; then
        cmake --build "$build" --target bench_draw_lua -j2 >/dev/null
    fi
fi
if ! command -v love >/dev/null 2>&1; then
    echo "love is not installed (tools/setup/install-deps.sh --bench installs it)" >&2
    exit 1
fi

# Pick the video driver once, for both programs.
runner=""
export SDL_VIDEODRIVER=offscreen
if ! "$build/bin/bench_draw" --frames=1 1 >/dev/null 2>&1 || \
   ! BENCH_N=1 BENCH_FRAMES=1 love "$here/love" >/dev/null 2>&1; then
    unset SDL_VIDEODRIVER
    runner="xvfb-run -a -s '-screen 0 1024x768x24'"
fi

BENCH_N=$(echo $counts | tr ' ' ',')
BENCH_FRAMES=$frames
export BENCH_N BENCH_FRAMES
engine_out=$(eval "$runner" '"$build/bin/bench_draw"' --frames="$frames" $counts)
# The same workload driven from a Lua loop through the engine's table, when built.
lua_out=""
if [ -x "$build/bin/bench_draw_lua" ]; then
    lua_out=$(eval "$runner" '"$build/bin/bench_draw_lua"' --frames="$frames" $counts 2>/dev/null || true)
fi
love_out=$(eval "$runner" love '"$here/love"' | grep '^love ')

echo "driver: ${SDL_VIDEODRIVER:-x11 (xvfb)}, $frames frames, $(nproc) cores"
printf '%8s %14s %14s %8s %16s %14s %14s\n' N engine-ms/frame love-ms/frame ratio engine-drawcalls state-changes love-drawcalls
for n in $counts; do
    e=$(echo "$engine_out" | grep "^engine N=$n ")
    l=$(echo "$love_out" | grep "^love N=$n ")
    ems=$(echo "$e" | sed 's/.*ms\/frame=\([0-9.]*\).*/\1/')
    ecalls=$(echo "$e" | sed 's/.*drawcalls=\([0-9]*\).*/\1/')
    echanges=$(echo "$e" | sed 's/.*statechanges=\([0-9]*\).*/\1/')
    lms=$(echo "$l" | sed 's/.*ms\/frame=\([0-9.]*\).*/\1/')
    lcalls=$(echo "$l" | sed 's/.*drawcalls=\([0-9]*\).*/\1/')
    ratio=$(awk -v a="$ems" -v b="$lms" 'BEGIN { printf "%.3f", a / b }')
    printf '%8s %14s %14s %8s %16s %14s %14s\n' "$n" "$ems" "$lms" "$ratio" "$ecalls" "$echanges" "$lcalls"
done
if [ -n "$lua_out" ]; then
    echo "driven from Lua (TQEngine.TextureRenderEx per quad), against LÖVE drawing from Lua:"
    for n in $counts; do
        x=$(echo "$lua_out" | grep "^engine-lua N=$n " || true)
        [ -n "$x" ] || continue
        xms=$(echo "$x" | sed 's/.*ms\/frame=\([0-9.]*\).*/\1/')
        lms=$(echo "$love_out" | grep "^love N=$n " | sed 's/.*ms\/frame=\([0-9.]*\).*/\1/')
        printf '%8s %14s %14s %8s\n' "$n" "$xms" "$lms" "$(awk -v a="$xms" -v b="$lms" 'BEGIN { printf "%.3f", a / b }')"
    done
fi
