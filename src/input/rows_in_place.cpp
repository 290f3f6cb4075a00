// Rows used where they lie in the mapped input, and the pass that finishes
// the alignment: the site-code rule for the rows in place that need it,
// and every column's code set.
//
// A row in place is read once, as it is taken: one pass over its bytes,
// while they are fresh in the cache, checks that they are the row, adds
// its codes to the column sets and notes where it differs from the first
// row.
#include "input/input.h"
#include "input/readings.h"
#include "input/row_hash.h"
#include "input/site_codes.h"
#include "base/run_state.h"
#include "base/text_stream.h"

#include "base/work_sharing.h"

#include <cstdlib>
#include <vector>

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
const unsigned char MISSING_AS_WRITTEN = WRITTEN_MISSING | SITE_HAS_MISSING;

// The code-set bit of a byte: that of the six codes, 0 for every other.
inline unsigned char CodeBit(unsigned char byte) { return SITE_CODES.code[byte].setBit; }

// The wide pass looks a byte up by its low nibble: the low nibbles of the
// six codes differ (A 1, C 3, G 7, T 4, - D, ? F), so one lookup gives the
// only code a byte can be, and a second its bit. A slot of no code holds a
// byte of another low nibble, which no byte of that slot equals.
alignas(16) constexpr unsigned char NIBBLE_CODE[16] = {1, 'A', 0, 'C', 'T', 0, 0, 'G', 0, 0, 0, 0, 0, '-', 0, '?'};
alignas(16) constexpr unsigned char NIBBLE_BIT[16] = {
    0, SITE_HAS_A, 0, SITE_HAS_C, SITE_HAS_T, 0, 0, SITE_HAS_G, 0, 0, 0, 0, 0, SITE_HAS_GAP, 0, SITE_HAS_MISSING};

constexpr bool NibbleLookupMatches() {
    for (int byte = 0; byte < 256; byte++) {
        const bool code = NIBBLE_CODE[byte & 15] == byte;
        if (code != (SITE_CODES.code[byte].setBit != 0)) return false;
        if (code && NIBBLE_BIT[byte & 15] != SITE_CODES.code[byte].setBit) return false;
    }
    return true;
}
static_assert(NibbleLookupMatches(), "the nibble lookup of the wide pass differs from the site codes");

// The sites at which a row differs from the first, noted while its codes
// are added: at most most of them; count passes most when there are more.
struct DifferenceList {
    const unsigned char* first;  // the first row as written
    int* sites;
    int most;
    int count;
};

inline void NoteDifferences(DifferenceList* list, int base, unsigned differing) {
    while (differing != 0 && list->count <= list->most) {
        if (list->count < list->most) list->sites[list->count] = base + __builtin_ctz(differing);
        list->count++;
        differing &= differing - 1;
    }
}

// One pass over row[from, to): adds the codes to their columns' sets (a ?
// adds missingBits) and, with a list, notes the sites that differ from the
// first row. It goes by stretches of 32 bytes. With stopAtOther it stops
// before the first stretch that holds a byte other than the six codes;
// with stopAtStop, before the first that holds a stop (white space, and [
// or ; with brackets), and it notes the stretches that hold other bytes:
// otherFrom is the start of the first, otherTo the end of the last
// (otherFrom == otherTo when there is none). With lanes (4 entries), a
// pass from the row's start adds the row's stretches to its hash
// (row_hash.h). Returns where it stopped: to when it went through.
struct RowPass {
    const unsigned char* row;
    unsigned char* sets;
    unsigned char missingBits;
    DifferenceList* list;
    int stopAtOther;
    int stopAtStop;
    int brackets;
    int otherFrom;
    int otherTo;
    uint64_t* lanes;
};

int HoldsStop(const unsigned char* bytes, size_t count, int brackets);

// A stretch [k, end) that holds another byte than the six codes: 1 when
// the pass stops before it, else it is noted.
inline int StopsAtStretch(RowPass* p, int k, int end) {
    if (p->stopAtOther) return 1;
    if (p->stopAtStop) {
        if (HoldsStop(p->row + k, (size_t)(end - k), p->brackets)) return 1;
        if (p->otherFrom == p->otherTo) p->otherFrom = k;
        p->otherTo = end;
    }
    return 0;
}

