// The set bits of each byte of a 256-bit vector, by a nibble table: the
// population count of the AVX2 loops of the kernel and of pairwise
// deletion. Private to the analysis.
#ifndef TARVELLO_ANALYSIS_BYTE_COUNTS_H
#define TARVELLO_ANALYSIS_BYTE_COUNTS_H

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

__attribute__((target("avx2"))) inline __m256i ByteCounts(__m256i v) {
    const __m256i table = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1, 2, 1, 2, 2, 3, 1,
                                           2, 2, 3, 2, 3, 3, 4);
    const __m256i lowNibbles = _mm256_set1_epi8(0x0f);
    __m256i low = _mm256_and_si256(v, lowNibbles);
    __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), lowNibbles);
    return _mm256_add_epi8(_mm256_shuffle_epi8(table, low), _mm256_shuffle_epi8(table, high));
}
#endif

#endif
