// The alignment record, its limits, the site-code rule and input detection.
#include "input/input.h"
#include "input/readings.h"
#include "input/site_codes.h"
#include "base/run_state.h"
#include "base/text_stream.h"

#include <cstdlib>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

SequenceRecord* AllocateAlignment(int ntaxa, int nsites, const char* label) {
    long long recordBytes = (long long)ntaxa * (long long)sizeof(SequenceRecord);
    SequenceRecord* records =
        ntaxa > 0 ? (SequenceRecord*)calloc((size_t)ntaxa, sizeof(SequenceRecord)) : nullptr;
    if (records == nullptr) {
        snprintf(messageBuffer, sizeof messageBuffer, "Could not allocate %s (ntaxa = %d) (%lld bytes)",
                 label, ntaxa, recordBytes);
        PrintError(messageBuffer);
    }
    // All names in one block and all rows in another: a single large zeroed
    // block is mapped lazily, so rows that are never written cost nothing.
    char* names = (char*)calloc((size_t)ntaxa, NAME_SIZE);
    // The blocks made so far are the run's only once all are made.
    if (names == nullptr) {
        free(records);
        snprintf(messageBuffer, sizeof messageBuffer, "Could not allocate %s.name (%d bytes)", label, NAME_SIZE);
        PrintError(messageBuffer);
    }
    char* sites = nsites > 0 ? (char*)calloc((size_t)ntaxa, (size_t)nsites) : nullptr;
    if (sites == nullptr) {
        free(names);
        free(records);
        snprintf(messageBuffer, sizeof messageBuffer, "Could not allocate %s.site (nsites = %d) (%d bytes)", label,
                 nsites, nsites);
        PrintError(messageBuffer);
    }
    for (int t = 0; t < ntaxa; t++) {
        records[t].name = names + (size_t)t * NAME_SIZE;
        records[t].site = sites + (size_t)t * (size_t)nsites;
    }
    records[0].siteBlock = sites;
    records[0].isGapped = AllocateIntVector(nsites, "alignment.isGapped");
    records[0].isAmbiguous = AllocateIntVector(nsites, "alignment.isAmbiguous");
    records[0].isMissing = AllocateIntVector(nsites, "alignment.isMissing");
    records[0].codeSets = (unsigned char*)AllocateCharVector(nsites, "alignment.codeSets");
    records[0].unfinishedRows = (unsigned char*)AllocateCharVector(ntaxa, "alignment.unfinishedRows");
    records[0].otherSpans = AllocateIntVector(2 * (long long)ntaxa, "alignment.unfinishedRows");
    records[0].hashLanes = (uint64_t*)AllocateCharVector(32 * (long long)ntaxa, "alignment.rowHashes");
    return records;
}

SequenceRecord* AllocateReadAlignment(int ntaxa, int nsites) {
    SequenceRecord* alignment = AllocateAlignment(ntaxa, nsites, "alignment");
    alignment->ntaxa = ntaxa;
    alignment->nsites = nsites;
    return alignment;
}

void CheckAlignmentLimits(long long ntaxa, long long nsites) {
    // With --no-limits the counts must still fit the program's counts.
    const int mostTaxa = run.settings.noLimits ? INT_MAX : MAX_TAXA;
    const int mostSites = run.settings.noLimits ? INT_MAX : MAX_SITES;
    if (ntaxa > mostTaxa) {
        snprintf(messageBuffer, sizeof messageBuffer,
                 "The number of (%d) sequences exceeds the current limit (MAX_TAXA = %d)", CappedCount(ntaxa),
                 mostTaxa);
        PrintError(messageBuffer);
    }
    if (nsites > mostSites) {
        snprintf(messageBuffer, sizeof messageBuffer,
                 "The number of (%d) sites exceeds the current limit (MAX_SITES = %d)", CappedCount(nsites),
                 mostSites);
        PrintError(messageBuffer);
    }
}

void FreeAlignment(SequenceRecord* alignment) {
    free(alignment[0].isGapped);
    free(alignment[0].isAmbiguous);
    free(alignment[0].isMissing);
    free(alignment[0].name);
    free(alignment[0].siteBlock);
    free(alignment[0].codeSets);
    free(alignment[0].unfinishedRows);
    free(alignment[0].otherSpans);
    free(alignment[0].hashLanes);
    free(alignment[0].rowHashes);
    free(alignment[0].declared);
    FreeRowDifferences(alignment);
    free(alignment);
}