// A byte at a time; stretches of 32 bytes, as the wide pass takes them.
int PassPlain(RowPass* p, int from, int to) {
    for (int k = from; k < to; k += 32) {
        int end = k + 32 < to ? k + 32 : to;
        int plain = 1;
        for (int i = k; i < end; i++) plain &= CodeBit(p->row[i]) != 0;
        if (!plain && StopsAtStretch(p, k, end)) return k;
        if (p->lanes != nullptr) AddStretchToLanes(p->lanes, p->row + k, end - k, (uint64_t)(k / 32), 1);
        for (int i = k; i < end; i++) {
            unsigned char bit = CodeBit(p->row[i]);
            p->sets[i] |= bit == SITE_HAS_MISSING ? p->missingBits : bit;
            if (p->list != nullptr && p->row[i] != p->list->first[i]) NoteDifferences(p->list, i, 1u);
        }
    }
    return to;
}

#ifdef TARVELLO_X86
// How far ahead of the wide pass its bytes are asked for.
const int PREFETCH_AHEAD = 4096;

// 32 bytes at a time, each looked up by its low nibble (NIBBLE_CODE).
__attribute__((target("avx2"))) int PassWide(RowPass* p, int from, int to) {
    // The bits, with missingBits for the ? of this pass.
    const __m128i codeBits = _mm_load_si128((const __m128i*)NIBBLE_BIT);
    const __m128i missing = _mm_cmpeq_epi8(codeBits, _mm_set1_epi8((char)SITE_HAS_MISSING));
    const __m128i passBits =
        _mm_or_si128(_mm_andnot_si128(missing, codeBits), _mm_and_si128(missing, _mm_set1_epi8((char)p->missingBits)));
    const __m256i expected = _mm256_broadcastsi128_si256(_mm_load_si128((const __m128i*)NIBBLE_CODE));
    const __m256i bits = _mm256_broadcastsi128_si256(passBits);
    const __m256i lowNibble = _mm256_set1_epi8(0x0F);
    // The hash's lanes and the keys of the stretch at from.
    const bool hashing = p->lanes != nullptr;
    __m256i lanes = _mm256_setzero_si256(), key = _mm256_setzero_si256(), step = _mm256_setzero_si256();
    if (hashing) {
        uint64_t keys[4];
        for (int i = 0; i < 4; i++) keys[i] = ROW_HASH_KEY[i] + (uint64_t)(from / 32) * ROW_HASH_STEP[i];
        lanes = _mm256_loadu_si256((const __m256i*)p->lanes);
        key = _mm256_loadu_si256((const __m256i*)keys);
        step = _mm256_loadu_si256((const __m256i*)ROW_HASH_STEP);
    }
    int k = from;
    for (; k + 32 <= to; k += 32) {
        // A page ahead: the next page of a row (or of the next row) that is
        // not yet in the cache, where the hardware's prefetch stops.
        _mm_prefetch((const char*)((uintptr_t)(p->row + k) + PREFETCH_AHEAD), _MM_HINT_T0);
        __m256i codes = _mm256_loadu_si256((const __m256i*)(p->row + k));
        __m256i low = _mm256_and_si256(codes, lowNibble);
        __m256i valid = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(expected, low), codes);
        if (_mm256_movemask_epi8(valid) != -1 && StopsAtStretch(p, k, k + 32)) return k;
        if (hashing) {
            lanes = AddStretchWide(lanes, codes, key);
            key = _mm256_add_epi64(key, step);
        }
        __m256i bit = _mm256_and_si256(_mm256_shuffle_epi8(bits, low), valid);
        __m256i* at = (__m256i*)(p->sets + k);
        _mm256_storeu_si256(at, _mm256_or_si256(_mm256_loadu_si256(at), bit));
        if (p->list != nullptr) {
            __m256i same = _mm256_cmpeq_epi8(codes, _mm256_loadu_si256((const __m256i*)(p->list->first + k)));
            unsigned differing = ~(unsigned)_mm256_movemask_epi8(same);
            if (differing != 0) NoteDifferences(p->list, k, differing);
        }
    }
    if (hashing) _mm256_storeu_si256((__m256i*)p->lanes, lanes);
    return PassPlain(p, k, to);
}
#endif

