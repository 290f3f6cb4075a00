// Pairwise deletion on packed rows.
//
// In the bit planes of code_roles.h plane 2 marks - and ?, and planes 0 and
// 1 tell the four bases apart. For a pair, a column differs in bases where
// plane 0 or 1 differs and neither row has plane 2 set; the pair compares
// the columns left when those where either row has plane 2 set are taken
// away: columns - N_a - N_b + (both set), with N the plane-2 count of a row.
//
// The loops are compiled for AVX-512 (with its population count), AVX2,
// POPCNT and plain; the CPU picks one at run time. All of them give the same whole counts, and the ratios are
// summed in one order, so the result does not depend on the CPU.
#include "analysis/pairwise_deletion.h"
#include "analysis/distance_kernel.h"
#include "analysis/byte_counts.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TARVELLO_X86 1
#endif
// GCC 12 takes the undefined upper halves inside its AVX-512 broadcast and
// extract intrinsics for uninitialised values.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

// Rows a tile holds: each row of the tile meets the same later row while
// that one is in the first-level cache.
const int TILE_ROWS = 8;
// Blocks of a slab: 1000 rows over a slab fit in the second-level cache
// (1000 x 8 x 96 bytes), a tile's in the first.
const int SLAB_BLOCKS = 8;

// The packed rows of a tile; for the AVX-512 loop also the same rows two by
// two, a block of one beside the same block of the other in each 512-bit
// word (rows t and t + 1 for even t; 24 words a block), a zero row after an
// odd last one.
struct Tile {
    const uint64_t* rows[TILE_ROWS];
    int blocks;
    const uint64_t* twoByTwo;
};

// For one later row, the counts against the first tileRows rows of the
// tile over blocks begin to end - 1.
using TileCounter = void (*)(const Tile* tile, int tileRows, const uint64_t* later, int begin, int end,
                             int* differing, int* bothMissing);

// The counts word by word: the body of the plain and the POPCNT loops,
// inlined into each so that each is compiled for its own instructions.
__attribute__((always_inline)) inline void CountTileWords(const Tile* tile, int tileRows, const uint64_t* later,
                                                          int begin, int end, int* differing, int* bothMissing) {
    for (int t = 0; t < tileRows; t++) {
        int d = 0, g = 0;
        for (int k = begin; k < end; k++) {
            const uint64_t* a = tile->rows[t] + (long long)k * BLOCK_WORDS;
            const uint64_t* b = later + (long long)k * BLOCK_WORDS;
            for (int q = 0; q < 4; q++) {
                uint64_t bases = ((a[q] ^ b[q]) | (a[4 + q] ^ b[4 + q])) & ~(a[8 + q] | b[8 + q]);
                d += __builtin_popcountll(bases);
                g += __builtin_popcountll(a[8 + q] & b[8 + q]);
            }
        }
        differing[t] = d;
        bothMissing[t] = g;
    }
}

void CountTilePlain(const Tile* tile, int tileRows, const uint64_t* later, int begin, int end, int* differing,
                    int* bothMissing) {
    CountTileWords(tile, tileRows, later, begin, end, differing, bothMissing);
}

#ifdef TARVELLO_X86
__attribute__((target("popcnt"))) void CountTilePopcnt(const Tile* tile, int tileRows, const uint64_t* later,
                                                       int begin, int end, int* differing, int* bothMissing) {
    CountTileWords(tile, tileRows, later, begin, end, differing, bothMissing);
}

__attribute__((target("avx2"))) inline long long LaneSum(__m256i v) {
    __m128i sum = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    return _mm_cvtsi128_si64(sum) + _mm_extract_epi64(sum, 1);
}

