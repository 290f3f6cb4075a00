// What the readings of FASTA, Clustal and the PHYLIP dialects share.
#include "input/dialect_rows.h"
#include "input/input.h"
#include "input/readings.h"
#include "base/run_state.h"
#include "base/text_stream.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The sixteen-byte pass below takes a byte for a letter when its lower-case
// form, less 'a', is at most 25 as an unsigned byte; with -, ? and . that
// is what a row may hold.
constexpr bool LetterTestMatches() {
    for (int byte = 0; byte < 256; byte++) {
        // The cast makes bytes below the letters wrap round: @ gives 96 - 97, which is 255, and [
        // gives 26, so both fail the test.
        const bool letter = (unsigned char)((byte | 0x20) - 'a') <= 25;
        const bool code = letter || byte == '-' || byte == '?' || byte == '.';
        if (code != (SITE_CODES.code[byte].inRow != 0)) return false;
    }
    return true;
}
static_assert(LetterTestMatches(), "the sixteen-byte test of row codes differs from the site codes");

}  // namespace

// Both loops must accept the same bytes, as the byte loop finishes what is left after the last
// full sixteen; the assertion above holds them together.
size_t RowCodeRunLength(const unsigned char* bytes, size_t count) {
    size_t i = 0;
#ifdef __SSE2__
    // A letter is a byte whose lower-case form lies from a to z.
    const __m128i caseBit = _mm_set1_epi8(0x20), a = _mm_set1_epi8('a'), lastOffset = _mm_set1_epi8(25);
    const __m128i gap = _mm_set1_epi8('-'), missing = _mm_set1_epi8('?'), match = _mm_set1_epi8('.');
    for (; i + 16 <= count; i += 16) {
        __m128i v = _mm_loadu_si128((const __m128i*)(bytes + i));
        __m128i offset = _mm_sub_epi8(_mm_or_si128(v, caseBit), a);
        // SSE2 has no unsigned "at most" for bytes; the minimum of offset and 25 equals offset
        // just when offset is at most 25.
        __m128i letter = _mm_cmpeq_epi8(_mm_min_epu8(offset, lastOffset), offset);
        __m128i code = _mm_or_si128(_mm_or_si128(letter, _mm_cmpeq_epi8(v, gap)),
                                    _mm_or_si128(_mm_cmpeq_epi8(v, missing), _mm_cmpeq_epi8(v, match)));
        unsigned codes = (unsigned)_mm_movemask_epi8(code);
        // The lowest clear bit marks the first byte that is no code: 0xFFF7 gives i + 3. A clear
        // bit among the low sixteen is certain here, so the result stays within the block.
        if (codes != 0xFFFF) return i + (unsigned)__builtin_ctz(~codes);
    }
#endif
    while (i < count && IsRowCode(bytes[i])) i++;
    return i;
}

int ReadBoundedLine(TextStream* in, std::string* line) {
    int read = TextReadLineWithin(in, line, MAX_READING_LINE);
    if (read < 0) RefuseReading("a line longer than any row");
    return read;
}

int ReadFilledLine(TextStream* in, std::string* line) {
    while (ReadBoundedLine(in, line))
        if (!IsBlankText(line->data(), line->size())) return 1;
    return 0;
}

int IsBlankText(const char* text, size_t length) {
    for (size_t i = 0; i < length; i++)
        if (!IsLineBlank((unsigned char)text[i])) return 0;
    return 1;
}

// A blank text gives 0 and a foreign character -1, so a caller that needs codes, such as
// ReadClustalBlocks, refuses both with one test.
long long CountRowCodes(const char* text, size_t length) {
    long long codes = 0;
    for (size_t i = 0; i < length; i++) {
        int ch = (unsigned char)text[i];
        if (IsRowCode(ch))
            codes++;
        else if (!IsLineBlank(ch))
            return -1;
    }
    return codes;
}

// Nothing here checks the row's end: position plus the number of codes must not exceed nsites,
// which ReadClustalBlocks tests first. White space takes no site, so "AC GT" at position 10 fills
// sites 10 to 13.
void StoreRowCodes(SequenceRecord* alignment, int taxon, long long position, const char* text, size_t length) {
    int site = (int)position;
    for (size_t i = 0; i < length; i++) {
        int ch = (unsigned char)text[i];
        if (!IsLineBlank(ch)) StoreSiteCode(alignment, taxon, site++, ch);
    }
}

void StoreName(SequenceRecord* alignment, int taxon, const char* text, size_t length) {
    char* name = alignment[taxon].name;
    int stored = 0;
    // AddNameCharacter does the storing and moves stored on; a 0 from it ends the name early, so
    // the body is empty.
    for (size_t i = 0; i < length && AddNameCharacter(name, &stored, (unsigned char)text[i]); i++) {
    }
    name[stored] = '\0';
}

// The result is an index into line, leading blanks included: "  seq1 ACGT" gives 6, where the
// caller can go on with the codes. A blank line gives an empty name and the line's size.
size_t StoreFirstWordName(SequenceRecord* alignment, int taxon, const std::string& line) {
    size_t start = 0;
    while (start < line.size() && IsLineBlank((unsigned char)line[start])) start++;
    size_t end = start;
    while (end < line.size() && !IsLineBlank((unsigned char)line[end])) end++;
    StoreName(alignment, taxon, line.data() + start, end - start);
    return end;
}

// In " ACGT 60 " end stops at 8 and start at 6, so value becomes 60 and 6 is returned, leaving "
// ACGT " as the codes.
size_t TrailingNumberStart(const char* text, size_t length, long long* value) {
    size_t end = length;
    while (end > 0 && IsLineBlank((unsigned char)text[end - 1])) end--;
    size_t start = end;
    while (start > 0 && IsDigit((unsigned char)text[start - 1])) start--;
    // Digits joined to codes, as in "ACGT60", or filling text from its start are no count; value
    // is then left as it was. The test for start 0 must come before text[start - 1] is read.
    if (start == end || start == 0 || !IsLineBlank((unsigned char)text[start - 1])) return length;
    *value = CappedNumber(text + start, end - start);
    return start;
}

long long CappedNumber(const char* digits, size_t length) {
    long long number = 0;
    // The test comes before the multiplication, so number never passes 9999999999 and cannot
    // overflow; later digits are dropped, and 12345678901 gives 1234567890. The characters must
    // already be known to be digits.
    for (size_t i = 0; i < length; i++)
        if (number < 1000000000LL) number = number * 10 + (digits[i] - '0');
    return number;
}

void DropByteOrderMark(std::string* line) {
    // A line shorter than three bytes just compares unequal.
    if (line->compare(0, 3, "\xEF\xBB\xBF") == 0) line->erase(0, 3);
}

void RefuseUnaligned(long long sequence, long long sites, long long firstSites) {
    // The counts are long long and %d takes an int, hence CappedCount.
    snprintf(messageBuffer, sizeof messageBuffer, "sequence %d has %d sites, sequence 1 has %d", CappedCount(sequence),
             CappedCount(sites), CappedCount(firstSites));
    RefuseFinally(messageBuffer);
}
