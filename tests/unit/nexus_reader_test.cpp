// The NEXUS reader through ReadAlignment: the header scan, the matrix with
// its comments, and every way it refuses an input.
#include "input/input.h"
#include "reader_cases.h"
#include "unit_fixtures.h"

namespace {

// All cases lead to the same two names and rows, so a difference can only come from how the header
// was scanned.
TEST(NexusReader, ReadsTheHeader) {
    // The rows are shared by most cases. The END after the semicolon is there to be ignored.
    const std::string rows = "one ACGT\ntwo TG-?\n;\nEND;\n";
    const std::vector<std::string> names = {"one", "two"}, codes = {"ACGT", "TG-?"};
    // A comment vanishes inside the digit search, so NTAX=[5]2 reads 2, and a count given twice
    // keeps the later number, so 7 gives way to 2. On the second line MATRIX with a blank behind
    // it does not end the header search, whereas the bare word does, as the refusal cases show.
    ExpectReads({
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
    });
}

// A row ends when it has NCHAR codes, not at the end of its line, and the closing semicolon may be
// missing if the last line is ended. Nothing behind the semicolon is looked at, so the comment
// left open there does no harm.
TEST(NexusReader, ReadsTheMatrix) {
    // A comment inside a name joins its parts, so Ho[x]mo is Homo, although in the header a
    // comment separates words. In the case with dots, .N.. stands under AC-T: the dots copy A, -
    // and T, and N is stored as ?, which gives A?-T.
    ExpectReads({
        {"rows over several lines", NexusDataBlock(2, 4, "one AC\nGT\ntwo A\nC\nG T\n;\n"), {"one", "two"},
         {"ACGT", "ACGT"}},
        {"no closing semicolon", NexusDataBlock(2, 4, "one ACGT\ntwo TTTT\n"), {"one", "two"}, {"ACGT", "TTTT"}},
        {"nothing after the semicolon is read", NexusDataBlock(1, 2, "one AC\n;\nEND;\nBEGIN TREES; [open\n"), {"one"},
         {"AC"}},
        {"comment between codes with blanks around it", NexusDataBlock(1, 4, "one AC [x] GT\n;\n"), {"one"}, {"ACGT"}},
        {"comment inside a name", NexusDataBlock(1, 4, "Ho[x]mo ACGT\n;\n"), {"Homo"}, {"ACGT"}},
        {"comment right after the last code", NexusDataBlock(2, 4, "one ACGT[x]\ntwo TTTT[y] \n;\n"), {"one", "two"},
         {"ACGT", "TTTT"}},
        {"comment on a line of its own before a row", NexusDataBlock(2, 4, "one ACGT\n[second row]\ntwo TTTT\n;\n"),
         {"one", "two"}, {"ACGT", "TTTT"}},
        {"two comments in a row", NexusDataBlock(1, 4, "[a][b]one A[x][y]CGT\n;\n"), {"one"}, {"ACGT"}},
        {"comment before the closing semicolon", NexusDataBlock(1, 2, "one AC\n[end of matrix]\n;\n"), {"one"}, {"AC"}},
        {"names keep their case, codes do not", NexusDataBlock(1, 3, "MixedCase acg\n;\n"), {"MixedCase"}, {"ACG"}},
        {"dots and ambiguous codes", NexusDataBlock(2, 4, "one AC-T\ntwo .N..\n;\n"), {"one", "two"}, {"AC-T", "A?-T"}},
        {"names cut at 49 characters", NexusDataBlock(1, 2, std::string(55, 'n') + " AC\n;\n"), {std::string(49, 'n')},
         {"AC"}},
    });
}

// The rows are A-?N and .C.?, so each site tests one thing. Site 0 is plain, site 1 has a gap,
// site 2 has ? and a dot that copies it, and site 3 has N above ?.
TEST(NexusReader, SetsTheSiteFlags) {
    ResetRun();
    SequenceRecord* alignment = ReadInput(NexusDataBlock(2, 4, "one A-?N\ntwo .C.?\n;\n"));
    // Rows count from 0, so this is the second row. Its dots have already been replaced by the A
    // and ? of the first row.
    EXPECT_EQ(Row(alignment, 1), "AC??");
    // One sequence is enough to set the flag of a site, as the gap at site 1 stands in the first
    // row only. N makes site 3 both missing and ambiguous, while ? at site 2 makes it missing
    // only.
    const std::vector<int> gapped = {0, 1, 0, 0}, missing = {0, 0, 1, 1}, ambiguous = {0, 0, 0, 1};
    for (int s = 0; s < 4; s++) {
        // The flags belong to the sites of the whole alignment and are reached through the first
        // record.
        EXPECT_EQ(alignment->isGapped[s], gapped[s]) << "site " << s;
        EXPECT_EQ(alignment->isMissing[s], missing[s]) << "site " << s;
        EXPECT_EQ(alignment->isAmbiguous[s], ambiguous[s]) << "site " << s;
    }
}

TEST(NexusReaderDeathTest, RefusesTheHeader) {
    // This message covers every search that runs off the end of the input, whether it was looking
    // for MATRIX, a digit or the end of a comment.
    const std::string endBeforeMatrix = "unexpected end of file before MATRIX";
    const std::string noCounts = "could not find NTAX and NCHAR before MATRIX";
    // With NTAX=; the digit search runs past the semicolon, meets no digit in the rest and reaches
    // the end. NTAX=5000 without NCHAR reports the missing count and not the limit, which fixes
    // the order of the checks. A count of 0 counts as given and fails only at allocation, and
    // 99999999999 is clamped to 2147483647 before it is reported.
    ExpectRefusals({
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
        {"NCHAR never set, checked before the limits", "#NEXUS\nBEGIN DATA;\nDIMENSIONS NTAX=5000;\nMATRIX\n",
         noCounts},
        {"counts only inside a comment", "#NEXUS\nBEGIN DATA;\n[DIMENSIONS NTAX=1 NCHAR=2;]\nMATRIX\nx AC\n;\n",
         noCounts},
        {"1001 taxa", NexusDataBlock(1001, 4, ""),
         "The number of (1001) sequences exceeds the current limit (MAX_TAXA = 1000)"},
        {"50001 sites", NexusDataBlock(2, 50001, ""),
         "The number of (50001) sites exceeds the current limit (MAX_SITES = 50000)"},
        {"taxa beyond the 32-bit range", "#NEXUS\nBEGIN DATA;\nDIMENSIONS NTAX=99999999999 NCHAR=4;\nMATRIX\n",
         "The number of (2147483647) sequences exceeds the current limit (MAX_TAXA = 1000)"},
        {"NTAX=0", NexusDataBlock(0, 4, ""), "Could not allocate alignment (ntaxa = 0) (0 bytes)"},
        {"NCHAR=0", NexusDataBlock(2, 0, ""), "Could not allocate alignment.site (nsites = 0) (0 bytes)"},
    });
}

// The wording shows where a row failed. A semicolon or the end of the input before NCHAR codes
// says shorter, while a row that was filled but not followed by a proper end says longer or
// shorter.
TEST(NexusReaderDeathTest, RefusesTheMatrix) {
    // In the row one code short, ACG is completed with the t of the name two, and the w behind it
    // raises the message for sequence 1. The last code needs something after it: the same two rows
    // are read when a line end follows and refused for sequence 2 when the input stops there.
    ExpectRefusals({
        {"two of three rows, then ; and END", NexusDataBlock(3, 4, "one ACGT\ntwo ACGT\n;\nEND;\n"),
         "sequence 3 is shorter than expected"},
        {"the file ends after two of three rows", NexusDataBlock(3, 4, "one ACGT\ntwo ACGT\n"),
         "there are less sequences than expected"},
        {"a name at the end of the file", NexusDataBlock(2, 4, "one ACGT\ntwo"), "unexpected end of file"},
        {"a name and blanks at the end", NexusDataBlock(2, 4, "one ACGT\ntwo  \n"), "unexpected end of file"},
        {"a semicolon ends a row early", NexusDataBlock(1, 4, "one AC;\n"), "sequence 1 is shorter than expected"},
        {"an unclosed comment in a row", NexusDataBlock(2, 4, "one AC[GT\ntwo ACGT\n;\n"),
         "sequence 1 is shorter than expected"},
        {"a row one code short", NexusDataBlock(2, 4, "one ACG\ntwo ACGT\n;\n"),
         "sequence 1 is longer or shorter than expected"},
        {"codes past NCHAR", NexusDataBlock(2, 4, "one ACGTA\ntwo ACGT\n;\n"),
         "sequence 1 is longer or shorter than expected"},
        {"the file ends right after the last code", NexusDataBlock(2, 4, "one ACGT\ntwo ACGT"),
         "sequence 2 is longer or shorter than expected"},
        {"a row too many", NexusDataBlock(2, 4, "one ACGT\ntwo ACGT\nthree ACGT\n;\n"),
         "there are more sequences than expected"},
        {"a row too many after a comment", NexusDataBlock(1, 4, "one ACGT\n[c]three ACGT\n;\n"),
         "there are more sequences than expected"},
    });
}

}  // namespace
