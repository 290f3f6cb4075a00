// FASTA, Clustal and the PHYLIP dialects through ReadAlignment: what each
// reading takes, and the files that keep a refusal (today's PHYLIP message,
// or the unaligned message of FASTA and Clustal).
#include "input/input.h"
#include "reader_cases.h"
#include "unit_fixtures.h"

namespace {

// Expected by the refusals that concern the form of a file. Where rows were read but differ in
// length, FASTA and Clustal cases expect a message with the sequence numbers and site counts
// instead.
const std::string notPhylip = "the input file does not seem to be a valid Phylip file";

// count records of sites codes each, the row of record t from codes.
std::string FastaRecords(int count, int sites, const std::string& codes = "ACGT") {
    // codes must not be empty, since its size is the divisor below.
    std::string text;
    for (int t = 0; t < count; t++) {
        text += ">r" + std::to_string(t) + "\n";
        // Adding t shifts the pattern by one code per record, so neighbouring rows differ: with
        // ACGT and four sites, r0 is ACGT and r1 is CGTA. A row wider than codes wraps round to
        // its start.
        for (int s = 0; s < sites; s++) text += codes[(size_t)(s + t) % codes.size()];
        text += "\n";
    }
    return text;
}

TEST(FastaReading, Reads) {
    // Longer than the 49 characters of a name that are kept, so the expected name is the first 49
    // and the rest must not leak into the row.
    const std::string longName(60, 'f');
    ExpectReads({
        {"wrapped lines, lower case", ">a\nacgt\nac\n>b\nTTTT\nGG\n", {"a", "b"}, {"ACGTAC", "TTTTGG"}},
        {"descriptions after the name", ">a sample one; forward\nACGT\n> b\tsecond\nTTTT\n", {"a", "b"},
         {"ACGT", "TTTT"}},
        {"a byte-order mark", "\xEF\xBB\xBF>a\nACGT\n>b\nTTTT\n", {"a", "b"}, {"ACGT", "TTTT"}},
        {"CR LF line ends", ">a\r\nAC\r\nGT\r\n>b\r\nTTTT\r\n", {"a", "b"}, {"ACGT", "TTTT"}},
        {"lone CR line ends", ">a\rAC\rGT\r>b\rTTTT\r", {"a", "b"}, {"ACGT", "TTTT"}},
        {"white space before the first record and between records", "\n  \n\t>a\nACGT\n\n\n>b\n\nTTTT\n\n", {"a", "b"},
         {"ACGT", "TTTT"}},
        {"blanks and tabs inside rows", ">a\nAC GT\n>b\nT\tTT T\n", {"a", "b"}, {"ACGT", "TTTT"}},
        {"site codes", ">a\nA.N?\n>b\n.-R.\n", {"a", "b"}, {"A???", "A-??"}},
        {"one record, no line end after the last row", ">solo\nACGT", {"solo"}, {"ACGT"}},
        {"a > line without a name", ">\nACGT\n>b\nTTTT\n", {"", "b"}, {"ACGT", "TTTT"}},
        {"> and other bytes in a description", ">a x>y \x01\xff\nACGT\n>b\nTTTT\n", {"a", "b"}, {"ACGT", "TTTT"}},
        {"names cut at 49 characters", ">" + longName + " d\nACGT\n>b\nTTTT\n", {std::string(49, 'f'), "b"},
         {"ACGT", "TTTT"}},
        {"a first line that holds #NEXUS", ">a #NEXUS\nACGT\n>b\nTTTT\n", {"a", "b"}, {"ACGT", "TTTT"}},
    });
}

// Exactly 1000 records and exactly 50000 sites must be read; the refusals test takes one more of
// each.
TEST(FastaReading, LimitsAreInclusive) {
    ResetRun();
    EXPECT_EQ(ReadInput(FastaRecords(1000, 3))->ntaxa, 1000);
    ResetRun();
    // The first row is in lower case, so the comparison of the whole row also checks that the
    // change to upper case reaches the last site.
    SequenceRecord* wide = ReadInput(">w\n" + std::string(50000, 'c') + "\n>v\n" + std::string(50000, 'G') + "\n");
    EXPECT_EQ(wide->nsites, 50000);
    EXPECT_EQ(Row(wide, 0), std::string(50000, 'C'));
    EXPECT_EQ(Row(wide, 1), std::string(50000, 'G'));
}

// The DeathTest ending makes googletest run this suite before suites without it.
TEST(FastaReadingDeathTest, Refuses) {
    const std::string tooManyTaxa = "The number of (1001) sequences exceeds the current limit (MAX_TAXA = 1000)";
    const std::string tooManySites = "The number of (50001) sites exceeds the current limit (MAX_SITES = 50000)";
    // Two faults in one file, so that the message shows which check comes first. Record 1001 is
    // both one too many and shorter than the rest; the limit must win.
    std::string unequalMany = FastaRecords(1000, 4) + ">short\nAC\n";
    // Here record 1001 holds a digit as well as being over the limit, and the bad character must
    // win. Together with the case before, the order is characters, limits, lengths.
    std::string digitMany = FastaRecords(1000, 4) + ">digit\nAC1T\n";
    // Lengths are compared with the first row, and the first row that differs is named: c with 6
    // sites, not d with 1. An empty first record therefore puts the blame on sequence 2. When no
    // record has codes the lengths agree at 0, so that case needs the general message.
    ExpectRefusals({
        {"a short row", ">a\nACGT\n>b\nACG\n", "sequence 2 has 3 sites, sequence 1 has 4"},
        {"the first row that differs is named", ">a\nACGT\n>b\nACGT\n>c\nACGTAA\n>d\nA\n",
         "sequence 3 has 6 sites, sequence 1 has 4"},
        {"an empty record", ">a\nACGT\n>b\n>c\nACGT\n", "sequence 2 has 0 sites, sequence 1 has 4"},
        {"an empty first record", ">a\n\n>b\nACGT\n", "sequence 2 has 4 sites, sequence 1 has 0"},
        {"no codes at all", ">a\n>b\n", notPhylip},
        {"digits in a row", ">a\nACGT 4\n>b\nACGT 4\n", notPhylip},
        {"a > that does not begin its line", ">a\nACGT\n >b\nACGT\n", notPhylip},
        {"a ; line that does not begin its line", ">a\n ;note\nACGT\n>b\nACGT\n", notPhylip},
        {"a tree line before the last record", ">a\nACGT\n(a,b);\n>b\nACGT\n", notPhylip},
        {"a tree line that does not end with ;", ">a\nACGT\n>b\nACGT\n(a,b)\n", notPhylip},
        {"a stop mark", ">a\nACGT*\n>b\nACGT*\n", notPhylip},
        {"a broken byte-order mark", "\xEF\xBB>a\nACGT\n>b\nACGT\n", notPhylip},
        {"text before the first record", "a\n>a\nACGT\n>b\nACGT\n", notPhylip},
        {"one line without a line end", ">a ACGT", "input file seems empty"},
        {"1001 records", FastaRecords(1001, 4), tooManyTaxa},
        {"a row of 50001 sites", FastaRecords(2, 50001), tooManySites},
        {"the limits before the lengths", unequalMany, tooManyTaxa},
        {"the sites limit on the first row", ">a\n" + std::string(50001, 'A') + "\n>b\nAC\n", tooManySites},
        {"the characters before the limits", digitMany, notPhylip},
    });
}

TEST(ClustalReading, Reads) {
    // The rows add x or y as character 50. Matching rows between blocks must use the uncut word,
    // as the two names are equal once cut to 49.
    const std::string name49(49, 'n');
    // The byte-order mark is a literal of its own because a hex escape takes every hex digit that
    // follows, and would swallow the c of clustal. A conservation line ends a block even without
    // an empty line after it, so AC and GT of the rows named a are joined to ACGT.
    ExpectReads({
        {"blocks with counts and conservation lines",
         "CLUSTAL W (1.83) multiple sequence alignment\n\n\n"
         "seq1      ACGT-A 5\nseq2      ACGTTA 6\n          **** *\n\n"
         "seq1      CC 7\nseq2      CG 8\n          * \n",
         {"seq1", "seq2"}, {"ACGT-ACC", "ACGTTACG"}},
        {"lower case, a byte-order mark, CR LF", "\xEF\xBB\xBF" "clustal O\r\n\r\na  acgt\r\nb  tttt\r\n\r\na  gg\r\nb  cc\r\n",
         {"a", "b"}, {"ACGTGG", "TTTTCC"}},
        {"a conservation line right before the next block", "CLUSTAL\na AC\nb AG\n  * \na GT\nb GT\n  **\n",
         {"a", "b"}, {"ACGT", "AGGT"}},
        {"blocks of unequal widths, no conservation lines", "CLUSTAL\n\na ACG\nb ACG\n\n\n\na T\nb A\n", {"a", "b"},
         {"ACGT", "ACGA"}},
        {"site codes", "CLUSTAL\n\na A.N?\nb .-R.\n", {"a", "b"}, {"A???", "A-??"}},
        {"lone CR line ends, tabs", "CLUSTAL\r\ra\tACGT\rb\tACGA\r", {"a", "b"}, {"ACGT", "ACGA"}},
        {"names that differ after 49 characters", "CLUSTAL\n\n" + name49 + "x AC\n" + name49 + "y GT\n\n" + name49 +
             "x GT\n" + name49 + "y AC\n",
         {name49, name49}, {"ACGT", "GTAC"}},
    });
}

TEST(ClustalReadingDeathTest, Refuses) {
    std::string manyRows = "CLUSTAL\n\n";
    // One block of 1001 rows with distinct names, s0 to s1000, one past the limit.
    for (int t = 0; t < 1001; t++) manyRows += "s" + std::to_string(t) + " ACGT\n";
    // Lengths are compared after the blocks are joined: AC+G makes 3 sites against AC+GT with 4. A
    // later block whose names differ in number or order is refused as a matter of form, so no
    // codes are added to the wrong sequence.
    ExpectRefusals({
        {"rows of unequal length", "CLUSTAL\n\na ACGT\nb ACG\n", "sequence 2 has 3 sites, sequence 1 has 4"},
        {"unequal over two blocks", "CLUSTAL\n\na AC\nb AC\n\na GT\nb G\n", "sequence 2 has 3 sites, sequence 1 has 4"},
        {"a later block lacks a sequence", "CLUSTAL\n\na AC\nb AC\n\na GT\n", notPhylip},
        {"a later block has one more", "CLUSTAL\n\na AC\nb AC\n\na GT\nb GT\nc GT\n", notPhylip},
        {"a later block in another order", "CLUSTAL\n\na AC\nb AC\n\nb GT\na GT\n", notPhylip},
        {"blocks without an empty line between them", "CLUSTAL\n\na AC\nb AC\na GT\nb GT\n", notPhylip},
        {"digits inside a row", "CLUSTAL\n\na AC1GT\nb ACGGT\n", notPhylip},
        {"a count glued to the codes", "CLUSTAL\n\na ACGT4\nb ACGT4\n", notPhylip},
        {"a row without codes", "CLUSTAL\n\na\nb ACGT\n", notPhylip},
        {"an indented row", "CLUSTAL\n\na ACGT\n b ACGT\n", notPhylip},
        {"a conservation line before any block", "CLUSTAL\n\n  **\na ACGT\nb ACGT\n", notPhylip},
        {"the header alone", "CLUSTAL W\n\n", notPhylip},
        {"a shorter word than CLUSTAL", "CLUSTA\n\na ACGT\nb ACGT\n", notPhylip},
        {"CLUSTAL after blanks", " CLUSTAL\n\na ACGT\nb ACGT\n", notPhylip},
        {"1001 rows", manyRows, "The number of (1001) sequences exceeds the current limit (MAX_TAXA = 1000)"},
    });
}

// The name is the first ten characters whatever they are, and codes may follow with no blank
// between. Trailing blanks are dropped and leading ones kept, so ten blanks give an empty name.
TEST(StrictNamesReading, Reads) {
    // The same name rule serves interleaved and wrapped rows, told apart by how the codes fill the
    // declared count. Blocks of 2, 2 and 1 codes give AC+GT+A for five sites, whereas in the
    // wrapped case ACG+TACGT completes eight sites before the next name is read.
    ExpectReads({
        {"names glued to the codes", "2 8\nalpha12345ACGTACGT\nbeta_67890ACGTACGA\n", {"alpha12345", "beta_67890"},
         {"ACGTACGT", "ACGTACGA"}},
        {"names with blanks, leading blanks kept, trailing dropped", "3 4\nHomo sapieACGT\n H. sapienTTTT\nPan       GGGG\n",
         {"Homo sapie", " H. sapien", "Pan"}, {"ACGT", "TTTT", "GGGG"}},
        {"a name of ten blanks", "2 4\n          AC-T\nb         .CGT\n", {"", "b"}, {"AC-T", "ACGT"}},
        {"interleaved, later blocks indented, a blank line of one blank",
         "2 8\nHomo sapieACGT\nPan panisc ACGA\n \n          TTTT\n          GGGG\n", {"Homo sapie", "Pan panisc"},
         {"ACGTTTTT", "ACGAGGGG"}},
        {"interleaved in three blocks without empty lines", "2 5\nHomo sapieAC\nPan paniscGT\nGT\nAC\nA\nC\n",
         {"Homo sapie", "Pan panisc"}, {"ACGTA", "GTACC"}},
        {"wrapped rows", "2 8\nHomo sapieACG\nTACGT\n\nPan paniscAC\n      GTACGA\n", {"Homo sapie", "Pan panisc"},
         {"ACGTACGT", "ACGTACGA"}},
        {"wrapped, no line end after the last row", "2 4\nHomo sapieAC\nGT\nPan paniscAC\nGA", {"Homo sapie", "Pan panisc"},
         {"ACGT", "ACGA"}},
    });
}

// The end of a row is known from the site count alone: ACG+TAC+GT reaches 8, so the next line must
// start with a name. Empty lines may stand inside a row as well as between rows.
TEST(FirstWordWrappedReading, Reads) {
    ExpectReads({
        {"each row over several lines", "2 8\nalpha ACG\nTAC\nGT\nbeta  ACGTA\n   CGA\n", {"alpha", "beta"},
         {"ACGTACGT", "ACGTACGA"}},
        {"a tab after the name, empty lines between rows", "2 4\n\nalpha\tAC\n\nGT\n\nbeta\tACG\nA\n\n", {"alpha", "beta"},
         {"ACGT", "ACGA"}},
        {"names longer than ten characters", "2 6\nsample_alpha AC\nGTAC\nsample_beta AC\nGTAA\n",
         {"sample_alpha", "sample_beta"}, {"ACGTAC", "ACGTAA"}},
    });
}

TEST(PamlReading, Reads) {
    // A number at the end of a code line counts the codes of the row so far: 7 after "ACGT ACG",
    // then 8 after the T. A number before an interleaved block is the first site of that block, so
    // after three sites it is 4. There rat has .T. and G.- under ACG and TTA, which gives ATG and
    // GT-.
    ExpectReads({
        {"names on lines of their own", "2 8\n\nalpha\nACGT\nACGT\n\nbeta\nACGTACGA\n", {"alpha", "beta"},
         {"ACGTACGT", "ACGTACGA"}},
        {"names ended by two blanks or a tab, single blanks inside", "3 4\nHomo sapiens  ACGT\nce macaque\nACGA\nPan\tAC\nGG\n",
         {"Homo sapiens", "ce macaque", "Pan"}, {"ACGT", "ACGA", "ACGG"}},
        {"indented names on lines of their own", "2 4\n human\nACGT\n chimp\nACGA\n", {"human", "chimp"},
         {"ACGT", "ACGA"}},
        {"trailing blanks of a name line", "2 5\nalpha   \nACGTA\nbeta \nACGAA\n", {"alpha", "beta"}, {"ACGTA", "ACGAA"}},
        {"position numbers at the ends of code lines", "2 8\nalpha\nACGT ACG   7\nT      8\nbeta  AC  2\nGTACGA 8\n",
         {"alpha", "beta"}, {"ACGTACGT", "ACGTACGA"}},
        {"option letters", "2 6  GC\nalpha\nACGTAC\nbeta\nACGTAA\n", {"alpha", "beta"}, {"ACGTAC", "ACGTAA"}},
        {"interleaved: names first, blocks numbered", "3 6 I\n\nhuman\ncow\nrat\n1\nACG\n..T\n.T.\n4   \t\nTTA\n...\nG.-\n",
         {"human", "cow", "rat"}, {"ACGTTA", "ACTTTA", "ATGGT-"}},
        {"interleaved: names with codes, blocks not numbered", "2 6 I\nhomo sapiens  ACG\nbos taurus  ACT\n\nTTA\nTTC\n",
         {"homo sapiens", "bos taurus"}, {"ACGTTA", "ACTTTC"}},
        {"later data sets after an empty line", "2 5\nalpha\nACGTA\nbeta\nACGAA\n\n2 5\nalpha\nTTTTT\n", {"alpha", "beta"},
         {"ACGTA", "ACGAA"}},
        {"a tree after an empty line, lone CR line ends", "2 4\ralpha one  ACGT\r\rbeta two  ACGA\r\r1\r(a,b);",
         {"alpha one", "beta two"}, {"ACGT", "ACGA"}},
    });
}

// Some messages look odd because they come from the plain PHYLIP reading of the same text. In the
// tab case it takes "al" as the name and counts the 11 characters of pha1234ACGT as sites, while
// beta_67890ACGT is one word, hence a name with 0 sites.
TEST(PhylipDialectsDeathTest, FilesNoReadingTakesKeepTodaysMessage) {
    const std::string lessTaxa = "there seems to be less taxa than expected";
    // Several cases are near misses. The strict rows of 4+4 and 3+5 codes both total 8, yet are
    // refused because widths differ within a block. ACGT+ACG passes 6 sites without a line end
    // there. "ACGT 5" follows four codes, and a second block numbered 2 follows two sites, where 3
    // would fit.
    ExpectRefusals({
        {"a strict reading that leaves codes over", "2 4\nalpha12345ACGT\nbeta_67890ACGTA\n", lessTaxa},
        {"strict rows of a block unequal", "2 8\nalpha12345ACGT\nbeta_67890ACG\n\nACGT\nACGTA\n",
         "block 2: sequence 1 has 4 sites, sequence 2 has 5"},
        {"a tab inside a strict name, names glued", "2 4\nal\tpha1234ACGT\nbeta_67890ACGT\n",
         "block 1: sequence 1 has 11 sites, sequence 2 has 0"},
        {"a wrapped row that overshoots at a line end", "2 6\nalpha ACGT\nACG\nbeta ACGTAC\n",
         "block 1: sequence 1 has 4 sites, sequence 2 has 0"},
        {"a wrapped row short at the end of the input", "2 8\nalpha ACGTACGT\nbeta ACGT\nAC\n",
         "block 1: sequence 1 has 8 sites, sequence 2 has 4"},
        {"text right after the last row", "2 4\nalpha\nACGT\nbeta\nACGT\n tree\n",
         "there might be more taxa than expected"},
        {"a position number that does not count", "2 8\nalpha\nACGT 5\nACGT 8\nbeta\nACGTACGA 8\n",
         "block 1: sequence 1 has 0 sites, sequence 2 has 1"},
        {"a block numbered from another position", "2 4 I\nalpha\nbeta\n1\nAC\nAC\n2\nGT\nGA\n",
         "block 2: sequence 1 has 1 sites, sequence 2 has 2"},
        {"other words after the counts", "2 8 x1\nalpha\nACGTACGT\nbeta\nACGTACGA\n",
         "block 2: sequence 1 has 4 sites, sequence 2 has 8"},
        {"digits inside a row", "2 5\nalpha\nAC1TA\nbeta\nACGTA\n", "block 2: sequence 1 has 4 sites, sequence 2 has 5"},
        {"a byte-order mark before the counts", "\xEF\xBB\xBF" "2 4\na ACGT\nb ACGT\n", notPhylip},
    });
}

}  // namespace
