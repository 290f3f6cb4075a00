#!/usr/bin/env bash
# The benchmark in one run: builds the program (Release, its own build
# folder) and the bench tools, generates the data sets, installs or checks
# hyperfine, GNU time and the peer tools, times everything, profiles, and
# prints one table per data set.
#
#   bench/run.sh
#
# Environment (all optional):
#   BENCH_DIR     scratch folder for builds, data and results (/tmp/tarvello-bench)
#   PEER_TIMEOUT  seconds before a command is stopped and reported as ">T" (20)
#   SEED          base seed of the data sets (1)
#   PROFILER      perf, callgrind or none (default: perf when it can sample, else callgrind)
#   NO_INSTALL=1  never call apt-get; missing peers are skipped
#   BUILD_JOBS    parallel jobs for the Release build (nproc)
#   BASELINE      a git revision: built too, and timed side by side with this
#                 tree where the haplotype file is written (none)
#   WRITE_ROUNDS  hyperfine calls for each state of the page cache there (3)
#   WRITE_RUNS    runs of each build in each of those calls (10)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BENCH=$ROOT/bench
SCRATCH=${BENCH_DIR:-/tmp/tarvello-bench}
BUILD=$SCRATCH/build
TOOLS=$SCRATCH/tools
DATA=$SCRATCH/data
RESULTS=$SCRATCH/results
OUT=$SCRATCH/out
TIMEOUT=${PEER_TIMEOUT:-20}
SEED=${SEED:-1}
mkdir -p "$BUILD" "$TOOLS" "$DATA" "$RESULTS" "$OUT"

say() { printf '\n== %s\n' "$*" >&2; }

# ---------------------------------------------------------------- tools
APT_UPDATED=0
install_packages() {
    [ "${NO_INSTALL:-0}" = 1 ] && return 1
    local sudo=""
    if [ "$(id -u)" != 0 ]; then
        command -v sudo >/dev/null 2>&1 || return 1
        sudo="sudo -n"
    fi
    command -v apt-get >/dev/null 2>&1 || return 1
    if [ $APT_UPDATED = 0 ]; then
        $sudo apt-get update -qq >/dev/null 2>&1 || true
        APT_UPDATED=1
    fi
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$@" >/dev/null 2>&1
}

# ensure COMMAND PACKAGE...: true when COMMAND is there, after installing if need be.
ensure() {
    local command=$1
    shift
    command -v "$command" >/dev/null 2>&1 && return 0
    say "installing $*"
    install_packages "$@" || true
    command -v "$command" >/dev/null 2>&1
}

say "checking tools"
for need in "cmake cmake" "g++ g++" "python3 python3" "hyperfine hyperfine" "timeout coreutils"; do
    set -- $need
    ensure "$@" || { echo "missing $1 (package $2): cannot run the bench" >&2; exit 1; }
done
[ -x /usr/bin/time ] || install_packages time || true
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (package time): cannot run the bench" >&2; exit 1; }

HAVE_SEQKIT=0 HAVE_VSEARCH=0 HAVE_CDHIT=0 HAVE_R=0
ensure seqkit seqkit && HAVE_SEQKIT=1
ensure vsearch vsearch && HAVE_VSEARCH=1
ensure cd-hit-est cd-hit && HAVE_CDHIT=1
if ensure Rscript r-base-core; then
    if ! Rscript -e 'suppressPackageStartupMessages(library(ape))' >/dev/null 2>&1; then
        say "installing r-cran-ape"
        install_packages r-cran-ape || true
    fi
    Rscript -e 'suppressPackageStartupMessages(library(ape))' >/dev/null 2>&1 && HAVE_R=1
fi
for peer in "seqkit $HAVE_SEQKIT" "vsearch $HAVE_VSEARCH" "cd-hit-est $HAVE_CDHIT" "R+ape $HAVE_R"; do
    set -- $peer
    [ "$2" = 1 ] || echo "peer $1 not available: skipped" >&2
done

