// What the readings of FASTA, Clustal and the PHYLIP dialects share.
#include "input/dialect_rows.h"
#include "input/input.h"
#include "input/readings.h"
#include "run/run.h"
#include "run/text_stream.h"

#include <climits>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

size_t RowCodeRunLength(const unsigned char* bytes, size_t count) {
    size_t i = 0;
#ifdef __SSE2__
    // A letter is a byte whose lower-case form lies from a to z.
    const __m128i caseBit = _mm_set1_epi8(0x20), a = _mm_set1_epi8('a'), lastOffset = _mm_set1_epi8(25);
    const __m128i gap = _mm_set1_epi8('-'), missing = _mm_set1_epi8('?'), match = _mm_set1_epi8('.');
    for (; i + 16 <= count; i += 16) {
        __m128i v = _mm_loadu_si128((const __m128i*)(bytes + i));
        __m128i offset = _mm_sub_epi8(_mm_or_si128(v, caseBit), a);
        __m128i letter = _mm_cmpeq_epi8(_mm_min_epu8(offset, lastOffset), offset);
        __m128i code = _mm_or_si128(_mm_or_si128(letter, _mm_cmpeq_epi8(v, gap)),
                                    _mm_or_si128(_mm_cmpeq_epi8(v, missing), _mm_cmpeq_epi8(v, match)));
        unsigned codes = (unsigned)_mm_movemask_epi8(code);
        if (codes != 0xFFFF) return i + (unsigned)__builtin_ctz(~codes);
    }
#endif
    while (i < count && IsRowCode(bytes[i])) i++;
    return i;
}

int ReadDialectLine(TextStream* in, std::string* line) {
    line->clear();
    for (;;) {
        const unsigned char* bytes;
        size_t available = TextAvailable(in, &bytes);
        if (available == 0) {
            // The end of the input, or a pushed-back character: the slow path
            // tells which.
            int ch = TextGetChar(in);
            if (ch == TEXT_EOF) return line->empty() ? 0 : 1;
            if (ch == '\n' || ch == '\r') return 1;
            line->push_back((char)ch);
            continue;
        }
        size_t end = 0;
        while (end < available && bytes[end] != '\n' && bytes[end] != '\r') end++;
        line->append((const char*)bytes, end);
        if (end == available) {
            TextSkip(in, end);
            continue;
        }
        // Up to the line end; TextGetChar takes a CR LF pair as one.
        TextSkip(in, end);
        TextGetChar(in);
        return 1;
    }
}

int ReadFilledLine(TextStream* in, std::string* line) {
    while (ReadDialectLine(in, line))
        if (!IsBlankText(line->data(), line->size())) return 1;
    return 0;
}

int IsBlankText(const char* text, size_t length) {
    for (size_t i = 0; i < length; i++)
        if (!IsLineBlank((unsigned char)text[i])) return 0;
    return 1;
}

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

void StoreRowCodes(SequenceRecord* alignment, int taxon, long long position, const char* text, size_t length) {
    int site = (int)position;
    for (size_t i = 0; i < length; i++) {
        int ch = (unsigned char)text[i];
        if (!IsLineBlank(ch)) StoreSiteCode(alignment, taxon, site++, ch);
    }
}

SequenceRecord* AllocateReadAlignment(int ntaxa, int nsites) {
    SequenceRecord* alignment = AllocateAlignment(ntaxa, nsites, "alignment");
    alignment->ntaxa = ntaxa;
    alignment->nsites = nsites;
    return alignment;
}

void StoreName(SequenceRecord* alignment, int taxon, const char* text, size_t length) {
    size_t stored = length < (size_t)(NAME_SIZE - 1) ? length : (size_t)(NAME_SIZE - 1);
    memcpy(alignment[taxon].name, text, stored);
    alignment[taxon].name[stored] = '\0';
}

size_t TrailingNumberStart(const char* text, size_t length, long long* value) {
    size_t end = length;
    while (end > 0 && IsLineBlank((unsigned char)text[end - 1])) end--;
    size_t start = end;
    while (start > 0 && IsDigit((unsigned char)text[start - 1])) start--;
    if (start == end || start == 0 || !IsLineBlank((unsigned char)text[start - 1])) return length;
    long long number = 0;
    for (size_t i = start; i < end; i++)
        if (number < 1000000000LL) number = number * 10 + (text[i] - '0');
    *value = number;
    return start;
}

size_t ReadPhylipHeaderLine(TextStream* in, std::string* line, int* ntaxa, int* nsites) {
    ReadDialectLine(in, line);
    std::string counted = line->substr(0, PHYLIP_HEADER_LENGTH);
    return (size_t)CheckPhylipCounts(counted.c_str(), ntaxa, nsites);
}

void DropByteOrderMark(std::string* line) {
    if (line->compare(0, 3, "\xEF\xBB\xBF") == 0) line->erase(0, 3);
}

namespace {

int CappedCount(long long count) { return count > INT_MAX ? INT_MAX : (int)count; }

}  // namespace

void CheckFoundCounts(long long ntaxa, long long nsites) { CheckAlignmentLimits(CappedCount(ntaxa), CappedCount(nsites)); }

void RefuseUnaligned(long long sequence, long long sites, long long firstSites) {
    snprintf(messageBuffer, sizeof messageBuffer, "sequence %d has %d sites, sequence 1 has %d", CappedCount(sequence),
             CappedCount(sites), CappedCount(firstSites));
    RefuseFinally(messageBuffer);
}
