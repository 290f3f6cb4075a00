// The NEXUS header: before the matrix only two words matter, DIMENSIONS,
// whose statement gives the counts (a number after an X, as in NTAX, and
// after an R, as in NCHAR), and MATRIX. Shared by every NEXUS reading, with
// the comment rule.
#include "input/nexus_reading.h"
#include "input/readings.h"
#include "base/text_stream.h"

#include <cstring>

namespace {

const int WORD_SIZE = 256;

struct NexusCounts {
    int ntaxa;
    int nsites;
    int hasTaxa;
    int hasSites;
};

[[noreturn]] void EndBeforeMatrix() { RefuseReading("unexpected end of file before MATRIX"); }

// Reads one header word, upper-cased, up to white space or a comment (both
// separate words and are consumed) or the end of the input; white space
// before it is not skipped: it gives an empty word. At most 255 characters
// are stored; the rest of the word is dropped.
void ReadUpperCaseHeaderWord(TextStream* in, char* buffer) {
    int stored = 0;
    for (;;) {
        int ch = TextGetChar(in);
        if (ch == TEXT_EOF || IsWhiteSpace(ch)) break;
        if (ch == '[') {
            SkipComment(in);
            break;
        }
        if (stored < WORD_SIZE - 1) buffer[stored++] = (char)ToUpper(ch);
    }
    buffer[stored] = '\0';
}

// The statement after DIMENSIONS, up to its ;. The first character is only
// tested for the ; ; after it each X and R takes the next number.
void ScanDimensions(TextStream* in, NexusCounts* counts) {
    int ch = GetCharSkippingComments(in);
    if (ch == TEXT_EOF) EndBeforeMatrix();
    if (ch == ';') return;
    for (;;) {
        ch = GetCharSkippingComments(in);
        if (ch == TEXT_EOF) EndBeforeMatrix();
        if (ch == ';') return;
        ch = ToUpper(ch);
        if (ch != 'X' && ch != 'R') continue;
        // The search for the number's first digit does not stop at a ;.
        int digit = GetCharSkippingComments(in);
        while (digit != TEXT_EOF && !IsDigit(digit)) digit = GetCharSkippingComments(in);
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
// DIMENSIONS statement on the way sets the counts it names.
void ReadNexusHeader(TextStream* in, NexusCounts* counts) {
    char word[WORD_SIZE];
    int commentOpen = ReadUpperCaseLineTrackingComments(in, word, WORD_SIZE);
    if (strcmp(word, "MATRIX") == 0) return;
    // A comment opened on the second line and not closed there goes on
    // into the words that follow.
    if (commentOpen) SkipComment(in);
    for (;;) {
        if (TextAtEnd(in)) EndBeforeMatrix();
        ReadUpperCaseHeaderWord(in, word);
        if (strcmp(word, "MATRIX") == 0) return;
        if (strcmp(word, "DIMENSIONS") == 0) ScanDimensions(in, counts);
    }
}

}  // namespace

void SkipComment(TextStream* in) {
    int ch = TextGetChar(in);
    while (ch != TEXT_EOF && ch != ']') ch = TextGetChar(in);
}

int GetCharSkippingComments(TextStream* in) {
    int ch = TextGetChar(in);
    while (ch == '[') {
        SkipComment(in);
        ch = TextGetChar(in);
    }
    return ch;
}

SequenceRecord* ReadNexusHeaderAndAllocate(TextStream* in) {
    NexusCounts counts = {0, 0, 0, 0};
    ReadNexusHeader(in, &counts);
    if (!counts.hasTaxa || !counts.hasSites) RefuseReading("could not find NTAX and NCHAR before MATRIX");
    CheckAlignmentLimits(counts.ntaxa, counts.nsites);
    return AllocateReadAlignment(counts.ntaxa, counts.nsites);
}
