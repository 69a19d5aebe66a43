#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a fixed number of inputs over its seed corpus,
# so that the targets keep working. Longer runs: tools/run-fuzz.sh build-fuzz 1000000
set -euo pipefail
build_dir=$1
runs=${2:-2000}
root=$(cd "$(dirname "$0")/.." && pwd)
for target in "$build_dir"/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus="$root/fuzz/corpus/${name#fuzz_}"
    work=$(mktemp -d)
    [ -d "$corpus" ] && cp -r "$corpus/." "$work/"
    if [ "$name" = fuzz_model_import ]; then
        # Mutations reach Assimp's own readers, which crash within seconds on bad input (see
        # fuzz_model_import.cpp): the smoke run only replays the seeds; fuzz-long.sh mutates.
        echo "fuzz: $name (seeds only)"
        "$target" "$work"/* > "$work.log" 2>&1 || { cat "$work.log"; rm -rf "$work" "$work.log"; exit 1; }
        rm -rf "$work" "$work.log"
        continue
    fi
    echo "fuzz: $name ($runs runs)"
    "$target" -runs="$runs" -seed=1 "$work" > "$work.log" 2>&1 || { cat "$work.log"; rm -rf "$work" "$work.log"; exit 1; }
    rm -rf "$work" "$work.log"
done
