#!/usr/bin/env bash
# Runs every test of a build directory, on a virtual display when there is no real one.
set -euo pipefail
build_dir=$1
cd "$build_dir"
if [ -n "${DISPLAY:-}" ]; then
    exec ctest --output-on-failure -j "$(nproc)"
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$(nproc)"
