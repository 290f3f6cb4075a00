# Shared settings of the fuzzing scripts; sourced, not run.
#
# FUZZ_WORK     folder for builds and fuzzer output (kept out of the repo)
# FUZZ_SRC      source tree to build (default: this repository)
# FUZZ_ALLOC_MB largest single allocation the sanitizer grants, in MB
# FUZZ_PROBE_CEILING bound of the memory probe of the error block, in bytes
#
# Why FUZZ_ALLOC_MB and the probe bound: every fatal-error block probes the
# heap for the largest block it could get, by doubling and halving
# requests. Under AddressSanitizer each probe maps and poisons its shadow,
# so the fuzzing builds bound the probe at 1 MiB (FUZZ_PROBE_CEILING) and
# an error run stays near a few milliseconds; most fuzzed inputs end in an
# error. FUZZ_ALLOC_MB caps any single allocation as a safety net; it still
# grants every block a run can need (the largest is the alignment itself,
# 1000 x 50000 bytes = 50 MB).

FUZZ_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
FUZZ_SRC="${FUZZ_SRC:-$(cd "$FUZZ_DIR/.." && pwd)}"
FUZZ_WORK="${FUZZ_WORK:-/tmp/fuzz-work}"
FUZZ_ALLOC_MB="${FUZZ_ALLOC_MB:-64}"
FUZZ_PROBE_CEILING="${FUZZ_PROBE_CEILING:-1048576}"

ASAN_BUILD="$FUZZ_WORK/build-afl-asan"
CMPLOG_BUILD="$FUZZ_WORK/build-afl-cmplog"
ASAN_BIN="$ASAN_BUILD/tarvello"
CMPLOG_BIN="$CMPLOG_BUILD/tarvello"

# What afl-fuzz needs from the sanitizers: abort on the first report, so the
# fuzzer sees a signal; no symbolizing while fuzzing (slow).
FUZZ_ASAN_OPTIONS="abort_on_error=1:symbolize=0:detect_leaks=0:allocator_may_return_null=1:max_allocation_size_mb=$FUZZ_ALLOC_MB:handle_abort=1"
FUZZ_UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=0:symbolize=0"

# For replaying: the same limits, but readable reports.
REPLAY_ASAN_OPTIONS="abort_on_error=1:symbolize=1:detect_leaks=0:allocator_may_return_null=1:max_allocation_size_mb=$FUZZ_ALLOC_MB"
REPLAY_UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:symbolize=1"

# Coverage comes from the compiler's own trace-pc-guard instrumentation,
# read by afl-fuzz through its runtime. The instrumentation passes that
# Debian's afl++ 4.04c adds by default (PCGUARD, CLASSIC) abort the
# compiler on functions built in several versions for the CPU
# (target_clones), which the analysis code uses.
export AFL_LLVM_INSTRUMENT=LLVMNATIVE

# Builds the instrumented binaries when they are missing or out of date
# (cmake only rebuilds what changed).
fuzz_build() {
    local need=()
    command -v afl-fuzz >/dev/null 2>&1 || need+=(afl++)
    command -v clang++ >/dev/null 2>&1 || need+=(clang)
    command -v cmake >/dev/null 2>&1 || need+=(cmake)
    command -v llvm-symbolizer >/dev/null 2>&1 || need+=(llvm)
    if [ ${#need[@]} -gt 0 ]; then
        echo "installing: ${need[*]}"
        local sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        $sudo apt-get update -q
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${need[@]}"
    fi
    mkdir -p "$FUZZ_WORK"
    # The sanitizer build: coverage for the fuzzer plus ASan and UBSan
    # (the project's own sanitizer option, which also stops on the first
    # UBSan report).
    if [ ! -f "$ASAN_BUILD/CMakeCache.txt" ]; then
        cmake -S "$FUZZ_SRC" -B "$ASAN_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DCMAKE_CXX_COMPILER=afl-clang-fast++ -DTARVELLO_TESTS=OFF -DTARVELLO_SANITIZE=ON \
            -DTARVELLO_MEMORY_PROBE_CEILING="$FUZZ_PROBE_CEILING" >/dev/null
    fi
    AFL_QUIET=1 cmake --build "$ASAN_BUILD" --target tarvello -j 8 >"$FUZZ_WORK/build-asan.log" 2>&1 ||
        { cat "$FUZZ_WORK/build-asan.log"; return 1; }
    # The comparison-logging build: no sanitizer, it only tells the fuzzer
    # which values the program compares its input with.
    if [ ! -f "$CMPLOG_BUILD/CMakeCache.txt" ]; then
        cmake -S "$FUZZ_SRC" -B "$CMPLOG_BUILD" -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_CXX_COMPILER=afl-clang-fast++ -DTARVELLO_TESTS=OFF \
            -DTARVELLO_MEMORY_PROBE_CEILING="$FUZZ_PROBE_CEILING" >/dev/null
    fi
    AFL_LLVM_CMPLOG=1 AFL_QUIET=1 cmake --build "$CMPLOG_BUILD" --target tarvello -j 8 \
        >"$FUZZ_WORK/build-cmplog.log" 2>&1 || { cat "$FUZZ_WORK/build-cmplog.log"; return 1; }
}
