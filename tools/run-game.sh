#!/usr/bin/env bash
# Runs the game from the build directory. With a display it opens the window as usual; without
# one it plays a bounded demo on a virtual display and writes a screenshot.
set -uo pipefail
build_dir=$1; shift
cd "$build_dir" || exit 1

if [ -n "${DISPLAY:-}" ]; then
    exec ./quorvo-space "$@"
fi

args=("$@")
case " $* " in *" --frames="*|*" --duration="*) ;; *) args+=(--duration=10) ;; esac
case " $* " in *" --screenshot="*) ;; *) args+=(--screenshot=screenshot.png) ;; esac
echo "No display: playing a short demo on a virtual display (xvfb-run)."
xvfb-run -a -s "-screen 0 1280x1024x24" ./quorvo-space "${args[@]}"
status=$?
for a in "${args[@]}"; do
    case "$a" in --screenshot=*)
        shot=${a#--screenshot=}
        [ "${shot#/}" = "$shot" ] && shot="$PWD/$shot"
        [ -f "$shot" ] && echo "The last frame is in $shot" ;;
    esac
done
exit $status
