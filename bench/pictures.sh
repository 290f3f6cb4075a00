#!/usr/bin/env bash
# The network picture of two builds side by side: the cost of -w on the
# realistic 1000 x 50000 set (about 800 haplotypes), timed by hyperfine in
# one run, and the measures of the pictures (crossings, lines under
# circles, overlaps, spread of length per step) of both builds on the
# same files.
#
#   bench/pictures.sh OLD_TARVELLO NEW_TARVELLO MEASURES [FILE...]
#
# MEASURES is tarvello_svg_measures of a test build
# (build/tests/unit/tarvello_svg_measures); each FILE is an alignment to draw
# with both builds as well. Scratch folder: BENCH_DIR (/tmp/tarvello-bench),
# under pictures/.
set -euo pipefail

[ $# -ge 3 ] || { sed -n '2,14p' "$0" >&2; exit 2; }
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OLD=$(realpath "$1") NEW=$(realpath "$2") MEASURES=$(realpath "$3")
shift 3
SCRATCH=${BENCH_DIR:-/tmp/tarvello-bench}/pictures
mkdir -p "$SCRATCH/old" "$SCRATCH/new"
g++ -O2 -o "$SCRATCH/generate" "$ROOT/bench/generate.cpp"
SET=real_1000x50000
[ -f "$SCRATCH/$SET.phy" ] || "$SCRATCH/generate" realistic 1000 50000 3 "$SCRATCH/$SET"
FILES=("$SCRATCH/$SET.phy" "$@")

cd "$SCRATCH"
hyperfine -N --warmup 3 --runs 30 --export-markdown "$SCRATCH/cost.md" \
    -n "old, no picture" "$OLD $SET.phy" \
    -n "old -w" "$OLD $SET.phy -w" \
    -n "new, no picture" "$NEW $SET.phy" \
    -n "new -w" "$NEW $SET.phy -w"
cat "$SCRATCH/cost.md"

for side in old new; do
    binary=$OLD
    [ $side = new ] && binary=$NEW
    for file in "${FILES[@]}"; do
        cp "$file" "$SCRATCH/$side/"
        (cd "$SCRATCH/$side" && "$binary" "$(basename "$file")" -w >/dev/null 2>&1)
    done
    echo
    echo "$side:"
    "$MEASURES" "$SCRATCH/$side"/*.svg
done