namespace {

// Keeps the first code in input order that is a letter no nucleotide code
// uses; rows in place are finished after the rows stored code by code, so
// the order is that of the index, not of the calls.
void NoteForeignLetter(SequenceRecord* alignment, int taxon, int site, int ch) {
    if (!SiteCodeAt(ch).foreign) return;
    long long index = (long long)taxon * alignment[0].nsites + site + 1;
    if (alignment[0].foreignCodeIndex != 0 && alignment[0].foreignCodeIndex < index) return;
    alignment[0].foreignCodeIndex = index;
    alignment[0].foreignLetter = ch;
}

}  // namespace

int FirstRowCode(const SequenceRecord* alignment, int site) {
    int code = (unsigned char)alignment[0].site[site];
    if (!IsInsideInput(alignment[0].site)) return code;
    // The first row still as written: what the rule will store there, a .
    // being an unknown code in the first sequence.
    switch (SITE_CODES.code[code].kind) {
        case NUCLEOTIDE_CODE:
            return SITE_CODES.code[code].nucleotide;
        case GAP_CODE:
            return '-';
        default:
            return '?';
    }
}

void StoreSiteCode(SequenceRecord* alignment, int taxon, int site, int ch) {
    char* row = alignment[taxon].site;
    const DeclaredCodes* declared = alignment[0].declared;
    if (declared != nullptr) ch = declared->code[ch & 0xFF];
    const SiteCode& code = SiteCodeAt(ch);
    switch (code.kind) {
        case NUCLEOTIDE_CODE:
            row[site] = (char)code.nucleotide;
            return;
        case MATCH_CODE:
            // A . copies the first sequence's code; in the first sequence
            // itself it is an unknown code.
            if (taxon > 0) {
                row[site] = (char)FirstRowCode(alignment, site);
                return;
            }
            break;
        case GAP_CODE:
            row[site] = '-';
            alignment[0].isGapped[site] = 1;
            return;
        case MISSING_CODE:
            row[site] = '?';
            alignment[0].isMissing[site] = 1;
            return;
        default:
            NoteForeignLetter(alignment, taxon, site, ch & 0xFF);
            break;
    }
    row[site] = '?';
    alignment[0].isAmbiguous[site] = 1;
}

namespace {

// The sixteen-byte pass below takes a byte for a nucleotide when, with bit
// 5 cleared, it is A, C, G or T, and stores it so; - and ? it compares as
// they stand. The other nucleotides (U, stored as T) end its run and are
// stored by the byte loop after it, which reads the table.
constexpr bool CaseBitFindsNucleotides() {
    for (int byte = 0; byte < 256; byte++) {
        const int cleared = byte & ~0x20;
        const bool nucleotide = cleared == 'A' || cleared == 'C' || cleared == 'G' || cleared == 'T';
        if (nucleotide && SITE_CODES.code[byte].kind != NUCLEOTIDE_CODE) return false;
        if (!nucleotide && SITE_CODES.code[byte].kind == NUCLEOTIDE_CODE && cleared != 'U') return false;
        if (nucleotide && SITE_CODES.code[byte].nucleotide != cleared) return false;
        if ((SITE_CODES.code[byte].kind == GAP_CODE) != (byte == '-')) return false;
        if ((SITE_CODES.code[byte].kind == MISSING_CODE) != (byte == '?')) return false;
    }
    return true;
}
static_assert(CaseBitFindsNucleotides(), "the sixteen-byte copy of plain codes differs from the site codes");

#ifdef __SSE2__
// Sets flags[k] to 1 for each of the sixteen bytes k of hits that is 0xFF;
// branch-free, as gaps and missing codes come in any pattern.
inline void SetFlags(__m128i hits, int* flags) {
    const __m128i one = _mm_set1_epi32(1);
    __m128i low = _mm_unpacklo_epi8(hits, hits), high = _mm_unpackhi_epi8(hits, hits);
    __m128i quarters[4] = {_mm_unpacklo_epi16(low, low), _mm_unpackhi_epi16(low, low),
                           _mm_unpacklo_epi16(high, high), _mm_unpackhi_epi16(high, high)};
    for (int q = 0; q < 4; q++) {
        __m128i* at = (__m128i*)(flags + 4 * q);
        _mm_storeu_si128(at, _mm_or_si128(_mm_loadu_si128(at), _mm_and_si128(quarters[q], one)));
    }
}
#endif

// Copies the run of plain codes at the start of bytes (at most count) into
// site, nucleotides upper-cased, and sets the gap and missing flags of the
// sites that hold - or ?. Returns the length of the run.
size_t CopyPlainCodes(const unsigned char* bytes, size_t count, char* site, int* isGapped, int* isMissing) {
    size_t i = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time: clearing bit 5 upper-cases a to z and maps no
    // other byte onto A, C, G or T; - and ? are compared as they stand.
    const __m128i caseBit = _mm_set1_epi8(0x20);
    for (; i + 16 <= count; i += 16) {
        __m128i raw = _mm_loadu_si128((const __m128i*)(bytes + i));
        __m128i upper = _mm_andnot_si128(caseBit, raw);
        __m128i nucleotideBytes = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(upper, _mm_set1_epi8('A')),
                                                            _mm_cmpeq_epi8(upper, _mm_set1_epi8('C'))),
                                               _mm_or_si128(_mm_cmpeq_epi8(upper, _mm_set1_epi8('G')),
                                                            _mm_cmpeq_epi8(upper, _mm_set1_epi8('T'))));
        __m128i gapBytes = _mm_cmpeq_epi8(raw, _mm_set1_epi8('-'));
        __m128i missingBytes = _mm_cmpeq_epi8(raw, _mm_set1_epi8('?'));
        unsigned gaps = (unsigned)_mm_movemask_epi8(gapBytes);
        unsigned missing = (unsigned)_mm_movemask_epi8(missingBytes);
        unsigned plain = (unsigned)_mm_movemask_epi8(nucleotideBytes) | gaps | missing;
        if (plain != 0xFFFF) break;
        _mm_storeu_si128((__m128i*)(site + i), _mm_andnot_si128(_mm_and_si128(nucleotideBytes, caseBit), raw));
        if (gaps != 0) SetFlags(gapBytes, isGapped + i);
        if (missing != 0) SetFlags(missingBytes, isMissing + i);
    }
