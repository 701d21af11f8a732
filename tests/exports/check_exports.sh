#!/usr/bin/env bash
# The engine library exports its classes and nothing of the platform layer or
# the tests.
set -euo pipefail
lib="$1"
symbols="$(nm -DC --defined-only "$lib")"
for cls in CTQVector CTQSize CTQRect CTQColor CTQRandom CStrConvert CTQLogger CTQLogManager CTQAllocator \
           CTQPFileLoader CTQPackageList CTQScriptFile; do
  grep -q "$cls::" <<<"$symbols" || { echo "missing export: $cls" >&2; exit 1; }
done
if grep -E ' [A-Za-z] (platform|testing|testsupport)::' <<<"$symbols"; then
  echo "platform or test symbols exported" >&2
  exit 1
fi
grep -q " CreateEngineObject(" <<<"$symbols" || { echo "missing export: CreateEngineObject" >&2; exit 1; }
grep -q " GameWndProc(" <<<"$symbols" || { echo "missing export: GameWndProc" >&2; exit 1; }
echo "exports ok"
