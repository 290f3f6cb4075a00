#!/usr/bin/env bash
# The bench past the limits: SARS-CoV-2-like alignments (bench/sarscov2.cpp)
# collapsed with --no-limits, side by side with seqkit and vsearch on the
# same FASTA file, in one run.
#
#   bench/scale.sh            # 10^5 x 29903
#   TAXA=20000 bench/scale.sh
#
# For each command: the wall time (median of RUNS runs), the peak resident
# memory (VmHWM) and the peak of its anonymous memory (RssAnon, sampled
# every 20 ms: the memory not counting the mapped input),
# then the haplotype counts checked against the distinct-row counts of the
# peers.
set -euo pipefail
cd "$(dirname "$0")/.."
BENCH_DIR=${BENCH_DIR:-/tmp/tarvello-scale}
TAXA=${TAXA:-100000}
SITES=${SITES:-29903}
SEED=${SEED:-1}
RUNS=${RUNS:-3}
THREADS=${THREADS:-4}
mkdir -p "$BENCH_DIR"

cmake -S . -B "$BENCH_DIR/build" -DCMAKE_BUILD_TYPE=Release -DTARVELLO_TESTS=OFF -DTARVELLO_BENCH=ON >/dev/null
cmake --build "$BENCH_DIR/build" -j "${BUILD_JOBS:-4}" >/dev/null
TARVELLO="$BENCH_DIR/build/tarvello"
DATA="$BENCH_DIR/sarscov2-$TAXA"
[ -f "$DATA.fasta" ] || "$BENCH_DIR/build/bench/sarscov2" "$TAXA" "$SITES" "$SEED" "$DATA"

# Runs a command once; prints "seconds peakRssKB peakAnonKB", the peaks
# from /proc/PID/status (VmHWM, and RssAnon sampled every 20 ms).
measure() {
  local start end peak=0 hwm=0 pid values
  start=$(date +%s.%N)
  "$@" >"$BENCH_DIR/stdout.txt" 2>"$BENCH_DIR/stderr.txt" &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    values=$(awk '/^RssAnon/ {a = $2} /^VmHWM/ {h = $2} END {print a + 0, h + 0}' "/proc/$pid/status" 2>/dev/null || true)
    if [ -n "$values" ]; then
      set -- $values
      [ "$1" -gt "$peak" ] && peak=$1
      [ "$2" -gt "$hwm" ] && hwm=$2
    fi
    sleep 0.02
  done
  wait "$pid"
  end=$(date +%s.%N)
  echo "$(echo "$end - $start" | bc) $hwm $peak"
}

# The median time of RUNS runs, with the memory of the last.
bench() {
  local tag=$1 label=$2; shift 2
  local times=() line
  for _ in $(seq "$RUNS"); do
    rm -f "$DATA.fasta.haps" "$BENCH_DIR"/peer.*
    line=$(measure "$@")
    times+=("${line%% *}")
  done
  local median
  median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  set -- $line
  printf '| %-34s | %8.2f | %8d | %8d |\n' "$label" "$median" "$(($2 / 1024))" "$(($3 / 1024))"
  echo "$tag $median" >>"$BENCH_DIR/times.txt"
}

rm -f "$BENCH_DIR/times.txt"
echo "data: $TAXA x $SITES, seed $SEED; machine: $(nproc) cores; median of $RUNS runs"
echo
echo "| command | seconds | peak RSS MB | peak anon MB |"
echo "|---|---|---|---|"
bench l0 "tarvello --no-limits (-l0)" "$TARVELLO" "$DATA.fasta" --no-limits
grep -o "Number of haplotypes = [0-9]*" "$BENCH_DIR/stdout.txt" >"$BENCH_DIR/haplotypes-l0.txt"
bench l0threads "tarvello --no-limits --threads=$THREADS" "$TARVELLO" "$DATA.fasta" --no-limits "--threads=$THREADS"
bench l1 "tarvello --no-limits -l1" "$TARVELLO" "$DATA.fasta" --no-limits -l1
bench l1threads "tarvello --no-limits -l1 --threads=$THREADS" "$TARVELLO" "$DATA.fasta" --no-limits -l1 "--threads=$THREADS"
if command -v seqkit >/dev/null; then
  bench seqkit "seqkit rmdup -s -P -j 1" seqkit rmdup -s -P -j 1 "$DATA.fasta" -o "$BENCH_DIR/peer.seqkit.fasta"
  echo "seqkit distinct rows: $(grep -c '>' "$BENCH_DIR/peer.seqkit.fasta")" >"$BENCH_DIR/seqkit-count.txt"
fi
if command -v vsearch >/dev/null; then
  bench vsearch "vsearch --derep_fulllength --threads 1" vsearch --derep_fulllength "$DATA.fasta" \
    --output "$BENCH_DIR/peer.vsearch.fasta" --threads 1
  echo "vsearch distinct rows: $(grep -c '>' "$BENCH_DIR/peer.vsearch.fasta")" >"$BENCH_DIR/vsearch-count.txt"
fi
echo
cat "$BENCH_DIR/haplotypes-l0.txt" "$BENCH_DIR"/seqkit-count.txt "$BENCH_DIR"/vsearch-count.txt 2>/dev/null
echo
awk '{t[$1] = $2}
     END {
       if (t["seqkit"]) printf "-l0 / seqkit = %.2f, -l1 / seqkit = %.2f\n", t["l0"] / t["seqkit"], t["l1"] / t["seqkit"];
       if (t["vsearch"]) printf "-l0 / vsearch = %.2f\n", t["l0"] / t["vsearch"];
       printf "threads / single: -l0 %.2f, -l1 %.2f\n", t["l0threads"] / t["l0"], t["l1threads"] / t["l1"];
     }' "$BENCH_DIR/times.txt"