# ---------------------------------------------------------------- builds
say "building the program (Release) in $BUILD/tarvello, with the bench tools"
JOBS=${BUILD_JOBS:-$(nproc)}
cmake -S "$ROOT" -B "$BUILD/tarvello" -DCMAKE_BUILD_TYPE=Release -DTARVELLO_TESTS=OFF -DTARVELLO_BENCH=ON >/dev/null
cmake --build "$BUILD/tarvello" -j "$JOBS" >/dev/null
TARVELLO=$BUILD/tarvello/tarvello
cp "$BUILD/tarvello/bench/generate" "$BUILD/tarvello/bench/floor" "$TOOLS/"
# The same program built to print the time of each of its stages (the
# build option TARVELLO_STAGE_TIMES; the timed runs above use the plain one).
say "building the program with its stage times in $BUILD/stages"
cmake -S "$ROOT" -B "$BUILD/stages" -DCMAKE_BUILD_TYPE=Release -DTARVELLO_TESTS=OFF -DTARVELLO_STAGE_TIMES=ON >/dev/null
cmake --build "$BUILD/stages" -j "$JOBS" >/dev/null
STAGES=$BUILD/stages/tarvello
BASE_PROGRAM=""
if [ -n "${BASELINE:-}" ]; then
    say "building $BASELINE (Release) in $BUILD/baseline"
    rm -rf "$BUILD/baseline-source"
    mkdir -p "$BUILD/baseline-source"
    git -C "$ROOT" archive "$BASELINE" | tar -x -C "$BUILD/baseline-source"
    cmake -S "$BUILD/baseline-source" -B "$BUILD/baseline" -DCMAKE_BUILD_TYPE=Release -DTARVELLO_TESTS=OFF >/dev/null
    cmake --build "$BUILD/baseline" -j "$JOBS" >/dev/null
    BASE_PROGRAM=$BUILD/baseline/tarvello
fi

# ---------------------------------------------------------------- data
# name kind taxa sites seed
DATASETS=(
    "real_200x5000 realistic 200 5000 $((SEED))"
    "real_1000x10000 realistic 1000 10000 $((SEED + 1))"
    "real_1000x50000 realistic 1000 50000 $((SEED + 2))"
    "allvar_1000x50000 allvariable 1000 50000 $((SEED + 3))"
    "sparseq_1000x50000 sparsemissing 1000 50000 $((SEED + 4))"
)
say "generating the data sets in $DATA"
: >"$RESULTS/datasets.txt"
for entry in "${DATASETS[@]}"; do
    set -- $entry
    "$TOOLS/generate" "$2" "$3" "$4" "$5" "$DATA/$1" 2>&1 | sed "s/^/$1: /" | tee -a "$RESULTS/datasets.txt" >&2
done

