#!/usr/bin/env bash
# Runs every test of a sanitizer build: run-sanitized-tests.sh BUILD_DIR asan|tsan.
#
# The address build also checks for leaks at exit. Mesa's GL driver (swrast_dri.so) is loaded by
# libGL with dlopen and unloaded again when the last X display closes; the blocks it allocated
# when the context was made are then referenced only from the driver's own static data, which is
# no longer mapped when the leak checker scans at exit, so they are reported as leaks of an
# "<unknown module>". Loading the driver before the program keeps it mapped until the process
# ends: those blocks stay reachable and nothing needs to be suppressed. Any leak of ours is still
# reported. The driver does not come first in the library list then, so ASan's check of that
# order is turned off; it only guards against interposed allocators, and the driver has none.
#
# The driver also writes every program it links to its shader disk cache, on a thread of its own;
# at exit that thread is stopped with its queued writes dropped, and the copy of each program
# waiting there is reported as a leak from glLinkProgram (the first run of a shader not yet in the
# cache, so it comes and goes). The address suite runs with the disk cache off: nothing is queued
# and nothing needs to be suppressed. Programs are then compiled afresh in every test, which
# costs a few minutes of the suite.
#
# One kind of leak is suppressed (lsan-suppressions.txt, whose comment gives the reasoning): the
# blocks Assimp's importers leak while reading some of the viewer sweep's model files, allocated
# in frames wholly inside libassimp, below the importer's ReadFile. The engine's own leaks,
# including blocks of Assimp's types that the engine allocates, are still reported.
set -euo pipefail
build_dir=$1
kind=$2
here=$(cd "$(dirname "$0")" && pwd)

case "$kind" in
asan)
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
    export LSAN_OPTIONS="suppressions=$here/lsan-suppressions.txt:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
    export MESA_SHADER_CACHE_DISABLE=true
    driver=""
    for candidate in /usr/lib/*/dri/swrast_dri.so /usr/lib/dri/swrast_dri.so; do
        [ -f "$candidate" ] && { driver=$candidate; break; }
    done
    if [ -n "$driver" ]; then
        export QUORVO_PRELOAD="$driver"
    else
        echo "run-sanitized-tests: swrast_dri.so not found; the leak checker may report the GL driver's blocks" >&2
    fi
    ;;
tsan)
    # The GL driver's own races, and only those, are suppressed: see the file's comment.
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$here/tsan-suppressions.txt${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
    ;;
*)
    echo "usage: run-sanitized-tests.sh BUILD_DIR asan|tsan" >&2
    exit 2
    ;;
esac

cd "$build_dir"
run=(ctest --output-on-failure -j "$(nproc)")
# The preload is given to ctest and so to every test it starts, not to the display server.
[ -n "${QUORVO_PRELOAD:-}" ] && run=(env LD_PRELOAD="$QUORVO_PRELOAD" "${run[@]}")
if [ -n "${DISPLAY:-}" ]; then
    exec "${run[@]}"
fi
exec "$here/with-display.sh" "${run[@]}"