using RowPasser = int (*)(RowPass*, int, int);

RowPasser ChooseRowPasser() {
#ifdef TARVELLO_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return PassWide;
#endif
    return PassPlain;
}

const RowPasser passRow = ChooseRowPasser();

// 1 when the bytes hold no byte other than the six codes.
int IsPlain(const unsigned char* bytes, int count) {
    unsigned char scratch[32] = {};
    RowPass p = {bytes, scratch, 0, nullptr, 1, 0, 0, 0, 0, nullptr};
    for (int k = 0; k < count; k += 32) {
        int end = k + 32 < count ? k + 32 : count;
        p.row = bytes + k;
        if (passRow(&p, 0, end - k) != end - k) return 0;
    }
    return 1;
}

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

// A row listed with more differing sites than this is gathered whole: the
// lists stay small, and such a row gains little from them.
int MostListedSites(int nsites) { return nsites / 32; }

RowDifferences* DifferencesOf(SequenceRecord* alignment) {
    if (alignment->differences == nullptr) {
        RowDifferences* lists = (RowDifferences*)AllocateCharVector(sizeof(RowDifferences), "alignment.differences");
        lists->begin = (long long*)AllocateCharVector((long long)alignment->ntaxa * 8, "alignment.differences");
        lists->length = AllocateIntVector(alignment->ntaxa, "alignment.differences");
        for (int t = 0; t < alignment->ntaxa; t++) lists->length[t] = -1;
        lists->scratch = AllocateIntVector(MostListedSites(alignment->nsites) + 1, "alignment.differences");
        alignment->differences = lists;
    }
    return alignment->differences;
}

void KeepDifferences(RowDifferences* lists, int taxon, const DifferenceList* list) {
    if (lists->count + list->count > lists->capacity) {
        long long grown = lists->capacity < 4096 ? 4096 : lists->capacity * 2;
        while (grown < lists->count + list->count) grown *= 2;
        int* larger = (int*)realloc(lists->sites, (size_t)grown * sizeof(int));
        if (larger == nullptr) AllocationFailed("alignment.differences", grown * (long long)sizeof(int));
        lists->sites = larger;
        lists->capacity = grown;
    }
    lists->begin[taxon] = lists->count;
    lists->length[taxon] = list->count;
    for (int d = 0; d < list->count; d++) lists->sites[lists->count++] = list->sites[d];
}

// Takes the row at codes when it holds no stop: one pass, in which a
// stretch that holds another byte than the six codes is looked at for
// stops. The codes added before a refusal, those of the stretches before
// the one with the stop, are those the row's bytes give when they are
// stored one by one, at the same sites. Returns 1 when the row is taken.
// The pass of one row in place into the code sets sets, its differences
// from the first row listed in scratch (MostListedSites + 1 entries) when
// the first row lies in place too. Returns the list's count (above
// MostListedSites when the row is not listed), or -1 when the row holds a
// stop.
int PassOneRow(SequenceRecord* alignment, int taxon, const unsigned char* codes, int brackets, unsigned char* sets,
               int* scratch) {
    const int nsites = alignment->nsites;
    // The first row is the one the others are compared with, when it lies
    // in place too: it stays in the cache as the rows pass.
    int compare = taxon > 0 && IsInsideInput(alignment[0].site);
    DifferenceList list = {compare ? (const unsigned char*)alignment[0].site : nullptr, scratch,
                           MostListedSites(nsites), 0};
    uint64_t* lanes = alignment->hashLanes + 4 * (size_t)taxon;
    for (int i = 0; i < 4; i++) lanes[i] = 0;
    RowPass p = {codes, sets, MISSING_AS_WRITTEN, compare ? &list : nullptr, 0, 1, brackets, 0, 0, lanes};
    if (passRow(&p, 0, nsites) != nsites) return -1;
    alignment->unfinishedRows[taxon] = (unsigned char)(p.otherFrom < p.otherTo);
    alignment->otherSpans[2 * taxon] = p.otherFrom;
    alignment->otherSpans[2 * taxon + 1] = p.otherTo;
    return compare ? list.count : list.most + 1;
}

