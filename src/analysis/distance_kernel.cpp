// The packed distance kernel: rows packed into three bit planes, compared a
// block of 256 columns at a time with XOR, AND, OR and population counts.
//
// Two uses. The decisions of the run ask of each pair only whether it is
// within the connection limit and whether all its differences are missing
// data, so a pair stops at the first block that settles both; under a limit
// of 0 or less a single plain difference settles both, and no count is
// needed. Most pairs settle within the first 2048 columns: an early pass
// takes every pair through them, each pair on its own, and only the pairs it
// leaves open go on, slab by slab, through a kernel that runs four pairs at
// a time; a slab is packed only when some pair needs it, for the rows of
// those pairs. The counting mode counts every pair in full, slab by slab,
// for the distances between representatives.
//
// The rows are taken in tiles that stay in cache while the rows they meet
// pass by (the sizes are given below).
//
// The default build runs on any x86-64: the loops are compiled for AVX2, for
// POPCNT and plain, and the CPU picks one at run time.
#include "analysis/distance_kernel.h"
#include "analysis/byte_counts.h"
#include "analysis/code_roles.h"
#include "base/run_state.h"
#include "base/work_sharing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TARVELLO_X86 1
#endif

KernelVersion BestKernelVersion() {
#ifdef TARVELLO_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return KERNEL_AVX2;
    if (__builtin_cpu_supports("popcnt")) return KERNEL_POPCNT;
#endif
    return KERNEL_PLAIN;
}

void* AllocateScratch(long long bytes, const char* label) {
    void* block = bytes > 0 ? calloc((size_t)bytes, 1) : nullptr;
    if (block == nullptr) AllocationFailed(label, bytes);
    return block;
}

namespace {

// ------------------------------------------------------------------ packing

// The shifts that take a plane's ASCII bit to the top of its byte.
constexpr int TO_TOP_BIT[3] = {7 - PLANE_ASCII_BIT[0], 7 - PLANE_ASCII_BIT[1], 7 - PLANE_ASCII_BIT[2]};

// Packs up to 64 codes into word q of the three planes of a block.
void PackWord(const unsigned char* codes, int count, uint64_t* block, int q) {
    uint64_t p0 = 0, p1 = 0, p2 = 0;
    int b = 0;
#ifdef __SSE2__
    // After the shift the top bit of each byte is the wanted bit of its code.
    for (; b + 16 <= count; b += 16) {
        __m128i v = _mm_loadu_si128((const __m128i*)(codes + b));
        p0 |= (uint64_t)(unsigned)_mm_movemask_epi8(_mm_slli_epi16(v, TO_TOP_BIT[0])) << b;
        p1 |= (uint64_t)(unsigned)_mm_movemask_epi8(_mm_slli_epi16(v, TO_TOP_BIT[1])) << b;
        p2 |= (uint64_t)(unsigned)_mm_movemask_epi8(_mm_slli_epi16(v, TO_TOP_BIT[2])) << b;
    }
#endif
    for (; b < count; b++) {
        uint64_t bits = CodeBits(codes[b]);
        p0 |= (bits & 1u) << b;
        p1 |= ((bits >> 1) & 1u) << b;
        p2 |= ((bits >> 2) & 1u) << b;
    }
    block[q] = p0;
    block[4 + q] = p1;
    block[8 + q] = p2;
}

// Writes every word of the row's blocks, the padding too, so that a slot
// can be packed again over an earlier row.
void PackRowPlain(const unsigned char* codes, int numColumns, int blocks, uint64_t* row) {
    for (int w = 0; w < blocks * 4; w++) {
        int count = numColumns - w * 64;
        count = count < 0 ? 0 : (count > 64 ? 64 : count);
        PackWord(codes + (count > 0 ? w * 64 : 0), count, row + (w / 4) * BLOCK_WORDS, w % 4);
    }
}

#ifdef TARVELLO_X86
__attribute__((target("avx2"))) void PackRowAvx2(const unsigned char* codes, int numColumns, int blocks,
                                                 uint64_t* row) {
    int w = 0;
    for (; (w + 1) * 64 <= numColumns; w++) {
        __m256i low = _mm256_loadu_si256((const __m256i*)(codes + w * 64));
        __m256i high = _mm256_loadu_si256((const __m256i*)(codes + w * 64 + 32));
        uint64_t* block = row + (w / 4) * BLOCK_WORDS;
        int q = w % 4;
        block[q] = (uint64_t)(unsigned)_mm256_movemask_epi8(_mm256_slli_epi16(low, TO_TOP_BIT[0])) |
                   (uint64_t)(unsigned)_mm256_movemask_epi8(_mm256_slli_epi16(high, TO_TOP_BIT[0])) << 32;
        block[4 + q] = (uint64_t)(unsigned)_mm256_movemask_epi8(_mm256_slli_epi16(low, TO_TOP_BIT[1])) |
                       (uint64_t)(unsigned)_mm256_movemask_epi8(_mm256_slli_epi16(high, TO_TOP_BIT[1])) << 32;
        block[8 + q] = (uint64_t)(unsigned)_mm256_movemask_epi8(_mm256_slli_epi16(low, TO_TOP_BIT[2])) |
                       (uint64_t)(unsigned)_mm256_movemask_epi8(_mm256_slli_epi16(high, TO_TOP_BIT[2])) << 32;
    }
    for (; w < blocks * 4; w++) {
        int count = numColumns - w * 64;
        count = count < 0 ? 0 : count;
        PackWord(codes + (count > 0 ? w * 64 : 0), count, row + (w / 4) * BLOCK_WORDS, w % 4);
    }
}
#endif

using RowPacker = void (*)(const unsigned char*, int, int, uint64_t*);

RowPacker PackerOf(KernelVersion version) {
#ifdef TARVELLO_X86
    if (version == KERNEL_AVX2) return PackRowAvx2;
#endif
    return PackRowPlain;
}

RowPacker packRow = PackerOf(BestKernelVersion());

// Room for count rows of numColumns columns.
PackedRows NewPackedRows(int count, int numColumns) {
    PackedRows packed;
    packed.count = count;
    packed.columns = numColumns;
    packed.blocks = (numColumns + BLOCK_COLUMNS - 1) / BLOCK_COLUMNS;
    long long words = (long long)count * packed.blocks * BLOCK_WORDS;
    // 32 bytes more, to align the rows for the vector loads.
    packed.storage = AllocateScratch(words * 8 + 32, "packedRows");
    packed.rows = (const uint64_t*)(((uintptr_t)packed.storage + 31) & ~(uintptr_t)31);
    return packed;
}

// Packs columns firstColumn to firstColumn + numColumns - 1 of the rows
// into packed, which has room for them; only the rows a with wanted[a] set,
// or all of them without a list.
void PackColumnsInto(PackedRows* packed, const char* const* codes, int firstColumn, int numColumns,
                     const unsigned char* wanted) {
    packed->columns = numColumns;
    const long long stride = (long long)packed->blocks * BLOCK_WORDS;
    for (int a = 0; a < packed->count; a++) {
        if (wanted != nullptr && !wanted[a]) continue;
        packRow((const unsigned char*)codes[a] + firstColumn, numColumns, packed->blocks,
                (uint64_t*)packed->rows + a * stride);
    }
}

// A hash of count bytes, for finding equal rows.
uint64_t HashBytes(const void* bytes, long long count) {
    // Four independent lanes of eight bytes, so that the multiplications
    // overlap.
    const unsigned char* p = (const unsigned char*)bytes;
    const uint64_t K = 0x9E3779B97F4A7C15ull;
    uint64_t lane[4] = {1, 2, 3, (uint64_t)count};
    long long at = 0;
    for (; at + 32 <= count; at += 32) {
        for (int l = 0; l < 4; l++) {
            uint64_t word;
            memcpy(&word, p + at + 8 * l, 8);
            lane[l] = (lane[l] ^ word) * K;
        }
    }
    for (; at < count; at++) lane[0] = (lane[0] ^ p[at]) * K;
    uint64_t h = lane[0] ^ (lane[1] << 17 | lane[1] >> 47) ^ (lane[2] << 31 | lane[2] >> 33) ^
                 (lane[3] << 47 | lane[3] >> 17);
    return h ^ (h >> 29);
}

// Open addressing over 64-bit keys, for finding equal rows.
struct KeyTable {
    std::vector<uint64_t> keys;
    std::vector<int> values;  // -1: empty slot
    size_t mask;
};

KeyTable NewKeyTable(int count) {
    size_t size = 16;
    while (size < (size_t)count * 2) size *= 2;
    return {std::vector<uint64_t>(size, 0), std::vector<int>(size, -1), size - 1};
}

// The slot that holds key, or the empty slot where it would go.
size_t FindKey(const KeyTable* table, uint64_t key) {
    size_t slot = (size_t)key & table->mask;
    while (table->values[slot] >= 0 && table->keys[slot] != key) slot = (slot + 1) & table->mask;
    return slot;
}

}  // namespace

