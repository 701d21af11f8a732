#!/usr/bin/env bash
# Builds everything and runs the whole test suite.
#   ./test.sh                 debug build (preset "dev")
#   ./test.sh --preset asan   AddressSanitizer + UndefinedBehaviorSanitizer build
# Installs the Debian packages it needs first (tools/setup/install-deps.sh).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
preset=dev
while (($#)); do
  case "$1" in
    --preset) preset="$2"; shift 2 ;;
    --asan) preset=asan; shift ;;
    -h|--help) sed -n '2,5p' "$0"; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
tools/setup/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
# No display is needed: windows and GL contexts use SDL's offscreen driver.
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
if [[ "$preset" == asan ]]; then
  # intercept_tls_get_addr=0: see tests/support/SanitizerOptions.cpp.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
fi
# Every skipped test is recorded with the part of the machine it missed
# (tests/support/MissingPart.h) and listed at the end, program by program.
# Where TESSEL_REQUIRE claims parts, a skip that names none fails the run too.
export TESSEL_SKIP_LOG="$PWD/build/$preset/skipped-tests.txt"
: >"$TESSEL_SKIP_LOG"
status=0
ctest --preset "$preset" -j"$(nproc)" || status=$?
if [[ -s "$TESSEL_SKIP_LOG" ]]; then
  echo "Skipped tests:"
  sort "$TESSEL_SKIP_LOG" | awk -F'\t' '$1 != program { program = $1; print "  " program } { print "    " $2 ": " $3 }'
  if [[ -n "${TESSEL_REQUIRE:-}" ]] && grep -qvE '\[[a-z0-9-]+\]$' "$TESSEL_SKIP_LOG"; then
    echo "a test skipped without naming the part it missed (SKIP_WITHOUT in tests/support/MissingPart.h)" >&2
    status=1
  fi
else
  echo "No test skipped."
fi
exit "$status"
