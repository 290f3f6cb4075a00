#!/usr/bin/env bash
# Fuzzes the whole program with AFL++: builds the instrumented binaries if
# needed, runs afl-fuzz for SECONDS on the real binary (input file as the
# first argument, then OPTIONS), prints the figures, checks every saved
# queue input, and exits non-zero if a crash or hang was saved or a queue
# input did not end in a proper run.
#
#   fuzz/run.sh [-j JOBS] [-o OUTDIR] SECONDS [OPTIONS...]
#
# -j JOBS   number of fuzzer instances (default 1). The first uses OPTIONS;
#           the others use other option sets, so that the settings' code
#           paths after reading are covered too. They share one output
#           folder and exchange their finds.
# -o OUTDIR output folder (default: a fresh one under $FUZZ_WORK). Must lie
#           outside the repository.
#
# Environment: FUZZ_WORK, FUZZ_SRC, FUZZ_ALLOC_MB (see fuzz/env.sh),
# FUZZ_TIMEOUT (ms per execution, default 2000), FUZZ_NO_QUEUE_CHECK=1.
set -uo pipefail
source "$(dirname "$0")/env.sh"

jobs=1
outdir=""
while [ $# -gt 0 ]; do
    case "$1" in
        -j) jobs="$2"; shift 2 ;;
        -o) outdir="$2"; shift 2 ;;
        -h|--help) sed -n '2,19p' "$0"; exit 0 ;;
        *) break ;;
    esac
done
if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]] || [ "$1" -lt 1 ]; then
    echo "usage: fuzz/run.sh [-j JOBS] [-o OUTDIR] SECONDS [OPTIONS...]" >&2
    exit 2
fi
seconds="$1"
shift
main_options=("$@")
if ! [[ "$jobs" =~ ^[0-9]+$ ]] || [ "$jobs" -lt 1 ]; then
    echo "run.sh: -j needs a positive number" >&2
    exit 2
fi

# Option sets of the further instances, taken in turn.
other_sets=("-g -m" "-v -n -p" "-l2 -m" "-g -v -l1" "-n -m -p" "-l-1")

fuzz_build || { echo "run.sh: build failed" >&2; exit 2; }

[ -n "$outdir" ] || outdir="$FUZZ_WORK/run-$(date +%Y%m%d-%H%M%S)-$$"
mkdir -p "$outdir"
outdir="$(cd "$outdir" && pwd)"
case "$outdir/" in
    "$FUZZ_SRC"/*) echo "run.sh: the output folder must lie outside the repository" >&2; exit 2 ;;
esac

# The starting corpus: the seeds of fuzz/seeds/ and the small fixtures of
# the tests (valid and damaged alignments alike).
corpus="$outdir/corpus"
mkdir -p "$corpus"
cp "$FUZZ_DIR"/seeds/* "$corpus"/
find "$FUZZ_SRC/tests/data" -path "$FUZZ_SRC/tests/data/expected" -prune -o -type f -size -16k -print |
    while read -r fixture; do
        cp "$fixture" "$corpus/test-$(basename "$(dirname "$fixture")")-$(basename "$fixture")"
    done

export AFL_SKIP_CPUFREQ=1 AFL_NO_UI=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1
export AFL_NO_AFFINITY=1 AFL_AUTORESUME=1 AFL_QUIET=1
export ASAN_OPTIONS="$FUZZ_ASAN_OPTIONS" UBSAN_OPTIONS="$FUZZ_UBSAN_OPTIONS"
timeout_ms="${FUZZ_TIMEOUT:-2000}"

echo "fuzzing $FUZZ_SRC for $seconds s with $jobs instance(s); output in $outdir"
pids=()
for ((i = 0; i < jobs; i++)); do
    if [ "$i" -eq 0 ]; then
        name="main"
        role=(-M main -c "$CMPLOG_BIN")
        opts=("${main_options[@]}")
    else
        name="sec$i"
        role=(-S "$name")
        read -r -a opts <<<"${other_sets[$(((i - 1) % ${#other_sets[@]}))]}"
    fi
    [ "$jobs" -eq 1 ] && role=(-c "$CMPLOG_BIN")
    echo "  $name: tarvello @@ ${opts[*]}"
    # For replay.sh: the options this instance gives the program.
    echo "${opts[*]}" >"$outdir/$([ "$jobs" -eq 1 ] && echo default || echo "$name").options"
    # The program writes <input>.haps next to the input, which afl-fuzz
    # keeps in the instance's own folder (.cur_input): one file per
    # instance, overwritten by every run, so the disk does not fill up.
    # The fuzzer runs from the output folder so nothing else lands in the
    # caller's folder.
    (cd "$outdir" && exec afl-fuzz -i "$corpus" -o "$outdir" -x "$FUZZ_DIR/tarvello.dict" \
        -m none -t "$timeout_ms" -V "$seconds" "${role[@]}" -- "$ASAN_BIN" @@ "${opts[@]}") \
        >"$outdir/afl-$name.log" 2>&1 &
    pids+=($!)
done

failed_start=0
for pid in "${pids[@]}"; do
    wait "$pid" || failed_start=1
done

# With one instance afl-fuzz writes straight into the output folder.
if [ "$jobs" -eq 1 ]; then instances=("$outdir/default"); else instances=("$outdir"/main "$outdir"/sec*); fi

stat_of() { sed -n "s/^$2 *: *//p" "$1/fuzzer_stats" 2>/dev/null | head -n 1; }
total_execs=0 total_crashes=0 total_hangs=0 max_corpus=0
printf '\n%-6s %12s %8s %8s %8s %8s %9s\n' instance executions exec/s corpus crashes hangs "time(s)"
for dir in "${instances[@]}"; do
    if [ ! -f "$dir/fuzzer_stats" ]; then
        echo "$(basename "$dir"): no fuzzer_stats (afl-fuzz did not start); its log:"
        tail -n 30 "$outdir/afl-$(basename "$dir").log" 2>/dev/null || tail -n 30 "$outdir"/afl-*.log
        failed_start=1
        continue
    fi
    execs=$(stat_of "$dir" execs_done)
    corpus=$(stat_of "$dir" corpus_count)
    crashes=$(stat_of "$dir" saved_crashes)
    hangs=$(stat_of "$dir" saved_hangs)
    speed=$(stat_of "$dir" execs_per_sec)
    runtime=$(stat_of "$dir" run_time)
    printf '%-6s %12s %8s %8s %8s %8s %9s\n' "$(basename "$dir")" "$execs" "$speed" "$corpus" "$crashes" "$hangs" "$runtime"
    total_execs=$((total_execs + execs))
    total_crashes=$((total_crashes + crashes))
    total_hangs=$((total_hangs + hangs))
    [ "$corpus" -gt "$max_corpus" ] && max_corpus=$corpus
done
echo "total: $total_execs executions, $max_corpus corpus paths (largest instance queue), $total_crashes crashes, $total_hangs hangs"

status=0
if [ "$failed_start" -ne 0 ]; then
    echo "run.sh: an afl-fuzz instance failed; see $outdir/afl-*.log" >&2
    status=1
fi
if [ $((total_crashes + total_hangs)) -gt 0 ]; then
    echo "run.sh: crashes or hangs were saved; their reports:"
    "$FUZZ_DIR/replay.sh" "$outdir"
    status=1
fi
if [ "${FUZZ_NO_QUEUE_CHECK:-0}" != 1 ]; then
    "$FUZZ_DIR/replay.sh" --queue "$outdir" || status=1
fi
exit "$status"