#endif
    for (; i < count; i++) {
        unsigned char ch = bytes[i];
        unsigned char code = SITE_CODES.code[ch].nucleotide;
        if (code != 0) {
            site[i] = (char)code;
        } else if (ch == '-') {
            site[i] = '-';
            isGapped[i] = 1;
        } else if (ch == '?') {
            site[i] = '?';
            isMissing[i] = 1;
        } else {
            break;
        }
    }
    return i;
}

}  // namespace

int StorePlainCodes(TextStream* in, SequenceRecord* alignment, int taxon, int position, int limit) {
    // Declared codes are read one by one, through the site-code rule.
    if (alignment[0].declared != nullptr && alignment[0].declared->translates) return position;
    // Rows copied from a mapped file: the pages read go back now and then.
    const size_t RELEASE_STEP = 8 << 20;
    if (in->isMapped && in->position - in->releasedUpTo > RELEASE_STEP) TextReleaseReadPages(in);
    char* site = alignment[taxon].site;
    int* isGapped = alignment[0].isGapped;
    int* isMissing = alignment[0].isMissing;
    while (position < limit) {
        const unsigned char* bytes;
        size_t available = TextAvailable(in, &bytes);
        size_t room = (size_t)(limit - position);
        size_t count = available < room ? available : room;
        size_t copied = CopyPlainCodes(bytes, count, site + position, isGapped + position, isMissing + position);
        TextSkip(in, copied);
        position += (int)copied;
        if (copied < available || available == 0) break;
    }
    return position;
}

namespace {

// What the rest of a line that is not stored is passed over to.
const ByteSet LINE_END_OR_BRACKET("\n\r[]");

}  // namespace

int ReadUpperCaseLineTrackingComments(TextStream* in, char* buffer, int size) {
    int inComment = 0;
    ReadUpperCaseWord(in, buffer, size, LINE_END_OR_BRACKET, [&inComment](int ch, int) {
        if (ch == TEXT_EOF || IsLineEnd(ch)) return END_OF_WORD;
        if (ch == '[') inComment = 1;
        else if (ch == ']') inComment = 0;
        return KEEP_CHARACTER;
    });
    return inComment;
}

void RewindToSecondLine(TextStream* in) {
    char line[FIRST_LINE_SIZE];
    TextRewind(in);
    ReadUpperCaseLineTrackingComments(in, line, FIRST_LINE_SIZE);
}

SequenceRecord* ReadAlignment(TextStream* in) {
    char* line = AllocateCharVector(FIRST_LINE_SIZE, "string");
    ReadUpperCaseLineTrackingComments(in, line, FIRST_LINE_SIZE);
    if (TextAtEnd(in)) PrintError("input file seems empty");
    int isNexus = strstr(line, "#NEXUS") != nullptr;
    free(line);

    SequenceRecord* alignment = ReadAnyDialect(in, isNexus);
    FinishAlignment(alignment);
    CheckNucleotideData(alignment);
    TextClose(in);
    return alignment;
}
