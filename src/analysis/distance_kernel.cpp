// The packed distance kernel: rows packed into three bit planes, 64 columns
// a word, compared a word at a time with XOR, AND, OR and popcount.
//
// The code of a column is three bits of its ASCII byte: bit 1, bit 2 and
// bit 5 (the last is set only for - and ?):
//   A 000  C 100  G 110  T 010  - 011  ? 111   (planes 0, 1, 2)
// The six codes are distinct, so two rows differ in a column exactly when
// one of the planes differs. A column is ? when planes 2 and 0 are set.
//
// The default build runs on any x86-64: the kernel is compiled three times
// (AVX2, POPCNT, plain) and the CPU picks one at run time.
#include "analysis/analysis.h"
#include "input/input.h"
#include "run/run.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TARVELLO_X86 1
#endif

unsigned CodeBits(unsigned char code) {
    return ((code >> 1) & 1u) | (((code >> 2) & 1u) << 1) | (((code >> 5) & 1u) << 2);
}

namespace {

// Packs up to 64 codes into one word of each plane.
void PackWord(const unsigned char* codes, int count, uint64_t* plane0, uint64_t* plane1, uint64_t* plane2) {
    uint64_t p0 = 0, p1 = 0, p2 = 0;
    int b = 0;
#ifdef __SSE2__
    // The top bit of each byte after a shift is the wanted bit of the code.
    for (; b + 16 <= count; b += 16) {
        __m128i v = _mm_loadu_si128((const __m128i*)(codes + b));
        p0 |= (uint64_t)(unsigned)_mm_movemask_epi8(_mm_slli_epi16(v, 6)) << b;
        p1 |= (uint64_t)(unsigned)_mm_movemask_epi8(_mm_slli_epi16(v, 5)) << b;
        p2 |= (uint64_t)(unsigned)_mm_movemask_epi8(_mm_slli_epi16(v, 2)) << b;
    }
#endif
    for (; b < count; b++) {
        uint64_t bits = CodeBits(codes[b]);
        p0 |= (bits & 1u) << b;
        p1 |= ((bits >> 1) & 1u) << b;
        p2 |= ((bits >> 2) & 1u) << b;
    }
    *plane0 = p0;
    *plane1 = p1;
    *plane2 = p2;
}

// Four rows i against one row j over a slab of words [begin, end): adds the
// number of differing columns to total[r] and, of those, the number the
// mask selects to special[r]. The mask of a row is plane 2 and plane 0
// (the ? columns) when gaps are a fifth state, else plane 2 (- and ?).
// withSpecial 0 skips the masked count (no row of the block has mask bits).
struct BlockArgs {
    const uint64_t* rowI[4];
    const uint64_t* rowJ;
    int words;  // words per plane
    int begin;
    int end;
    int gapsAsFifthState;
    int withSpecial;
};

inline uint64_t MaskWord(uint64_t plane0, uint64_t plane2, int gapsAsFifthState) {
    return gapsAsFifthState ? (plane2 & plane0) : plane2;
}

#define COUNT_BLOCK_BODY(POPCOUNT)                                                               \
    const int W = args->words;                                                                   \
    const uint64_t* b = args->rowJ;                                                              \
    for (int r = 0; r < rows; r++) {                                                             \
        const uint64_t* a = args->rowI[r];                                                       \
        long long differing = 0, masked = 0;                                                     \
        for (int w = args->begin; w < args->end; w++) {                                          \
            uint64_t a0 = a[w], a1 = a[W + w], a2 = a[2 * W + w];                                \
            uint64_t b0 = b[w], b1 = b[W + w], b2 = b[2 * W + w];                                \
            uint64_t differ = (a0 ^ b0) | (a1 ^ b1) | (a2 ^ b2);                                 \
            differing += POPCOUNT(differ);                                                       \
            if (args->withSpecial) {                                                             \
                uint64_t mask = MaskWord(a0, a2, args->gapsAsFifthState) |                       \
                                MaskWord(b0, b2, args->gapsAsFifthState);                        \
                masked += POPCOUNT(differ & mask);                                               \
            }                                                                                    \
        }                                                                                        \
        total[r] += (int)differing;                                                              \
        special[r] += (int)masked;                                                               \
    }

void CountBlockGeneric(const BlockArgs* args, int rows, int* total, int* special) {
    COUNT_BLOCK_BODY(__builtin_popcountll)
}

#ifdef TARVELLO_X86
__attribute__((target("popcnt"))) void CountBlockPopcnt(const BlockArgs* args, int rows, int* total,
                                                        int* special) {
    COUNT_BLOCK_BODY(__builtin_popcountll)
}

// Population counts of the bytes of v, by a nibble table.
__attribute__((target("avx2"))) inline __m256i ByteCounts(__m256i v) {
    const __m256i table = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1, 2, 1, 2, 2, 3, 1,
                                           2, 2, 3, 2, 3, 3, 4);
    const __m256i lowNibbles = _mm256_set1_epi8(0x0f);
    __m256i low = _mm256_and_si256(v, lowNibbles);
    __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), lowNibbles);
    return _mm256_add_epi8(_mm256_shuffle_epi8(table, low), _mm256_shuffle_epi8(table, high));
}

