// The NEXUS header: before the matrix only two words matter, DIMENSIONS,
// whose statement gives the counts (a number after an X, as in NTAX, and
// after an R, as in NCHAR), and MATRIX. Shared by every NEXUS reading, with
// the comment rule.
#include "input/input.h"
#include "input/nexus_reading.h"
#include "input/readings.h"
#include "base/text_stream.h"

#include <cstring>
#include <string>
#include <vector>

const char* const END_BEFORE_MATRIX = "unexpected end of file before MATRIX";

namespace {

const int WORD_SIZE = 256;

const char* const NO_COUNTS = "could not find NTAX and NCHAR before MATRIX";

struct NexusCounts {
    int ntaxa;
    int nsites;
    int hasTaxa;
    int hasSites;
};

[[noreturn]] void EndBeforeMatrix() { RefuseReading(END_BEFORE_MATRIX); }

const ByteSet WORD_END(" \t\n\v\f\r[;");
const ByteSet COMMENT_END("]");
// What the DIMENSIONS statement's scan looks for, comments included.
const ByteSet COUNT_LETTER(";xXrR[");
const ByteSet DIGIT("0123456789[");

// Follows the header's words to keep the FORMAT statement of the block
// that holds the matrix: a BEGIN starts another block.
struct FormatTracker {
    std::string statement;  // its words after FORMAT, each followed by a blank
    int inside;
};

void TrackFormatWord(FormatTracker* tracker, const char* word) {
    if (strcmp(word, "BEGIN") == 0) {
        tracker->statement.clear();
        tracker->inside = 0;
    } else if (tracker->inside) {
        tracker->statement += word;
        tracker->statement += ' ';
        if (strchr(word, ';') != nullptr) tracker->inside = 0;
    } else if (strcmp(word, "FORMAT") == 0) {
        tracker->statement.clear();
        tracker->inside = 1;
    }
}

// The words of the second line, as ReadUpperCaseLineTrackingComments keeps
// it, outside its comments: only the FORMAT statement is taken from them.
void TrackFormatInLine(FormatTracker* tracker, const char* line) {
    std::string word;
    int depth = 0;
    for (const char* at = line;; at++) {
        int ch = (unsigned char)*at;
        if (ch == '[') depth = 1;
        int separates = ch == '\0' || IsWhiteSpace(ch) || ch == '[' || ch == ']';
        if (separates && !word.empty()) {
            TrackFormatWord(tracker, word.c_str());
            word.clear();
        }
        if (ch == '\0') return;
        if (ch == ']') depth = 0;
        else if (!separates && depth == 0) word.push_back((char)ch);
    }
}

// Reads one header word, upper-cased, up to white space or a comment (both
// separate words and are consumed) or the end of the input; white space
// before it is not skipped: it gives an empty word. At most 255 characters
// are stored; the rest of the word is dropped. With statements, a ; ends
// the word too and is left to be read (the function then returns 1), and
// a ; that begins it is passed over.
int ReadUpperCaseHeaderWord(TextStream* in, char* buffer, int statements) {
    int ended = 0;
    ReadUpperCaseWord(in, buffer, WORD_SIZE, WORD_END, [in, statements, &ended](int ch, int stored) {
        if (ch == TEXT_EOF || IsWhiteSpace(ch)) return END_OF_WORD;
        if (ch == '[') {
            SkipComment(in);
            return END_OF_WORD;
        }
        if (statements && ch == ';') {
            if (stored == 0) return PASS_OVER_CHARACTER;
            TextUngetChar(in, ch);
            ended = 1;
            return END_OF_WORD;
        }
        return KEEP_CHARACTER;
    });
    return ended;
}

// The statement after DIMENSIONS, up to its ;. The first character is only
// tested for the ; ; after it each X and R takes the next number.
void ScanDimensions(TextStream* in, NexusCounts* counts) {
    int ch = GetCharSkippingComments(in);
    if (ch == TEXT_EOF) EndBeforeMatrix();
    if (ch == ';') return;
    for (;;) {
        TextSkipUntil(in, COUNT_LETTER);
        ch = GetCharSkippingComments(in);
        if (ch == TEXT_EOF) EndBeforeMatrix();
        if (ch == ';') return;
        ch = ToUpper(ch);
        if (ch != 'X' && ch != 'R') continue;
        // The search for the number's first digit does not stop at a ;.
        TextSkipUntil(in, DIGIT);
        int digit = GetCharSkippingComments(in);
        while (digit != TEXT_EOF && !IsDigit(digit)) {
            TextSkipUntil(in, DIGIT);
            digit = GetCharSkippingComments(in);
        }
        if (digit == TEXT_EOF) EndBeforeMatrix();
        TextUngetChar(in, digit);
        int value = 0;
        TextScanInt(in, &value);
        if (ch == 'X') {
            counts->ntaxa = value;
            counts->hasTaxa = 1;
        } else {
            counts->nsites = value;
            counts->hasSites = 1;
        }
    }
}

// Reads from the second line up to and including the word MATRIX; every
// DIMENSIONS statement on the way sets the counts it names, and the FORMAT
// statement of the block is kept.
void ReadNexusHeader(TextStream* in, NexusCounts* counts, FormatTracker* format) {
    char word[WORD_SIZE];
    int commentOpen = ReadUpperCaseLineTrackingComments(in, word, WORD_SIZE);
    TrackFormatInLine(format, word);
    if (strcmp(word, "MATRIX") == 0) return;
    // A comment opened on the second line and not closed there goes on
    // into the words that follow.
    if (commentOpen) SkipComment(in);
    for (;;) {
        if (TextAtEnd(in)) EndBeforeMatrix();
        ReadUpperCaseHeaderWord(in, word, 0);
        if (strcmp(word, "MATRIX") == 0) return;
        if (strcmp(word, "DIMENSIONS") == 0) ScanDimensions(in, counts);
        TrackFormatWord(format, word);
    }
}

// The header read statement by statement, from the start of the input:
// every line is words, and a ; ends a word as it ends a statement, so the
// statements may break over lines anywhere, several to a line. A TAXLABELS
// statement gives the labels.
void ReadNexusStatements(TextStream* in, NexusCounts* counts, FormatTracker* format, std::vector<NexusLabel>* labels) {
    char word[WORD_SIZE];
    for (;;) {
        if (TextAtEnd(in)) EndBeforeMatrix();
        int ended = ReadUpperCaseHeaderWord(in, word, 1);
        if (strcmp(word, "MATRIX") == 0) return;
        if (strcmp(word, "DIMENSIONS") == 0) ScanDimensions(in, counts);
        if (strcmp(word, "TAXLABELS") == 0) ReadTaxonLabels(in, labels);
        TrackFormatWord(format, word);
        if (ended) TrackFormatWord(format, ";");
    }
}

// A header as the first reading of a file read it, for the others: a huge
// header is read once, however many readings are tried. One for each way
// of reading it (from the second line, or statement by statement).
struct HeaderMemo {
    int known;       // the header below was read
    size_t start;    // where its reading began
    size_t matrix;   // the first byte after MATRIX
    NexusCounts counts;
    FormatTracker format;
    std::vector<NexusLabel> labels;
    int refused;     // the header refused the reading, with this message
    std::string refusal;
};

int memoActive = 0;  // while the dispatcher tries its readings
HeaderMemo memos[2];

// Only a stream that holds every byte from its start can go back to a
// place it has read by moving its position.
int CanReturn(const TextStream* in) {
    return in->bufferOffset == 0 && (in->isMapped || in->keepsEverything) && in->pushedBack == TEXT_EOF;
}

void ReturnTo(TextStream* in, size_t position) {
    in->position = position;
    in->pushedBack = TEXT_EOF;
    in->atEnd = 0;
}

// Reads the header from where the stream stands, by statements or from the
// second line, once while the memo is active; a header already read is
// passed over to its matrix.
void ReadHeaderOnce(TextStream* in, int statements, NexusCounts* counts, FormatTracker* format,
                    std::vector<NexusLabel>* labels) {
    HeaderMemo* memo = &memos[statements];
    auto read = [&] {
        if (statements)
            ReadNexusStatements(in, counts, format, labels);
        else
            ReadNexusHeader(in, counts, format);
    };
    if (memo->known && CanReturn(in) && in->position == memo->start) {
        if (memo->refused) RefuseReading(memo->refusal.c_str());
        ReturnTo(in, memo->matrix);
        *counts = memo->counts;
        *format = memo->format;
        *labels = memo->labels;
        return;
    }
    if (!memoActive || !CanReturn(in)) {
        read();
        return;
    }
    memo->start = in->position;
    try {
        read();
    } catch (const ReadingRefused& refused) {
        memo->known = memo->refused = 1;
        memo->refusal = refused.message;
        throw;
    }
    memo->known = 1;
    memo->matrix = in->position;
    memo->counts = *counts;
    memo->format = *format;
    memo->labels = *labels;
}

// The alignment the counts call for, with the codes its FORMAT declares;
// format receives the rest of what that statement says.
SequenceRecord* AllocateForHeader(const NexusCounts& counts, const FormatTracker& tracker, NexusFormat* format) {
    if (!counts.hasTaxa || !counts.hasSites) RefuseReading(NO_COUNTS);
    CheckAlignmentLimits(counts.ntaxa, counts.nsites);
    ReadNexusFormat(tracker.statement, format);
    SequenceRecord* alignment = AllocateReadAlignment(counts.ntaxa, counts.nsites);
    alignment->declared = format->codes;
    format->codes = nullptr;
    return alignment;
}

}  // namespace

