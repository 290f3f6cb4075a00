// The FASTA reading: records that each begin with a line whose first
// character is >, the name being the first word after it (the rest of that
// line is a description and is not read); the codes follow on any number
// of lines. The first character of the file that is not white space (after
// a UTF-8 byte-order mark) must be >. Lines that begin with ; before or
// between the records are comments, and a last line that begins with ( and
// ends with ; is a tree; both are passed over.
//
// The file is read twice: first to count the records and their codes and
// to check every character, then, once the counts are within the limits
// and every row is as long as the first, to store them. So the limits are
// checked on the number of records and the length of the first one, before
// the rows are compared, as the PHYLIP reader checks its header's counts
// before it reads a row.
//
// A mapped file whose records each stand on one line (as alignment
// programs and databases often write them) is first read once only, on
// the guess that it is such a file: its rows are used where they lie, and
// the guess holds when every record then has as many codes as the first,
// at most MAX_TAXA of them (any number with --no-limits), with no character that is not a code. Anything
// else (a wrapped or short record, a stray character, too many records) and
// the file is read twice after all, which gives every message.
#include "input/dialect_rows.h"
#include "input/input.h"
#include "input/readings.h"
#include "base/run_state.h"
#include "base/text_stream.h"

#include <cstring>
#include <string>