int PassRowInPlace(SequenceRecord* alignment, int taxon, const unsigned char* codes, int brackets) {
    const int compare = taxon > 0 && IsInsideInput(alignment[0].site);
    RowDifferences* lists = compare ? DifferencesOf(alignment) : nullptr;
    const int count = PassOneRow(alignment, taxon, codes, brackets, alignment->codeSets,
                                 compare ? lists->scratch : nullptr);
    if (count < 0) return 0;
    alignment[taxon].site = (char*)codes;
    if (compare && count <= MostListedSites(alignment->nsites)) {
        DifferenceList list = {nullptr, lists->scratch, MostListedSites(alignment->nsites), count};
        KeepDifferences(lists, taxon, &list);
    }
    return 1;
}

// A row in place that holds other bytes than the six codes: every such
// byte, all within the span its pass noted, goes through the site-code
// rule where it lies, and each stretch of 32 that changes is hashed anew.
void FinishRowInPlace(SequenceRecord* alignment, int taxon, unsigned char* sets) {
    unsigned char* row = (unsigned char*)alignment[taxon].site;
    const int nsites = alignment->nsites;
    uint64_t* lanes = alignment->hashLanes + 4 * (size_t)taxon;
    const int spanFrom = alignment->otherSpans[2 * taxon], spanTo = alignment->otherSpans[2 * taxon + 1];
    for (int from = spanFrom; from < spanTo; from += 32) {
        int to = from + 32 < nsites ? from + 32 : nsites;
        if (IsPlain(row + from, to - from)) continue;
        AddStretchToLanes(lanes, row + from, to - from, (uint64_t)(from / 32), -1);
        for (int k = from; k < to; k++) {
            if (CodeBit(row[k]) != 0) continue;
            StoreSiteCode(alignment, taxon, k, row[k]);
            sets[k] |= CodeBit(row[k]);
        }
        AddStretchToLanes(lanes, row + from, to - from, (uint64_t)(from / 32), 1);
    }
}

}  // namespace

namespace {

// Where the row of nsites codes that comes next lies, when it stands whole
// on its line in the mapped input (after blanks and tabs): its start and
// the offset of its end from the stream's position; 0 when it does not.
int LocateRow(TextStream* in, const SequenceRecord* alignment, int nsites, const unsigned char** row, size_t* end) {
    if (!in->isMapped) return 0;
    // Declared codes are read one by one, through the site-code rule.
    if (alignment[0].declared != nullptr && alignment[0].declared->translates) return 0;
    const unsigned char* bytes;
    size_t available = TextAvailable(in, &bytes);
    size_t start = 0;
    while (start < available && (bytes[start] == ' ' || bytes[start] == '\t')) start++;
    *end = start + (size_t)nsites;
    if (*end > available) return 0;
    if (*end < available && bytes[*end] != '\n' && bytes[*end] != '\r') return 0;
    *row = bytes + start;
    return 1;
}

}  // namespace

int PlaceRowInPlace(TextStream* in, SequenceRecord* alignment, int taxon, int nsites) {
    const unsigned char* row;
    size_t end;
    if (!LocateRow(in, alignment, nsites, &row, &end)) return 0;
    alignment[taxon].site = (char*)row;
    in->holdsRowsInPlace = 1;
    TextSkip(in, end);
    return 1;
}

