#!/usr/bin/env bash
# Replays fuzzer inputs through the sanitizer build, with readable reports.
#
#   fuzz/replay.sh OUTDIR              every saved crash and hang of a run:
#                                      exit status, time and the sanitizer
#                                      report (or the end of standard error)
#   fuzz/replay.sh --queue OUTDIR      every saved queue input, run with its
#                                      instance's options, must end in a
#                                      proper run (see check_outcome below);
#                                      failures are listed and copied to
#                                      OUTDIR/queue-failures/; exit 1 if any
#   fuzz/replay.sh --file FILE [OPTIONS...]
#                                      one input, with its report and verdict
#
# Each input is copied into a fresh temporary folder as "in", so the
# haplotype file it may write ("in.haps") lands there and is checked.
set -uo pipefail
source "$(dirname "$0")/env.sh"

REPLAY_TIMEOUT="${REPLAY_TIMEOUT:-20}"

# Runs one input; leaves rc, the folder and its files for the caller.
run_one() {
    local file="$1"
    shift
    run_dir="$(mktemp -d "${TMPDIR:-/tmp}/tarvello-replay.XXXXXX")"
    cp "$file" "$run_dir/in"
    local start end
    start=$(date +%s%N)
    (cd "$run_dir" && ASAN_OPTIONS="$REPLAY_ASAN_OPTIONS" UBSAN_OPTIONS="$REPLAY_UBSAN_OPTIONS" \
        timeout -s KILL "$REPLAY_TIMEOUT" "$ASAN_BIN" in "$@" >"$run_dir/stdout" 2>"$run_dir/stderr" </dev/null)
    rc=$?
    end=$(date +%s%N)
    run_ms=$(((end - start) / 1000000))
}

# True when the file ends with exactly these bytes (printf escapes).
ends_with() {
    local want
    want="$(printf "$2" | od -An -tx1 | tr -d ' \n')"
    [ "$(tail -c "$(printf "$2" | wc -c)" "$1" | od -An -tx1 | tr -d ' \n')" = "$want" ]
}

# A proper run ends in one of two ways:
#  - exit 0: the processing time and help hint close standard error, the
#    haplotype file exists and holds no zero byte;
#  - exit 1: the fatal-error block (an "ERROR: " line after an empty line,
#    and the exit line at the very end), and no haplotype file.
# Anything else (a signal, a sanitizer report, a timeout, another status)
# is a failure. Prints the reason and returns 1 on failure.
check_outcome() {
    local err="$run_dir/stderr" haps="$run_dir/in.haps"
    if grep -aqE 'runtime error:|^==[0-9]+==ERROR: [A-Za-z]*Sanitizer|^SUMMARY: [A-Za-z]*Sanitizer' "$err"; then
        echo "sanitizer report (exit $rc)"
        return 1
    fi
    case "$rc" in
        0)
            if ! ends_with "$err" "\nIf you need help type '-?' in the command line of the program\n"; then
                echo "exit 0 but standard error does not end with the help hint"
                return 1
            fi
            if [ ! -f "$haps" ]; then
                echo "exit 0 but no haplotype file"
                return 1
            fi
            if [ "$(tr -d '\000' <"$haps" | wc -c)" -ne "$(wc -c <"$haps")" ]; then
                echo "exit 0 but the haplotype file holds a zero byte"
                return 1
            fi
            ;;
        1)
            if ! grep -aq '^ERROR: ' "$err" || ! ends_with "$err" "\n...now exiting to system...\n"; then
                echo "exit 1 without the fatal-error block"
                return 1
            fi
            if [ -e "$haps" ]; then
                echo "exit 1 but a haplotype file was left"
                return 1
            fi
            ;;
        137) echo "killed after ${REPLAY_TIMEOUT}s (hang)"; return 1 ;;
        *) echo "exit status $rc"; return 1 ;;
    esac
    return 0
}

show_report() {
    echo "    exit $rc after ${run_ms} ms; stdout $(wc -c <"$run_dir/stdout") bytes"
    if grep -aqE 'Sanitizer|runtime error:' "$run_dir/stderr"; then
        grep -aE -A 40 'runtime error:|^==[0-9]+==ERROR' "$run_dir/stderr" | head -n 60 | sed 's/^/    | /'
    else
        tail -n 8 "$run_dir/stderr" | sed 's/^/    | /'
    fi
}

# The options an instance ran with, written by run.sh next to its folder.
options_of() {
    local dir="$1" base
    base="$(basename "$dir")"
    cat "$(dirname "$dir")/$base.options" 2>/dev/null || true
}

instances_of() {
    local out="$1" d
    for d in "$out"/*/; do
        d="${d%/}"
        [ -f "$d/fuzzer_stats" ] || [ -d "$d/queue" ] && echo "$d"
    done
}

if [ "${1:-}" = "--one" ]; then
    # Internal: one queue input for the parallel check. $2 = options.
    read -r -a opts <<<"$2"
    run_one "$3" "${opts[@]}"
    if ! reason=$(check_outcome); then
        printf '%s\t%s\t%s\n' "$3" "$2" "$reason"
    fi
    rm -rf "$run_dir"
    exit 0
fi

[ -x "$ASAN_BIN" ] || fuzz_build || exit 2

case "${1:-}" in
    --file)
        file="$2"
        shift 2
        run_one "$file" "$@"
        show_report
        if reason=$(check_outcome); then echo "verdict: proper run"; st=0; else echo "verdict: $reason"; st=1; fi
        rm -rf "$run_dir"
        exit "$st"
        ;;
    --queue)
        out="$2"
        failures="$out/queue-failures"
        list="$(mktemp)"
        total=0
        for dir in $(instances_of "$out"); do
            opts="$(options_of "$dir")"
            n=0
            for f in "$dir"/queue/id:*; do
                [ -f "$f" ] || continue
                printf '%s\0' "$f"
                n=$((n + 1))
            done | xargs -0 -r -P "$(nproc)" -n 1 "$0" --one "$opts" >>"$list"
            count=$(find "$dir/queue" -maxdepth 1 -type f -name 'id:*' | wc -l)
            echo "queue check: $(basename "$dir") ($count inputs, options: ${opts:-none})"
            total=$((total + count))
        done
        bad=$(wc -l <"$list")
        if [ "$bad" -gt 0 ]; then
            mkdir -p "$failures"
            echo "queue check: $bad of $total runs did not end properly:"
            while IFS=$'\t' read -r f o why; do
                echo "  $f [options: ${o:-none}]: $why"
                cp "$f" "$failures/"
            done <"$list"
            rm -f "$list"
            exit 1
        fi
        rm -f "$list"
        echo "queue check: all $total runs ended in a proper run"
        exit 0
        ;;
    ""|-h|--help)
        sed -n '2,17p' "$0"
        exit 2
        ;;
    *)
        out="$1"
        found=0
        for dir in $(instances_of "$out"); do
            opts="$(options_of "$dir")"
            read -r -a optv <<<"$opts"
            for f in "$dir"/crashes/id:* "$dir"/hangs/id:*; do
                [ -f "$f" ] || continue
                found=$((found + 1))
                echo "== $f [options: ${opts:-none}]"
                run_one "$f" "${optv[@]}"
                show_report
                rm -rf "$run_dir"
            done
        done
        echo "replayed $found saved crash/hang input(s)"
        ;;
esac
