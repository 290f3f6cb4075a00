// Pairwise deletion on packed rows.
//
// In the bit planes of code_roles.h plane 2 marks - and ?, and planes 0 and
// 1 tell the four bases apart. For a pair, a column differs in bases where
// plane 0 or 1 differs and neither row has plane 2 set; the pair compares
// the columns left when those where either row has plane 2 set are taken
// away: columns - N_a - N_b + (both set), with N the plane-2 count of a row.
//
// The loops are compiled for AVX2, POPCNT and plain; the CPU picks one at
// run time. All of them give the same whole counts, and the ratios are
// summed in one order, so the result does not depend on the CPU.
#include "analysis/pairwise_deletion.h"
#include "analysis/distance_kernel.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TARVELLO_X86 1
#endif

namespace {

// Rows a tile holds: each row of the tile meets the same later row while
// that one is in the nearest cache.
const int TILE_ROWS = 8;

// For one later row, the counts against each row of the tile.
using TileCounter = void (*)(const uint64_t* const* tile, int tileRows, const uint64_t* later, int blocks,
                             int* differing, int* bothMissing);

void CountTilePlain(const uint64_t* const* tile, int tileRows, const uint64_t* later, int blocks, int* differing,
                    int* bothMissing) {
    for (int t = 0; t < tileRows; t++) {
        int d = 0, g = 0;
        for (int k = 0; k < blocks; k++) {
            const uint64_t* a = tile[t] + (long long)k * BLOCK_WORDS;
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

#ifdef TARVELLO_X86
__attribute__((target("popcnt"))) void CountTilePopcnt(const uint64_t* const* tile, int tileRows,
                                                       const uint64_t* later, int blocks, int* differing,
                                                       int* bothMissing) {
    for (int t = 0; t < tileRows; t++) {
        long long d = 0, g = 0;
        for (int k = 0; k < blocks; k++) {
            const uint64_t* a = tile[t] + (long long)k * BLOCK_WORDS;
            const uint64_t* b = later + (long long)k * BLOCK_WORDS;
            for (int q = 0; q < 4; q++) {
                uint64_t bases = ((a[q] ^ b[q]) | (a[4 + q] ^ b[4 + q])) & ~(a[8 + q] | b[8 + q]);
                d += __builtin_popcountll(bases);
                g += __builtin_popcountll(a[8 + q] & b[8 + q]);
            }
        }
        differing[t] = (int)d;
        bothMissing[t] = (int)g;
    }
}

// The set bits of each byte of v.
__attribute__((target("avx2"))) inline __m256i BitsPerByte(__m256i v) {
    const __m256i table = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1, 2, 1, 2, 2, 3, 1,
                                           2, 2, 3, 2, 3, 3, 4);
    const __m256i lowNibbles = _mm256_set1_epi8(0x0f);
    __m256i low = _mm256_and_si256(v, lowNibbles);
    __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), lowNibbles);
    return _mm256_add_epi8(_mm256_shuffle_epi8(table, low), _mm256_shuffle_epi8(table, high));
}

__attribute__((target("avx2"))) inline long long LaneSum(__m256i v) {
    __m128i sum = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    return _mm_cvtsi128_si64(sum) + _mm_extract_epi64(sum, 1);
}

__attribute__((target("avx2"))) void CountTileAvx2(const uint64_t* const* tile, int tileRows, const uint64_t* later,
                                                   int blocks, int* differing, int* bothMissing) {
    // A byte gains at most 8 a block: 31 blocks fit in it.
    const int BYTE_BLOCKS = 31;
    const __m256i zero = _mm256_setzero_si256();
    for (int t = 0; t < tileRows; t++) {
        __m256i dSum = zero, gSum = zero;
        for (int start = 0; start < blocks; start += BYTE_BLOCKS) {
            int end = start + BYTE_BLOCKS < blocks ? start + BYTE_BLOCKS : blocks;
            __m256i dBytes = zero, gBytes = zero;
            for (int k = start; k < end; k++) {
                const __m256i* a = (const __m256i*)(tile[t] + (long long)k * BLOCK_WORDS);
                const __m256i* b = (const __m256i*)(later + (long long)k * BLOCK_WORDS);
                __m256i a2 = _mm256_load_si256(a + 2), b2 = _mm256_load_si256(b + 2);
                __m256i planes = _mm256_or_si256(_mm256_xor_si256(_mm256_load_si256(a), _mm256_load_si256(b)),
                                                 _mm256_xor_si256(_mm256_load_si256(a + 1), _mm256_load_si256(b + 1)));
                __m256i bases = _mm256_andnot_si256(_mm256_or_si256(a2, b2), planes);
                dBytes = _mm256_add_epi8(dBytes, BitsPerByte(bases));
                gBytes = _mm256_add_epi8(gBytes, BitsPerByte(_mm256_and_si256(a2, b2)));
            }
            dSum = _mm256_add_epi64(dSum, _mm256_sad_epu8(dBytes, zero));
            gSum = _mm256_add_epi64(gSum, _mm256_sad_epu8(gBytes, zero));
        }
        differing[t] = (int)LaneSum(dSum);
        bothMissing[t] = (int)LaneSum(gSum);
    }
}
#endif

TileCounter CounterOf(KernelVersion version) {
#ifdef TARVELLO_X86
    if (version == KERNEL_AVX2) return CountTileAvx2;
    if (version == KERNEL_POPCNT) return CountTilePopcnt;
#endif
    return CountTilePlain;
}

}  // namespace

