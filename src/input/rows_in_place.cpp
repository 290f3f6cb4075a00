// Rows used where they lie in the mapped input, and the one pass over every
// row that finishes the alignment: the site-code rule for the rows in
// place, and the code set of every column.
#include "input/input.h"
#include "run/run.h"
#include "run/text_stream.h"

#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TARVELLO_X86 1
#endif
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// A literal ? of a row in place: it sets isMissing, which a ? that the rule
// made from another code does not. Dropped from the sets once the flags are
// taken.
const unsigned char WRITTEN_MISSING = 64;

// The code-set bit of each of the six codes, 0 for every other byte.
struct CodeBitTable {
    unsigned char bit[256];
    CodeBitTable() : bit() {
        bit['A'] = SITE_HAS_A;
        bit['C'] = SITE_HAS_C;
        bit['G'] = SITE_HAS_G;
        bit['T'] = SITE_HAS_T;
        bit['-'] = SITE_HAS_GAP;
        bit['?'] = SITE_HAS_MISSING;
    }
};

const CodeBitTable codeBits;

// Adds the codes of row[from, to) to their columns' sets; a ? adds
// missingBits. Returns 1 when every byte is one of the six codes.
int AddCodesPlain(const unsigned char* row, int from, int to, unsigned char missingBits, unsigned char* sets) {
    int plain = 1;
    for (int k = from; k < to; k++) {
        unsigned char bit = codeBits.bit[row[k]];
        if (bit == SITE_HAS_MISSING) bit = missingBits;
        sets[k] |= bit;
        plain &= bit != 0;
    }
    return plain;
}

#ifdef TARVELLO_X86
// The same, 32 bytes at a time: the low nibbles of the six codes differ
// (A 1, C 3, G 7, T 4, - D, ? F), so one table lookup by the low nibble
// gives the only code a byte can be, and a second its bit.
__attribute__((target("avx2"))) int AddCodesWide(const unsigned char* row, int from, int to,
                                                   unsigned char missingBits, unsigned char* sets) {
    const __m256i expected = _mm256_setr_epi8(1, 'A', 0, 'C', 'T', 0, 0, 'G', 0, 0, 0, 0, 0, '-', 0, '?',  //
                                              1, 'A', 0, 'C', 'T', 0, 0, 'G', 0, 0, 0, 0, 0, '-', 0, '?');
    const char m = (char)missingBits;
    const __m256i bits = _mm256_setr_epi8(0, 1, 0, 2, 8, 0, 0, 4, 0, 0, 0, 0, 0, 16, 0, m,  //
                                          0, 1, 0, 2, 8, 0, 0, 4, 0, 0, 0, 0, 0, 16, 0, m);
    const __m256i lowNibble = _mm256_set1_epi8(0x0F);
    __m256i allValid = _mm256_set1_epi8(-1);
    int k = from;
    for (; k + 32 <= to; k += 32) {
        __m256i codes = _mm256_loadu_si256((const __m256i*)(row + k));
        __m256i low = _mm256_and_si256(codes, lowNibble);
        __m256i valid = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(expected, low), codes);
        __m256i bit = _mm256_and_si256(_mm256_shuffle_epi8(bits, low), valid);
        __m256i* at = (__m256i*)(sets + k);
        _mm256_storeu_si256(at, _mm256_or_si256(_mm256_loadu_si256(at), bit));
        allValid = _mm256_and_si256(allValid, valid);
    }
    int plain = _mm256_movemask_epi8(allValid) == -1;
    return AddCodesPlain(row, k, to, missingBits, sets) & plain;
}
#endif

using CodeAdder = int (*)(const unsigned char*, int, int, unsigned char, unsigned char*);

CodeAdder ChooseCodeAdder() {
#ifdef TARVELLO_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return AddCodesWide;
#endif
    return AddCodesPlain;
}

CodeAdder CodeAdderOfThisCpu() {
    static const CodeAdder addCodes = ChooseCodeAdder();
    return addCodes;
}

// The rule applied to the first row's byte as written.
int FirstRowRule(unsigned char code) {
    unsigned char upper = (unsigned char)ToUpper(code);
    if (upper == 'A' || upper == 'C' || upper == 'G' || upper == 'T' || upper == '-' || upper == '?') return upper;
    return code == 0 ? 0 : '?';
}

