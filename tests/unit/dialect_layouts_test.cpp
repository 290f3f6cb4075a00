// FASTA, Clustal and the PHYLIP dialects on long random rows, against the
// site-code rule applied code by code: the fast path of the FASTA reading
// and the line reader of the others must store exactly what the rule
// stores, also across the input layer's 1 MiB blocks and with every kind
// of line end.
#include "input/input.h"
#include "input/readings.h"
#include "reader_cases.h"
#include "base/text_stream.h"
#include "unit_fixtures.h"

#include <functional>
#include <random>

namespace {

// Ten characters, so that the strict layouts glue them to the codes.
std::string Name(size_t t) {
    std::string number = std::to_string(t + 1);
    return "taxon" + std::string(5 - number.size(), '0') + number;
}

std::string Header(const std::vector<std::string>& rows, const std::string& options, const std::string& end) {
    return std::to_string(rows.size()) + " " + std::to_string(rows[0].size()) + options + end;
}

// The row in lines of width codes, each line begun with indent.
std::string Wrapped(const std::string& row, size_t width, const std::string& indent, const std::string& end) {
    std::string text;
    for (size_t k = 0; k < row.size(); k += width) text += indent + row.substr(k, width) + end;
    return text;
}

std::string Fasta(const std::vector<std::string>& rows, size_t width, const std::string& end) {
    std::string text;
    for (size_t t = 0; t < rows.size(); t++) text += ">" + Name(t) + " description" + end + Wrapped(rows[t], width, "", end);
    return text;
}

std::string Clustal(const std::vector<std::string>& rows, size_t width) {
    std::string text = "CLUSTAL W (1.83) multiple sequence alignment\n\n";
    for (size_t start = 0; start < rows[0].size(); start += width) {
        text += "\n";
        for (size_t t = 0; t < rows.size(); t++) {
            std::string name = Name(t);
            text += name + std::string(16 - name.size(), ' ') + rows[t].substr(start, width) + " " +
                    std::to_string(start + width) + "\n";
        }
        text += std::string(16, ' ') + std::string(rows[0].substr(start, width).size(), '*') + "\n";
    }
    return text;
}

std::string StrictInterleaved(const std::vector<std::string>& rows, size_t width) {
    std::string text = Header(rows, "", "\n");
    for (size_t start = 0; start < rows[0].size(); start += width) {
        for (size_t t = 0; t < rows.size(); t++)
            text += (start == 0 ? Name(t) : std::string(10, ' ')) + rows[t].substr(start, width) + "\n";
        text += "\n";
    }
    return text;
}

// The name line holds the first width codes after the name rule's field.
std::string WrappedRows(const std::vector<std::string>& rows, size_t width, bool strict, const std::string& end) {
    std::string text = Header(rows, "", end);
    for (size_t t = 0; t < rows.size(); t++)
        text += (strict ? Name(t) : Name(t) + " ") + rows[t].substr(0, width) + end +
                Wrapped(rows[t].size() > width ? rows[t].substr(width) : "", width, "   ", end);
    return text;
}

// Names on lines of their own, codes in tens with the position at the end
// of each line.
std::string PamlNumbered(const std::vector<std::string>& rows, const std::string& end) {
    std::string text = Header(rows, "  GC", end);
    for (size_t t = 0; t < rows.size(); t++) {
        text += end + Name(t) + "  " + end;
        for (size_t k = 0; k < rows[t].size(); k += 60) {
            for (size_t g = k; g < k + 60 && g < rows[t].size(); g += 10) text += rows[t].substr(g, 10) + " ";
            text += "  " + std::to_string(std::min(k + 60, rows[t].size())) + end;
        }
    }
    return text + end + "((taxon_1));" + end;
}

std::string PamlInterleaved(const std::vector<std::string>& rows, size_t width) {
    std::string text = Header(rows, " I", "\n");
    for (size_t t = 0; t < rows.size(); t++) text += Name(t) + "\n";
    for (size_t start = 0; start < rows[0].size(); start += width) {
        text += std::to_string(start + 1) + "\n";
        for (size_t t = 0; t < rows.size(); t++) text += rows[t].substr(start, width) + "\n";
    }
    return text;
}

TEST(DialectLayouts, LongRowsReadAsTheSiteCodeRuleStoresThem) {
    using Rows = const std::vector<std::string>&;
    struct Layout {
        const char* label;
        std::function<std::string(Rows)> write;
    };
    const std::vector<Layout> layouts = {
        {"FASTA wrapped at 60", [](Rows r) { return Fasta(r, 60, "\n"); }},
        {"FASTA on one line, CR LF", [](Rows r) { return Fasta(r, r[0].size(), "\r\n"); }},
        {"FASTA wrapped at 61, lone CR", [](Rows r) { return Fasta(r, 61, "\r"); }},
        {"Clustal blocks of 60", [](Rows r) { return Clustal(r, 60); }},
        {"strict names interleaved by 50", [](Rows r) { return StrictInterleaved(r, 50); }},
        {"strict names wrapped at 70, CR LF", [](Rows r) { return WrappedRows(r, 70, true, "\r\n"); }},
        {"first-word names wrapped at 30", [](Rows r) { return WrappedRows(r, 30, false, "\n"); }},
        {"PAML numbered in tens, CR LF", [](Rows r) { return PamlNumbered(r, "\r\n"); }},
        {"PAML interleaved by 60", [](Rows r) { return PamlInterleaved(r, 60); }},
    };
    struct Size {
        int ntaxa;
        int nsites;
    };
    // The last size makes files of more than one 1 MiB block.
    const std::vector<Size> sizes = {{1, 2}, {3, 33}, {5, 100}, {30, 40000}};

    std::mt19937 random(11);
    for (const Size& size : sizes) {
        // Now and then a gap, missing data, a match dot or an ambiguity code.
        std::vector<std::string> rows = RandomRows(&random, size.ntaxa, size.nsites, "-?-?.NnRy");
        ResetRun();
        const SequenceRecord* expected = BuildAlignment(rows);
        for (const Layout& layout : layouts) {
            SCOPED_TRACE(std::string(layout.label) + ", " + std::to_string(size.ntaxa) + " x " +
                         std::to_string(size.nsites));
            std::string text = layout.write(rows);
            // With more than one sequence the PHYLIP reader refuses each
            // layout, so the dialect reading is what is tried here.
            if (size.ntaxa > 1) {
                TextStream stream;
                AttachBytes(&stream, text);
                EXPECT_THROW(ReadPhylip(&stream), ReadingRefused);
                TextClose(&stream);
            }
            ExpectSameAlignment(ReadInput(text), expected, Name);
        }
    }
}

// A CR LF pair split by the end of the input layer's first 1 MiB block is
// one line end, in the FASTA reading's own loop and in the line reader of
// the others. Blanks (or a description) pad the line up to the split.
TEST(DialectLayouts, LineEndSplitByTheFirstBlock) {
    auto padded = [](const std::string& before, const std::string& line, const std::string& after) {
        return before + line + std::string(TEXT_BLOCK_SIZE - 1 - before.size() - line.size(), ' ') + "\r\n" + after;
    };
    const std::vector<std::string> inputs = {
        padded(">a\r\n", "ACGT", ">b\r\nACGA\r\n"),
        padded("", ">a description", "ACGT\r\n>b\r\nACGA\r\n"),
        padded("CLUSTAL\r\n\r\n", "a  ACGT", "b  ACGA\r\n"),
        padded("2 4\r\n", "a", "ACGT\r\nb\r\nACGA\r\n"),
    };
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input.substr(0, 16));
        ASSERT_EQ(input[TEXT_BLOCK_SIZE - 1], '\r');
        ExpectReadsAs(input, {"a", "b"}, {"ACGT", "ACGA"});
    }
}

}  // namespace
