// The PHYLIP reader through ReadAlignment: what it reads, and every way
// it refuses an input.
#include "input/input.h"
#include "input/readings.h"
#include "reader_cases.h"
#include "base/text_stream.h"
#include "unit_fixtures.h"

#include <cstring>

namespace {

// Each case gives a label, the input bytes, and the names and rows that must come back. Rows are
// compared after normalising, so lower-case codes return as capitals and codes outside A, C, G, T,
// gap and ? return as ?.
TEST(PhylipReader, Reads) {
    // Sixty characters is past the 49 that a name keeps. The 11 left over must be dropped, not
    // read as codes, or the row would no longer be ACGT.
    const std::string longName(60, 'n');
    // In the case of unequal widths the blocks are 2, 3 and 1 codes wide, so A is AC + GTA + C =
    // ACGTAC, which fills the 6 sites. A dot takes the first row's code at the same site: .G..
    // under AC-T gives AG-T, gap included. The two header cases sit on either side of a cut: 1 +
    // 252 blanks puts the 4 at character 254, still in the header, while 3 + 251 blanks fills all
    // 254, so the text that follows is already row one.
    ExpectReads({
        {"sequential", "2 4\none ACGT\ntwo AC-?\n", {"one", "two"}, {"ACGT", "AC-?"}},
        {"words after the counts", "3    8 taxa, sites\nA ACGTACGT\nB ACGTACGA\nC TTTTTTTT\n",
         {"A", "B", "C"}, {"ACGTACGT", "ACGTACGA", "TTTTTTTT"}},
        {"signed counts separated by a tab", "+2\t+3\nx ACG\ny TGA\n", {"x", "y"}, {"ACG", "TGA"}},
        {"NEXUS without # is PHYLIP", "2 2 NEXUS\nx AC\ny GT\n", {"x", "y"}, {"AC", "GT"}},
        {"interleaved, empty line between blocks", "3 8\nA ACGT\nB CCCC\nC GGGG\n\nTTTT\nAAAA\nC-?T\n",
         {"A", "B", "C"}, {"ACGTTTTT", "CCCCAAAA", "GGGGC-?T"}},
        {"interleaved, three blocks of unequal widths", "2 6\nA AC\nB GT\nGTA\nCAT\n\n\nC\nA\n",
         {"A", "B"}, {"ACGTAC", "GTCATA"}},
        {"grouped and lower-case codes", "1 20\nx acgtacgtac GTACGTACGT\n", {"x"}, {"ACGTACGTACGTACGTACGT"}},
        {"tab, vertical tab and form feed between codes", "1 4\nx A\tC\vG\fT\n", {"x"}, {"ACGT"}},
        {"one sequence over two blocks", "1 4\nsolo AC\nGT\n", {"solo"}, {"ACGT"}},
        {"CR LF line ends", "2 4\r\none ACGT\r\ntwo TTTT\r\n", {"one", "two"}, {"ACGT", "TTTT"}},
        {"lone CR line ends", "2 4\rone ACGT\rtwo TTTT\r", {"one", "two"}, {"ACGT", "TTTT"}},
        {"lone CR, interleaved", "2 4\rone AC\rtwo TT\r\rGT\rTT\r", {"one", "two"}, {"ACGT", "TTTT"}},
        {"no line feed after the last row", "2 4\none ACGT\ntwo TTTT", {"one", "two"}, {"ACGT", "TTTT"}},
        {"blank lines in the first block", "2 4\n\n one ACGT\n  \t\n\ntwo TTTT\n", {"one", "two"},
         {"ACGT", "TTTT"}},
        {"text at the start of the line after the last block", "2 4\none ACGT\ntwo TTTT\n\n((one,two));\n",
         {"one", "two"}, {"ACGT", "TTTT"}},
        {"trailing empty lines and blanks", "2 4\none ACGT\ntwo TTTT\n\n\n  \t \n", {"one", "two"},
         {"ACGT", "TTTT"}},
        {"dots copy the first sequence", "3 4\na AC-T\nb .G..\nc ....\n", {"a", "b", "c"},
         {"AC-T", "AG-T", "AC-T"}},
        {"other codes become ?", "1 6\nx ANRy0.\n", {"x"}, {"A?????"}},
        {"names cut at 49 characters", "2 4\n" + longName + " ACGT\nb TTTT\n", {std::string(49, 'n'), "b"},
         {"ACGT", "TTTT"}},
        {"the same name twice", "2 2\nx AC\nx GT\n", {"x", "x"}, {"AC", "GT"}},
        {"a count as the 254th character of the header", "2" + std::string(252, ' ') + "4\na ACGT\nb TTTT\n",
         {"a", "b"}, {"ACGT", "TTTT"}},
        {"the header past 254 characters is read as the first row",
         "2 4" + std::string(251, ' ') + "a ACGT\nb TTTT\n", {"a", "b"}, {"ACGT", "TTTT"}},
    });
}

// The stored rows show N, R and ? alike as ?, so only the per-site flags still tell an ambiguity
// code from missing data.
TEST(PhylipReader, SetsTheSiteFlagsAndClosesTheInput) {
    ResetRun();
    TextStream stream;
    AttachBytes(&stream, "2 5\na A-?Nc\nb .CC.R\n");
    SequenceRecord* alignment = ReadAlignment(&stream);
    // The reader closes the stream itself, seen as fd being -1, which is why this test has no
    // TextClose.
    EXPECT_EQ(stream.fd, -1);
    EXPECT_EQ(Row(alignment, 0), "A-??C");
    // Row b is .CC.R: its first dot copies A, its second copies the N of row a and so ends as ?,
    // and R becomes ? too.
    EXPECT_EQ(Row(alignment, 1), "ACC??");
    // Site 1 holds the gap, site 2 the ?, site 3 the N and site 4 the R. One such code in either
    // row is enough to set the flag for its site, and no site here sets two flags.
    const std::vector<int> gapped = {0, 1, 0, 0, 0}, missing = {0, 0, 1, 0, 0}, ambiguous = {0, 0, 0, 1, 1};
    for (int s = 0; s < 5; s++) {
        EXPECT_EQ(alignment->isGapped[s], gapped[s]) << "site " << s;
        EXPECT_EQ(alignment->isMissing[s], missing[s]) << "site " << s;
        EXPECT_EQ(alignment->isAmbiguous[s], ambiguous[s]) << "site " << s;
    }
    // The record after the one read has zero counts. A header with zero taxa or sites is refused,
    // so these counts cannot be mistaken for an alignment that was read.
    EXPECT_EQ(alignment[1].ntaxa, 0);
    EXPECT_EQ(alignment[1].nsites, 0);
}

// The largest accepted counts, 1000 taxa and 50000 sites; one more of either is refused in the
// Refuses test. Each limit is reached with the other count at 1, which keeps the input small.
TEST(PhylipReader, LimitsAreInclusive) {
    std::string manyTaxa = "1000 1\n";
    for (int t = 0; t < 1000; t++) manyTaxa += "s" + std::to_string(t) + " A\n";
    ResetRun();
    EXPECT_EQ(ReadInput(manyTaxa)->ntaxa, 1000);

    ResetRun();
    // The whole row stands on one line, so the 254-character cut of the header must not apply to
    // rows.
    SequenceRecord* wide = ReadInput("1 50000\nw " + std::string(50000, 'g') + "\n");
    EXPECT_EQ(wide->nsites, 50000);
    EXPECT_EQ(Row(wide, 0), std::string(50000, 'G'));
}

// The wording matters as much as the refusal: where an input breaks two rules, the expected
// message fixes which check comes first.
TEST(PhylipReaderDeathTest, Refuses) {
    const std::string lessTaxa = "there seems to be less taxa than expected";
    const std::string notPhylip = "the input file does not seem to be a valid Phylip file";
    // The message repeats the count read, so this text fits only headers that ask for 1001 taxa. A
    // count beyond 32 bits is reported as 2147483647, the largest int, and has its own text below.
    const std::string tooManyTaxa = "The number of (1001) sequences exceeds the current limit (MAX_TAXA = 1000)";
    // A name ends at the first blank, which explains some counts: aACGT is all name and leaves 0
    // sites, while Homo sapiens leaves the 7 letters of sapiens as codes. A last block that is
    // short in every row passes the row comparison, so 4 + 2 of 8 sites is reported as too few
    // taxa. Rows a AC and b ACGTA are unequal, yet the 5 codes of the last row against 4 sites are
    // reported first.
    ExpectRefusals({
        {"empty file", "", "input file seems empty"},
        {"one line without a line feed", "2 4", "input file seems empty"},
        {"one number", "2\na ACGT\n", notPhylip},
        {"comma between the counts", "2,4\na ACGT\nb ACGT\n", notPhylip},
        {"a word before the counts", "taxa 2 4\na ACGT\nb ACGT\n", notPhylip},
        {"a count as the 255th character of the header", "2" + std::string(253, ' ') + "4\na ACGT\nb ACGT\n",
         notPhylip},
        {"zero taxa", "0 8\n", "number of taxa is <= 0"},
        {"both counts negative", "-1 -1\n", "number of taxa is <= 0"},
        {"zero sites", "3 0\n", "number of sites is <= 0"},
        {"sites below the 32-bit range", "2 -99999999999\n", "number of sites is <= 0"},
        {"1001 taxa", "1001 5\n", tooManyTaxa},
        {"taxa checked before sites", "1001 50001\n", tooManyTaxa},
        {"50001 sites", "1 50001\n", "The number of (50001) sites exceeds the current limit (MAX_SITES = 50000)"},
        {"taxa beyond the 32-bit range", "99999999999 4\n",
         "The number of (2147483647) sequences exceeds the current limit (MAX_TAXA = 1000)"},
        {"header only", "2 4\n", lessTaxa},
        {"a row missing", "3 4\na ACGT\nb ACGT\n", lessTaxa},
        {"a block missing", "2 8\na ACGT\nb ACGT\n", lessTaxa},
        {"last block equally short", "2 8\na ACGT\nb ACGT\n\nAC\nAC\n", lessTaxa},
        {"last row one code long", "2 4\na ACGT\nb ACGTA\n", "some sequence could be longer than expected"},
        {"length checked before row equality", "2 4\na AC\nb ACGTA\n", "some sequence could be longer than expected"},
        {"single sequence too long", "1 4\nsolo ACGTT\n", "some sequence could be longer than expected"},
        {"a short row", "3 4\na ACGT\nb ACG\nc ACGT\n", "block 1: sequence 1 has 4 sites, sequence 2 has 3"},
        {"a long row before the last", "2 4\na ACGTA\nb ACGT\n", "block 1: sequence 1 has 5 sites, sequence 2 has 4"},
        {"the first unequal row is named", "3 4\na ACGT\nb AC\nc A\n",
         "block 1: sequence 1 has 4 sites, sequence 2 has 2"},
        {"a short last row", "3 4\na ACGT\nb ACGT\nc AC\n", "block 1: sequence 1 has 4 sites, sequence 3 has 2"},
        {"a name glued to its codes", "2 4\naACGT\nb ACGT\n", "block 1: sequence 1 has 0 sites, sequence 2 has 4"},
        {"a two-word name", "2 4\nHomo sapiens\nPan ACGT\n", "block 1: sequence 1 has 7 sites, sequence 2 has 4"},
        {"a blank line as a row of block 2", "2 8\na ACGT\nb ACGT\n\nACGT\n \t\nACGT\n",
         "block 2: sequence 1 has 4 sites, sequence 2 has 0"},
        {"unequal rows in block 2", "2 8\na ACGT\nb ACGT\nAC\nACGT\n", "block 2: sequence 1 has 2 sites, sequence 2 has 4"},
        {"an indented row after the last block", "2 4\na ACGT\nb ACGT\n c ACGT\n",
         "there might be more taxa than expected"},
        {"blanks, then text on a later line", "2 4\na ACGT\nb ACGT\n   \nmore\n",
         "there might be more taxa than expected"},
    });
}

TEST(ScanName, TheNextWordCutByTheNameRule) {
    const std::string longWord(60, 'n');
    // Here rest is what must still be unread in the stream after the call, and result is 1 when a
    // word was found, 0 when the input ended first.
    struct NameCase {
        std::string input;
        int result;
        std::string name;
        std::string rest;
    };
    // Blanks and line ends before the word are skipped, but the one right after it stays unread. A
    // word of 60 is consumed whole though only 49 characters are kept, so rest begins at the blank
    // and not with 11 more n's.
    const std::vector<NameCase> cases = {
        {"  hello world", 1, "hello", " world"},
        {"\r\n\tabc\n", 1, "abc", "\n"},
        {"word", 1, "word", ""},
        {longWord + " xyz", 1, longWord.substr(0, 49), " xyz"},
        {longWord.substr(0, 49), 1, longWord.substr(0, 49), ""},
        {"   \n ", 0, "k", ""},
        {"", 0, "k", ""},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE("input \"" + c.input + "\"");
        TextStream stream;
        AttachBytes(&stream, c.input);
        // The 8 extra bytes hold # so that a write just past NAME_SIZE changes a byte the test
        // owns and can check.
        std::vector<char> name((size_t)NAME_SIZE + 8, '#');
        // With k already in place, the cases without a word prove that the name is left as it was,
        // not emptied.
        strcpy(name.data(), "k");
        EXPECT_EQ(ScanName(&stream, name.data()), c.result);
        EXPECT_EQ(std::string(name.data()), c.name);
        EXPECT_EQ(name[(size_t)NAME_SIZE], '#') << "wrote past the name";
        std::string rest;
        // Reading on to the end shows where ScanName stopped. The value stays an int until it has
        // been compared with TEXT_EOF.
        for (int ch = TextGetChar(&stream); ch != TEXT_EOF; ch = TextGetChar(&stream)) rest += (char)ch;
        EXPECT_EQ(rest, c.rest);
        // ScanName leaves the stream open, unlike ReadAlignment, so each case closes its own.
        TextClose(&stream);
    }
}

}  // namespace