__attribute__((target("avx2"))) inline int SumLanes(__m256i v) {
    return (int)(_mm256_extract_epi64(v, 0) + _mm256_extract_epi64(v, 1) + _mm256_extract_epi64(v, 2) +
                 _mm256_extract_epi64(v, 3));
}

__attribute__((target("avx2"))) inline __m256i LoadWords(const uint64_t* p) {
    return _mm256_load_si256((const __m256i*)p);
}

// Four words a step; byte counters hold at most 8 a step, so they are
// summed into 64-bit lanes every 31 steps. The slab bounds are multiples
// of 4 words.
template <int ROWS, int WITH_SPECIAL>
__attribute__((target("avx2"))) void CountBlockAvx2Rows(const BlockArgs* args, int* total, int* special) {
    const int W = args->words;
    const uint64_t* b = args->rowJ;
    const __m256i zero = _mm256_setzero_si256();
    __m256i differing[ROWS], masked[ROWS];
    for (int r = 0; r < ROWS; r++) differing[r] = masked[r] = zero;
    int w = args->begin;
    while (w < args->end) {
        int stop = w + 31 * 4 < args->end ? w + 31 * 4 : args->end;
        __m256i differingBytes[ROWS], maskedBytes[ROWS];
        for (int r = 0; r < ROWS; r++) differingBytes[r] = maskedBytes[r] = zero;
        for (; w < stop; w += 4) {
            __m256i b0 = LoadWords(b + w), b1 = LoadWords(b + W + w), b2 = LoadWords(b + 2 * W + w);
            __m256i maskB = args->gapsAsFifthState ? _mm256_and_si256(b2, b0) : b2;
            for (int r = 0; r < ROWS; r++) {
                const uint64_t* a = args->rowI[r];
                __m256i a0 = LoadWords(a + w), a1 = LoadWords(a + W + w), a2 = LoadWords(a + 2 * W + w);
                __m256i differ = _mm256_or_si256(_mm256_or_si256(_mm256_xor_si256(a0, b0), _mm256_xor_si256(a1, b1)),
                                                 _mm256_xor_si256(a2, b2));
                differingBytes[r] = _mm256_add_epi8(differingBytes[r], ByteCounts(differ));
                if (WITH_SPECIAL) {
                    __m256i maskA = args->gapsAsFifthState ? _mm256_and_si256(a2, a0) : a2;
                    __m256i mask = _mm256_or_si256(maskA, maskB);
                    maskedBytes[r] = _mm256_add_epi8(maskedBytes[r], ByteCounts(_mm256_and_si256(differ, mask)));
                }
            }
        }
        for (int r = 0; r < ROWS; r++) {
            differing[r] = _mm256_add_epi64(differing[r], _mm256_sad_epu8(differingBytes[r], zero));
            if (WITH_SPECIAL) masked[r] = _mm256_add_epi64(masked[r], _mm256_sad_epu8(maskedBytes[r], zero));
        }
    }
    for (int r = 0; r < ROWS; r++) {
        total[r] += SumLanes(differing[r]);
        if (WITH_SPECIAL) special[r] += SumLanes(masked[r]);
    }
}

__attribute__((target("avx2"))) void CountBlockAvx2(const BlockArgs* args, int rows, int* total, int* special) {
    if (rows == 4) {
        if (args->withSpecial)
            CountBlockAvx2Rows<4, 1>(args, total, special);
        else
            CountBlockAvx2Rows<4, 0>(args, total, special);
        return;
    }
    if (args->withSpecial)
        CountBlockAvx2Rows<1, 1>(args, total, special);
    else
        CountBlockAvx2Rows<1, 0>(args, total, special);
}
#endif

using BlockCounter = void (*)(const BlockArgs*, int rows, int* total, int* special);

BlockCounter ChooseCounter() {
#ifdef TARVELLO_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return CountBlockAvx2;
    if (__builtin_cpu_supports("popcnt")) return CountBlockPopcnt;
#endif
    return CountBlockGeneric;
}

// 1 for each row with a mask bit anywhere: pairs of rows without any need
// no masked count. The caller frees the flags.
unsigned char* RowsWithMask(const PackedRows* packed, int gapsAsFifthState) {
    const int W = packed->wordsPerPlane;
    unsigned char* hasMask = (unsigned char*)AllocateCharVector(packed->count, "hasMask");
    for (int r = 0; r < packed->count; r++) {
        const uint64_t* row = packed->rows + (size_t)r * 3 * W;
        uint64_t any = 0;
        for (int w = 0; w < W; w++) any |= MaskWord(row[w], row[2 * W + w], gapsAsFifthState);
        hasMask[r] = any != 0;
    }
    return hasMask;
}

}  // namespace