int ClassesOfEqualRows(const char* const* codes, int count, int length, const int* group, int* rowClass) {
    // Equal rows have equal starts: a row whose start (and group) no other
    // row shares is a class of its own, and only the others are hashed
    // whole. The starts cost one pass over 2048 bytes a row.
    const int PREFIX = 2048;
    const int prefix = length < PREFIX ? length : PREFIX;
    std::vector<uint64_t> start((size_t)count);
    KeyTable starts = NewKeyTable(count);
    for (int t = 0; t < count; t++) {
        start[(size_t)t] = HashBytes(codes[t], prefix) ^ (group ? (uint64_t)group[t] * 0xC2B2AE3D27D4EB4Full : 0);
        size_t slot = FindKey(&starts, start[(size_t)t]);
        starts.keys[slot] = start[(size_t)t];
        starts.values[slot] = starts.values[slot] < 0 ? 1 : starts.values[slot] + 1;
    }

    KeyTable classes = NewKeyTable(count);
    std::vector<int> firstRow;
    for (int t = 0; t < count; t++) {
        const bool shared = starts.values[FindKey(&starts, start[(size_t)t])] > 1;
        int found = -1;
        size_t slot = 0;
        uint64_t key = 0;
        if (shared) {
            key = start[(size_t)t] ^ HashBytes(codes[t] + prefix, length - prefix) * 0xFF51AFD7ED558CCDull;
            for (slot = (size_t)key & classes.mask; classes.values[slot] >= 0; slot = (slot + 1) & classes.mask) {
                const int c = classes.values[slot];
                const int u = firstRow[(size_t)c];
                if (classes.keys[slot] == key && (!group || group[u] == group[t]) &&
                    memcmp(codes[u], codes[t], (size_t)length) == 0) {
                    found = c;
                    break;
                }
            }
        }
        if (found < 0) {
            found = (int)firstRow.size();
            firstRow.push_back(t);
            if (shared) {
                classes.keys[slot] = key;
                classes.values[slot] = found;
            }
        }
        rowClass[t] = found;
    }
    return (int)firstRow.size();
}

