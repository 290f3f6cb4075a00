// The NEXUS reader. Before the matrix only two words matter: DIMENSIONS,
// whose statement gives the counts (a number after an X, as in NTAX, and
// after an R, as in NCHAR), and MATRIX. In the matrix each sequence is a
// name and its codes, which may run over several lines; ; ends it.
// Comments in square brackets are passed over everywhere but on the first
// two lines.
#include "input/input.h"
#include "input/readings.h"
#include "run/run.h"
#include "run/text_stream.h"

#include <cstring>

namespace {

const int WORD_SIZE = 256;

[[noreturn]] void EndBeforeMatrix() { RefuseReading("unexpected end of file before MATRIX"); }

// Reads up to and including the next ]; an unclosed comment runs to the end.
void SkipComment(TextStream* in) {
    int ch = TextGetChar(in);
    while (ch != TEXT_EOF && ch != ']') ch = TextGetChar(in);
}

// Reads the next character with every comment passed over, as if the
// comments were not in the file.
int GetCharSkippingComments(TextStream* in) {
    int ch = TextGetChar(in);
    while (ch == '[') {
        SkipComment(in);
        ch = TextGetChar(in);
    }
    return ch;
}

// Reads one header word, upper-cased, up to white space or a comment (both
// separate words and are consumed) or the end of the input. At most 255
// characters are stored; the rest of the word is dropped.
void ReadWord(TextStream* in, char* buffer) {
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

struct Counts {
    int ntaxa;
    int nsites;
    int hasTaxa;
    int hasSites;
};

// The statement after DIMENSIONS, up to its ;. The first character is only
// tested for the ; ; after it each X and R takes the next number.
void ScanDimensions(TextStream* in, Counts* counts) {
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

void ReadHeader(TextStream* in, Counts* counts) {
    char word[WORD_SIZE];
    int commentOpen = ReadLine(in, word, WORD_SIZE);
    if (strcmp(word, "MATRIX") == 0) return;
    // A comment opened on the second line and not closed there goes on
    // into the words that follow.
    if (commentOpen) SkipComment(in);
    for (;;) {
        if (TextAtEnd(in)) EndBeforeMatrix();
        ReadWord(in, word);
        if (strcmp(word, "MATRIX") == 0) return;
        if (strcmp(word, "DIMENSIONS") == 0) ScanDimensions(in, counts);
    }
}

void CheckCounts(const Counts* counts) {
    if (!counts->hasTaxa || !counts->hasSites) RefuseReading("could not find NTAX and NCHAR before MATRIX");
    if (counts->ntaxa > MAX_TAXA) {
        snprintf(messageBuffer, sizeof messageBuffer,
                 "The number of (%d) sequences exceeds the current limit (MAX_TAXA = %d)", counts->ntaxa,
                 MAX_TAXA);
        PrintError(messageBuffer);
    }
    if (counts->nsites > MAX_SITES) {
        snprintf(messageBuffer, sizeof messageBuffer,
                 "The number of (%d) sites exceeds the current limit (MAX_SITES = %d)", counts->nsites,
                 MAX_SITES);
        PrintError(messageBuffer);
    }
}

// Reads the rows of the matrix; returns the character after the last code.
int ReadMatrixRows(TextStream* in, SequenceRecord* alignment, int ntaxa, int nsites) {
    int ch = TEXT_EOF;
    for (int t = 0; t < ntaxa; t++) {
        do ch = GetCharSkippingComments(in);
        while (ch != TEXT_EOF && IsWhiteSpace(ch));
        if (ch == TEXT_EOF) RefuseReading("there are less sequences than expected");

        // Names longer than 49 characters are cut; the rest is still name.
        char* name = alignment[t].name;
        int stored = 0;
        while (ch != TEXT_EOF && !IsWhiteSpace(ch)) {
            if (stored < NAME_SIZE - 1) name[stored++] = (char)ch;
            ch = GetCharSkippingComments(in);
        }
        while (ch != TEXT_EOF && IsWhiteSpace(ch)) ch = GetCharSkippingComments(in);
        if (ch == TEXT_EOF) RefuseReading("unexpected end of file");

        int codes = 0;
        while (ch != TEXT_EOF && codes < nsites && ch != ';') {
            if (!IsWhiteSpace(ch)) StoreSiteCode(alignment, t, codes++, ch);
            codes = StorePlainCodes(in, alignment, t, codes, nsites);
            ch = GetCharSkippingComments(in);
        }
        if (codes < nsites) {
            snprintf(messageBuffer, sizeof messageBuffer, "sequence %d is shorter than expected", t + 1);
            RefuseReading(messageBuffer);
        }
        if (ch == TEXT_EOF || !IsWhiteSpace(ch)) {
            snprintf(messageBuffer, sizeof messageBuffer, "sequence %d is longer or shorter than expected", t + 1);
            RefuseReading(messageBuffer);
        }
    }
    return ch;
}

// After the last row only white space may come before the ; or the end.
void CheckMatrixEnd(TextStream* in, int ch) {
    while (ch != TEXT_EOF && IsWhiteSpace(ch)) {
        ch = GetCharSkippingComments(in);
        if (ch == TEXT_EOF) return;
        if (!IsWhiteSpace(ch) && ch != ';') RefuseReading("there are more sequences than expected");
    }
}

}  // namespace

SequenceRecord* ReadNexus(TextStream* in) {
    Counts counts = {0, 0, 0, 0};
    ReadHeader(in, &counts);
    CheckCounts(&counts);

    SequenceRecord* alignment = AllocateAlignment(counts.ntaxa, counts.nsites, "alignment");
    alignment->ntaxa = counts.ntaxa;
    alignment->nsites = counts.nsites;
    RefusalGuard guard = {alignment};

    int after = ReadMatrixRows(in, alignment, counts.ntaxa, counts.nsites);
    CheckMatrixEnd(in, after);
    guard.alignment = nullptr;
    return alignment;
}