# ---------------------------------------------------------------- checks
# The bench data must read the same in every format, and the program's
# counts under the defaults must match what the generator made: the
# variable sites are the non-constant columns, the haplotypes the distinct
# rows. A mismatch is printed, not hidden.
say "checking the data sets"
CHECKS_FAILED=0
check() {
    if [ "$2" = "$3" ]; then
        echo "ok       $1: $2" >&2
    else
        echo "MISMATCH $1: $2 vs $3" >&2
        CHECKS_FAILED=1
    fi
}
for entry in "${DATASETS[@]}"; do
    set -- $entry
    name=$1
    summary=$(grep "^$name: " "$RESULTS/datasets.txt")
    columns=$(sed -E 's/.*: ([0-9]+) non-constant.*/\1/' <<<"$summary")
    distinct=$(sed -E 's/.*, ([0-9]+) distinct rows/\1/' <<<"$summary")
    (cd "$DATA" && "$TARVELLO" "$name.phy" >"$OUT/$name.report" 2>"$OUT/$name.err") ||
        echo "the program failed on $name.phy: see $OUT/$name.err" >&2
    variable=$(sed -nE 's/.*Number of variable sites = ([0-9]+).*/\1/p' "$OUT/$name.report")
    haplotypes=$(sed -nE 's/.*Number of haplotypes = ([0-9]+).*/\1/p' "$OUT/$name.report")
    check "$name variable sites = generator's non-constant columns" "$variable" "$columns"
    check "$name haplotypes = generator's distinct rows" "$haplotypes" "$distinct"
    cp "$DATA/$name.phy.haps" "$OUT/$name.sequential.haps" 2>/dev/null || : >"$OUT/$name.sequential.haps"
    for format in interleaved.phy nex; do
        rm -f "$DATA/$name.$format.haps"
        (cd "$DATA" && "$TARVELLO" "$name.$format" >/dev/null 2>&1) || : >"$DATA/$name.$format.haps.failed"
        check "$name haplotype file from .$format = from .phy" \
            "$(md5sum <"$DATA/$name.$format.haps" 2>/dev/null || echo missing)" "$(md5sum <"$OUT/$name.sequential.haps")"
    done
    check "$name floor reads .interleaved.phy as .phy" \
        "$("$TOOLS/floor" "$DATA/$name.interleaved.phy")" "$("$TOOLS/floor" "$DATA/$name.phy")"
    if [ $HAVE_VSEARCH = 1 ]; then
        unique=$(vsearch --derep_fulllength "$DATA/$name.iupac.fasta" --output "$OUT/vsearch.fasta" \
            --threads 1 --quiet >/dev/null 2>&1 && grep -c '^>' "$OUT/vsearch.fasta" || echo failed)
        check "$name vsearch unique sequences = haplotypes" "$unique" "$haplotypes"
    fi
done

# ---------------------------------------------------------------- timing
CLEAR_OUTPUTS="sh -c 'rm -f \"$DATA\"/*.haps \"$DATA\"/*.haps.tsv \"$DATA\"/*.haps.svg \"$DATA\"/*.haps.stats.tsv \"$OUT\"/seqkit.fasta \"$OUT\"/vsearch.fasta \"$OUT\"/cdhit*'"
# One run under GNU time (peak memory, and a first wall time under the
# limit), then hyperfine for the median, with fewer runs for slow commands.
: >"$RESULTS/measurements.tsv"
wall_seconds() {  # "h:mm:ss" or "m:ss.ss" -> seconds
    awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }' <<<"$1"
}
measure() {  # dataset label command...
    local dataset=$1 label=$2
    shift 2
    local timefile=$RESULTS/time.txt rc=0
    (cd "$DATA" && /usr/bin/time -v -o "$timefile" timeout "$TIMEOUT" "$@" >/dev/null 2>&1) || rc=$?
    local peak wall
    peak=$(sed -nE 's/.*Maximum resident set size \(kbytes\): ([0-9]+).*/\1/p' "$timefile")
    wall=$(wall_seconds "$(sed -nE 's/.*Elapsed \(wall clock\) time.*: ([0-9:.]+).*/\1/p' "$timefile")")
    if [ $rc = 124 ]; then
        printf '%s\t%s\ttimeout\t%s\t1\t%s\n' "$dataset" "$label" "$TIMEOUT" "$peak" >>"$RESULTS/measurements.tsv"
        echo "  $label: stopped after ${TIMEOUT} s" >&2
        return
    fi
    if [ $rc != 0 ]; then
        printf '%s\t%s\tfailed (exit %s)\t0\t-\t0\n' "$dataset" "$label" "$rc" >>"$RESULTS/measurements.tsv"
        echo "  $label: failed with exit status $rc" >&2
        return
    fi
    local runs warmup median
    if awk "BEGIN { exit !($wall < 0.3) }"; then runs=10 warmup=2
    elif awk "BEGIN { exit !($wall < 1.5) }"; then runs=5 warmup=1
    elif awk "BEGIN { exit !($wall < 3) }"; then runs=3 warmup=0
    else runs=1 warmup=0
    fi
    if [ $runs = 1 ]; then
        median=$wall
    else
        rm -f "$RESULTS/hyperfine.json"
        # Every run starts without the outputs of the one before: replacing
        # a 40 MB file makes the file system free its blocks first, which
        # costs every tool that writes one (here about 18 ms, on ext4
        # mounted with discard) and is not the tool's own work.
        if ! (cd "$DATA" && hyperfine -N --style none --warmup $warmup --runs $runs \
            --prepare "$CLEAR_OUTPUTS" --export-json "$RESULTS/hyperfine.json" -- "$*" >/dev/null 2>&1); then
            printf '%s\t%s\tfailed (under hyperfine)\t0\t-\t0\n' "$dataset" "$label" >>"$RESULTS/measurements.tsv"
            echo "  $label: failed under hyperfine" >&2
            return
        fi
        median=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' \
            "$RESULTS/hyperfine.json")
    fi
    printf '%s\t%s\tok\t%s\t%s\t%s\n' "$dataset" "$label" "$median" "$runs" "$peak" >>"$RESULTS/measurements.tsv"
    echo "  $label: median ${median} s over $runs, peak ${peak} KB" >&2
}
skip() {  # dataset label
    printf '%s\t%s\tskipped (not installed)\t0\t-\t0\n' "$1" "$2" >>"$RESULTS/measurements.tsv"
}