namespace {

// The classes of rows with hashes, each row compared with the first row of
// every class of its hash.
int ClassesComparingEachRow(const char* const* codes, const uint64_t* hashes, int count, int length, int* rowClass) {
    KeyTable classes = NewKeyTable(count);
    std::vector<int> firstRow;
    for (int t = 0; t < count; t++) {
        const uint64_t key = hashes[t];
        int found = -1;
        size_t slot = (size_t)key & classes.mask;
        for (; classes.values[slot] >= 0; slot = (slot + 1) & classes.mask) {
            const int c = classes.values[slot];
            if (classes.keys[slot] == key && memcmp(codes[firstRow[(size_t)c]], codes[t], (size_t)length) == 0) {
                found = c;
                break;
            }
        }
        if (found < 0) {
            found = (int)firstRow.size();
            firstRow.push_back(t);
            classes.keys[slot] = key;
            classes.values[slot] = found;
        }
        rowClass[t] = found;
    }
    return (int)firstRow.size();
}

}  // namespace

int ClassesOfEqualHashedRows(const char* const* codes, const uint64_t* hashes, int count, int length, int threads,
                             int* rowClass) {
    // Each hash is first taken for its first row's class; then each row is
    // compared with that row, the rows shared among the threads. When all
    // are equal these are the classes (rows of different hashes differ);
    // when two rows of one hash differ, every row is compared in turn.
    KeyTable classes = NewKeyTable(count);
    std::vector<int> firstRow;
    for (int t = 0; t < count; t++) {
        size_t slot = FindKey(&classes, hashes[t]);
        if (classes.values[slot] < 0) {
            classes.keys[slot] = hashes[t];
            classes.values[slot] = (int)firstRow.size();
            firstRow.push_back(t);
        }
        rowClass[t] = classes.values[slot];
    }
    const int CHUNK = 1024;
    const int chunks = (count + CHUNK - 1) / CHUNK;
    std::vector<unsigned char> unequal((size_t)chunks, 0);
    ShareChunks(chunks, threads, [&](int chunk, int) {
        const int end = chunk * CHUNK + CHUNK < count ? chunk * CHUNK + CHUNK : count;
        for (int t = chunk * CHUNK; t < end; t++) {
            const int first = firstRow[(size_t)rowClass[t]];
            if (first != t && memcmp(codes[first], codes[t], (size_t)length) != 0) unequal[(size_t)chunk] = 1;
        }
    });
    for (unsigned char differs : unequal)
        if (differs) return ClassesComparingEachRow(codes, hashes, count, length, rowClass);
    return (int)firstRow.size();
}

PackedRows PackRows(const char* const* codes, int rowCount, int numColumns) {
    PackedRows packed = NewPackedRows(rowCount, numColumns);
    PackColumnsInto(&packed, codes, 0, numColumns, nullptr);
    return packed;
}

void FreePackedRows(PackedRows* packed) {
    free(packed->storage);
    packed->storage = nullptr;
    packed->rows = nullptr;
}

