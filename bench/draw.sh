#!/bin/sh
# Drawing benchmark: the same workload (N textured, alpha-blended quads per
# frame at 800 x 600 from a 32 x 32 texture, 100 frames) in this engine and in
# LÖVE 11.4, on the same machine and video driver, in one run.
#
#   bench/draw.sh [build-dir] [N...]
#
# Two workloads: 16 x 16 quads, where filling the pixels costs most (fill-bound),
# and 2 x 2 quads, where handing each quad to the video driver does
# (submission-bound). Without arguments both run: 16 x 16 at N = 1000 and
# 10000, 2 x 2 at N = 20000 and 50000. With N given, or with BENCH_QUAD=<side>
# (pixels) set, one side (default 16) runs at those N (default 1000 10000).
#
# Beside LÖVE runs the floor (bench_gl_floor): the same quads straight through
# OpenGL from a buffer filled once, the fastest way the driver draws them,
# which no engine can beat; the engine's ratio to it is printed beside its
# ratio to LÖVE.
#
# The programs run BENCH_RUNS times (default 5) in turn, and each figure is
# the median of its runs, so that a passing load spike on the machine does not
# decide the comparison. The load average is printed before and after.
#
# The build directory (default build/bench) is configured with benchmarks and
# the bench_draw program built in it when missing. Both programs run on SDL's
# offscreen driver when it gives an OpenGL context, else under xvfb-run.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build/bench}
[ $# -gt 0 ] && shift
frames=${BENCH_FRAMES:-100}
# The workloads as side:count words.
workloads=""
if [ $# -eq 0 ] && [ -z "${BENCH_QUAD:-}" ]; then
    workloads="16:1000 16:10000 2:20000 2:50000"
else
    for n in ${*:-1000 10000}; do
        workloads="$workloads ${BENCH_QUAD:-16}:$n"
    done
fi
sides=$(for w in $workloads; do echo "${w%%:*}"; done | awk '!seen[$0]++')
# counts_of <side>: the counts of one side's workloads.
counts_of() {
    for w in $workloads; do
        if [ "${w%%:*}" = "$1" ]; then printf '%s ' "${w#*:}"; fi
    done
}

if [ ! -x "$build/bin/bench_draw" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSEL_BENCH=ON >/dev/null
    cmake --build "$build" --target bench_draw -j2 >/dev/null
    if grep -q bench_draw_lua "$build/build.ninja" 2>/dev/null; then
        cmake --build "$build" --target bench_draw_lua -j2 >/dev/null
    fi
fi
if [ ! -x "$build/bin/bench_gl_floor" ]; then
    cmake --build "$build" --target bench_gl_floor -j2 >/dev/null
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

BENCH_FRAMES=$frames
export BENCH_FRAMES
runs=${BENCH_RUNS:-5}
engine_out="" lua_out="" love_out="" floor_out=""
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
i=0
while [ "$i" -lt "$runs" ]; do
    for side in $sides; do
        counts=$(counts_of "$side")
        engine_out="$engine_out
$(eval "$runner" '"$build/bin/bench_draw"' --frames="$frames" --quad="$side" $counts 2>/dev/null)"
        # The same workload driven from a Lua loop through the engine's table, when built.
        if [ -x "$build/bin/bench_draw_lua" ]; then
            lua_out="$lua_out
$(eval "$runner" '"$build/bin/bench_draw_lua"' --frames="$frames" --quad="$side" $counts 2>/dev/null || true)"
        fi
        floor_out="$floor_out
$(eval "$runner" '"$build/bin/bench_gl_floor"' --frames="$frames" --quad="$side" $counts 2>/dev/null)"
        BENCH_N=$(echo $counts | tr ' ' ',') BENCH_QUAD=$side
        export BENCH_N BENCH_QUAD
        love_out="$love_out
$(eval "$runner" love '"$here/love"' | grep '^love ')"
    done
    i=$((i + 1))
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# median <output> <prefix> <field>: the median of a field over the lines of
# one program's runs for one N; first <output> <prefix> <field>: the field of
# the first run (the counts are the same in every run).
median() {
    echo "$1" | grep "^$2 " | sed "s/.*$3=\([0-9.]*\).*/\1/" | sort -n |
        awk '{ v[NR] = $1 } END { if (NR == 0) exit; if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
first() {
    echo "$1" | grep "^$2 " | head -n 1 | sed "s/.*$3=\([0-9.]*\).*/\1/"
}

echo "driver: ${SDL_VIDEODRIVER:-x11 (xvfb)}, $frames frames, $(nproc) cores, median of $runs runs"
echo "load average before $load_before, after $load_after"
# ratio <a> <b>: a / b, or "-" when either is missing.
ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b == 0) print "-"; else printf "%.3f", a / b }'
}
printf '%6s %8s %14s %14s %8s %14s %12s %16s %14s %14s\n' quad N engine-ms/frame love-ms/frame ratio \
    floor-ms/frame to-floor engine-drawcalls state-changes love-drawcalls
for w in $workloads; do
    side=${w%%:*} n=${w#*:}
    ems=$(median "$engine_out" "engine N=$n quad=$side" "ms\/frame")
    ecalls=$(first "$engine_out" "engine N=$n quad=$side" drawcalls)
    echanges=$(first "$engine_out" "engine N=$n quad=$side" statechanges)
    lms=$(median "$love_out" "love N=$n quad=$side" "ms\/frame")
    lcalls=$(first "$love_out" "love N=$n quad=$side" drawcalls)
    fms=$(median "$floor_out" "floor N=$n quad=$side" "ms\/frame")
    printf '%6s %8s %14s %14s %8s %14s %12s %16s %14s %14s\n' "${side}x$side" "$n" "$ems" "$lms" \
        "$(ratio "$ems" "$lms")" "$fms" "$(ratio "$ems" "$fms")" "$ecalls" "$echanges" "$lcalls"
done
if [ -n "$lua_out" ]; then
    echo "driven from Lua (TQEngine.TextureRenderEx per quad), against LÖVE drawing from Lua:"
    printf '%6s %8s %14s %14s %8s %12s %16s\n' quad N engine-ms/frame love-ms/frame ratio to-floor \
        engine-drawcalls
    for w in $workloads; do
        side=${w%%:*} n=${w#*:}
        xms=$(median "$lua_out" "engine-lua N=$n quad=$side" "ms\/frame")
        [ -n "$xms" ] || continue
        lms=$(median "$love_out" "love N=$n quad=$side" "ms\/frame")
        fms=$(median "$floor_out" "floor N=$n quad=$side" "ms\/frame")
        printf '%6s %8s %14s %14s %8s %12s %16s\n' "${side}x$side" "$n" "$xms" "$lms" "$(ratio "$xms" "$lms")" \
            "$(ratio "$xms" "$fms")" "$(first "$lua_out" "engine-lua N=$n quad=$side" drawcalls)"
    done
fi
