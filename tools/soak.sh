#!/usr/bin/env bash
# Soak test: soak.sh MINUTES [BUILD_DIR]
# Plays the game for MINUTES of wall-clock time at a fixed dt with a script that, every few
# seconds of game time, switches the camera mode, the anti-aliasing and SSAO and pauses and
# resumes. Resident memory is sampled every 10 s; at the end the game is stopped with SIGTERM,
# shuts down cleanly and counts the GL objects still alive. Prints the samples, the memory growth
# after the first minute and the census; exits non-zero when the growth is above 1 %, when GL
# objects are left or when the game does not end cleanly.
set -uo pipefail
minutes=${1:?usage: soak.sh MINUTES [BUILD_DIR]}
here=$(cd "$(dirname "$0")" && pwd)
build_dir=$(cd "${2:-$here/../build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A cycle of 1200 frames (20 s at 60 frames a second), repeated for far longer than any soak.
awk 'BEGIN {
    split("F1 F2 F3 F8 F9 F7 F10 F10 Space Space", keys, " ");
    for (cycle = 0; cycle < 5000; ++cycle)
        for (i = 1; i <= 10; ++i) {
            f = cycle * 1200 + i * 120;
            print f " press " keys[i]; print f + 2 " release " keys[i];
        }
}' > "$work/keys.txt"

if [ -n "${DISPLAY:-}" ]; then run=(); else run=("$here/with-display.sh"); fi
cd "$build_dir" || exit 1
"${run[@]}" ./quorvo-space console --seed=1 --fixed-dt=0.0166 --input-script="$work/keys.txt" --gl-census \
    > "$work/game.log" 2>&1 &
launcher=$!

# The game is the launcher itself on a real display, its child under with-display.sh.
game=""
for _ in $(seq 1 100); do
    game=$(pgrep -n -f "^\./quorvo-space console --seed=1 --fixed-dt=0.0166 --input-script=$work/keys.txt" || true)
    [ -n "$game" ] && break
    sleep 0.1
done
if [ -z "$game" ]; then echo "soak: the game did not start"; cat "$work/game.log"; exit 1; fi

rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$game/status" 2>/dev/null; }
samples=()
end=$((SECONDS + minutes * 60))
while [ "$SECONDS" -lt "$end" ]; do
    sleep 10
    kb=$(rss)
    if [ -z "$kb" ]; then echo "soak: the game ended early"; tail -20 "$work/game.log"; exit 1; fi
    samples+=("$kb")
    echo "soak: $((${#samples[@]} * 10)) s  rss=${kb} kB"
done
kill -TERM "$game"
wait "$launcher"
status=$?

census=$(grep "GL objects left at exit:" "$work/game.log" || true)
left=$(sed -n 's/.*GL objects left at exit: total=\([0-9]*\).*/\1/p' <<<"$census")
# Growth from the first sample after one minute to the last sample.
first=${samples[5]:-${samples[0]}}
last=${samples[-1]}
growth=$(awk -v a="$first" -v b="$last" 'BEGIN { printf "%.2f", (b - a) * 100.0 / a }')
echo "soak: ${minutes} min, rss after 1 min ${first} kB, at the end ${last} kB, growth ${growth} %"
echo "soak: ${census:-no GL census was printed}"
echo "soak: exit code $status"
fail=0
awk -v g="$growth" 'BEGIN { exit !(g > 1.0) }' && { echo "soak: memory grew by more than 1 %"; fail=1; }
[ "${left:-1}" = 0 ] || { echo "soak: GL objects were left at exit"; fail=1; }
[ "$status" = 0 ] || { echo "soak: the game did not end cleanly"; tail -20 "$work/game.log"; fail=1; }
exit $fail
