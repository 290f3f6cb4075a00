// Both readers on long random rows in several file layouts, against the
// site-code rule applied code by code: the readers' fast paths for runs of
// nucleotides must store exactly what the rule stores, also across the
// input layer's 1 MiB blocks.
#include "input/input.h"
#include "reader_cases.h"
#include "unit_fixtures.h"

#include <functional>
#include <random>

namespace {

std::string Name(size_t t) { return "taxon_" + std::to_string(t + 1); }

std::string Header(const std::vector<std::string>& rows, const std::string& lineEnd) {
    return std::to_string(rows.size()) + " " + std::to_string(rows[0].size()) + lineEnd;
}

std::string PhylipSequential(const std::vector<std::string>& rows, const std::string& lineEnd) {
    std::string text = Header(rows, lineEnd);
    for (size_t t = 0; t < rows.size(); t++) text += Name(t) + "  " + rows[t] + lineEnd;
    return text;
}

std::string PhylipGroupedInTens(const std::vector<std::string>& rows) {
    std::string text = Header(rows, "\n");
    for (size_t t = 0; t < rows.size(); t++) {
        text += Name(t);
        for (size_t k = 0; k < rows[t].size(); k += 10) text += " " + rows[t].substr(k, 10);
        text += "\n";
    }
    return text;
}

std::string PhylipInterleaved(const std::vector<std::string>& rows, size_t width, const std::string& lineEnd) {
    std::string text = Header(rows, lineEnd);
    for (size_t start = 0; start < rows[0].size(); start += width) {
        if (start > 0) text += lineEnd;
        for (size_t t = 0; t < rows.size(); t++)
            text += (start == 0 ? Name(t) + " " : "") + rows[t].substr(start, width) + lineEnd;
    }
    return text;
}

// Each row on lines of width codes after its name, a comment glued in
// after every 37 codes.
std::string NexusMatrix(const std::vector<std::string>& rows, size_t width, const std::string& lineEnd) {
    std::string text = "#NEXUS" + lineEnd + "BEGIN DATA;" + lineEnd + "DIMENSIONS NTAX=" + std::to_string(rows.size()) +
                       " NCHAR=" + std::to_string(rows[0].size()) + ";" + lineEnd + "MATRIX" + lineEnd;
    for (size_t t = 0; t < rows.size(); t++) {
        text += Name(t) + lineEnd;
        for (size_t k = 0; k < rows[t].size(); k++) {
            text += rows[t][k];
            if ((k + 1) % 37 == 0) text += "[c]";
            if ((k + 1) % width == 0 || k + 1 == rows[t].size()) text += lineEnd;
        }
    }
    return text + ";" + lineEnd + "END;" + lineEnd;
}

TEST(ReaderLayouts, LongRowsReadAsTheSiteCodeRuleStoresThem) {
    struct Layout {
        const char* label;
        std::function<std::string(const std::vector<std::string>&)> write;
    };
    const std::vector<Layout> layouts = {
        {"PHYLIP sequential", [](const std::vector<std::string>& r) { return PhylipSequential(r, "\n"); }},
        {"PHYLIP sequential, CR LF", [](const std::vector<std::string>& r) { return PhylipSequential(r, "\r\n"); }},
        {"PHYLIP grouped in tens", [](const std::vector<std::string>& r) { return PhylipGroupedInTens(r); }},
        {"PHYLIP interleaved by 60", [](const std::vector<std::string>& r) { return PhylipInterleaved(r, 60, "\n"); }},
        {"PHYLIP interleaved by 17, lone CR",
         [](const std::vector<std::string>& r) { return PhylipInterleaved(r, 17, "\r"); }},
        {"NEXUS lines of 70 with comments", [](const std::vector<std::string>& r) { return NexusMatrix(r, 70, "\n"); }},
        {"NEXUS lines of 16 with comments, CR LF",
         [](const std::vector<std::string>& r) { return NexusMatrix(r, 16, "\r\n"); }},
    };
    struct Size {
        int ntaxa;
        int nsites;
    };
    // The last size makes files of more than one 1 MiB block.
    const std::vector<Size> sizes = {{1, 1}, {3, 33}, {5, 100}, {30, 40000}};

    std::mt19937 random(7);
    for (const Size& size : sizes) {
        // Now and then a gap, missing data, a match dot or some other code.
        std::vector<std::string> rows = RandomRows(&random, size.ntaxa, size.nsites, "-?-?-?.NnRy0*");
        ResetRun();
        const SequenceRecord* expected = BuildAlignment(rows);
        for (const Layout& layout : layouts) {
            SCOPED_TRACE(std::string(layout.label) + ", " + std::to_string(size.ntaxa) + " x " +
                         std::to_string(size.nsites));
            ExpectSameAlignment(ReadInput(layout.write(rows)), expected, Name);
        }
    }
}

}  // namespace
