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

#include <cstring>
#include <vector>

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

struct PairCounts {
    int total;    // columns where the rows differ
    int special;  // of those, the ones the mask selects
};

// The mask of the columns whose differences count as missing data.
#define SPECIAL_MASK(a0, a2, b0, b2, gapsAsFifthState) \
    ((gapsAsFifthState) ? (((a2) & (a0)) | ((b2) & (b0))) : ((a2) | (b2)))

inline PairCounts CountPairGeneric(const uint64_t* a, const uint64_t* b, int words, int gapsAsFifthState) {
    long long total = 0, special = 0;
    for (int w = 0; w < words; w++) {
        uint64_t a0 = a[w], a1 = a[words + w], a2 = a[2 * words + w];
        uint64_t b0 = b[w], b1 = b[words + w], b2 = b[2 * words + w];
        uint64_t differ = (a0 ^ b0) | (a1 ^ b1) | (a2 ^ b2);
        total += __builtin_popcountll(differ);
        special += __builtin_popcountll(differ & SPECIAL_MASK(a0, a2, b0, b2, gapsAsFifthState));
    }
    return {(int)total, (int)special};
}

#ifdef TARVELLO_X86
__attribute__((target("popcnt"))) PairCounts CountPairPopcnt(const uint64_t* a, const uint64_t* b, int words,
                                                             int gapsAsFifthState) {
    long long total = 0, special = 0;
    for (int w = 0; w < words; w++) {
        uint64_t a0 = a[w], a1 = a[words + w], a2 = a[2 * words + w];
        uint64_t b0 = b[w], b1 = b[words + w], b2 = b[2 * words + w];
        uint64_t differ = (a0 ^ b0) | (a1 ^ b1) | (a2 ^ b2);
        total += __builtin_popcountll(differ);
        special += __builtin_popcountll(differ & SPECIAL_MASK(a0, a2, b0, b2, gapsAsFifthState));
    }
    return {(int)total, (int)special};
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

__attribute__((target("avx2"))) inline long long SumLanes(__m256i v) {
    return _mm256_extract_epi64(v, 0) + _mm256_extract_epi64(v, 1) + _mm256_extract_epi64(v, 2) +
           _mm256_extract_epi64(v, 3);
}

__attribute__((target("avx2"))) PairCounts CountPairAvx2(const uint64_t* a, const uint64_t* b, int words,
                                                         int gapsAsFifthState) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i total = zero, special = zero;
    int w = 0;
    while (w < words) {
        // Byte counters hold at most 8 a step: 31 steps fit in a byte.
        int stop = w + 31 * 4 < words ? w + 31 * 4 : words;
        __m256i totalBytes = zero, specialBytes = zero;
        for (; w < stop; w += 4) {
            __m256i a0 = _mm256_load_si256((const __m256i*)(a + w));
            __m256i a1 = _mm256_load_si256((const __m256i*)(a + words + w));
            __m256i a2 = _mm256_load_si256((const __m256i*)(a + 2 * words + w));
            __m256i b0 = _mm256_load_si256((const __m256i*)(b + w));
            __m256i b1 = _mm256_load_si256((const __m256i*)(b + words + w));
            __m256i b2 = _mm256_load_si256((const __m256i*)(b + 2 * words + w));
            __m256i differ = _mm256_or_si256(_mm256_or_si256(_mm256_xor_si256(a0, b0), _mm256_xor_si256(a1, b1)),
                                             _mm256_xor_si256(a2, b2));
            __m256i mask = gapsAsFifthState
                               ? _mm256_or_si256(_mm256_and_si256(a2, a0), _mm256_and_si256(b2, b0))
                               : _mm256_or_si256(a2, b2);
            totalBytes = _mm256_add_epi8(totalBytes, ByteCounts(differ));
            specialBytes = _mm256_add_epi8(specialBytes, ByteCounts(_mm256_and_si256(differ, mask)));
        }
        total = _mm256_add_epi64(total, _mm256_sad_epu8(totalBytes, zero));
        special = _mm256_add_epi64(special, _mm256_sad_epu8(specialBytes, zero));
    }
    return {(int)SumLanes(total), (int)SumLanes(special)};
}
#endif

using PairCounter = PairCounts (*)(const uint64_t*, const uint64_t*, int, int);

PairCounter ChooseCounter() {
#ifdef TARVELLO_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return CountPairAvx2;
    if (__builtin_cpu_supports("popcnt")) return CountPairPopcnt;
#endif
    return CountPairGeneric;
}

}  // namespace

PackedRows PackColumns(const SequenceRecord* alignment, int ntaxa, const int* columns, int numColumns) {
    int words = (numColumns + 63) / 64;
    words = (words + 3) / 4 * 4;
    size_t total = (size_t)ntaxa * 3 * (size_t)words;
    // 32-byte aligned, for the vector loads.
    uint64_t* rows = new uint64_t[total + 4];
    uint64_t* aligned = (uint64_t*)(((uintptr_t)rows + 31) & ~(uintptr_t)31);
    memset(rows, 0, (total + 4) * sizeof(uint64_t));

    std::vector<unsigned char> gathered((size_t)numColumns);
    for (int t = 0; t < ntaxa; t++) {
        const unsigned char* site = (const unsigned char*)alignment[t].site;
        for (int q = 0; q < numColumns; q++) gathered[q] = site[columns[q]];
        uint64_t* planes = aligned + (size_t)t * 3 * words;
        for (int w = 0; w * 64 < numColumns; w++) {
            int count = numColumns - w * 64 < 64 ? numColumns - w * 64 : 64;
            PackWord(gathered.data() + w * 64, count, planes + w, planes + words + w, planes + 2 * words + w);
        }
    }
    PackedRows packed = {aligned, ntaxa, words, rows};
    return packed;
}

void ComputePackedDistances(const PackedRows* packed, int gapsAsFifthState, int countMissing, int** distance,
                            int** missDistance) {
    static const PairCounter countPair = ChooseCounter();
    const int n = packed->count;
    const int words = packed->wordsPerPlane;
    const size_t rowStride = (size_t)3 * words;
    // Tiles of rows, so that both tiles of a pair of tiles stay in cache.
    const int TILE = 16;
    for (int tileI = 0; tileI < n; tileI += TILE) {
        int endI = tileI + TILE < n ? tileI + TILE : n;
        for (int tileJ = tileI; tileJ < n; tileJ += TILE) {
            int endJ = tileJ + TILE < n ? tileJ + TILE : n;
            for (int i = tileI; i < endI; i++) {
                const uint64_t* a = packed->rows + i * rowStride;
                for (int j = tileJ > i + 1 ? tileJ : i + 1; j < endJ; j++) {
                    PairCounts counts = countPair(a, packed->rows + j * rowStride, words, gapsAsFifthState);
                    int dist = countMissing == 1 ? counts.total : counts.total - counts.special;
                    distance[i][j] = distance[j][i] = dist;
                    missDistance[i][j] = missDistance[j][i] = counts.special;
                }
            }
        }
    }
}