namespace {

// ------------------------------------------------------------------ kernels

// What a kernel computes for a pair, over a range of blocks:
//   ANY_PLAIN: whether some column differs plainly (not as missing data);
//     it stops as soon as it has met one;
//   COUNT_DIFFERING: the differing columns (D);
//   COUNT_PLAIN: the plainly differing columns (D - M).
enum Kind { ANY_PLAIN, COUNT_DIFFERING, COUNT_PLAIN };

// The count that is the distance under the settings (code_roles.h).
inline Kind DistanceCount(int countMissing) {
    return MissingDataCounts(countMissing) ? COUNT_DIFFERING : COUNT_PLAIN;
}

// The state of a pair (i, j), i < j, in cell [j][i] until it is settled;
// then the cell holds its decision.
const unsigned char PAIR_OPEN = 0x80;
const unsigned char PAIR_PLAIN_SEEN = 0x40;

// The questions of every pair, under the settings.
struct Rule {
    int limit;
    int countMissing;
    bool counting;  // limit above 0: the pairs need their counts
};

// What the count of a pair's first blocks tells, with remaining columns
// still to compare. The count is the distance's (DistanceCount); it only
// grows, by remaining columns at most, and D - M is above 0 exactly when a
// plain difference was met.
inline bool SideKnown(const Rule& rule, int counted, int remaining) {
    return counted > rule.limit || counted + remaining <= rule.limit;
}

inline bool PlainKnown(const Rule& rule, int counted, bool plainSeen) {
    return plainSeen || (!MissingDataCounts(rule.countMissing) && counted > 0);
}

// The state of a pair after its first blocks: PAIR_OPEN (and
// PAIR_PLAIN_SEEN once a plain difference was met) while a question is
// open, else the decision.
inline unsigned char PairState(const Rule& rule, int counted, bool plainSeen, int remaining) {
    if (remaining < 0) remaining = 0;
    if (!rule.counting) {
        // A plain difference puts the pair beyond any limit of 0 or less
        // and makes it no missing-data pair. Without one, every difference
        // of two distinct rows is missing data: the distance is above 0
        // when missing data is counted, else 0.
        if (plainSeen) return 0;
        if (remaining > 0) return PAIR_OPEN;
        if (MissingDataCounts(rule.countMissing)) return PAIR_ONLY_MISSING;
        return DecisionOf(0, rule.limit, true);
    }
    const bool plain = PlainKnown(rule, counted, plainSeen);
    if (!SideKnown(rule, counted, remaining) || !(plain || remaining == 0))
        return (unsigned char)(PAIR_OPEN | (plainSeen ? PAIR_PLAIN_SEEN : 0));
    return DecisionOf(counted + remaining, rule.limit, !plain);
}

// The early pass: pairs (i, j) of a row j, each on its own, through
// blocks [0, toBlock) with a check after every block, until it settles.
// Most pairs settle in the first blocks, and then the pass has cost them
// little more than those blocks. Leaves in cells[i] the pair's state
// (PairState), in counts[i] its count (when counting), and returns the
// number of pairs left open.
struct EarlyPass {
    const uint64_t* rows;
    long long stride;
    int j;
    int iFrom;  // the rows i: iFrom to iTo - 1
    int iTo;
    int toBlock;
    int columns;
    int kind;  // ANY_PLAIN, or the count of the rule
    int gapsAsFifthState;
    Rule rule;
    unsigned char* cells;
    int* counts;
};

template <int KIND, int GAPS>
inline __attribute__((always_inline)) int EarlyPassWords(const EarlyPass* e) {
    const uint64_t* b = e->rows + e->j * e->stride;
    int open = 0;
    for (int i = e->iFrom; i < e->iTo; i++) {
        const uint64_t* a = e->rows + i * e->stride;
        bool plainSeen = false;
        int counted = 0;
        int k = 0;
        while (k < e->toBlock && (PairState(e->rule, counted, plainSeen, e->columns - k * BLOCK_COLUMNS) & PAIR_OPEN)) {
            const uint64_t* ak = a + (size_t)k * BLOCK_WORDS;
            const uint64_t* bk = b + (size_t)k * BLOCK_WORDS;
            uint64_t plain = 0;
            for (int q = 0; q < 4; q++) {
                uint64_t differ = (ak[q] ^ bk[q]) | (ak[4 + q] ^ bk[4 + q]) | (ak[8 + q] ^ bk[8 + q]);
                uint64_t missingA, missingB;
                MissingColumns<GAPS>(ak[q], ak[8 + q], &missingA);
                MissingColumns<GAPS>(bk[q], bk[8 + q], &missingB);
                uint64_t plainBits = differ & ~(missingA | missingB);
                plain |= plainBits;
                if (KIND == COUNT_DIFFERING) counted += __builtin_popcountll(differ);
                if (KIND == COUNT_PLAIN) counted += __builtin_popcountll(plainBits);
            }
            plainSeen = plainSeen || plain != 0;
            k++;
        }
        unsigned char state = PairState(e->rule, counted, plainSeen, e->columns - k * BLOCK_COLUMNS);
        e->cells[i] = state;
        open += (state & PAIR_OPEN) != 0;
        if (KIND != ANY_PLAIN) e->counts[i] = counted;
    }
    return open;
}

// Up to four rows i against one row j over blocks [fromBlock, toBlock),
// sharing the loads of row j. ANY_PLAIN stops once every row has met a
// plain difference.
struct Span {
    const uint64_t* rowI[4];
    const uint64_t* rowJ;
    int rows;  // 1 to 4
    int fromBlock;
    int toBlock;
    int kind;
    int gapsAsFifthState;
    int counted[4];    // out: counting kinds
    int plainSeen[4];  // out: ANY_PLAIN
};

template <int ROWS, int KIND, int GAPS>
inline __attribute__((always_inline)) void SpanWords(Span* s) {
    uint64_t counted[ROWS], plain[ROWS];
    for (int r = 0; r < ROWS; r++) counted[r] = plain[r] = 0;
    for (int k = s->fromBlock; k < s->toBlock; k++) {
        const uint64_t* b = s->rowJ + (size_t)k * BLOCK_WORDS;
        for (int q = 0; q < 4; q++) {
            uint64_t b0 = b[q], b1 = b[4 + q], b2 = b[8 + q];
            uint64_t missingB;
            MissingColumns<GAPS>(b0, b2, &missingB);
            for (int r = 0; r < ROWS; r++) {
                const uint64_t* a = s->rowI[r] + (size_t)k * BLOCK_WORDS;
                uint64_t a0 = a[q], a1 = a[4 + q], a2 = a[8 + q];
                uint64_t differ = (a0 ^ b0) | (a1 ^ b1) | (a2 ^ b2);
                uint64_t missingA;
                MissingColumns<GAPS>(a0, a2, &missingA);
                uint64_t plainBits = differ & ~(missingA | missingB);
                if (KIND == ANY_PLAIN) plain[r] |= plainBits;
                if (KIND == COUNT_DIFFERING) counted[r] += (uint64_t)__builtin_popcountll(differ);
                if (KIND == COUNT_PLAIN) counted[r] += (uint64_t)__builtin_popcountll(plainBits);
            }
        }
        if (KIND == ANY_PLAIN) {
            bool all = true;
            for (int r = 0; r < ROWS; r++) all = all && plain[r] != 0;
            if (all) break;
        }
    }
    for (int r = 0; r < ROWS; r++) {
        s->counted[r] = (int)counted[r];
        s->plainSeen[r] = plain[r] != 0;
    }
}

// One instance for each kind and gap setting: Runner<KIND, GAPS>::Run(job)
// with the job's.
template <template <int, int> class Runner, typename Job>
auto RunByKind(Job* job) -> decltype(Runner<ANY_PLAIN, 0>::Run(job)) {
    if (job->gapsAsFifthState) {
        if (job->kind == ANY_PLAIN) return Runner<ANY_PLAIN, 1>::Run(job);
        if (job->kind == COUNT_DIFFERING) return Runner<COUNT_DIFFERING, 1>::Run(job);
        return Runner<COUNT_PLAIN, 1>::Run(job);
    }
    if (job->kind == ANY_PLAIN) return Runner<ANY_PLAIN, 0>::Run(job);
    if (job->kind == COUNT_DIFFERING) return Runner<COUNT_DIFFERING, 0>::Run(job);
    return Runner<COUNT_PLAIN, 0>::Run(job);
}

// And for a span, one for each row count too.
template <template <int, int, int> class Runner>
struct SpanRows {
    template <int KIND, int GAPS>
    struct Of {
        static void Run(Span* s) {
            switch (s->rows) {
                case 1: Runner<1, KIND, GAPS>::Run(s); break;
                case 2: Runner<2, KIND, GAPS>::Run(s); break;
                case 3: Runner<3, KIND, GAPS>::Run(s); break;
                default: Runner<4, KIND, GAPS>::Run(s); break;
            }
        }
    };
};

template <template <int, int, int> class Runner>
void RunSpan(Span* s) {
    RunByKind<SpanRows<Runner>::template Of>(s);
}

template <template <int, int> class Runner>
int RunEarlyPass(const EarlyPass* e) {
    return RunByKind<Runner>(e);
}

template <int ROWS, int KIND, int GAPS>
struct PlainSpan {
    static void Run(Span* s) { SpanWords<ROWS, KIND, GAPS>(s); }
};

template <int KIND, int GAPS>
struct PlainEarlyPass {
    static int Run(const EarlyPass* e) { return EarlyPassWords<KIND, GAPS>(e); }
};

#ifdef TARVELLO_X86
template <int ROWS, int KIND, int GAPS>
struct PopcntSpan {
    __attribute__((target("popcnt"))) static void Run(Span* s) { SpanWords<ROWS, KIND, GAPS>(s); }
};

template <int KIND, int GAPS>
struct PopcntEarlyPass {
    __attribute__((target("popcnt"))) static int Run(const EarlyPass* e) { return EarlyPassWords<KIND, GAPS>(e); }
};


__attribute__((target("avx2"))) inline int SumLanes(__m256i v) {
    __m128i sum = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    return (int)(_mm_cvtsi128_si64(sum) + _mm_extract_epi64(sum, 1));
}

// A block's plane is one vector. The checks come after blocks 1, 2, 4 and
// 8, so that the blocks between them need no sums; the byte counters hold
// the counts of the 8 blocks (64 at most).
template <int KIND, int GAPS>
struct Avx2EarlyPass {
    __attribute__((target("avx2"))) static int Run(const EarlyPass* e) {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i* b = (const __m256i*)(e->rows + e->j * e->stride);
        int open = 0;
        for (int i = e->iFrom; i < e->iTo; i++) {
            const __m256i* a = (const __m256i*)(e->rows + i * e->stride);
            bool plainSeen = false;
            int counted = 0;
            int k = 0;
            unsigned char state = PairState(e->rule, counted, plainSeen, e->columns);
            __m256i bytes = zero, plain = zero;
            for (int check = 1; (state & PAIR_OPEN) && k < e->toBlock; check *= 2) {
                for (; k < check && k < e->toBlock; k++) {
                    const __m256i* ak = a + 3 * k;
                    const __m256i* bk = b + 3 * k;
                    __m256i a0 = _mm256_load_si256(ak), a2 = _mm256_load_si256(ak + 2);
                    __m256i b0 = _mm256_load_si256(bk), b2 = _mm256_load_si256(bk + 2);
                    __m256i differ = _mm256_or_si256(
                        _mm256_or_si256(_mm256_xor_si256(a0, b0),
                                        _mm256_xor_si256(_mm256_load_si256(ak + 1), _mm256_load_si256(bk + 1))),
                        _mm256_xor_si256(a2, b2));
                    __m256i missingA, missingB;
                    MissingColumns<GAPS>(a0, a2, &missingA);
                    MissingColumns<GAPS>(b0, b2, &missingB);
                    __m256i plainBits = _mm256_andnot_si256(_mm256_or_si256(missingA, missingB), differ);
                    plain = _mm256_or_si256(plain, plainBits);
                    if (KIND != ANY_PLAIN)
                        bytes = _mm256_add_epi8(bytes, ByteCounts(KIND == COUNT_DIFFERING ? differ : plainBits));
                }
                plainSeen = plainSeen || !_mm256_testz_si256(plain, plain);
                if (KIND != ANY_PLAIN) counted = SumLanes(_mm256_sad_epu8(bytes, zero));
                state = PairState(e->rule, counted, plainSeen, e->columns - k * BLOCK_COLUMNS);
            }
            e->cells[i] = state;
            open += (state & PAIR_OPEN) != 0;
            if (KIND != ANY_PLAIN) e->counts[i] = counted;
        }
        return open;
    }
};

// The byte counters gain at most 8 a block, so they are summed into the
// totals every 16 blocks; the totals stay out of the vector registers.
template <int ROWS, int KIND, int GAPS>
struct Avx2Span {
    __attribute__((target("avx2"))) static void Run(Span* s) {
        const __m256i zero = _mm256_setzero_si256();
        const bool counting = KIND != ANY_PLAIN;
        int totals[ROWS];
        __m256i bytes[ROWS], plain[ROWS];
        for (int r = 0; r < ROWS; r++) {
            totals[r] = 0;
            bytes[r] = zero;
            plain[r] = zero;
        }
        for (int k = s->fromBlock; k < s->toBlock; k++) {
            const __m256i* b = (const __m256i*)(s->rowJ + (size_t)k * BLOCK_WORDS);
            __m256i b0 = _mm256_load_si256(b), b1 = _mm256_load_si256(b + 1), b2 = _mm256_load_si256(b + 2);
            __m256i missingB;
            MissingColumns<GAPS>(b0, b2, &missingB);
            for (int r = 0; r < ROWS; r++) {
                const __m256i* a = (const __m256i*)(s->rowI[r] + (size_t)k * BLOCK_WORDS);
                __m256i a0 = _mm256_load_si256(a), a1 = _mm256_load_si256(a + 1), a2 = _mm256_load_si256(a + 2);
                __m256i differ = _mm256_or_si256(_mm256_or_si256(_mm256_xor_si256(a0, b0), _mm256_xor_si256(a1, b1)),
                                                 _mm256_xor_si256(a2, b2));
                if (KIND == COUNT_DIFFERING) {
                    bytes[r] = _mm256_add_epi8(bytes[r], ByteCounts(differ));
                    continue;
                }
                __m256i missingA;
                MissingColumns<GAPS>(a0, a2, &missingA);
                __m256i plainBits = _mm256_andnot_si256(_mm256_or_si256(missingA, missingB), differ);
                if (KIND == ANY_PLAIN) plain[r] = _mm256_or_si256(plain[r], plainBits);
                if (KIND == COUNT_PLAIN) bytes[r] = _mm256_add_epi8(bytes[r], ByteCounts(plainBits));
            }
            if (KIND == ANY_PLAIN) {
                bool all = true;
                for (int r = 0; r < ROWS; r++) all = all && !_mm256_testz_si256(plain[r], plain[r]);
                if (all) break;
            }
            if (counting && (k - s->fromBlock) % 16 == 15) {
                for (int r = 0; r < ROWS; r++) {
                    totals[r] += SumLanes(_mm256_sad_epu8(bytes[r], zero));
                    bytes[r] = zero;
                }
            }
        }
        for (int r = 0; r < ROWS; r++) {
            s->counted[r] = counting ? totals[r] + SumLanes(_mm256_sad_epu8(bytes[r], zero)) : 0;
            s->plainSeen[r] = !counting && !_mm256_testz_si256(plain[r], plain[r]);
        }
    }
};
#endif

struct Kernel {
    void (*span)(Span*);
    int (*earlyPass)(const EarlyPass*);
};

Kernel KernelOf(KernelVersion version) {
#ifdef TARVELLO_X86
    if (version == KERNEL_AVX2) return {RunSpan<Avx2Span>, RunEarlyPass<Avx2EarlyPass>};
    if (version == KERNEL_POPCNT) return {RunSpan<PopcntSpan>, RunEarlyPass<PopcntEarlyPass>};
#endif
    return {RunSpan<PlainSpan>, RunEarlyPass<PlainEarlyPass>};
}

Kernel kernel = KernelOf(BestKernelVersion());

// The early pass covers 8 blocks (2048 columns), 768 bytes of a row; it
// takes the rows i in tiles of 192 that stay in the second-level cache
// (144 KB) while every later row j meets them. Then the columns go in slabs
// of 32 blocks, 3 KB of a row, packed as they are needed: a tile of 64 rows
// j of a slab (192 KB) stays in the second-level cache, and a group of four
// rows i (12 KB) in the first while the rows j of the tile pass by.
const int EARLY_BLOCKS = 8;
static_assert(EARLY_BLOCKS * 8 < 256, "the early pass keeps its counts in bytes");
const int EARLY_TILE_ROWS = 192;
const int SLAB_BLOCKS = 32;
const int TILE_ROWS = 64;
const int GROUP_ROWS = 4;

// ------------------------------------------------------------------ decisions

struct Decider {
    int n;
    int columns;  // all the compared columns
    int gapsAsFifthState;
    Rule rule;
    unsigned char* cells;
    int* counts;     // counting: counts[j * (j - 1) / 2 + i] for i < j
    int* openInRow;  // open pairs (i, j) of each j
    long long open;
};

inline long long TriangleIndex(int i, int j) {
    return (long long)j * (j - 1) / 2 + i;
}

inline int Remaining(const Decider* d, int blocksDone) {
    int remaining = d->columns - blocksDone * BLOCK_COLUMNS;
    return remaining < 0 ? 0 : remaining;
}

// Updates the state of an open pair after blocksDone blocks; returns 1
// when that settles it.
int TrySettle(Decider* d, int i, int j, int blocksDone) {
    unsigned char* cell = &d->cells[(size_t)j * d->n + i];
    const int counted = d->rule.counting ? d->counts[TriangleIndex(i, j)] : 0;
    *cell = PairState(d->rule, counted, (*cell & PAIR_PLAIN_SEEN) != 0, Remaining(d, blocksDone));
    return !(*cell & PAIR_OPEN);
}

// Runs up to four open pairs (rows[r], j) through a slab (its blocks are
// blocks firstBlock on of the rows) and settles those it can at the slab's
// end. A pair whose side of the limit is still open is counted; a pair that
// still needs a plain difference (with its side known, or with missing data
// counted) looks for one, which may stop early.
void RunGroup(Decider* d, const PackedRows* slab, int firstBlock, int j, const int* rows, int count) {
    const long long stride = (long long)slab->blocks * BLOCK_WORDS;
    unsigned char* cells = d->cells + (size_t)j * d->n;
    const int remaining = Remaining(d, firstBlock);
    Span counting, searching;
    counting.rowJ = searching.rowJ = slab->rows + j * stride;
    counting.gapsAsFifthState = searching.gapsAsFifthState = d->gapsAsFifthState;
    counting.fromBlock = searching.fromBlock = 0;
    counting.toBlock = searching.toBlock = slab->blocks;
    counting.kind = DistanceCount(d->rule.countMissing);
    searching.kind = ANY_PLAIN;
    counting.rows = searching.rows = 0;
    int countedRow[GROUP_ROWS], searchedRow[GROUP_ROWS];
    for (int r = 0; r < count; r++) {
        const int i = rows[r];
        const uint64_t* row = slab->rows + i * stride;
        bool plainKnown = (cells[i] & PAIR_PLAIN_SEEN) != 0;
        bool sideKnown = false;
        if (d->rule.counting) {
            const int counted = d->counts[TriangleIndex(i, j)];
            sideKnown = SideKnown(d->rule, counted, remaining);
            plainKnown = PlainKnown(d->rule, counted, plainKnown);
        }
        if (d->rule.counting && !sideKnown) {
            countedRow[counting.rows] = i;
            counting.rowI[counting.rows++] = row;
        }
        if (!plainKnown && (!d->rule.counting || sideKnown || MissingDataCounts(d->rule.countMissing))) {
            searchedRow[searching.rows] = i;
            searching.rowI[searching.rows++] = row;
        }
    }
    if (counting.rows > 0) {
        kernel.span(&counting);
        for (int r = 0; r < counting.rows; r++) d->counts[TriangleIndex(countedRow[r], j)] += counting.counted[r];
    }
    if (searching.rows > 0) {
        kernel.span(&searching);
        for (int r = 0; r < searching.rows; r++)
            if (searching.plainSeen[r]) cells[searchedRow[r]] |= PAIR_PLAIN_SEEN;
    }
    for (int r = 0; r < count; r++) {
        if (TrySettle(d, rows[r], j, firstBlock + slab->blocks)) {
            d->openInRow[j]--;
            d->open--;
        }
    }
}

// The open pairs through one slab, tile by tile.
void RunSlab(Decider* d, const PackedRows* slab, int firstBlock) {
    const int n = d->n;
    for (int tile = 0; tile < n; tile += TILE_ROWS) {
        int tileEnd = tile + TILE_ROWS < n ? tile + TILE_ROWS : n;
        for (int i0 = 0; i0 < tileEnd - 1; i0 += GROUP_ROWS) {
            for (int j = tile > i0 + 1 ? tile : i0 + 1; j < tileEnd; j++) {
                if (d->openInRow[j] == 0) continue;
                const unsigned char* cells = d->cells + (size_t)j * n;
                int group[GROUP_ROWS];
                int count = 0;
                for (int i = i0; i < i0 + GROUP_ROWS && i < j; i++)
                    if (cells[i] & PAIR_OPEN) group[count++] = i;
                if (count > 0) RunGroup(d, slab, firstBlock, j, group, count);
            }
        }
    }
}

}  // namespace

