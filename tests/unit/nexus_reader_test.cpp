// The NEXUS reader through ReadAlignment: the header scan, the matrix with
// its comments, and every way it refuses an input.
#include "input/input.h"
#include "unit_fixtures.h"

namespace {

// A data block declaring the counts, then MATRIX and the given rows.
std::string DataBlock(int ntaxa, int nsites, const std::string& matrix) {
    return "#NEXUS\nBEGIN DATA;\nDIMENSIONS NTAX=" + std::to_string(ntaxa) + " NCHAR=" + std::to_string(nsites) +
           ";\nMATRIX\n" + matrix;
}

struct ReadCase {
    const char* label;
    std::string input;
    std::vector<std::string> names;
    std::vector<std::string> rows;
};

TEST(NexusReader, ReadsTheHeader) {
    const std::string rows = "one ACGT\ntwo TG-?\n;\nEND;\n";
    const std::vector<std::string> names = {"one", "two"}, codes = {"ACGT", "TG-?"};
    const std::vector<ReadCase> cases = {
        {"the usual layout, FORMAT ignored",
         "#NEXUS\n\nBEGIN DATA;\nDIMENSIONS NTAX=2 NCHAR=4;\nFORMAT MISSING=? GAP=- DATATYPE=DNA;\nMATRIX\n" + rows,
         names, codes},
        {"lower case", "#nexus\nbegin data;\ndimensions ntax=2 nchar=4;\nmatrix\none acgt\ntwo tg-?\n;\nend;\n",
         names, codes},
        {"marker after other text", "file: #Nexus, v1\nBEGIN DATA;\nDIMENSIONS NTAX=2 NCHAR=4;\nMATRIX\n" + rows,
         names, codes},
        {"NCHAR before NTAX", "#NEXUS\nBEGIN DATA;\nDIMENSIONS NCHAR=4 NTAX=2;\nMATRIX\n" + rows, names, codes},
        {"counts from two statements",
         "#NEXUS\nBEGIN TAXA;\nDIMENSIONS NTAX=2;\nEND;\nBEGIN CHARACTERS;\nDIMENSIONS NCHAR=4;\nMATRIX\n" + rows,
         names, codes},
        {"a later number replaces an earlier one", "#NEXUS\nBEGIN DATA;\nDIMENSIONS NTAX=7 NCHAR=4 NTAX=2;\nMATRIX\n" + rows,
         names, codes},
        {"statement over lines, without blanks", "#NEXUS\nBEGIN DATA;\ndimensions\nntax=2\nnchar=4\n;\nmatrix\n" + rows,
         names, codes},
        {"Matrix inside a header comment",
         "#NEXUS\nBEGIN DATA;\n[Matrix accession number = M3827]\nDIMENSIONS NTAX=2 NCHAR=4;\nMATRIX\n" + rows, names,
         codes},
        {"a comment left open on the second line",
         "#NEXUS\n[TreeBASE export\nMatrix accession number = M3827]\nBEGIN DATA; DIMENSIONS NTAX=2 NCHAR=4;\nMATRIX\n" +
             rows,
         names, codes},
        {"the second line's comment opens past 255 characters",
         "#NEXUS\n" + std::string(300, 'x') + "[comment\nMATRIX here] BEGIN DATA; DIMENSIONS NTAX=2 NCHAR=4;\nMATRIX\n" +
             rows,
         names, codes},
        {"comments in the statement and the digit search",
         "#NEXUS\nBEGIN DATA;\nDIMENSIONS [NTAX=9] NTAX=[5]2 NCHAR=4;\nMATRIX\n" + rows, names, codes},
        {"a comment separates words", "#NEXUS\nBEGIN DATA;\nTITLE x;[note]DIMENSIONS NTAX=2 NCHAR=4;[x]MATRIX\n" + rows, names,
         codes},
        {"second line MATRIX followed by a blank",
         "#NEXUS\nMATRIX \nDIMENSIONS NTAX=2 NCHAR=4;\nMATRIX\n" + rows, names, codes},
        {"a header word longer than 255 characters",
         "#NEXUS\nBEGIN " + std::string(300, 'w') + " DATA;\nDIMENSIONS NTAX=2 NCHAR=4;\nMATRIX\n" + rows, names,
         codes},
        {"CR LF line ends", "#NEXUS\r\nBEGIN DATA;\r\nDIMENSIONS NTAX=2 NCHAR=4;\r\nMATRIX\r\none ACGT\r\ntwo TG-?\r\n;\r\n",
         names, codes},
        {"lone CR line ends", "#NEXUS\rBEGIN DATA;\rDIMENSIONS NTAX=2 NCHAR=4;\rMATRIX\rone ACGT\rtwo TG-?\r;\r",
         names, codes},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.label);
        ExpectReadsAs(c.input, c.names, c.rows);
    }
}

