// The NEXUS matrix of FORMAT NOLABELS: rows of codes only, one sequence
// after another in the order of TAXLABELS (of the TAXA block or the DATA
// block's own). Sequential rows may wrap over several lines, each sequence
// starting on a line of its own; interleaved rows come in blocks of one
// line per sequence, the lines of a block as long as each other. The
// layout the FORMAT declares is tried first, then the other.
#include "input/dialect_rows.h"
#include "input/input.h"
#include "input/nexus_reading.h"
#include "input/readings.h"
#include "base/text_stream.h"

#include <string>
#include <vector>

namespace {

// The codes of the matrix, line by line (lines without codes left out), a
// state set as its opening brace, up to the ; that closes the matrix or
// the end of the input. Refuses more codes than the counts call for.
void ReadCodeLines(TextStream* in, long long most, std::vector<std::string>* lines) {
    std::string line;
    long long codes = 0;
    for (;;) {
        int ch = GetCharSkippingComments(in);
        if (ch == TEXT_EOF || ch == ';' || IsLineEnd(ch)) {
            if (!line.empty()) lines->push_back(line);
            line.clear();
            if (ch == TEXT_EOF || ch == ';') return;
            continue;
        }
        if (IsWhiteSpace(ch)) continue;
        if (ch == '\'') RefuseReading("a quote among the codes");
        if (ch == '}' || ch == ')') RefuseReading("a state set is closed that was not opened");
        if (ch == '{' || ch == '(') {
            int close = ch == '{' ? '}' : ')';
            int symbols = 0;
            for (int inner = GetCharSkippingComments(in); inner != close; inner = GetCharSkippingComments(in)) {
                if (inner == TEXT_EOF || IsLineEnd(inner) || inner == ';') RefuseReading("a state set is not closed on its line");
                if (!IsWhiteSpace(inner)) symbols++;
            }
            if (symbols == 0) RefuseReading("a state set is empty");
        }
        if (++codes > most) RefuseReading("more codes than the matrix holds");
        line.push_back((char)ch);
    }
}

// Where each line's codes go, or 0 when the lines do not fit the layout.
struct LinePlace {
    int taxon;
    int site;
};

int PlaceSequential(const std::vector<std::string>& lines, int ntaxa, int nsites, std::vector<LinePlace>* places) {
    int taxon = 0, site = 0;
    for (const std::string& line : lines) {
        if (taxon == ntaxa || site + (long long)line.size() > nsites) return 0;
        places->push_back({taxon, site});
        site += (int)line.size();
        if (site == nsites) {
            taxon++;
            site = 0;
        }
    }
    return taxon == ntaxa;
}

int PlaceInterleaved(const std::vector<std::string>& lines, int ntaxa, int nsites, std::vector<LinePlace>* places) {
    if (lines.size() % (size_t)ntaxa != 0) return 0;
    long long site = 0;
    for (size_t first = 0; first < lines.size(); first += (size_t)ntaxa) {
        size_t width = lines[first].size();
        if (site + (long long)width > nsites) return 0;
        for (int t = 0; t < ntaxa; t++) {
            if (lines[first + (size_t)t].size() != width) return 0;
            places->push_back({t, (int)site});
        }
        site += (long long)width;
    }
    return site == nsites;
}

}  // namespace

SequenceRecord* ReadNexusNoLabels(TextStream* in) {
    NexusMatrixLayout layout;
    SequenceRecord* alignment = ReadNexusStatementsAndAllocate(in, &layout);
    RefusalGuard guard = {alignment};
    const int ntaxa = alignment->ntaxa, nsites = alignment->nsites;
    if (!layout.noLabels) RefuseReading("the matrix has labels");
    if (layout.labels.size() != (size_t)ntaxa) RefuseReading("the labels are not one for each sequence");

    std::vector<std::string> lines;
    ReadCodeLines(in, (long long)ntaxa * nsites, &lines);
    std::vector<LinePlace> places;
    int fits = layout.interleaved ? PlaceInterleaved(lines, ntaxa, nsites, &places)
                                  : PlaceSequential(lines, ntaxa, nsites, &places);
    if (!fits) {
        places.clear();
        fits = layout.interleaved ? PlaceSequential(lines, ntaxa, nsites, &places)
                                  : PlaceInterleaved(lines, ntaxa, nsites, &places);
    }
    if (!fits) RefuseReading("the rows do not fit the counts");

    for (int t = 0; t < ntaxa; t++) {
        const NexusLabel& label = layout.labels[(size_t)t];
        StoreName(alignment, t, label.written.data(), label.written.size());
        alignment[t].nameQuoted = label.quoted;
    }
    // In the order of the lines, so that the first row's code is stored
    // before a . of a later row copies it.
    for (size_t k = 0; k < lines.size(); k++)
        StoreRowCodes(alignment, places[k].taxon, places[k].site, lines[k].data(), lines[k].size());
    guard.alignment = nullptr;
    return alignment;
}
