#!/usr/bin/env bash
# Runs every test of a build directory, on a private virtual display when there is no real one.
set -euo pipefail
build_dir=$1
here=$(cd "$(dirname "$0")" && pwd)
cd "$build_dir"
if [ -n "${DISPLAY:-}" ]; then
    exec ctest --output-on-failure -j "$(nproc)"
fi
exec "$here/with-display.sh" ctest --output-on-failure -j "$(nproc)"