__attribute__((target("avx2"))) void CountTileAvx2(const Tile* tile, int tileRows, const uint64_t* later,
                                                   int begin, int end, int* differing, int* bothMissing) {
    // A byte gains at most 8 a block: 31 blocks fit in it.
    const int BYTE_BLOCKS = 31;
    const __m256i zero = _mm256_setzero_si256();
    for (int t = 0; t < tileRows; t++) {
        __m256i dSum = zero, gSum = zero;
        for (int start = begin; start < end; start += BYTE_BLOCKS) {
            const int stop = start + BYTE_BLOCKS < end ? start + BYTE_BLOCKS : end;
            __m256i dBytes = zero, gBytes = zero;
            for (int k = start; k < stop; k++) {
                const __m256i* a = (const __m256i*)(tile->rows[t] + (long long)k * BLOCK_WORDS);
                const __m256i* b = (const __m256i*)(later + (long long)k * BLOCK_WORDS);
                __m256i a2 = _mm256_load_si256(a + 2), b2 = _mm256_load_si256(b + 2);
                __m256i planes = _mm256_or_si256(_mm256_xor_si256(_mm256_load_si256(a), _mm256_load_si256(b)),
                                                 _mm256_xor_si256(_mm256_load_si256(a + 1), _mm256_load_si256(b + 1)));
                __m256i bases = _mm256_andnot_si256(_mm256_or_si256(a2, b2), planes);
                dBytes = _mm256_add_epi8(dBytes, ByteCounts(bases));
                gBytes = _mm256_add_epi8(gBytes, ByteCounts(_mm256_and_si256(a2, b2)));
            }
            dSum = _mm256_add_epi64(dSum, _mm256_sad_epu8(dBytes, zero));
            gSum = _mm256_add_epi64(gSum, _mm256_sad_epu8(gBytes, zero));
        }
        differing[t] = (int)LaneSum(dSum);
        bothMissing[t] = (int)LaneSum(gSum);
    }
}

// Two rows of the tile at a time in 512-bit words, with a population count
// of each 64-bit lane and three-input logic: a fifth of the instructions of
// the AVX2 loop.
__attribute__((target("avx512f,avx512vl,avx512vpopcntdq"))) void CountTileAvx512(const Tile* tile, int tileRows,
                                                                                 const uint64_t* later, int begin,
                                                                                 int end, int* differing,
                                                                                 int* bothMissing) {
    const int blocks = tile->blocks;
    for (int t = 0; t < tileRows; t += 2) {
        const uint64_t* pair = tile->twoByTwo + (long long)(t / 2) * blocks * 24;
        __m512i dSum = _mm512_setzero_si512(), gSum = _mm512_setzero_si512();
        for (int k = begin; k < end; k++) {
            const uint64_t* a = pair + (long long)k * 24;
            const __m256i* b = (const __m256i*)(later + (long long)k * BLOCK_WORDS);
            __m512i a2 = _mm512_load_si512(a + 16);
            __m512i b2 = _mm512_broadcast_i64x4(_mm256_load_si256(b + 2));
            __m512i plane0 = _mm512_xor_si512(_mm512_load_si512(a), _mm512_broadcast_i64x4(_mm256_load_si256(b)));
            // plane0 | (a1 ^ b1), then that & ~(a2 | b2).
            __m512i planes = _mm512_ternarylogic_epi64(plane0, _mm512_load_si512(a + 8),
                                                       _mm512_broadcast_i64x4(_mm256_load_si256(b + 1)), 0xF6);
            __m512i bases = _mm512_ternarylogic_epi64(planes, a2, b2, 0x10);
            dSum = _mm512_add_epi64(dSum, _mm512_popcnt_epi64(bases));
            gSum = _mm512_add_epi64(gSum, _mm512_popcnt_epi64(_mm512_and_si512(a2, b2)));
        }
        differing[t] = (int)LaneSum(_mm512_castsi512_si256(dSum));
        bothMissing[t] = (int)LaneSum(_mm512_castsi512_si256(gSum));
        if (t + 1 < tileRows) {
            differing[t + 1] = (int)LaneSum(_mm512_extracti64x4_epi64(dSum, 1));
            bothMissing[t + 1] = (int)LaneSum(_mm512_extracti64x4_epi64(gSum, 1));
        }
    }
}