// A row in place: the stretches that are not all plain codes go through the
// site-code rule, where they lie.
void FinishRowInPlace(SequenceRecord* alignment, int taxon, int nsites, CodeAdder addCodes, unsigned char* sets) {
    unsigned char* row = (unsigned char*)alignment[taxon].site;
    const int STRETCH = 256;
    for (int from = 0; from < nsites; from += STRETCH) {
        int to = from + STRETCH < nsites ? from + STRETCH : nsites;
        unsigned char before[STRETCH];
        for (int k = from; k < to; k++) before[k - from] = sets[k];
        if (addCodes(row, from, to, WRITTEN_MISSING | SITE_HAS_MISSING, sets)) continue;
        // Start the stretch again from the sets as they were, code by code.
        for (int k = from; k < to; k++) {
            sets[k] = before[k - from];
            unsigned char bit = codeBits.bit[row[k]];
            if (bit == 0) {
                StoreSiteCode(alignment, taxon, k, row[k]);
                bit = codeBits.bit[row[k]];
            } else if (bit == SITE_HAS_MISSING) {
                bit = WRITTEN_MISSING | SITE_HAS_MISSING;
            }
            sets[k] |= bit;
        }
    }
}

}  // namespace

void UseRowInPlace(SequenceRecord* alignment, int taxon, const unsigned char* codes) {
    alignment[taxon].site = (char*)codes;
    int plain = CodeAdderOfThisCpu()(codes, 0, alignment->nsites, WRITTEN_MISSING | SITE_HAS_MISSING,
                                     alignment->codeSets);
    alignment->unfinishedRows[taxon] = (unsigned char)!plain;
}

namespace {

// 1 when one of bytes[0, count) is white space, or [ or ; when brackets is
// set. Sixteen bytes at a time: every white-space byte is at most a blank,
// so only such bytes are looked at one by one.
int HoldsStop(const unsigned char* bytes, size_t count, int brackets) {
    size_t i = 0;
#ifdef __SSE2__
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i open = _mm_set1_epi8('['), semicolon = _mm_set1_epi8(';');
    for (; i + 16 <= count; i += 16) {
        __m128i v = _mm_loadu_si128((const __m128i*)(bytes + i));
        __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, blank), v);  // v <= ' '
        if (brackets) low = _mm_or_si128(low, _mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, semicolon)));
        unsigned hits = (unsigned)_mm_movemask_epi8(low);
        while (hits != 0) {
            unsigned char c = bytes[i + (unsigned)__builtin_ctz(hits)];
            if (IsWhiteSpace(c) || c == '[' || c == ';') return 1;
            hits &= hits - 1;
        }
    }
#endif
    for (; i < count; i++) {
        unsigned char c = bytes[i];
        if (IsWhiteSpace(c) || (brackets && (c == '[' || c == ';'))) return 1;
    }
    return 0;
}

}  // namespace

int TakeRowInPlace(TextStream* in, SequenceRecord* alignment, int taxon, int nsites, int brackets) {
    if (!in->isMapped) return 0;
    const unsigned char* bytes;
    size_t available = TextAvailable(in, &bytes);
    size_t start = 0;
    while (start < available && (bytes[start] == ' ' || bytes[start] == '\t')) start++;
    size_t end = start + (size_t)nsites;
    if (end > available) return 0;
    if (end < available && bytes[end] != '\n' && bytes[end] != '\r') return 0;
    if (HoldsStop(bytes + start, (size_t)nsites, brackets)) return 0;
    UseRowInPlace(alignment, taxon, bytes + start);
    TextSkip(in, end);
    return 1;
}

int FirstRowCode(const SequenceRecord* alignment, int site) {
    unsigned char code = (unsigned char)alignment[0].site[site];
    return IsInsideInput(alignment[0].site) ? FirstRowRule(code) : code;
}

void FinishAlignment(SequenceRecord* alignment) {
    const CodeAdder addCodes = CodeAdderOfThisCpu();
    const int ntaxa = alignment->ntaxa;
    const int nsites = alignment->nsites;
    unsigned char* sets = alignment->codeSets;
    // In input order: a . of a later row copies the first row, which is
    // then already finished.
    for (int t = 0; t < ntaxa; t++) {
        if (!IsInsideInput(alignment[t].site))
            addCodes((const unsigned char*)alignment[t].site, 0, nsites, SITE_HAS_MISSING, sets);
        else if (alignment->unfinishedRows[t])
            FinishRowInPlace(alignment, t, nsites, addCodes, sets);
    }
    // A row that was stored code by code set its flags then; a row in place
    // sets them from what it holds.
    for (int k = 0; k < nsites; k++) {
        if (sets[k] & SITE_HAS_GAP) alignment->isGapped[k] = 1;
        if (sets[k] & WRITTEN_MISSING) alignment->isMissing[k] = 1;
        sets[k] &= (unsigned char)~WRITTEN_MISSING;
    }
    free(alignment->unfinishedRows);
    alignment->unfinishedRows = nullptr;
}
