#!/usr/bin/env bash
# Runs the game from the build directory. With a display it opens the window as usual; without
# one it plays a bounded demo on a virtual display and writes a screenshot.
set -uo pipefail
build_dir=$1; shift
here=$(cd "$(dirname "$0")" && pwd)
cd "$build_dir" || exit 1

if [ -n "${DISPLAY:-}" ]; then
    exec ./quorvo-space "$@"
fi

args=("$@")
case " $* " in *" --frames="*|*" --duration="*) ;; *) args+=(--duration=10) ;; esac
case " $* " in *" --screenshot="*) ;; *) args+=(--screenshot=screenshot.png) ;; esac
echo "No display: playing a short demo on a virtual display."
"$here/with-display.sh" ./quorvo-space "${args[@]}"
status=$?
for a in "${args[@]}"; do
    case "$a" in --screenshot=*)
        shot=${a#--screenshot=}
        [ "${shot#/}" = "$shot" ] && shot="$PWD/$shot"
        [ -f "$shot" ] && echo "The last frame is in $shot" ;;
    esac
done
exit $status
