// Sequences packed in bit planes (code_roles.h gives the bits of a code),
// for the distances of the median-joining and parsimony networks.
#include "analysis/code_roles.h"
#include "analysis/network_methods.h"

// Stores each sequence as three runs of 64-bit words, one per code bit, appended end to end, so
// that two sequences are compared 64 sites at a time.
PackedSequences EmptyPackedSequences(int length) {
    return {length, (length + 63) / 64, {}};
}

// codes may not be longer than the length given at the start, or its bits run into the next plane.
void AppendPackedSequence(PackedSequences* packed, const std::string& codes) {
    const size_t words = (size_t)packed->words;
    const size_t first = packed->planes.size();
    // The zeros matter, as bits are only ORed in; resizing may move the storage, so the pointer is
    // taken afterwards.
    packed->planes.resize(first + 3 * words, 0);
    uint64_t* planes = packed->planes.data() + first;
    for (size_t s = 0; s < codes.size(); s++) {
        const unsigned bits = CodeBits((unsigned char)codes[s]);
        for (size_t p = 0; p < 3; p++)
            if ((bits >> p) & 1u) planes[p * words + s / 64] |= (uint64_t)1 << (s % 64);
    }
}

int PackedDistance(const PackedSequences& packed, int s, int t) {
    const size_t words = (size_t)packed.words;
    const uint64_t* x = packed.planes.data() + (size_t)s * 3 * words;
    const uint64_t* y = packed.planes.data() + (size_t)t * 3 * words;
    int distance = 0;
    // ORing the planes first counts a site once: bits 001 against 010 differ in two planes but add
    // 1.
    for (size_t w = 0; w < words; w++)
        distance += __builtin_popcountll((x[w] ^ y[w]) | (x[words + w] ^ y[words + w]) |
                                         (x[2 * words + w] ^ y[2 * words + w]));
    return distance;
}