TEST(NexusReader, ReadsTheMatrix) {
    const std::vector<ReadCase> cases = {
        {"rows over several lines", DataBlock(2, 4, "one AC\nGT\ntwo A\nC\nG T\n;\n"), {"one", "two"},
         {"ACGT", "ACGT"}},
        {"no closing semicolon", DataBlock(2, 4, "one ACGT\ntwo TTTT\n"), {"one", "two"}, {"ACGT", "TTTT"}},
        {"nothing after the semicolon is read", DataBlock(1, 2, "one AC\n;\nEND;\nBEGIN TREES; [open\n"), {"one"},
         {"AC"}},
        {"comment between codes with blanks around it", DataBlock(1, 4, "one AC [x] GT\n;\n"), {"one"}, {"ACGT"}},
        {"comment inside a name", DataBlock(1, 4, "Ho[x]mo ACGT\n;\n"), {"Homo"}, {"ACGT"}},
        {"comment right after the last code", DataBlock(2, 4, "one ACGT[x]\ntwo TTTT[y] \n;\n"), {"one", "two"},
         {"ACGT", "TTTT"}},
        {"comment on a line of its own before a row", DataBlock(2, 4, "one ACGT\n[second row]\ntwo TTTT\n;\n"),
         {"one", "two"}, {"ACGT", "TTTT"}},
        {"two comments in a row", DataBlock(1, 4, "[a][b]one A[x][y]CGT\n;\n"), {"one"}, {"ACGT"}},
        {"comment before the closing semicolon", DataBlock(1, 2, "one AC\n[end of matrix]\n;\n"), {"one"}, {"AC"}},
        {"names keep their case, codes do not", DataBlock(1, 3, "MixedCase acg\n;\n"), {"MixedCase"}, {"ACG"}},
        {"dots and ambiguous codes", DataBlock(2, 4, "one AC-T\ntwo .N..\n;\n"), {"one", "two"}, {"AC-T", "A?-T"}},
        {"names cut at 49 characters", DataBlock(1, 2, std::string(55, 'n') + " AC\n;\n"), {std::string(49, 'n')},
         {"AC"}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.label);
        ExpectReadsAs(c.input, c.names, c.rows);
    }
}

TEST(NexusReader, SetsTheSiteFlags) {
    ResetRun();
    SequenceRecord* alignment = ReadInput(DataBlock(2, 4, "one A-?N\ntwo .C.?\n;\n"));
    EXPECT_EQ(Row(alignment, 1), "AC??");
    const std::vector<int> gapped = {0, 1, 0, 0}, missing = {0, 0, 1, 1}, ambiguous = {0, 0, 0, 1};
    for (int s = 0; s < 4; s++) {
        EXPECT_EQ(alignment->isGapped[s], gapped[s]) << "site " << s;
        EXPECT_EQ(alignment->isMissing[s], missing[s]) << "site " << s;
        EXPECT_EQ(alignment->isAmbiguous[s], ambiguous[s]) << "site " << s;
    }
}

struct RefusalCase {
    const char* label;
    std::string input;
    std::string message;
};