for entry in "${DATASETS[@]}"; do
    set -- $entry
    name=$1 kind=$2
    say "timing $name"
    measure "$name" "tarvello (defaults)" "$TARVELLO" "$name.phy"
    measure "$name" "tarvello -m" "$TARVELLO" "$name.phy" -m
    measure "$name" "tarvello -g -m" "$TARVELLO" "$name.phy" -g -m
    measure "$name" "tarvello -l5" "$TARVELLO" "$name.phy" -l5
    measure "$name" "tarvello -v -n" "$TARVELLO" "$name.phy" -v -n
    measure "$name" "tarvello -f" "$TARVELLO" "$name.phy" -f
    measure "$name" "tarvello -w" "$TARVELLO" "$name.phy" -w
    # The statistics: at most 1.5 times the default run, 3 times with
    # pairwise deletion.
    measure "$name" "tarvello --stats" "$TARVELLO" "$name.phy" --stats
    measure "$name" "tarvello --stats=pairwise" "$TARVELLO" "$name.phy" --stats=pairwise
    if [ "$kind" = allvariable ]; then
        # About the typical distance of two random rows over six codes
        # (5/6 of 50000): no pair settles early, every pair is counted.
        measure "$name" "tarvello -l41667" "$TARVELLO" "$name.phy" -l41667
    fi
    if [ "$kind" = realistic ]; then
        # The network methods, side by side with the defaults and -w.
        measure "$name" "tarvello --network=msn" "$TARVELLO" "$name.phy" --network=msn
        measure "$name" "tarvello --network=mjn" "$TARVELLO" "$name.phy" --network=mjn
        measure "$name" "tarvello --network=tcs" "$TARVELLO" "$name.phy" --network=tcs
        measure "$name" "tarvello, interleaved PHYLIP" "$TARVELLO" "$name.interleaved.phy"
        measure "$name" "tarvello, NEXUS" "$TARVELLO" "$name.nex"
        measure "$name" "tarvello, FASTA" "$TARVELLO" "$name.fasta"
    fi
    measure "$name" "reading floor (bench/floor.cpp)" "$TOOLS/floor" "$name.phy"
    if [ $HAVE_SEQKIT = 1 ]; then
        measure "$name" "seqkit rmdup -s -P -j 1" seqkit rmdup -s -P -j 1 "$name.fasta" -o "$OUT/seqkit.fasta"
    else skip "$name" "seqkit rmdup -s"; fi
    if [ $HAVE_VSEARCH = 1 ]; then
        measure "$name" "vsearch --derep_fulllength --threads 1" vsearch --derep_fulllength \
            "$name.iupac.fasta" --output "$OUT/vsearch.fasta" --threads 1
    else skip "$name" "vsearch --derep_fulllength"; fi
    if [ $HAVE_CDHIT = 1 ]; then
        measure "$name" "cd-hit-est -c 0.9999 -n 10 -T 1" cd-hit-est -i "$name.fasta" -o "$OUT/cdhit" \
            -c 0.9999 -n 10 -T 1 -M 0
    else skip "$name" "cd-hit-est"; fi
    if [ $HAVE_R = 1 ]; then
        measure "$name" "R read.dna + dist.dna(model = \"N\")" Rscript "$BENCH/dist.R" "$name.fasta"
    else skip "$name" "R read.dna + dist.dna"; fi
