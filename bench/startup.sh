#!/usr/bin/env bash
# Start-up of the client to the demo hall's first frame: runs `client -n` on
# the demo installation without a display (SDL's offscreen driver, auto-login
# as demo against the development server on loopback, as run.sh starts it)
# BENCH_RUNS times (default 5) and prints, for each step the client marks
# (TESSEL_STARTUP_LOG), the median milliseconds from the process's start, and
# the median of the whole.
#
#   bench/startup.sh [--build DIR] [--runs N]
#
# The steps: main (libraries loaded and constructed), windowing, login dialog
# (shown), login ended (the exchange with the login server), engine created,
# engine initiated (GL context, device, fonts), hall scripts (packages, script
# loading, the first GUI build), first hall frame. Each run ends after the
# hall's 50th frame (TESSEL_HALL_SCREENSHOT). The port of the demo's login
# lines (19001) must be free.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
# shellcheck source=demo-run.sh
source "$here/demo-run.sh"
build=$root/build/bench
runs=${BENCH_RUNS:-5}
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "startup.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

bin=$build/bin
bench_demo_build startup.sh

login_port=19001 # the port of the demo's "server.luac" lines
run=$(mktemp -d -t startup.XXXXXX)
server=""
cleanup() {
  [[ -n "$server" ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null || true
  "$bin/democonfig" --dir "$bin" --account demo --password demo123 --line DX1 --no-auto-login >/dev/null 2>&1 || true
  rm -f "$bin/startup-hall.png"
  rm -rf "$run"
}
trap cleanup EXIT

bench_start_server startup.sh
"$bin/democonfig" --dir "$bin" --account demo --password demo123 --line DX1 >/dev/null
# A runtime folder of its own: the client's single-instance lock lives there,
# so a client another user of the machine runs does not end these at once.
mkdir -m 700 "$run/runtime"
export XDG_RUNTIME_DIR=$run/runtime

echo "startup.sh: load before: $(cut -d' ' -f1-3 /proc/loadavg)"
# The launcher reads the clock the client marks its steps on (CLOCK_MONOTONIC)
# just before it starts the process.
python3 - "$bin" "$runs" <<'EOF'
import os, statistics, subprocess, sys, time

bin_dir, runs = sys.argv[1], int(sys.argv[2])
env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER=os.environ.get("SDL_AUDIODRIVER", "dummy"),
           TESSEL_STARTUP_LOG="1", TESSEL_HALL_SCREENSHOT="startup-hall.png")
steps, order = {}, []
for run in range(runs):
    start = time.clock_gettime(time.CLOCK_MONOTONIC) * 1000.0
    proc = subprocess.run([os.path.join(bin_dir, "client"), "-n"], cwd=bin_dir, env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)
    seen = {}
    for line in proc.stderr.decode("utf-8", "replace").splitlines():
        if line.startswith("startup: "):
            name, _, ms = line[len("startup: "):].rpartition(" ")
            seen.setdefault(name, float(ms) - start)
    if "first hall frame" not in seen:
        sys.stderr.write(proc.stderr.decode("utf-8", "replace"))
        sys.exit("startup.sh: run %d did not reach the hall's first frame" % (run + 1))
    for name, ms in seen.items():
        if name not in steps:
            order.append(name)
        steps.setdefault(name, []).append(ms)
    print("run %d: first hall frame %.1f ms" % (run + 1, seen["first hall frame"]))
print("%-18s %10s %10s %10s" % ("step", "median ms", "lowest", "highest"))
for name in order:
    v = steps[name]
    print("%-18s %10.1f %10.1f %10.1f" % (name, statistics.median(v), min(v), max(v)))
EOF
echo "startup.sh: load after: $(cut -d' ' -f1-3 /proc/loadavg)"