TEST(NexusReaderDeathTest, RefusesTheHeader) {
    const std::string endBeforeMatrix = "unexpected end of file before MATRIX";
    const std::string noCounts = "could not find NTAX and NCHAR before MATRIX";
    const std::vector<RefusalCase> cases = {
        {"only the marker", "#NEXUS", "input file seems empty"},
        {"no MATRIX", "#NEXUS\nBEGIN DATA;\nDIMENSIONS NTAX=2 NCHAR=4;\n", endBeforeMatrix},
        {"end right after DIMENSIONS", "#NEXUS\nBEGIN DATA;\nDIMENSIONS", endBeforeMatrix},
        {"end inside the statement", "#NEXUS\nBEGIN DATA;\nDIMENSIONS NTAX=2", endBeforeMatrix},
        {"end in the digit search", "#NEXUS\nBEGIN DATA;\nDIMENSIONS NTAX=", endBeforeMatrix},
        {"the digit search passes the semicolon", "#NEXUS\nBEGIN DATA;\nDIMENSIONS NTAX=;\nMATRIX\nx AC\n;\n",
         endBeforeMatrix},
        {"an unclosed header comment", "#NEXUS\nBEGIN DATA;\n[unclosed MATRIX\nDIMENSIONS NTAX=1 NCHAR=2;\nMATRIX\nx AC\n;\n",
         endBeforeMatrix},
        {"second line is MATRIX", "#NEXUS\nMATRIX\nx AC\n;\n", noCounts},
        {"DIMENSIONS on the second line is not scanned", "#NEXUS\nDIMENSIONS NTAX=1 NCHAR=2;\nMATRIX\nx AC\n;\n",
         noCounts},
        {"NCHAR never set, checked before the limits", "#NEXUS\nBEGIN DATA;\nDIMENSIONS NTAX=5000;\nMATRIX\n",
         noCounts},
        {"counts only inside a comment", "#NEXUS\nBEGIN DATA;\n[DIMENSIONS NTAX=1 NCHAR=2;]\nMATRIX\nx AC\n;\n",
         noCounts},
        {"1001 taxa", DataBlock(1001, 4, ""),
         "The number of (1001) sequences exceeds the current limit (MAX_TAXA = 1000)"},
        {"50001 sites", DataBlock(2, 50001, ""),
         "The number of (50001) sites exceeds the current limit (MAX_SITES = 50000)"},
        {"taxa beyond the 32-bit range", "#NEXUS\nBEGIN DATA;\nDIMENSIONS NTAX=99999999999 NCHAR=4;\nMATRIX\n",
         "The number of (2147483647) sequences exceeds the current limit (MAX_TAXA = 1000)"},
        {"NTAX=0", DataBlock(0, 4, ""), "Could not allocate alignment (ntaxa = 0) (0 bytes)"},
        {"NCHAR=0", DataBlock(2, 0, ""), "Could not allocate alignment.site (nsites = 0) (0 bytes)"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.label);
        ExpectRefused(c.input, c.message);
    }
}

TEST(NexusReaderDeathTest, RefusesTheMatrix) {
    const std::vector<RefusalCase> cases = {
        {"two of three rows, then ; and END", DataBlock(3, 4, "one ACGT\ntwo ACGT\n;\nEND;\n"),
         "sequence 3 is shorter than expected"},
        {"the file ends after two of three rows", DataBlock(3, 4, "one ACGT\ntwo ACGT\n"),
         "there are less sequences than expected"},
        {"a name at the end of the file", DataBlock(2, 4, "one ACGT\ntwo"), "unexpected end of file"},
        {"a name and blanks at the end", DataBlock(2, 4, "one ACGT\ntwo  \n"), "unexpected end of file"},
        {"a semicolon ends a row early", DataBlock(1, 4, "one AC;\n"), "sequence 1 is shorter than expected"},
        {"an unclosed comment in a row", DataBlock(2, 4, "one AC[GT\ntwo ACGT\n;\n"),
         "sequence 1 is shorter than expected"},
        {"a row one code short", DataBlock(2, 4, "one ACG\ntwo ACGT\n;\n"),
         "sequence 1 is longer or shorter than expected"},
        {"codes past NCHAR", DataBlock(2, 4, "one ACGTA\ntwo ACGT\n;\n"),
         "sequence 1 is longer or shorter than expected"},
        {"the file ends right after the last code", DataBlock(2, 4, "one ACGT\ntwo ACGT"),
         "sequence 2 is longer or shorter than expected"},
        {"a row too many", DataBlock(2, 4, "one ACGT\ntwo ACGT\nthree ACGT\n;\n"),
         "there are more sequences than expected"},
        {"a row too many after a comment", DataBlock(1, 4, "one ACGT\n[c]three ACGT\n;\n"),
         "there are more sequences than expected"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.label);
        ExpectRefused(c.input, c.message);
    }
}

}  // namespace
