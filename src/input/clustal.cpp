// The Clustal reading: a first line that begins with CLUSTAL (any case,
// after a UTF-8 byte-order mark; the rest of it is not read), then blocks
// separated by empty lines. A block holds one line per sequence: the name,
// the codes, and perhaps a count at the end, which is passed over (writers
// count residues in different ways, so it is not checked). Under the rows
// may stand a conservation line, which begins with a blank and holds only
// * : and . marks. The first block gives the names and their order; every
// later block repeats them, so two sequences of the first block cannot
// share a name.
//
// As for FASTA, the file is read twice: to count and check, then to store;
// the limits are checked on the number of rows of the first block and the
// length of the first sequence, before the sequences are compared.
#include "input/dialect_rows.h"
#include "input/input.h"
#include "input/readings.h"
#include "base/text_stream.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct ClustalShape {
    std::string names;               // the names of the first block, end to end
    std::vector<size_t> nameEnds;    // where each of them ends in names
    std::vector<long long> lengths;  // the codes read for each sequence
};

std::string_view NameOf(const ClustalShape* shape, size_t row) {
    size_t start = row == 0 ? 0 : shape->nameEnds[row - 1];
    return std::string_view(shape->names).substr(start, shape->nameEnds[row] - start);
}

int BeginsWithClustal(const std::string& line) {
    const char* word = "CLUSTAL";
    if (line.size() < 7) return 0;
    for (size_t i = 0; i < 7; i++)
        if (ToUpper((unsigned char)line[i]) != word[i]) return 0;
    return 1;
}

int IsConservationLine(const std::string& line) {
    for (char ch : line)
        if (!IsLineBlank((unsigned char)ch) && ch != '*' && ch != ':' && ch != '.') return 0;
    return 1;
}

// A block is over: the first one fixes the names, every later one must
// have a row for each of them.
void EndBlock(const ClustalShape* shape, int blocks, size_t rows) {
    if (blocks > 1) {
        if (rows != shape->nameEnds.size()) RefuseReading("a Clustal block lacks a sequence");
        return;
    }
    std::vector<std::string_view> sorted;
    for (size_t row = 0; row < shape->nameEnds.size(); row++) sorted.push_back(NameOf(shape, row));
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        RefuseReading("a name stands twice in the first Clustal block");
}

// Reads the whole file from its start: the names and the number of codes of
// each sequence, and stores them when alignment is not null.
void ReadClustalBlocks(TextStream* in, SequenceRecord* alignment, ClustalShape* shape) {
    std::string line;
    if (!ReadBoundedLine(in, &line)) RefuseReading("no CLUSTAL line");
    DropByteOrderMark(&line);
    if (!BeginsWithClustal(line)) RefuseReading("no CLUSTAL line");

    shape->names.clear();
    shape->nameEnds.clear();
    shape->lengths.clear();
    int blocks = 0;
    size_t row = 0;
    int inBlock = 0;
    for (;;) {
        int more = ReadBoundedLine(in, &line);
        if (!more || IsBlankText(line.data(), line.size())) {
            if (inBlock) EndBlock(shape, blocks, row);
            inBlock = 0;
            if (!more) break;
            continue;
        }
        if (IsLineBlank((unsigned char)line[0])) {
            if (!inBlock || !IsConservationLine(line)) RefuseReading("an indented line that is no conservation line");
            EndBlock(shape, blocks, row);
            inBlock = 0;
            continue;
        }
        if (!inBlock) {
            inBlock = 1;
            blocks++;
            row = 0;
        }

        size_t nameEnd = 0;
        while (nameEnd < line.size() && !IsLineBlank((unsigned char)line[nameEnd])) nameEnd++;
        long long count = 0;
        size_t codesEnd = nameEnd + TrailingNumberStart(line.data() + nameEnd, line.size() - nameEnd, &count);
        long long codes = CountRowCodes(line.data() + nameEnd, codesEnd - nameEnd);
        if (codes <= 0) RefuseReading("a Clustal row without codes, or with other characters");
        std::string_view name(line.data(), nameEnd);
        if (blocks == 1) {
            shape->names.append(name);
            shape->nameEnds.push_back(shape->names.size());
            shape->lengths.push_back(0);
        } else if (row >= shape->nameEnds.size() || NameOf(shape, row) != name) {
            RefuseReading("a Clustal block whose names differ from the first block's");
        }

        if (alignment != nullptr) {
            if (row >= (size_t)alignment->ntaxa || shape->lengths[row] + codes > alignment->nsites)
                RefuseReading("the Clustal file has changed since it was counted");
            if (blocks == 1) StoreName(alignment, (int)row, line.data(), nameEnd);
            StoreRowCodes(alignment, (int)row, shape->lengths[row], line.data() + nameEnd, codesEnd - nameEnd);
        }
        shape->lengths[row] += codes;
        row++;
    }
    if (blocks == 0) RefuseReading("a CLUSTAL line without blocks");
}

}  // namespace

SequenceRecord* ReadClustal(TextStream* in) {
    ClustalShape shape;
    ReadClustalBlocks(in, nullptr, &shape);
    long long firstLength = shape.lengths[0];
    CheckAlignmentLimits((long long)shape.lengths.size(), firstLength);
    for (size_t t = 1; t < shape.lengths.size(); t++)
        if (shape.lengths[t] != firstLength) RefuseUnaligned((long long)t + 1, shape.lengths[t], firstLength);

    int ntaxa = (int)shape.lengths.size();
    int nsites = (int)firstLength;
    SequenceRecord* alignment = AllocateReadAlignment(ntaxa, nsites);
    RefusalGuard guard = {alignment};
    TextRewind(in);
    ReadClustalBlocks(in, alignment, &shape);
    if (shape.lengths.size() != (size_t)ntaxa) RefuseReading("the Clustal file has changed since it was counted");
    for (long long length : shape.lengths)
        if (length != nsites) RefuseReading("the Clustal file has changed since it was counted");
    guard.alignment = nullptr;
    return alignment;
}
