# Sourced by the benchmarks that run the client on the demo installation
# (startup.sh, memory.sh): the build they need and the development server on
# the demo's login port. Each function takes the calling script's name for its
# messages.

# The client and the demo installation in $bin, built in the bench preset when
# missing there.
bench_demo_build() {
  local name=$1
  if [[ ! -x "$bin/client" || ! -f "$bin/hall/Script/script.tqp" ]]; then
    if [[ "$build" == "$root/build/bench" ]]; then
      (cd "$root" && cmake --preset bench >/dev/null && cmake --build --preset bench --target run_demo >/dev/null)
    else
      echo "$name: no client in $bin (build the run_demo target)" >&2
      exit 1
    fi
  fi
}

# Starts the development server on $login_port with its log in $run and sets
# $server to its process; exits when it does not start.
bench_start_server() {
  local name=$1
  "$bin/devserver" --login "$login_port" --accounts "$bin/accounts.txt" --hall 0 --pic 0 --video 0 \
    >"$run/devserver.log" 2>&1 &
  server=$!
  for _ in $(seq 1 100); do
    grep -q "login listening" "$run/devserver.log" && return 0
    if ! kill -0 "$server" 2>/dev/null; then
      cat "$run/devserver.log" >&2
      echo "$name: the development server did not start (is port $login_port taken?)" >&2
      exit 1
    fi
    sleep 0.1
  done
}
