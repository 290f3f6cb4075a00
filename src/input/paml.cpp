// PAML's layout of a PHYLIP file: option letters after the counts on the
// first line (I: interleaved); each name on a line of its own, or ended by
// two blanks or a tab with the first codes after it; a number at the end
// of a code line that counts the row's positions up to there; in an
// interleaved file, a line with the number of the first position of the
// block before a block; with the G option, the site classes before the
// first row (passed over). After the first data set, a blank line; what
// follows it (more data sets, trees, notes) is not read.
//
// A reading fits only when every row has exactly nsites codes, every
// position number is the count it claims to be, and the line after the
// last row is blank or the end of the input.
#include "input/dialect_rows.h"
#include "input/input.h"
#include "input/readings.h"
#include "base/text_stream.h"

#include <string>

namespace {

// The option letters after the counts: capital letters only. Returns 1
// when letter is among them.
int HasOptionLetter(const std::string& line, size_t from, int letter) {
    int found = 0;
    for (size_t i = from; i < line.size(); i++) {
        int ch = (unsigned char)line[i];
        if (IsLineBlank(ch)) continue;
        if (ch < 'A' || ch > 'Z') RefuseReading("the header holds more than counts and option letters");
        if (ch == letter) found = 1;
    }
    return found;
}


// The name runs from the first character that is not white space to a
// tab, two blanks in a row or the line end, so it may hold single blanks.
// Returns where the codes begin.
size_t StorePamlName(SequenceRecord* alignment, int taxon, const std::string& line) {
    size_t start = 0;
    while (start < line.size() && IsLineBlank((unsigned char)line[start])) start++;
    size_t end = start;
    for (; end < line.size(); end++) {
        int ch = (unsigned char)line[end];
        if (ch != ' ' && IsLineBlank(ch)) break;
        if (ch == ' ' && (end + 1 == line.size() || IsLineBlank((unsigned char)line[end + 1]))) break;
    }
    StoreName(alignment, taxon, line.data() + start, end - start);
    return end;
}

// The codes of line from index from on; a number at the end must count the
// row's positions up to the line's last code, position being the count
// before the line. Sets *codesEnd to where the codes end.
long long PamlLineCodes(const std::string& line, size_t from, long long position, size_t* codesEnd) {
    long long number = 0;
    size_t end = from + TrailingNumberStart(line.data() + from, line.size() - from, &number);
    long long codes = CountRowCodes(line.data() + from, end - from);
    if (codes < 0) RefuseReading("a row holds a character that is not a code");
    if (end < line.size() && number != position + codes) RefuseReading("a number that is not the row's position");
    *codesEnd = end;
    return codes;
}

// A line that holds one number and nothing else.
int IsPositionLine(const std::string& line, long long* value) {
    size_t i = 0;
    while (i < line.size() && IsLineBlank((unsigned char)line[i])) i++;
    size_t digits = i;
    while (i < line.size() && IsDigit((unsigned char)line[i])) i++;
    if (i == digits || !IsBlankText(line.data() + i, line.size() - i)) return 0;
    *value = CappedNumber(line.data() + digits, i - digits);
    return 1;
}

void ReadNextRowLine(TextStream* in, std::string* line) {
    if (!ReadFilledLine(in, line)) RefuseReading("the input ends before the last row");
}

// 1 when word stands alone among the option letters, blanks around it
// (GC, another option, holds a G too).
int HasOptionWord(const std::string& line, size_t from, const char* word) {
    size_t i = from;
    while (i < line.size()) {
        while (i < line.size() && IsLineBlank((unsigned char)line[i])) i++;
        size_t start = i;
        while (i < line.size() && !IsLineBlank((unsigned char)line[i])) i++;
        if (i > start && line.compare(start, i - start, word) == 0) return 1;
    }
    return 0;
}

// The site classes of the G option: a line G<k>, then one class digit per
// site, on that line after a blank and on as many lines as it takes. They
// are passed over.
void SkipSiteClasses(TextStream* in, std::string* line, int nsites) {
    ReadNextRowLine(in, line);
    size_t i = 0;
    while (i < line->size() && IsLineBlank((unsigned char)(*line)[i])) i++;
    if (i == line->size() || (*line)[i] != 'G') RefuseReading("no G line after a G option");
    size_t digits = ++i;
    while (i < line->size() && IsDigit((unsigned char)(*line)[i])) i++;
    if (i == digits || (i < line->size() && !IsLineBlank((unsigned char)(*line)[i])))
        RefuseReading("no G line after a G option");
    long long classes = 0;
    for (;;) {
        for (; i < line->size(); i++) {
            int ch = (unsigned char)(*line)[i];
            if (IsLineBlank(ch)) continue;
            if (!IsDigit(ch)) RefuseReading("a site class that is not a digit");
            classes++;
        }
        if (classes > nsites) RefuseReading("more site classes than sites");
        if (classes == nsites) return;
        ReadNextRowLine(in, line);
        i = 0;
    }
}

void ReadSequentialRows(TextStream* in, SequenceRecord* alignment, std::string* line) {
    const int ntaxa = alignment->ntaxa;
    const int nsites = alignment->nsites;
    for (int t = 0; t < ntaxa; t++) {
        ReadNextRowLine(in, line);
        size_t from = StorePamlName(alignment, t, *line);
        size_t end = 0;
        long long position = 0;
        long long codes = PamlLineCodes(*line, from, position, &end);
        for (;;) {
            if (position + codes > nsites) RefuseReading("a row longer than nsites");
            StoreRowCodes(alignment, t, position, line->data() + from, end - from);
            position += codes;
            if (position == nsites) break;
            ReadNextRowLine(in, line);
            from = 0;
            codes = PamlLineCodes(*line, from, position, &end);
            if (codes == 0) RefuseReading("a line with a number only");
        }
    }
}

// Blocks of ntaxa rows; the names in the first block, which may hold names
// only.
void ReadInterleavedBlocks(TextStream* in, SequenceRecord* alignment, std::string* line) {
    const int ntaxa = alignment->ntaxa;
    const int nsites = alignment->nsites;
    long long position = 0;
    for (int block = 0; position < nsites; block++) {
        ReadNextRowLine(in, line);
        long long firstPosition = 0;
        if (block > 0 && IsPositionLine(*line, &firstPosition)) {
            if (firstPosition != position + 1) RefuseReading("a block numbered from another position");
            ReadNextRowLine(in, line);
        }
        long long width = 0;
        for (int t = 0; t < ntaxa; t++) {
            if (t > 0) ReadNextRowLine(in, line);
            size_t from = block == 0 ? StorePamlName(alignment, t, *line) : 0;
            size_t end = 0;
            long long codes = PamlLineCodes(*line, from, position, &end);
            if (t == 0) width = codes;
            if (codes != width || (block > 0 && width == 0) || position + width > nsites)
                RefuseReading("the rows of a block differ in length");
            StoreRowCodes(alignment, t, position, line->data() + from, end - from);
        }
        position += width;
    }
}

}  // namespace

SequenceRecord* ReadPamlStyle(TextStream* in) {
    std::string line;
    int ntaxa = 0;
    int nsites = 0;
    size_t afterCounts = ReadPhylipHeaderLine(in, &line, &ntaxa, &nsites);
    int isInterleaved = HasOptionLetter(line, afterCounts, 'I');
    int hasSiteClasses = HasOptionWord(line, afterCounts, "G");
    SequenceRecord* alignment = AllocateReadAlignment(ntaxa, nsites);
    RefusalGuard guard = {alignment};
    if (hasSiteClasses) SkipSiteClasses(in, &line, nsites);

    if (isInterleaved)
        ReadInterleavedBlocks(in, alignment, &line);
    else
        ReadSequentialRows(in, alignment, &line);
    if (ReadBoundedLine(in, &line) && !IsBlankText(line.data(), line.size()))
        RefuseReading("text right after the last row");
    guard.alignment = nullptr;
    return alignment;
}