PairwiseSums SumPairRatios(const char* const* rows, int count, int nsites, const std::vector<int>& informative,
                           long long sharedSites, long long sitesOutside) {
    PairwiseSums sums = {0.0, 0, 0};
    // Packing only the informative columns pays when they are few; else
    // the rows are packed whole, and the kernel meets the shared sites too.
    const bool whole = (long long)informative.size() * 2 > nsites;
    const int columns = whole ? nsites : (int)informative.size();
    const long long offset = sitesOutside + (whole ? 0 : sharedSites);
    std::vector<const char*> source(rows, rows + count);
    char* gathered = nullptr;
    if (!whole && columns > 0) {
        gathered = (char*)AllocateScratch((long long)count * columns, "informativeColumns");
        for (int a = 0; a < count; a++) {
            char* out = gathered + (long long)a * columns;
            for (int c = 0; c < columns; c++) out[c] = rows[a][informative[(size_t)c]];
            source[(size_t)a] = out;
        }
    }

    std::vector<int> missingOf((size_t)count, 0);
    PackedRows packed = {nullptr, count, 0, 0, nullptr};
    if (columns > 0) {
        packed = PackRows(source.data(), count, columns);
        const long long stride = (long long)packed.blocks * BLOCK_WORDS;
        for (int a = 0; a < count; a++) {
            const uint64_t* row = packed.rows + a * stride;
            int missing = 0;
            for (int k = 0; k < packed.blocks; k++)
                for (int q = 0; q < 4; q++) missing += __builtin_popcountll(row[(long long)k * BLOCK_WORDS + 8 + q]);
            missingOf[(size_t)a] = missing;
        }
    }
    free(gathered);

    const TileCounter countTile = CounterOf(UsedKernelVersion());
    const long long stride = (long long)packed.blocks * BLOCK_WORDS;
    long double ratioSum = 0.0L;
    int differing[TILE_ROWS], bothMissing[TILE_ROWS];
    const uint64_t* tile[TILE_ROWS];
    for (int first = 0; first < count; first += TILE_ROWS) {
        const int tileRows = first + TILE_ROWS <= count ? TILE_ROWS : count - first;
        for (int t = 0; t < tileRows; t++) tile[t] = packed.rows + (first + t) * stride;
        for (int b = first + 1; b < count; b++) {
            // The rows of the tile that come before b.
            const int before = b - first < tileRows ? b - first : tileRows;
            if (columns > 0) {
                countTile(tile, before, packed.rows + b * stride, packed.blocks, differing, bothMissing);
            } else {
                for (int t = 0; t < before; t++) differing[t] = bothMissing[t] = 0;
            }
            for (int t = 0; t < before; t++) {
                const int a = first + t;
                long long compared = offset + columns - missingOf[(size_t)a] - missingOf[(size_t)b] + bothMissing[t];
                sums.comparedSites += compared;
                if (compared == 0)
                    sums.pairsWithoutSites++;
                else
                    ratioSum += (long double)differing[t] / (long double)compared;
            }
        }
    }
    if (columns > 0) FreePackedRows(&packed);
    sums.ratioSum = (double)ratioSum;
    return sums;
}
