#!/usr/bin/env bash
# Installs the Debian packages the project needs (build, tests, running the client).
# Runs apt-get update at most once and installs only what is missing, so a
# second run costs seconds. Needs root (or sudo) on Debian 12.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mapfile -t wanted < <(grep -v '^\s*#' "$here/packages.txt" | grep -v '^\s*$')
if [[ "${1:-}" == "--bench" ]]; then
  mapfile -t -O "${#wanted[@]}" wanted < <(grep -v '^\s*#' "$here/packages-bench.txt" | grep -v '^\s*$')
fi
# One install at a time: several checkouts building at once on one machine
# would otherwise meet at the package manager's lock.
exec 9>"${TMPDIR:-/tmp}/tessel-install-deps.lock"
flock 9
missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]} == 0)); then
  exit 0
fi
sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
echo "installing: ${missing[*]}" >&2
$sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >&2