namespace {

struct FastaShape {
    long long records;
    long long firstLength;
    long long unequalRecord;  // the first record longer or shorter than the first one, or -1
    long long unequalLength;
};

// Passes over a run of codes without storing them; returns its length. A
// mapped file is passed 1 MiB at a time, given back as it goes.
long long SkipCodeRun(TextStream* in) {
    const size_t STEP = 1 << 20;
    long long skipped = 0;
    for (;;) {
        const unsigned char* bytes;
        size_t available = TextAvailable(in, &bytes);
        if (available > STEP) available = STEP;
        size_t run = RowCodeRunLength(bytes, available);
        TextSkip(in, run);
        skipped += (long long)run;
        TextReleaseReadPages(in);
        if (run < available || available == 0) return skipped;
    }
}

// Reads the codes of one line up to its line end, storing them from site
// position on when alignment is not null. Returns the position reached.
long long ReadCodeLine(TextStream* in, SequenceRecord* alignment, int taxon, long long position, int nsites) {
    for (;;) {
        if (alignment == nullptr)
            position += SkipCodeRun(in);
        else if (position < nsites)
            position = StorePlainCodes(in, alignment, taxon, (int)position, nsites);
        int ch = TextGetChar(in);
        if (ch == TEXT_EOF || IsLineEnd(ch)) return position;
        if (IsLineBlank(ch)) continue;
        if (!IsRowCode(ch)) RefuseReading("a FASTA row holds a character that is not a code");
        if (alignment != nullptr) {
            if (position >= nsites) RefuseReading("a FASTA record has grown since it was counted");
            StoreSiteCode(alignment, taxon, (int)position, ch);
        }
        position++;
    }
}

// Passes over the rest of the line, up to and including its line end.
int SkipLine(TextStream* in) {
    int ch = TextGetChar(in);
    while (ch != TEXT_EOF && !IsLineEnd(ch)) ch = TextGetChar(in);
    return ch;
}

// Reads up to the > of the first record, past a UTF-8 byte-order mark,
// white space and comment lines (; first). Returns 0 when something else
// comes first.
int ReachesFirstRecord(TextStream* in) {
    int ch = TextGetChar(in);
    if (ch == 0xEF && (TextGetChar(in) != 0xBB || TextGetChar(in) != 0xBF)) return 0;
    if (ch == 0xEF) ch = TextGetChar(in);
    for (;;) {
        while (IsWhiteSpace(ch)) ch = TextGetChar(in);
        if (ch != ';') return ch == '>';
        if (SkipLine(in) == TEXT_EOF) return 0;
        ch = TextGetChar(in);
    }
}

// A line that begins with ( after the last record, its ( read: a tree,
// passed over, when it ends with ; and nothing but white space follows.
void PassTreeLine(TextStream* in) {
    int last = '(';
    int ch = TextGetChar(in);
    for (; ch != TEXT_EOF && !IsLineEnd(ch); ch = TextGetChar(in))
        if (!IsLineBlank(ch)) last = ch;
    while (ch != TEXT_EOF && IsWhiteSpace(ch)) ch = TextGetChar(in);
    if (last != ';' || ch != TEXT_EOF) RefuseReading("a FASTA row holds a character that is not a code");
}

// 1 when the row taken in place holds only codes: outside its unfinished
// span it holds only the six, and the span is looked at again.
int RowInPlaceHoldsOnlyCodes(const SequenceRecord* alignment, int taxon) {
    const unsigned char* row = (const unsigned char*)alignment[taxon].site;
    int from = 0, to = 0;
    UnfinishedSpan(alignment, taxon, &from, &to);
    return RowCodeRunLength(row + from, (size_t)(to - from)) == (size_t)(to - from);
}

// Reads the whole file from its start: counts the records and their codes,
// and stores names and codes when alignment is not null.
// With placeOnly the rows in place are only placed (PlaceRowInPlace), to be
// passed once all are read.
void ReadFastaRecords(TextStream* in, SequenceRecord* alignment, int ntaxa, int nsites, FastaShape* shape,
                      int placeOnly = 0) {
    *shape = {0, 0, -1, 0};
    if (!ReachesFirstRecord(in)) RefuseReading("no FASTA record");

    std::string header;
    int ch = TEXT_EOF;
    do {
        long long record = shape->records++;
        ReadBoundedLine(in, &header);
        if (alignment != nullptr) {
            if (record >= ntaxa) RefuseReading("a FASTA record has been added since the records were counted");
            StoreFirstWordName(alignment, (int)record, header);
        }
        long long length = 0;
        // A record written on one line is used where it lies; its characters
        // are checked as they are passed (only the span of a row that holds
        // other bytes than the six codes is looked at again).
        if (alignment != nullptr && placeOnly && PlaceRowInPlace(in, alignment, (int)record, nsites)) {
            length = nsites;
        } else if (alignment != nullptr && !placeOnly && TakeRowInPlace(in, alignment, (int)record, nsites, 0)) {
            length = nsites;
            if (!RowInPlaceHoldsOnlyCodes(alignment, (int)record))
                RefuseReading("a FASTA row holds a character that is not a code");
        }
        for (;;) {
            ch = TextGetChar(in);
            if (ch == TEXT_EOF || ch == '>') break;
            if (IsLineEnd(ch)) continue;
            // A comment line, or a tree as the last line.
            if (ch == ';') {
                SkipLine(in);
                continue;
            }
            if (ch == '(') {
                PassTreeLine(in);
                ch = TEXT_EOF;
                break;
            }
            TextUngetChar(in, ch);
            length = ReadCodeLine(in, alignment, (int)record, length, nsites);
        }
        if (record == 0) {
            shape->firstLength = length;
        } else if (shape->unequalRecord < 0 && length != shape->firstLength) {
            shape->unequalRecord = record;
            shape->unequalLength = length;
        }
    } while (ch == '>');
}

// The length of the line the stream stands at, after the > line of the
// first record: the guess of the number of sites. 0 when there is none.
long long NextLineLength(TextStream* in) {
    const unsigned char* bytes;
    size_t available = TextAvailable(in, &bytes);
    // A longer line is no row within the limits: it is not looked at whole.
    // With --no-limits any line may be a row.
    const size_t LONGEST = run.settings.noLimits ? (size_t)INT_MAX + 2 : (size_t)MAX_SITES + 2;
    if (available > LONGEST) available = LONGEST;
    const void* end = memchr(bytes, '\n', available);
    size_t length = end != nullptr ? (size_t)((const unsigned char*)end - bytes) : available;
    if (length > 0 && bytes[length - 1] == '\r') length--;
    return (long long)length;
}

// The read on the guess above; null when it does not hold (the stream is
// then to be rewound).
SequenceRecord* ReadOneLineRecords(TextStream* in) {
    if (!ReachesFirstRecord(in)) return nullptr;
    std::string header;
    ReadBoundedLine(in, &header);
    long long nsites = NextLineLength(in);
    const long long mostSites = run.settings.noLimits ? INT_MAX : MAX_SITES;
    if (nsites <= 0 || nsites > mostSites) return nullptr;

    // Room for as many records as may be read; the count is set at the end.
    // Past the limits, as many as the file can hold: each takes a > line
    // and a line of nsites codes.
    long long room = MAX_TAXA;
    if (run.settings.noLimits) {
        room = (long long)in->length / (nsites + 2) + 1;
        if (room > INT_MAX) room = INT_MAX;
    }
    SequenceRecord* alignment = AllocateReadAlignment((int)room, (int)nsites);
    RefusalGuard guard = {alignment};
    TextRewind(in);
    FastaShape shape;
    // With threads the rows are found first and passed shared among them.
    const int shared = run.settings.noLimits && run.settings.threads > 1;
    try {
        ReadFastaRecords(in, alignment, (int)room, (int)nsites, &shape, shared);
    } catch (const ReadingRefused&) {
        return nullptr;
    }
    if (shape.unequalRecord >= 0 || shape.firstLength != nsites) return nullptr;
    if (shared) {
        if (!PassPlacedRows(alignment, (int)shape.records, run.settings.threads)) return nullptr;
        for (long long t = 0; t < shape.records; t++)
            if (IsInsideInput(alignment[t].site) && !RowInPlaceHoldsOnlyCodes(alignment, (int)t)) return nullptr;
    }
    alignment->ntaxa = (int)shape.records;
    guard.alignment = nullptr;
    return alignment;
}

}  // namespace

SequenceRecord* ReadFasta(TextStream* in) {
    if (in->isMapped) {
        SequenceRecord* alignment = ReadOneLineRecords(in);
        if (alignment != nullptr) return alignment;
        TextRewind(in);
    }
    FastaShape shape;
    ReadFastaRecords(in, nullptr, 0, 0, &shape);
    if (shape.unequalRecord < 0 && shape.firstLength == 0) RefuseReading("FASTA records without codes");
    CheckAlignmentLimits(shape.records, shape.firstLength);
    if (shape.unequalRecord >= 0) RefuseUnaligned(shape.unequalRecord + 1, shape.unequalLength, shape.firstLength);

    int ntaxa = (int)shape.records;
    int nsites = (int)shape.firstLength;
    SequenceRecord* alignment = AllocateReadAlignment(ntaxa, nsites);
    RefusalGuard guard = {alignment};
    TextRewind(in);
    ReadFastaRecords(in, alignment, ntaxa, nsites, &shape);
    if (shape.records != ntaxa || shape.firstLength != nsites || shape.unequalRecord >= 0)
        RefuseReading("the FASTA records have changed since they were counted");
    guard.alignment = nullptr;
    return alignment;
}
