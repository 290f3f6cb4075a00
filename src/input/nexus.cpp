// The NEXUS reader. After the header (nexus_header.cpp) each sequence of
// the matrix is a name and its codes, which may run over several lines; ;
// ends it. Comments in square brackets are passed over everywhere but on
// the first two lines.
#include "input/input.h"
#include "input/nexus_reading.h"
#include "input/readings.h"
#include "base/run_state.h"
#include "base/text_stream.h"

namespace {

// What ends the part of a long name that is dropped, or may change whether
// it is a quoted word.
const ByteSet NAME_WORD_END(" \t\n\v\f\r['");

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
        QuotedWordCheck quoted;
        StartQuotedWordCheck(&quoted);
        while (ch != TEXT_EOF && !IsWhiteSpace(ch)) {
            AddNameCharacter(name, &stored, ch);
            FeedQuotedWordCheck(&quoted, ch);
            // Past the cut, a run of other characters tells the check no
            // more than one of them.
            if (stored == MAX_NAME_LENGTH && TextSkipUntil(in, NAME_WORD_END) > 0) FeedQuotedWordCheck(&quoted, 'x');
            ch = GetCharSkippingComments(in);
        }
        alignment[t].nameQuoted = IsQuotedWord(&quoted);
        while (ch != TEXT_EOF && IsWhiteSpace(ch)) ch = GetCharSkippingComments(in);
        if (ch == TEXT_EOF) RefuseReading("unexpected end of file");

        // A row written whole on its line is used where it lies.
        int codes = 0;
        TextUngetChar(in, ch);
        if (TakeRowInPlace(in, alignment, t, nsites, 1)) {
            codes = nsites;
            ch = GetCharSkippingComments(in);
        } else {
            ch = TextGetChar(in);
        }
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
    SequenceRecord* alignment = ReadNexusHeaderAndAllocate(in);
    RefusalGuard guard = {alignment};

    int after = ReadMatrixRows(in, alignment, alignment->ntaxa, alignment->nsites);
    CheckMatrixEnd(in, after);
    guard.alignment = nullptr;
    return alignment;
}
