#!/usr/bin/env bash
# A soak of the client: the development server's traffic mode against the
# soak hall (content/soak), headless, for the given minutes (default 60).
#
#   bench/soak.sh [minutes] [--build DIR] [--cycle SECONDS] [--heaptrack] [--keep]
#
# The run folder is a copy of the demo installation (under the build
# directory) whose hall is the soak hall, with a login line of its own to a
# development server on free loopback ports. The server sends the hall 200
# numbered, checksummed messages a second, a burst of 2,000 and a round of
# faults each cycle (default 60 s: the hall connection closed, closed and reset
# in the middle of a message, a message written a byte at a time, the picture
# server not reading for 20 s while the hall sends it pictures, the game
# connection closed, the hall down with reconnects refused past a keep-alive),
# and the game connection a stream of its own. The hall checks every message,
# echoes every tenth and reports its counters; the client's RssAnon,
# descriptors and threads are sampled every 10 s.
#
# Printed: messages sent, received, echoed, lost, duplicated, corrupted;
# keep-alives seen against expected; each fault's outcome; RssAnon,
# descriptors and threads at the start (minute 1) and at the end, with the
# slope over the second half. Exit status 1 when a message was lost,
# duplicated or corrupted, an echo was wrong, or the client holds more
# descriptors at the end than at the start.
#
#   --build DIR   the build directory (default build/release; the targets are
#                 built when missing)
#   --cycle S     the cycle of bursts and faults in seconds (default 60)
#   --heaptrack   run the client under heaptrack (its file in the run folder,
#                 which is kept)
#   --keep        keep the run folder (logs, samples, the figures)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build=$root/build/release
minutes=60
cycle=60
keep=0
heaptrack=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --cycle) cycle=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --heaptrack) heaptrack=1; keep=1; shift ;;
    -h|--help) sed -n '2,30p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    [0-9]*) minutes=$1; shift ;;
    *) echo "soak.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
seconds=$(awk -v m="$minutes" 'BEGIN { printf "%d", m * 60 }')
mkdir -p "$build"
build=$(cd "$build" && pwd)

bin=$build/bin
if [[ ! -x "$bin/client" || ! -f "$bin/soak/hall/Script/script.tqp" || ! -x "$bin/tqpack" ]]; then
  preset=$(basename "$build")
  (cd "$root" && cmake --preset "$preset" >/dev/null &&
    cmake --build --preset "$preset" --target run_demo soak_hall tqpack >/dev/null)
fi

run=$(mktemp -d "$build/soak.XXXXXX")
client=""
server=""
cleanup() {
  if [[ -n "$client" ]] && kill -0 "$client" 2>/dev/null; then
    kill "$client" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$client" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$client" 2>/dev/null || true
  fi
  [[ -n "$server" ]] && kill "$server" 2>/dev/null || true
  wait 2>/dev/null || true
  if [[ $keep -eq 0 ]]; then rm -rf "$run"; else echo "soak.sh: the run folder is $run"; fi
}
trap cleanup EXIT

# The installation: the client (linked, so that its program directory is the
# run folder), the demo's files, the soak hall in place of the demo hall.
for f in client libTessel.so libTesselPlatform.so; do
  cp -l "$bin/$f" "$run/$f" 2>/dev/null || cp "$bin/$f" "$run/$f"
done
for f in local.ini game.ini reg.ini filekey.ini accounts.txt; do cp "$bin/$f" "$run/"; done
cp -r "$bin/skin" "$bin/hall" "$run/"
cp "$bin/soak/hall/Script/script.tqp" "$run/hall/Script/script.tqp"

"$bin/devserver" --login 0 --accounts "$run/accounts.txt" --hall 0 --game 0 --pic 0 --video 0 \
  --traffic "$seconds" --traffic-cycle "$cycle" --traffic-report "$run/figures.txt" \
  >"$run/devserver.out" 2>"$run/devserver.log" &
server=$!
login_port=""
for _ in $(seq 1 100); do
  login_port=$(sed -n 's/^devserver: login listening on .*:\([0-9]*\)$/\1/p' "$run/devserver.out")
  [[ -n "$login_port" ]] && break
  sleep 0.1
done
if [[ -z "$login_port" ]]; then
  cat "$run/devserver.log" >&2
  echo "soak.sh: the development server did not start" >&2
  exit 1
fi