// Lays blocks begin to end - 1 of the rows of the tile out two by two for
// CountTileAvx512.
void PlaceTwoByTwo(const Tile* tile, int tileRows, int begin, int end, uint64_t* twoByTwo) {
    for (int t = 0; t < tileRows; t += 2) {
        uint64_t* pair = twoByTwo + (long long)(t / 2) * tile->blocks * 24;
        for (int k = begin; k < end; k++)
            for (int plane = 0; plane < 3; plane++)
                for (int half = 0; half < 2; half++) {
                    uint64_t* to = pair + (long long)k * 24 + plane * 8 + half * 4;
                    if (t + half < tileRows)
                        memcpy(to, tile->rows[t + half] + (long long)k * BLOCK_WORDS + plane * 4, 32);
                    else
                        memset(to, 0, 32);
                }
    }
}
#endif

PairCounter bestCounter = BestPairCounter();
PairCounter usedCounter = bestCounter;

TileCounter CounterOf(PairCounter version) {
#ifdef TARVELLO_X86
    if (version == PAIRS_AVX512) return CountTileAvx512;
    if (version == PAIRS_AVX2) return CountTileAvx2;
    if (version == PAIRS_POPCNT) return CountTilePopcnt;
#endif
    return CountTilePlain;
}

}  // namespace

PairCounter BestPairCounter() {
#ifdef TARVELLO_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512vpopcntdq") && __builtin_cpu_supports("avx512vl")) return PAIRS_AVX512;
    if (__builtin_cpu_supports("avx2")) return PAIRS_AVX2;
    if (__builtin_cpu_supports("popcnt")) return PAIRS_POPCNT;
#endif
    return PAIRS_PLAIN;
}

void UsePairCounter(PairCounter version) {
    usedCounter = version > bestCounter ? bestCounter : version;
}