done

# ---------------------------------------------------------------- writing
# The 40 MB haplotype file of real_1000x50000 written in three states of the
# page cache: its pages recycled (the older output removed before each run,
# as above), an older output replaced (left in place, so each run frees its
# blocks), and the cache growing (each run's output kept under another name,
# so every run needs pages the cache does not yet hold, as on a machine that
# has just written other large files). With BASELINE, both builds side by
# side in each hyperfine call, in WRITE_ROUNDS calls a state, the order of
# the builds turned round from one call to the next: on a shared machine the
# state of the cache drifts during a call, and so does the time of a run.
: >"$RESULTS/writes.tsv"
WRITE_SET=real_1000x50000
KEPT=$OUT/kept
write_case() {  # state prepare-command
    local state=$1 prepare=$2 round
    # The kept outputs stay until the last call: removing them would hand
    # their pages back for the next call to recycle.
    rm -rf "$KEPT"
    mkdir -p "$KEPT"
    for round in $(seq 1 "${WRITE_ROUNDS:-3}"); do
        local order="current"
        if [ -n "$BASE_PROGRAM" ]; then
            order="baseline current"
            [ $((round % 2)) = 0 ] && order="current baseline"
        fi
        local commands=() build program
        for build in $order; do
            program=$TARVELLO
            [ "$build" = baseline ] && program=$BASE_PROGRAM
            commands+=(-n "$build" "$program $WRITE_SET.phy")
        done
        rm -f "$DATA/$WRITE_SET.phy.haps" "$RESULTS/hyperfine.json"
        (cd "$DATA" && hyperfine -N --style none --warmup 2 --runs "${WRITE_RUNS:-10}" --prepare "$prepare" \
            --export-json "$RESULTS/hyperfine.json" "${commands[@]}" >/dev/null 2>&1) ||
            { echo "  $state: failed under hyperfine" >&2; continue; }
        python3 -c '
import json, sys
for r in json.load(open(sys.argv[1]))["results"]:
    print("\t".join([sys.argv[2], sys.argv[3], r["command"], str(r["median"]), str(r["mean"]), str(len(r["times"]))]))
' "$RESULTS/hyperfine.json" "$state" "$round" | tee -a "$RESULTS/writes.tsv" >&2
    done
    rm -rf "$KEPT"
}
say "timing the haplotype file of $WRITE_SET in three states of the page cache${BASE_PROGRAM:+, against $BASELINE}"
write_case "recycled pages" "rm -f $WRITE_SET.phy.haps"
write_case "replacing an older output" "true"
write_case "growing cache" "sh -c 'mv -f $WRITE_SET.phy.haps \"$KEPT\"/\$(date +%s%N).haps 2>/dev/null || true'"
rm -f "$DATA/$WRITE_SET.phy.haps"

# ---------------------------------------------------------------- stages
: >"$RESULTS/stages.tsv"
# stage_times DATASET LABEL ARGUMENTS...: one line of the stage times the run
# prints last on standard error.
stage_times() {
    local dataset=$1 label=$2
    shift 2
    (cd "$DATA" && rm -f "$dataset".phy.haps* && printf '%s %s\n' "$label" \
        "$("$STAGES" "$@" 2>&1 >/dev/null | sed -n 's/^stage times: //p')") >>"$RESULTS/stages.tsv"
}
say "timing the stages of a run (a build with TARVELLO_STAGE_TIMES, 5 runs a data set)"
for entry in "${DATASETS[@]}"; do
    set -- $entry
    name=$1 kind=$2
    for run in 1 2 3 4 5; do stage_times "$name" "$name" "$name.phy"; done
    if [ "$kind" = allvariable ]; then
        for run in 1 2 3 4 5; do stage_times "$name" "$name[-l41667]" "$name.phy" -l41667; done
    fi
    # The network picture is written with the other files: the
    # haplotype_file stage then holds its cost.
    if [ "$kind" = realistic ]; then
        for run in 1 2 3 4 5; do stage_times "$name" "$name[-w]" "$name.phy" -w; done
    fi