void DecidePairs(const char* const* codes, int count, int numColumns, int gapsAsFifthState, int countMissing,
                 int connectionLimit, unsigned char* decisions) {
    const int n = count;
    const int blocks = (numColumns + BLOCK_COLUMNS - 1) / BLOCK_COLUMNS;
    Decider d;
    d.n = n;
    d.columns = numColumns;
    d.gapsAsFifthState = gapsAsFifthState;
    d.rule.limit = connectionLimit;
    d.rule.countMissing = countMissing;
    d.rule.counting = connectionLimit > 0;
    d.cells = decisions;
    d.counts = d.rule.counting && n > 1 ? (int*)AllocateScratch(TriangleIndex(0, n) * 4, "pairCounts") : nullptr;
    d.openInRow = (int*)AllocateScratch((long long)n * 4, "pairCounts");
    d.open = 0;

    // The early pass over every pair. With every column within the limit
    // only plain differences are still to be found.
    const int earlyBlocks = blocks < EARLY_BLOCKS ? blocks : EARLY_BLOCKS;
    const int earlyColumns = numColumns < earlyBlocks * BLOCK_COLUMNS ? numColumns : earlyBlocks * BLOCK_COLUMNS;
    PackedRows first = NewPackedRows(n, earlyColumns);
    PackColumnsInto(&first, codes, 0, earlyColumns, nullptr);
    EarlyPass early;
    early.rows = first.rows;
    early.stride = (long long)first.blocks * BLOCK_WORDS;
    early.toBlock = earlyBlocks;
    early.columns = numColumns;
    early.gapsAsFifthState = gapsAsFifthState;
    early.rule = d.rule;
    early.kind = !d.rule.counting || numColumns <= connectionLimit ? ANY_PLAIN : DistanceCount(countMissing);
    for (int tile = 0; tile < n; tile += EARLY_TILE_ROWS) {
        early.iFrom = tile;
        for (int j = tile + 1; j < n; j++) {
            early.iTo = tile + EARLY_TILE_ROWS < j ? tile + EARLY_TILE_ROWS : j;
            early.j = j;
            early.cells = d.cells + (size_t)j * n;
            early.counts = early.kind != ANY_PLAIN ? d.counts + TriangleIndex(0, j) : nullptr;
            int open = kernel.earlyPass(&early);
            d.openInRow[j] += open;
            d.open += open;
        }
    }
    FreePackedRows(&first);

    // Then the pairs left open, slab by slab; a slab is packed for the rows
    // of those pairs only.
    if (d.open > 0 && blocks > earlyBlocks) {
        PackedRows slab = NewPackedRows(n, SLAB_BLOCKS * BLOCK_COLUMNS);
        std::vector<unsigned char> wanted((size_t)n);
        for (int firstBlock = earlyBlocks; firstBlock < blocks && d.open > 0; firstBlock += SLAB_BLOCKS) {
            std::fill(wanted.begin(), wanted.end(), 0);
            for (int j = 1; j < n; j++) {
                if (d.openInRow[j] == 0) continue;
                wanted[(size_t)j] = 1;
                const unsigned char* cells = d.cells + (size_t)j * n;
                for (int i = 0; i < j; i++) wanted[(size_t)i] |= cells[i] >> 7;
            }
            int firstColumn = firstBlock * BLOCK_COLUMNS;
            int columns = numColumns - firstColumn < SLAB_BLOCKS * BLOCK_COLUMNS ? numColumns - firstColumn
                                                                                 : SLAB_BLOCKS * BLOCK_COLUMNS;
            slab.blocks = (columns + BLOCK_COLUMNS - 1) / BLOCK_COLUMNS;
            PackColumnsInto(&slab, codes, firstColumn, columns, wanted.data());
            RunSlab(&d, &slab, firstBlock);
        }
        FreePackedRows(&slab);
    }

    // Mirror the decisions, in squares so that the writes stay in cache; two
    // equal rows are at distance 0.
    const int SQUARE = 64;
    for (int j0 = 0; j0 < n; j0 += SQUARE)
        for (int i0 = 0; i0 <= j0; i0 += SQUARE)
            for (int j = j0; j < j0 + SQUARE && j < n; j++)
                for (int i = i0; i < i0 + SQUARE && i < j; i++) d.cells[(size_t)i * n + j] = d.cells[(size_t)j * n + i];
    for (int i = 0; i < n; i++) d.cells[(size_t)i * n + i] = DecisionOf(0, connectionLimit, false);
    free(d.counts);
    free(d.openInRow);
}