void SkipComment(TextStream* in) {
    int ch = TextGetChar(in);
    while (ch != TEXT_EOF && ch != ']') {
        TextSkipUntil(in, COMMENT_END);
        ch = TextGetChar(in);
    }
}

int GetCharSkippingComments(TextStream* in) {
    int ch = TextGetChar(in);
    while (ch == '[') {
        SkipComment(in);
        ch = TextGetChar(in);
    }
    return ch;
}

void StartNexusHeaderMemo() {
    EndNexusHeaderMemo();
    memoActive = 1;
}

void EndNexusHeaderMemo() {
    memoActive = 0;
    for (HeaderMemo& memo : memos) memo = HeaderMemo{};
}

int NexusDeclaresInterleave(TextStream* in) {
    NexusCounts counts = {0, 0, 0, 0};
    FormatTracker tracker = {std::string(), 0};
    std::vector<NexusLabel> labels;
    size_t start = in->position;
    int canReturn = CanReturn(in);
    NexusFormat format;
    try {
        ReadHeaderOnce(in, 0, &counts, &tracker, &labels);
        ReadNexusFormat(tracker.statement, &format);
    } catch (const ReadingRefused&) {
        format.interleaved = 0;
    }
    if (canReturn)
        ReturnTo(in, start);
    else
        RewindToSecondLine(in);
    return format.interleaved;
}

SequenceRecord* ReadNexusHeaderAndAllocate(TextStream* in) {
    NexusCounts counts = {0, 0, 0, 0};
    FormatTracker tracker = {std::string(), 0};
    std::vector<NexusLabel> labels;
    ReadHeaderOnce(in, 0, &counts, &tracker, &labels);
    NexusFormat format;
    return AllocateForHeader(counts, tracker, &format);
}

SequenceRecord* ReadNexusStatementsAndAllocate(TextStream* in, NexusMatrixLayout* layout) {
    NexusCounts counts = {0, 0, 0, 0};
    FormatTracker tracker = {std::string(), 0};
    std::vector<NexusLabel> labels;
    TextRewind(in);
    ReadHeaderOnce(in, 1, &counts, &tracker, &labels);
    NexusFormat format;
    SequenceRecord* alignment = AllocateForHeader(counts, tracker, &format);
    if (layout != nullptr) {
        layout->labels.swap(labels);
        layout->noLabels = format.noLabels;
        layout->interleaved = format.interleaved;
    }
    return alignment;
}

int IsNexusHeaderRefusal(const std::string& message) { return message == END_BEFORE_MATRIX || message == NO_COUNTS; }
