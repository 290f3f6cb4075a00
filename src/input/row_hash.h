// The hash of a row, made while the row is passed as it is read, for
// finding equal rows.
//
// A row is hashed by stretches of 32 bytes (the last one filled up with
// zeros) into four 64-bit lanes: stretch c adds to lane i its word i ^ 1
// and the product of the two halves of its word i mixed with a key of c
// and i. Each stretch adds to the lanes on its own, so a stretch whose
// bytes change afterwards (a code the site-code rule rewrites where it
// lies) is taken out of the lanes and put in again as it then is. Equal
// rows have equal hashes; rows with equal hashes are still compared.
#ifndef TARVELLO_INPUT_ROW_HASH_H
#define TARVELLO_INPUT_ROW_HASH_H

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

const uint64_t ROW_HASH_KEY[4] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                                  0xD6E8FEB86659FD93ull};
const uint64_t ROW_HASH_STEP[4] = {0xA0761D6478BD642Full, 0xE7037ED1A0B428DBull, 0x8EBC6AF09C88C6E3ull,
                                   0x589965CC75374CC3ull};

// What stretch c of 32 bytes (at bytes, count of them, at most 32) adds to
// lane i; sign -1 takes it out.
inline void AddStretchToLanes(uint64_t* lanes, const unsigned char* bytes, int count, uint64_t c, int sign) {
    unsigned char stretch[32] = {};
    memcpy(stretch, bytes, (size_t)count);
    uint64_t word[4];
    memcpy(word, stretch, 32);
    for (int i = 0; i < 4; i++) {
        const uint64_t keyed = word[i] ^ (ROW_HASH_KEY[i] + c * ROW_HASH_STEP[i]);
        const uint64_t added = word[i ^ 1] + (keyed & 0xFFFFFFFFull) * (keyed >> 32);
        lanes[i] = sign > 0 ? lanes[i] + added : lanes[i] - added;
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The same for a whole stretch in a register: key holds the keys of c,
// which the caller steps by ROW_HASH_STEP.
__attribute__((target("avx2"))) inline __m256i AddStretchWide(__m256i lanes, __m256i stretch, __m256i key) {
    const __m256i keyed = _mm256_xor_si256(stretch, key);
    const __m256i product = _mm256_mul_epu32(keyed, _mm256_srli_epi64(keyed, 32));
    const __m256i swapped = _mm256_shuffle_epi32(stretch, _MM_SHUFFLE(1, 0, 3, 2));
    return _mm256_add_epi64(lanes, _mm256_add_epi64(product, swapped));
}
#endif

// The row's hash from its lanes and its length.
inline uint64_t FoldRowHash(const uint64_t* lanes, int length) {
    uint64_t h = (uint64_t)length * 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 4; i++) {
        h ^= lanes[i] + (h << 6) + (h >> 2);
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
    }
    return h;
}

#endif