PairwiseSums SumPairRatios(const char* const* rows, int count, int nsites, const std::vector<int>& informative,
                           long long sharedSites, long long sitesOutside) {
    PairwiseSums sums = {0.0, 0, 0};
    // Packing only the informative columns pays when they are few; else
    // the rows are packed whole, and the kernel meets the shared sites too.
    const bool whole = (long long)informative.size() * 2 > nsites;
    const int columns = whole ? nsites : (int)informative.size();
    const long long offset = sitesOutside + (whole ? 0 : sharedSites);
    std::vector<const char*> source(rows, rows + count);
    char* gathered = nullptr;  // the informative columns of each row, end to end
    if (!whole && columns > 0) {
        gathered = (char*)AllocateScratch((long long)count * columns, "informativeColumns");
        for (int a = 0; a < count; a++) {
            char* out = gathered + (long long)a * columns;
            for (int c = 0; c < columns; c++) out[c] = rows[a][informative[(size_t)c]];
            source[(size_t)a] = out;
        }
    }

    const TileCounter countTile = CounterOf(usedCounter);
    uint64_t* twoByTwo = nullptr;
#ifdef TARVELLO_X86
    const size_t twoByTwoBytes = (size_t)TILE_ROWS / 2 * SLAB_BLOCKS * 24 * sizeof(uint64_t);
    if (usedCounter == PAIRS_AVX512 && columns > 0) {
        twoByTwo = (uint64_t*)aligned_alloc(64, twoByTwoBytes);
        if (twoByTwo == nullptr) AllocationFailed("tileRows", (long long)twoByTwoBytes);
    }
#endif
    // The counts of every pair, summed slab by slab. A slab of all rows is
    // packed at a time (1000 rows fit in the second-level cache) and stays
    // there while the tiles pass it, a tile's rows in the first. Pair
    // (first + t, b) of the tile that starts at row first is at
    // tileStart[first / TILE_ROWS] + (b - first) * TILE_ROWS + t, so that
    // each tile adds to a run of its own.
    std::vector<size_t> tileStart;
    size_t cells = 0;
    for (int first = 0; first < count; first += TILE_ROWS) {
        tileStart.push_back(cells);
        cells += (size_t)(count - first) * TILE_ROWS;
    }
    std::vector<int> differingSum(cells, 0), bothMissingSum(cells, 0);
    std::vector<int> missingOf((size_t)count, 0);
    std::vector<const char*> slabCodes((size_t)count);
    int differing[TILE_ROWS], bothMissing[TILE_ROWS];
    const int SLAB_COLUMNS = SLAB_BLOCKS * BLOCK_COLUMNS;
    for (int firstColumn = 0; firstColumn < columns; firstColumn += SLAB_COLUMNS) {
        const int width = columns - firstColumn < SLAB_COLUMNS ? columns - firstColumn : SLAB_COLUMNS;
        for (int a = 0; a < count; a++) slabCodes[(size_t)a] = source[(size_t)a] + firstColumn;
        PackedRows packed = PackRows(slabCodes.data(), count, width);
        const long long stride = (long long)packed.blocks * BLOCK_WORDS;
        for (int a = 0; a < count; a++) {
            const uint64_t* row = packed.rows + a * stride;
            for (int k = 0; k < packed.blocks; k++)
                for (int q = 0; q < 4; q++)
                    missingOf[(size_t)a] += __builtin_popcountll(row[(long long)k * BLOCK_WORDS + 8 + q]);
        }
        Tile tile = {{}, packed.blocks, twoByTwo};
        for (int first = 0; first < count; first += TILE_ROWS) {
            const int tileRows = first + TILE_ROWS <= count ? TILE_ROWS : count - first;
            for (int t = 0; t < tileRows; t++) tile.rows[t] = packed.rows + (first + t) * stride;
#ifdef TARVELLO_X86
            if (twoByTwo != nullptr) PlaceTwoByTwo(&tile, tileRows, 0, packed.blocks, twoByTwo);
#endif
            int* differingRun = differingSum.data() + tileStart[(size_t)first / TILE_ROWS];
            int* bothMissingRun = bothMissingSum.data() + tileStart[(size_t)first / TILE_ROWS];
            for (int b = first + 1; b < count; b++) {
                // The rows of the tile that come before b.
                const int before = b - first < tileRows ? b - first : tileRows;
                countTile(&tile, before, packed.rows + b * stride, 0, packed.blocks, differing, bothMissing);
                for (int t = 0; t < before; t++) {
                    differingRun[(size_t)(b - first) * TILE_ROWS + t] += differing[t];
                    bothMissingRun[(size_t)(b - first) * TILE_ROWS + t] += bothMissing[t];
                }
            }
        }
        FreePackedRows(&packed);
    }
    free(gathered);
    long double ratioSum = 0.0L;
    for (int first = 0; first < count; first += TILE_ROWS) {
        const int tileRows = first + TILE_ROWS <= count ? TILE_ROWS : count - first;
        const size_t start = tileStart[(size_t)first / TILE_ROWS];
        for (int b = first + 1; b < count; b++) {
            const int before = b - first < tileRows ? b - first : tileRows;
            for (int t = 0; t < before; t++) {
                const size_t cell = start + (size_t)(b - first) * TILE_ROWS + t;
                long long compared =
                    offset + columns - missingOf[(size_t)first + t] - missingOf[(size_t)b] + bothMissingSum[cell];
                sums.comparedSites += compared;
                if (compared == 0)
                    sums.pairsWithoutSites++;
                else
                    ratioSum += (long double)differingSum[cell] / (long double)compared;
            }
        }
    }
    free(twoByTwo);
    sums.ratioSum = (double)ratioSum;
    return sums;
}