int PassPlacedRows(SequenceRecord* alignment, int count, int threads) {
    const int nsites = alignment->nsites;
    const int compare = count > 1 && IsInsideInput(alignment[0].site);
    RowDifferences* lists = compare ? DifferencesOf(alignment) : nullptr;
    const int most = MostListedSites(nsites);
    // Rows by chunks; each chunk's lists kept apart, then joined in order.
    const int CHUNK = 256;
    const int chunks = (count + CHUNK - 1) / CHUNK;
    if (threads > chunks) threads = chunks > 0 ? chunks : 1;
    std::vector<std::vector<unsigned char>> sets((size_t)threads, std::vector<unsigned char>((size_t)nsites, 0));
    std::vector<std::vector<int>> scratch((size_t)threads, std::vector<int>((size_t)most + 1));
    std::vector<std::vector<int>> listed((size_t)chunks);
    std::vector<int> counts((size_t)count, -1);
    std::vector<unsigned char> stopped((size_t)chunks, 0);
    ShareChunks(chunks, threads, [&](int chunk, int thread) {
        const int end = chunk * CHUNK + CHUNK < count ? chunk * CHUNK + CHUNK : count;
        for (int t = chunk * CHUNK; t < end; t++) {
            if (!IsInsideInput(alignment[t].site)) continue;
            int* list = scratch[(size_t)thread].data();
            const int n = PassOneRow(alignment, t, (const unsigned char*)alignment[t].site, 0,
                                     sets[(size_t)thread].data(), list);
            if (n < 0) {
                stopped[(size_t)chunk] = 1;
                return;
            }
            counts[(size_t)t] = n;
            if (t > 0 && compare && n <= most) listed[(size_t)chunk].insert(listed[(size_t)chunk].end(), list, list + n);
        }
    });
    for (unsigned char stop : stopped)
        if (stop) return 0;
    for (const std::vector<unsigned char>& part : sets)
        for (int k = 0; k < nsites; k++) alignment->codeSets[k] |= part[(size_t)k];
    for (int c = 0; c < chunks; c++) {
        const int end = c * CHUNK + CHUNK < count ? c * CHUNK + CHUNK : count;
        size_t at = 0;
        for (int t = c * CHUNK; t < end; t++) {
            if (t == 0 || !compare || counts[(size_t)t] < 0 || counts[(size_t)t] > most) continue;
            DifferenceList list = {nullptr, listed[(size_t)c].data() + at, most, counts[(size_t)t]};
            KeepDifferences(lists, t, &list);
            at += (size_t)counts[(size_t)t];
        }
    }
    return 1;
}

int TakeRowInPlace(TextStream* in, SequenceRecord* alignment, int taxon, int nsites, int brackets) {
    const unsigned char* row;
    size_t end;
    if (!LocateRow(in, alignment, nsites, &row, &end)) return 0;
    if (!PassRowInPlace(alignment, taxon, row, brackets)) return 0;
    in->holdsRowsInPlace = 1;
    TextSkip(in, end);
    return 1;
}

void FreeRowDifferences(SequenceRecord* alignment) {
    RowDifferences* lists = alignment->differences;
    if (lists == nullptr) return;
    free(lists->sites);
    free(lists->begin);
    free(lists->length);
    free(lists->scratch);
    free(lists);
    alignment->differences = nullptr;
}

void FinishAlignment(SequenceRecord* alignment) {
    const int ntaxa = alignment->ntaxa;
    const int nsites = alignment->nsites;
    unsigned char* sets = alignment->codeSets;
    // In input order: a . of a later row copies the first row, which is
    // then already finished.
    for (int t = 0; t < ntaxa; t++) {
        if (!IsInsideInput(alignment[t].site)) {
            uint64_t* lanes = alignment->hashLanes + 4 * (size_t)t;
            for (int i = 0; i < 4; i++) lanes[i] = 0;
            RowPass p = {(const unsigned char*)alignment[t].site, sets, SITE_HAS_MISSING, nullptr, 0, 0, 0, 0, 0, lanes};
            passRow(&p, 0, nsites);
        } else if (alignment->unfinishedRows[t]) {
            FinishRowInPlace(alignment, t, sets);
        }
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
    free(alignment->otherSpans);
    alignment->otherSpans = nullptr;
    alignment->rowHashes = (uint64_t*)AllocateCharVector((long long)ntaxa * 8, "alignment.rowHashes");
    for (int t = 0; t < ntaxa; t++) alignment->rowHashes[t] = FoldRowHash(alignment->hashLanes + 4 * (size_t)t, nsites);
    free(alignment->hashLanes);
    alignment->hashLanes = nullptr;
}

void UnfinishedSpan(const SequenceRecord* alignment, int taxon, int* from, int* to) {
    *from = alignment->otherSpans[2 * taxon];
    *to = alignment->otherSpans[2 * taxon + 1];
}