PackedRows PackColumns(const SequenceRecord* alignment, int ntaxa, const int* columns, int numColumns) {
    int words = (numColumns + 63) / 64;
    words = (words + 3) / 4 * 4;
    size_t total = (size_t)ntaxa * 3 * (size_t)words;
    // Zero-filled and 32-byte aligned, for the vector loads.
    uint64_t* rows = (uint64_t*)AllocateCharVector((long long)((total + 4) * sizeof(uint64_t)), "packedRows");
    uint64_t* aligned = (uint64_t*)(((uintptr_t)rows + 31) & ~(uintptr_t)31);
    PackedRows packed = {aligned, ntaxa, words, rows};
    if (numColumns == 0) return packed;

    int numRuns = 0;
    ColumnRun* runs = ColumnRuns(columns, numColumns, &numRuns);
    unsigned char* gathered = (unsigned char*)AllocateCharVector(numColumns, "gathered");
    for (int t = 0; t < ntaxa; t++) {
        GatherColumns(alignment[t].site, runs, numRuns, (char*)gathered);
        uint64_t* planes = aligned + (size_t)t * 3 * words;
        for (int w = 0; w * 64 < numColumns; w++) {
            int count = numColumns - w * 64 < 64 ? numColumns - w * 64 : 64;
            PackWord(gathered + w * 64, count, planes + w, planes + words + w, planes + 2 * words + w);
        }
    }
    free(gathered);
    free(runs);
    return packed;
}

void ComputePackedDistances(const PackedRows* packed, int gapsAsFifthState, int countMissing, int** distance,
                            int** missDistance) {
    static const BlockCounter countBlock = ChooseCounter();
    const int n = packed->count;
    const int W = packed->wordsPerPlane;
    const size_t rowStride = (size_t)3 * W;
    unsigned char* hasMask = RowsWithMask(packed, gapsAsFifthState);

    // The upper triangles collect the counts: distance[i][j] the differing
    // columns, missDistance[i][j] the masked ones. The columns are taken in
    // slabs, and the rows in tiles of rows i, so that a tile and the row j
    // it meets stay in cache; four rows i share each load of row j.
    const int SLAB_WORDS = 128;
    const int TILE_ROWS = 64;
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++) distance[i][j] = missDistance[i][j] = 0;

    BlockArgs args;
    args.words = W;
    args.gapsAsFifthState = gapsAsFifthState;
    for (int slab = 0; slab < W; slab += SLAB_WORDS) {
        args.begin = slab;
        args.end = slab + SLAB_WORDS < W ? slab + SLAB_WORDS : W;
        for (int tile = 0; tile < n; tile += TILE_ROWS) {
            int tileEnd = tile + TILE_ROWS < n ? tile + TILE_ROWS : n;
            for (int j = tile + 1; j < n; j++) {
                args.rowJ = packed->rows + (size_t)j * rowStride;
                int iEnd = tileEnd < j ? tileEnd : j;
                for (int i = tile; i < iEnd;) {
                    int rows = i + 4 <= iEnd ? 4 : 1;
                    int anyMask = hasMask[j];
                    for (int r = 0; r < rows; r++) {
                        args.rowI[r] = packed->rows + (size_t)(i + r) * rowStride;
                        anyMask |= hasMask[i + r];
                    }
                    args.withSpecial = anyMask;
                    int total[4] = {0, 0, 0, 0}, special[4] = {0, 0, 0, 0};
                    countBlock(&args, rows, total, special);
                    for (int r = 0; r < rows; r++) {
                        distance[i + r][j] += total[r];
                        missDistance[i + r][j] += special[r];
                    }
                    i += rows;
                }
            }
        }
    }
    free(hasMask);

    // From the counts to the two matrices, mirrored, in square blocks so
    // that the transposed writes stay in cache.
    const int BLOCK = 64;
    for (int blockI = 0; blockI < n; blockI += BLOCK) {
        for (int blockJ = blockI; blockJ < n; blockJ += BLOCK) {
            int endI = blockI + BLOCK < n ? blockI + BLOCK : n;
            int endJ = blockJ + BLOCK < n ? blockJ + BLOCK : n;
            for (int i = blockI; i < endI; i++) {
                for (int j = blockJ > i + 1 ? blockJ : i + 1; j < endJ; j++) {
                    int masked = missDistance[i][j];
                    int dist = countMissing == 1 ? distance[i][j] : distance[i][j] - masked;
                    distance[i][j] = distance[j][i] = dist;
                    missDistance[j][i] = masked;
                }
            }
        }
    }
}