void CountPairs(const char* const* codes, int count, int numColumns, int gapsAsFifthState, int countMissing,
                int* table) {
    const int n = count;
    for (long long c = 0; c < (long long)n * n; c++) table[c] = 0;
    PackedRows slab = NewPackedRows(n, SLAB_BLOCKS * BLOCK_COLUMNS);
    const long long stride = (long long)slab.blocks * BLOCK_WORDS;
    Span s;
    s.gapsAsFifthState = gapsAsFifthState;
    s.kind = DistanceCount(countMissing);
    for (int firstColumn = 0; firstColumn < numColumns; firstColumn += SLAB_BLOCKS * BLOCK_COLUMNS) {
        int columns = numColumns - firstColumn < SLAB_BLOCKS * BLOCK_COLUMNS ? numColumns - firstColumn
                                                                             : SLAB_BLOCKS * BLOCK_COLUMNS;
        PackColumnsInto(&slab, codes, firstColumn, columns, nullptr);
        s.fromBlock = 0;
        s.toBlock = (columns + BLOCK_COLUMNS - 1) / BLOCK_COLUMNS;
        for (int tile = 0; tile < n; tile += TILE_ROWS) {
            int tileEnd = tile + TILE_ROWS < n ? tile + TILE_ROWS : n;
            for (int i0 = 0; i0 < tileEnd - 1; i0 += GROUP_ROWS) {
                for (int r = 0; r < GROUP_ROWS && i0 + r < n; r++) s.rowI[r] = slab.rows + (i0 + r) * stride;
                for (int j = tile > i0 + 1 ? tile : i0 + 1; j < tileEnd; j++) {
                    s.rowJ = slab.rows + j * stride;
                    s.rows = j - i0 < GROUP_ROWS ? j - i0 : GROUP_ROWS;
                    kernel.span(&s);
                    for (int r = 0; r < s.rows; r++) table[(size_t)(i0 + r) * n + j] += s.counted[r];
                }
            }
        }
    }
    FreePackedRows(&slab);
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++) table[(size_t)j * n + i] = table[(size_t)i * n + j];
}

void UseKernelVersion(KernelVersion version) {
    if (version > BestKernelVersion()) version = BestKernelVersion();
    kernel = KernelOf(version);
    packRow = PackerOf(version);
}