done

# ---------------------------------------------------------------- profile
PROFILER=${PROFILER:-auto}
if [ "$PROFILER" = auto ]; then
    if command -v perf >/dev/null 2>&1 && perf record -e cpu-clock -o "$OUT/perf.test" true >/dev/null 2>&1; then
        PROFILER=perf
    else
        PROFILER=callgrind
    fi
fi
: >"$RESULTS/profile.txt"
if [ "$PROFILER" = perf ]; then
    # Sample the whole run on the CPU clock (a time profile; it needs no
    # hardware counters, which virtual machines often lack), three runs a
    # data set.
    event=cpu-clock
    for name in real_1000x50000 allvar_1000x50000 sparseq_1000x50000; do
        say "profiling $name with perf ($event)"
        (cd "$DATA" && perf record -e $event -F 10000 -o "$OUT/perf.$name.data" -- \
            sh -c "for i in 1 2 3; do '$TARVELLO' $name.phy >/dev/null 2>&1; done" >/dev/null 2>&1)
        {
            echo "### perf, $name, defaults, 3 runs, self time by symbol (top 15)"
            perf report -i "$OUT/perf.$name.data" --stdio --comm tarvello --sort dso,sym 2>/dev/null |
                grep -v -e '^#' -e '^$' | head -15 || true
            echo
        } >>"$RESULTS/profile.txt"
    done
elif [ "$PROFILER" = callgrind ]; then
    if ensure valgrind valgrind; then
        for name in real_1000x10000; do
            say "profiling $name with callgrind"
            (cd "$DATA" && valgrind --tool=callgrind --callgrind-out-file="$OUT/callgrind.$name" \
                "$TARVELLO" "$name.phy" >/dev/null 2>&1)
            {
                echo "### callgrind, $name, defaults, instructions by function (top 15)"
                callgrind_annotate --inclusive=no "$OUT/callgrind.$name" 2>/dev/null | grep -E '^ *[0-9,]+ ' |
                    head -15 || true
                echo
            } >>"$RESULTS/profile.txt"
        done
    fi
fi

# ---------------------------------------------------------------- report
{
    echo "# Tarvello bench, $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo
    echo "- commit: $(git -C "$ROOT" rev-parse --short HEAD 2>/dev/null || echo unknown)$(git -C "$ROOT" diff --quiet HEAD -- src 2>/dev/null || echo ' (with uncommitted changes in src/)')"
    echo "- machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores, $(free -g | awk '/Mem:/ {print $2}') GiB"
    echo "- compiler: $(g++ --version | head -1); hyperfine $(hyperfine --version | cut -d' ' -f2)"
    [ -n "$BASE_PROGRAM" ] && echo "- baseline of the writing table: $BASELINE ($(git -C "$ROOT" rev-parse --short "$BASELINE"))"
    echo "- wall: median of hyperfine runs (runs column; 1 = the single GNU time run); peak memory: GNU time -v, maximum resident set size"
    echo "- peers read FASTA of the same rows (vsearch: '-' as R and '?' as N, since it refuses both); limit ${TIMEOUT} s"
    echo
    echo "## Data sets"
    echo
    sed 's/^/- /' "$RESULTS/datasets.txt"
    python3 "$BENCH/table.py" "$RESULTS"
    if [ -s "$RESULTS/profile.txt" ]; then
        echo
        echo "## Profile"
        echo
        echo '```'
        cat "$RESULTS/profile.txt"
        echo '```'
    fi
} >"$RESULTS/report.md"
cat "$RESULTS/report.md"
echo >&2
echo "report: $RESULTS/report.md" >&2
[ $CHECKS_FAILED = 0 ] || echo "some data checks failed: see the MISMATCH lines above" >&2
