// The NEXUS dialect readings: which of them takes which layout, the rows
// and names they read through ReadAlignment, the quoted-name flag, and the
// files that stay refused with the NEXUS reader's own message.
#include "input/input.h"
#include "input/nexus_reading.h"
#include "input/readings.h"
#include "reader_cases.h"
#include "base/text_stream.h"
#include "unit_fixtures.h"

#include <random>

namespace {

// ReadNexus starts behind the first line, so the marker line is taken off the stream before the
// call. The wrapper also gives the NEXUS reader the same signature as the three dialect readings,
// which are handed the stream untouched and see the marker line themselves.
SequenceRecord* ReadNexusAfterFirstLine(TextStream* in) {
    char firstLine[FIRST_LINE_SIZE];
    ReadUpperCaseLineTrackingComments(in, firstLine, FIRST_LINE_SIZE);
    return ReadNexus(in);
}

// One letter per reading, in the order they are tried: the NEXUS reader,
// then the three dialect readings; R when it reads the input, - when it
// refuses it.
std::string ReadingsThatTakeIt(const std::string& input) {
    using Reading = SequenceRecord* (*)(TextStream*);
    // The position in this array is the position of the letter in the verdict. Moving or adding a
    // reading changes the meaning of every expected string in the verdict table.
    const Reading readings[] = {ReadNexusAfterFirstLine, ReadNexusRows, ReadNexusInterleavedNamedRows,
                                ReadNexusInterleavedFirstBlockNames};
    std::string verdict;
    for (Reading reading : readings) {
        // Each reading gets its own stream over the same bytes, so what one reading consumed
        // before it refused cannot shift the start of the next.
        TextStream stream;
        AttachBytes(&stream, input);
        try {
            // Only acceptance matters here, so the alignment is released at once. A refusal throws
            // ReadingRefused out of this line before the R is appended, which keeps the verdict at
            // exactly one letter per reading.
            FreeAlignment(reading(&stream));
            verdict += 'R';
        } catch (const ReadingRefused&) {
            verdict += '-';
        }
        // The refusal is caught inside the loop body, so the stream is closed on both outcomes.
        TextClose(&stream);
    }
    return verdict;
}

// Each FORMAT text is placed in an otherwise fixed header with a one-row matrix behind it. The
// test asks for the declaration first and then reads the alignment from the same stream, which
// shows both the answer and that asking for it moved nothing.
TEST(NexusDialects, FormatSaysInterleaveInEveryWayItIsWritten) {
    struct InterleaveCase {
        const char* format;
        int declares;
    };
    // Only the word inside the FORMAT statement counts: in a comment, or after the semicolon as in
    // "begin interleave;", it gives 0. Letter case, blanks around = and a line break before the
    // semicolon make no difference.
    const std::vector<InterleaveCase> cases = {
        {"format interleave;", 1},
        {"FORMAT DATATYPE=DNA INTERLEAVE;", 1},
        {"format interleave datatype=dna;", 1},
        {"format interleave=yes;", 1},
        {"format interleave = yes gap=-;", 1},
        {"format interleave= yes;", 1},
        {"format datatype=dna [interleaved rows] interleave\n;", 1},
        {"format interleave=no;", 0},
        {"format interleave = NO;", 0},
        {"format interleave=false;", 1},  // only NO says it is not
        {"format datatype=dna;", 0},
        {"[format interleave;]", 0},
        {"format datatype=dna; begin interleave;", 0},
        {"", 0},
    };
    for (const InterleaveCase& c : cases) {
        SCOPED_TRACE(c.format);
        // The second pass runs with the header memo switched on. Both passes expect the same
        // answer and the same alignment, so the memo may not change any result.
        for (int memo = 0; memo < 2; memo++) {
            TextStream stream;
            AttachBytes(&stream, std::string("#NEXUS\nbegin data;\ndimensions ntax=1 nchar=2;\n") + c.format +
                                     "\nmatrix\na AC\n;\nend;\n");
            char firstLine[NAME_SIZE];
            ReadUpperCaseLineTrackingComments(&stream, firstLine, NAME_SIZE);
            // The memo starts behind the marker line and before the first look at the header, and
            // it ends after ReadNexus. Both the question and the real reading therefore run while
            // it is on.
            if (memo) StartNexusHeaderMemo();
            EXPECT_EQ(NexusDeclaresInterleave(&stream), c.declares);
            // The stream stands where it stood, and reads the header again.
            SequenceRecord* alignment = ReadNexus(&stream);
            // The two codes are taken by length, so the comparison does not rely on a terminator
            // behind the row.
            EXPECT_EQ(std::string(alignment[0].site, 2), "AC");
            FreeAlignment(alignment);
            // This is called in the pass without a memo too, so ending a memo that was not started
            // has to be harmless.
            EndNexusHeaderMemo();
            TextClose(&stream);
        }
    }
}

// The verdict holds four letters in the order of ReadingsThatTakeIt. For example, "-RRR" means
// that the NEXUS reader refuses the input and all three dialect readings take it.
struct VerdictCase {
    const char* label;
    std::string input;
    const char* verdict;
};

// Apart from the first case, where each row fits on one line and the whole matrix is one block, no
// input is taken by more than one reading. That keeps the result independent of which dialect is
// tried first. In that first case {CT}CGT fills four sites, because a state set counts as one.
TEST(NexusDialects, EachReadingTakesItsOwnLayoutWhole) {
    // With names in the first block only, a total that fits is not enough. Widths 2 and 3 add up
    // to the 5 sites asked for, and 2, 1 and 3 add up to 6, yet both files are refused because a
    // block is wider than one before it.
    const std::vector<VerdictCase> cases = {
        {"one row per line: every reading", NexusDataBlock(2, 4, "'a b' ACGT\nc {CT}CGT\n;\n"), "-RRR"},
        {"rows over several lines", NexusDataBlock(2, 4, "'a b' AC\nGT\nc AC\nGT\n;\n"), "-R--"},
        {"rows over several lines, the ; right after the last code", NexusDataBlock(2, 4, "'a b' AC\nGT\nc AC\nGT;\n"),
         "-R--"},
        {"names in every block", NexusDataBlock(2, 4, "a AC\nc AC\n\na GT\nc GT\n;\n"), "--R-"},
        {"names in the first block only", NexusDataBlock(2, 4, "a AC\nc AC\n\nGT\nGT\n;\n"), "---R"},
        {"rows of a block differ in length, the totals fit",
         NexusDataBlock(2, 6, "one ACG\ntwo AC\none GT\ntwo GTA\n;\n"),
         "----"},
        {"a later block names the sequences in another order", NexusDataBlock(2, 4, "a AC\nc AC\nc GT\na GT\n;\n"),
         "----"},
        {"a later block wider than the first", NexusDataBlock(2, 5, "a AC\nc AC\nGTA\nGTA\n;\n"), "----"},
        {"a block after a narrower one", NexusDataBlock(2, 6, "one AC\ntwo AC\nG\nG\nTAA\nTAA\n;\n"), "----"},
        {"a quote among the codes", NexusDataBlock(2, 4, "'a b' AC'G\nc ACGT\n;\n"), "----"},
        {"a block of names without codes", NexusDataBlock(2, 4, "a AC\nc AC\na\nc\na GT\nc GT\n;\n"), "----"},
        {"a name without codes in a later block", NexusDataBlock(2, 4, "a AC\nc AC\na\nGT\nc GT\n;\n"), "----"},
        {"the matrix closes inside a block", NexusDataBlock(2, 4, "a AC\nc AC\na GT;\nc GT\n"), "----"},
        {"a block more than the sites", NexusDataBlock(2, 2, "a AC\nc AC\na GT\nc GT\n;\n"), "----"},
        {"the input ends right after the last code", NexusDataBlock(2, 4, "a AC\nc AC\na GT\nc GT"), "----"},
        {"a quoted name not closed on its line", NexusDataBlock(2, 4, "'a b ACGT\nc ACGT\n;\n"), "----"},
        {"a quoted name glued to its codes", NexusDataBlock(2, 4, "'a b'ACGT\nc ACGT\n;\n"), "----"},
        {"a state set not closed on its line", NexusDataBlock(2, 4, "a AC{GT\nc ACGT\n;\n"), "----"},
        {"an empty state set", NexusDataBlock(2, 4, "a ACG{}\nc ACGT\n;\n"), "----"},
        {"a state set inside a state set", NexusDataBlock(2, 4, "a ACG{C(T)}\nc ACGT\n;\n"), "----"},
        {"a state set closed with the other bracket", NexusDataBlock(2, 4, "a ACG{CT)\nc ACGT\n;\n"), "----"},
        {"a closing bracket of no state set", NexusDataBlock(2, 4, "'a b' ACG}\nc ACGT\n;\n"), "----"},
        {"a row more than the sequences", NexusDataBlock(2, 4, "a ACGT\nc ACGT\nd ACGT\n;\n"), "----"},
    };
    // The run is reset once for the whole table, so a reading that refuses halfway must leave
    // nothing behind that changes a later verdict.
    ResetRun();
    for (const VerdictCase& c : cases) EXPECT_EQ(ReadingsThatTakeIt(c.input), c.verdict) << c.label;
}

// Quoted names are stored as written, with their outer quotes and with doubled quotes still
// doubled. A state set is stored as one ? whichever bracket it uses.
TEST(NexusDialects, ReadQuotedNamesAndStateSets) {
    // The name has 63 characters with its quotes. The cut at 49 keeps the opening quote, 30 x, the
    // blank and 17 y, so the stored name has lost its closing quote.
    const std::string longName = "'" + std::string(30, 'x') + " " + std::string(30, 'y') + "'";
    ExpectReads({
        {"a quoted name with a blank", NexusDataBlock(2, 4, "'Homo sapiens' ACGT\nbeta ACGA\n;\n"),
         {"'Homo sapiens'", "beta"}, {"ACGT", "ACGA"}},
        {"doubled quotes, brackets and ; inside the quotes",
         NexusDataBlock(2, 4, "'isn''t [it]' ACGT\n'a;b c' TTTT\n;\n"), {"'isn''t [it]'", "'a;b c'"}, {"ACGT", "TTTT"}},
        {"a quoted name cut at 49 characters", NexusDataBlock(2, 2, longName + " AC\n'b c' GT\n;\n"),
         {longName.substr(0, 49), "'b c'"}, {"AC", "GT"}},
        {"a comment right after the closing quote", NexusDataBlock(2, 2, "'a b'[note] AC\n'c d'\t[x]GT\n;\n"),
         {"'a b'", "'c d'"}, {"AC", "GT"}},
        {"a quoted name on a line of its own, the row over two lines",
         NexusDataBlock(2, 4, "'Homo sapiens'\nAC\nGT\n'Pan paniscus'\nAC\nGA\n;\n"),
         {"'Homo sapiens'", "'Pan paniscus'"}, {"ACGT", "ACGA"}},
        {"state sets in braces and parentheses, with blanks, in lower case",
         NexusDataBlock(2, 4, "one A{CT}(AG)T\ntwo .{c t}.G\n;\n"), {"one", "two"}, {"A??T", "A??G"}},
        {"the ; right after the last code", NexusDataBlock(2, 4, "alpha ACGT\nbeta  ACGA;\nEND;\n"), {"alpha", "beta"},
         {"ACGT", "ACGA"}},
    });
}

TEST(NexusDialects, ReadInterleavedMatrices) {
    // Later blocks find their sequence by a looser match than equal text: sp_one continues 'sp
    // one' and two continues TWO, and the spelling of the first block is kept. Named blocks may
    // have widths 2, 3 and 1, whereas unnamed ones here are 3, 3 and 1, narrower only at the end.
    ExpectReads({
        {"INTERLEAVE declared, a blank line between blocks, a match dot in a later block",
         "#NEXUS\nBEGIN DATA;\nDIMENSIONS NTAX=2 NCHAR=4;\nFORMAT INTERLEAVE;\nMATRIX\none AC\ntwo TT\n\none GT\ntwo "
         ".A\n;\nEND;\n",
         {"one", "two"}, {"ACGT", "TTGA"}},
        {"not declared, a comment line inside a block, the ; after the last code",
         NexusDataBlock(2, 4, "one AC\n[second row]\ntwo TT\none GT\ntwo GA;\n"), {"one", "two"}, {"ACGT", "TTGA"}},
        {"a name quoted in one block, with _ and in other letters in another",
         NexusDataBlock(2, 4, "'sp one' AC\nTWO TT\nsp_one GT\ntwo GA\n;\n"), {"'sp one'", "TWO"}, {"ACGT", "TTGA"}},
        {"blocks of different widths, names in every block",
         NexusDataBlock(2, 6, "one AC\ntwo TT\none GTA\ntwo GAA\none C\ntwo C\n;\n"), {"one", "two"},
         {"ACGTAC", "TTGAAC"}},
        {"a state set in a block", NexusDataBlock(2, 4, "one A{CT}\ntwo TT\none GT\ntwo GA\n;\n"), {"one", "two"},
         {"A?GT", "TTGA"}},
        {"lone CR line ends", "#NEXUS\rBEGIN DATA;\rDIMENSIONS NTAX=2 NCHAR=4;\rMATRIX\rone AC\rtwo TT\r\rone GT\rtwo GA\r;\r",
         {"one", "two"}, {"ACGT", "TTGA"}},
        {"CR LF line ends", "#NEXUS\r\nBEGIN DATA;\r\nDIMENSIONS NTAX=2 NCHAR=4;\r\nMATRIX\r\none AC\r\ntwo TT\r\none GT\r\ntwo GA\r\n",
         {"one", "two"}, {"ACGT", "TTGA"}},
        {"names in the first block only", NexusDataBlock(2, 4, "one AC\ntwo TT\n\nGT\n.A\n;\n"), {"one", "two"},
         {"ACGT", "TTGA"}},
        {"names in the first block only, the last block narrower, the ; after its last code",
         NexusDataBlock(2, 7, "'sp one' ACG\ntwo TTT\nGTA\nGAA\nC\nC;\nEND;\n"), {"'sp one'", "two"},
         {"ACGGTAC", "TTTGAAC"}},
    });
}

// The flags come back in input order, one per sequence. Reading goes through the full input path,
// so whichever reading takes the file is the one that sets them.
std::vector<int> NameQuotedFlags(const std::string& input) {
    ResetRun();
    SequenceRecord* alignment = ReadInput(input);
    std::vector<int> flags;
    // The sequence count is read from the first record, while the flag belongs to each record.
    for (int t = 0; t < alignment->ntaxa; t++) flags.push_back(alignment[t].nameQuoted);
    return flags;
}

// A doubled quote inside a name stands for a quote and does not close it. So 'a''b' and the empty
// '' are well formed, while ''' opens, holds a doubled quote and stays open. The flag tells how
// the name was read, not how it is stored: the name of 60 c loses its closing quote in the cut and
// still gets 1.
TEST(NexusDialects, RecordWhichNamesWereReadInQuotes) {
    // The NEXUS reader itself: a name word that is a well-formed quoted token.
    EXPECT_EQ(NameQuotedFlags(NexusDataBlock(7, 2,
                                        "'p9c003-01' AC\nplain AC\n'a''b' AC\n''  AC\n'open AC\n'x'y AC\n'''  AC\n;\n")),
              std::vector<int>({1, 0, 1, 1, 0, 0, 0}));
    // The dialect readings, a cut name included.
    EXPECT_EQ(NameQuotedFlags(NexusDataBlock(3, 2, "'a b' AC\nplain AC\n'" + std::string(60, 'c') + " d' AC\n;\n")),
              std::vector<int>({1, 0, 1}));
    // The flags follow the first block. In the second block a_b is unquoted and 'c' is quoted, and
    // neither changes the 1 and 0 set before.
    EXPECT_EQ(NameQuotedFlags(NexusDataBlock(2, 4, "'a b' AC\nc AC\na_b GT\n'c' GT\n;\n")), std::vector<int>({1, 0}));
    // PHYLIP names are words, never quoted tokens.
    EXPECT_EQ(NameQuotedFlags("2 4\n'a' ACGT\nb   ACGT\n"), std::vector<int>({0, 0}));
}

// The message blames sequence 1 even where the trouble lies further down. The NEXUS reader fills
// the first row across line ends: with four sites, AC is followed by t and w from the name two,
// and the o left over makes the row too long.
TEST(NexusDialectsDeathTest, AFileNoReadingTakesKeepsTheReadersRefusal) {
    ExpectRefusals({
        {"rows of a block differ in length", NexusDataBlock(2, 8, "one ACGT\ntwo ACGTA\none ACGT\ntwo ACG\n;\n"),
         "sequence 1 is longer or shorter than expected"},
        {"a later block in another order", NexusDataBlock(2, 4, "one AC\ntwo AC\ntwo GT\none GT\n;\n"),
         "sequence 1 is longer or shorter than expected"},
        {"an unclosed quoted name", NexusDataBlock(2, 4, "'Homo sapiens ACGT\nbeta ACGT\n;\n"),
         "sequence 1 is longer or shorter than expected"},
        {"an unclosed state set", NexusDataBlock(2, 4, "one ACG{T\ntwo ACGT\n;\n"),
         "sequence 1 is longer or shorter than expected"},
        {"a block too few", NexusDataBlock(2, 6, "one AC\ntwo AC\none GT\ntwo GT\n;\n"),
         "sequence 1 is longer or shorter than expected"},
        {"the input ends right after the last code", NexusDataBlock(2, 4, "one AC\ntwo AC\none GT\ntwo GT"),
         "sequence 1 is longer or shorter than expected"},
    });
}

// The index counts from 0 and the names from 1, so index 0 is seq1. The function both writes the
// names into the file and gives the names expected back.
std::string SequenceName(size_t t) { return "seq" + std::to_string(t + 1); }

// Long random rows in both interleaved layouts, in files of more than one
// 1 MiB input block, against the site-code rule applied code by code.
TEST(NexusDialects, LongInterleavedRowsReadAsTheSiteCodeRuleStoresThem) {
    // 30 rows of 40000 codes make 1200000 bytes before names and line ends, more than the 1048576
    // of one block, and both counts stay below the limits of 1000 sequences and 50000 sites.
    const int ntaxa = 30, nsites = 40000;
    // A fixed seed repeats the same rows on each run with the same standard library, so a failure
    // can be reproduced.
    std::mt19937 random(11);
    // Plain bases fill 12 of the 19 places, so most sites hold real codes while gaps, dots,
    // missing and ambiguous codes still turn up often.
    const std::string codes = "ACGTacgtACGT-?.NnRy";
    // Both bounds are included, hence the minus 1.
    std::uniform_int_distribution<size_t> pick(0, codes.size() - 1);
    std::vector<std::string> rows((size_t)ntaxa);
    for (std::string& row : rows)
        for (int s = 0; s < nsites; s++) row += codes[pick(random)];
    ResetRun();
    const SequenceRecord* expected = BuildAlignment(rows);

    for (int namesInEveryBlock = 0; namesInEveryBlock < 2; namesInEveryBlock++) {
        SCOPED_TRACE(namesInEveryBlock ? "names in every block" : "names in the first block only");
        // 40000 divides evenly by 50 but not by 60. The named layout therefore ends in a block of
        // 40 codes after 666 full ones, and the unnamed layout has 800 equal blocks.
        const size_t width = namesInEveryBlock ? 60 : 50;
        std::string matrix;
        for (size_t start = 0; start < (size_t)nsites; start += width) {
            for (size_t t = 0; t < rows.size(); t++) {
                if (start == 0 || namesInEveryBlock) matrix += SequenceName(t) + "  ";
                // substr stops at the end of the row, so the last block starting at 39960 yields
                // its 40 codes without a special case.
                matrix += rows[t].substr(start, width) + "\n";
            }
            matrix += "\n";
        }
        // Both layouts are held against the same expected alignment, so the way the rows were cut
        // into blocks may leave no trace in the result.
        ExpectSameAlignment(ReadInput(NexusDataBlock(ntaxa, nsites, matrix + ";\n")), expected, SequenceName);
    }
}

}  // namespace