# The login package: the demo's dialog skins and a line to this server.
mkdir -p "$run/login"
"$bin/tqpack" extract "$bin/login.tqp" Login.luac msgRes.luac OpationDlg.luac -o "$run/login" >/dev/null
cat >"$run/login/server.luac" <<EOF
Login_Server = { { EnName = "DX", Count = 1, Address1 = "127.0.0.1:$login_port" } }
EOF
"$bin/tqpack" create "$run/login.tqp" "$run/login" >/dev/null
"$bin/democonfig" --dir "$run" --account demo --password demo123 --line DX1 >/dev/null

launcher=()
if [[ $heaptrack -eq 1 ]]; then
  launcher=(heaptrack -o "$run/heaptrack.client")
fi
# A runtime folder of its own: the client's single-instance lock lives there,
# so that a soak runs beside other clients (and tests) of this user.
mkdir -m 700 "$run/runtime"
(cd "$run" && XDG_RUNTIME_DIR="$run/runtime" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} \
  exec "${launcher[@]}" ./client -n) >"$run/client.log" 2>&1 &
client=$!
if [[ $heaptrack -eq 1 ]]; then
  # heaptrack starts the client as its child.
  for _ in $(seq 1 100); do
    pid=$(pgrep -P "$client" -x client || true)
    [[ -n "$pid" ]] && break
    sleep 0.1
  done
  [[ -n "$pid" ]] && sampled=$pid || sampled=$client
else
  sampled=$client
fi

echo "soak.sh: $minutes min of traffic (cycle $cycle s), client pid $sampled, run folder $run"
# One sample: seconds, RssAnon kB, descriptors, threads.
echo "seconds,rss_anon_kb,descriptors,threads" >"$run/samples.csv"
start=$(date +%s)
while kill -0 "$server" 2>/dev/null; do
  if ! kill -0 "$sampled" 2>/dev/null; then
    echo "soak.sh: the client ended early" >&2
    tail -20 "$run/client.log" >&2
    exit 1
  fi
  now=$(($(date +%s) - start))
  anon=$(awk '$1 == "RssAnon:" { print $2 }' "/proc/$sampled/status")
  threads=$(awk '$1 == "Threads:" { print $2 }' "/proc/$sampled/status")
  fds=$(ls "/proc/$sampled/fd" | wc -l)
  echo "$now,$anon,$fds,$threads" >>"$run/samples.csv"
  sleep 10
done
wait "$server" || true
server=""

if [[ ! -s "$run/figures.txt" ]]; then
  tail -20 "$run/devserver.log" >&2
  echo "soak.sh: the development server printed no figures" >&2
  exit 1
fi
sed 's/^soak: //' "$run/figures.txt"

# Start (the first sample after a minute, when the hall is up), end, highest,
# and the least-squares slope in kB a minute over the second half. The
# descriptors at the end are held against the most seen in the first half:
# faults close connections for a while, a leak keeps what it took.
awk -F, '
  NR == 1 { next }
  { n++; t[n] = $1; anon[n] = $2; fd[n] = $3; th[n] = $4 }
  function slope(from, to, k, m, st, sv, stt, stv) {
    m = 0; st = sv = stt = stv = 0
    for (k = from; k <= to; ++k) { m++; st += t[k]; sv += anon[k]; stt += t[k] * t[k]; stv += t[k] * anon[k] }
    if (m < 2 || m * stt - st * st == 0) return 0
    return (m * stv - st * sv) / (m * stt - st * st) * 60
  }
  END {
    s = 1
    while (s < n && t[s] < 60) s++
    hi = anon[s]
    for (k = s; k <= n; ++k) if (anon[k] > hi) hi = anon[k]
    half = s + int((n - s) / 2)
    early = 0
    for (k = 1; k <= half; ++k) if (t[k] >= 20 && fd[k] > early) early = fd[k]
    printf "client RssAnon kB at %d s %d, at the end (%d s) %d, highest %d; slope over the second half %.1f kB/min\n",
           t[s], anon[s], t[n], anon[n], hi, slope(half, n)
    printf "client descriptors at %d s %d (most in the first half %d), at the end %d; threads %d and %d\n",
           t[s], fd[s], early, fd[n], th[s], th[n]
    if (fd[n] > early) { print "descriptors: FAILED (more at the end than in the first half)"; exit 1 }
    print "descriptors: ok"
  }
' "$run/samples.csv" | tee "$run/memory.txt"
status=0
grep -q "^descriptors: ok" "$run/memory.txt" || status=1
grep -q "^soak: messages ok" "$run/figures.txt" || status=1
exit $status
