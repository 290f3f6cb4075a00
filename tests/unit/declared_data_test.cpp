// What a file holds: the data type a NEXUS or MEGA file declares, letters
// that no nucleotide code uses (refused only once a reading has taken the
// whole file), U read as T, and the codes a FORMAT declares. Then the
// layouts read where every other reading refuses: MEGA, NOLABELS, FASTA
// comments and trees, PAML site classes, NEXUS statements on any line.
#include "input/input.h"
#include "reader_cases.h"
#include "unit_fixtures.h"

namespace {

// A data block with a FORMAT statement before MATRIX.
std::string NexusWithFormat(int ntaxa, int nsites, const std::string& format, const std::string& matrix) {
    // Both counts come from the caller and are not taken from the rows, so a change to matrix must
    // be matched by hand in ntaxa and nsites. format goes in without its closing ;, which is added
    // here. matrix must end its last row with a line end, or the ; that closes it would stand on
    // the line of the codes.
    return "#NEXUS\nBEGIN DATA;\nDIMENSIONS NTAX=" + std::to_string(ntaxa) + " NCHAR=" + std::to_string(nsites) +
           ";\nFORMAT " + format + ";\nMATRIX\n" + matrix + ";\nEND;\n";
}

// The last two cases put DATATYPE=PROTEIN MISSING=- where it must have no effect: in a CHARACTERS
// block before the DATA block, and inside [ ]. Either half would show if it were taken up: the
// type would refuse the file, and MISSING=- would turn the first row into AC?T instead of the
// expected AC-T.
TEST(NucleotideData, Reads) {
    // Blanks inside a row are no sites, so "ua cg" is four codes and gives TACG. X, 1, * and n are
    // stored as ? and not refused: AXC1 gives A?C?, and A*-n gives A?-?, where the - stays a gap.
    // Letters such as E or L are treated otherwise, as the refusals that follow show.
    ExpectReads({
        {"U and u as T, rows in place and stored code by code", "3 4\na UACG\nb ua cg\nc uuuu\n", {"a", "b", "c"},
         {"TACG", "TACG", "TTTT"}},
        {"U in FASTA", ">a\nACGU\n>b\nacgu\n", {"a", "b"}, {"ACGT", "ACGT"}},
        {"a . copies the T that a U of the first row stands for", "2 4\na ACGU\nb .. .A\n", {"a", "b"},
         {"ACGT", "ACGA"}},
        {"X, digits and other bytes stay ?", "2 4\na AXC1\nb A*-n\n", {"a", "b"}, {"A?C?", "A?-?"}},
        {"DNA, RNA and NUCLEOTIDE in any case", NexusWithFormat(2, 4, "DATATYPE=rna", "a ACGU\nb ACGT\n"),
         {"a", "b"}, {"ACGT", "ACGT"}},
        {"NUCLEOTIDE", NexusWithFormat(2, 4, "datatype=Nucleotide", "a ACGT\nb ACGT\n"), {"a", "b"},
         {"ACGT", "ACGT"}},
        {"SYMBOLS with nucleotide letters", NexusWithFormat(2, 4, "SYMBOLS=\"ACGT\"", "a ACGT\nb ACGT\n"),
         {"a", "b"}, {"ACGT", "ACGT"}},
        {"the FORMAT of another block does not count",
         "#NEXUS\nBEGIN CHARACTERS;\nFORMAT DATATYPE=PROTEIN MISSING=-;\nEND;\nBEGIN DATA;\nDIMENSIONS NTAX=2 "
         "NCHAR=4;\nMATRIX\na AC-T\nb ACGT\n;\nEND;\n",
         {"a", "b"}, {"AC-T", "ACGT"}},
        {"a FORMAT in a comment does not count",
         "#NEXUS\nBEGIN DATA;\nDIMENSIONS NTAX=2 NCHAR=4;\n[FORMAT DATATYPE=PROTEIN MISSING=-;]\nMATRIX\na AC-T\nb "
         "ACGT\n;\nEND;\n",
         {"a", "b"}, {"AC-T", "ACGT"}},
    });
}

// A refused letter is searched by sequence first and by site second, with blanks not counted. In
// "ACG TEL" the E is code 5 and the L code 6, so E at site 5 is named, although the second row
// already has an L at site 1. The message keeps the letter's case, as z and j show.
TEST(NucleotideDataDeathTest, Refuses) {
    // The cases also fix which refusal wins. Counts and lengths come before letters: the protein
    // file declares 3 taxa but has 2 rows, so the missing taxon is reported and not its L. A
    // declared type comes before letters too: MKLV under DATATYPE=PROTEIN would otherwise be
    // refused for the L at site 3. The declaration is enough by itself, since "DATATYPE = protein"
    // is refused over rows of plain ACGT.
    ExpectRefusals({
        {"the lowest sequence, then its lowest site, the letter as written",
         "3 6\nfirst ACG TEL\nsecond LLLLLL\nthird acgtqa\n", "sequence 1 holds 'E' at site 5: not a nucleotide code"},
        {"a row in place before a row stored code by code", "2 6\nfirst ACGTAz\nsecond E CGTAC\n",
         "sequence 1 holds 'z' at site 6: not a nucleotide code"},
        {"a later sequence", ">a\nACGT\n>b\nACGT\n>c\nACjT\n", "sequence 3 holds 'j' at site 3: not a nucleotide code"},
        {"a letter the dialect readings store", "2 4 I\na  ACGT\nb  ACFT\n",
         "sequence 2 holds 'F' at site 3: not a nucleotide code"},
        {"a refusal of today comes first", "#NEXUS\nBEGIN DATA;\nDIMENSIONS NTAX=2 NCHAR=4;\nMATRIX\na ACGT\nb ACG\nEND;\n",
         "sequence 2 is longer or shorter than expected"},
        {"a protein file that no reading takes", "3 10\nhuman MKVLAAGECT\nmouse MLVLAAGICT\n",
         "there seems to be less taxa than expected"},
        {"a declared data type, upper-cased", NexusWithFormat(2, 4, "DATATYPE = protein", "a ACGT\nb ACGT\n"),
         "the alignment holds PROTEIN data, not DNA"},
        {"MIXED cut at its (", NexusWithFormat(2, 4, "DATATYPE=Mixed(DNA:1-2,Standard:3-4)", "a AC01\nb AC10\n"),
         "the alignment holds MIXED data, not DNA"},
        {"STANDARD before its symbols", NexusWithFormat(2, 4, "DATATYPE=STANDARD SYMBOLS=\"01\"", "a 0101\nb 0110\n"),
         "the alignment holds STANDARD data, not DNA"},
        {"SYMBOLS without nucleotide letters", NexusWithFormat(2, 4, "SYMBOLS=\"0 1 2\"", "a 0120\nb 0121\n"),
         "the alignment holds STANDARD data, not DNA"},
        {"the data type before the letters", NexusWithFormat(2, 4, "DATATYPE=PROTEIN", "a MKLV\nb MKLE\n"),
         "the alignment holds PROTEIN data, not DNA"},
        {"a data type in a dialect reading", NexusWithFormat(2, 4, "DATATYPE=RESTRICTION", "'a b' 0101\nc 0110\n"),
         "the alignment holds RESTRICTION data, not DNA"},
        {"MEGA protein", "#mega\n!Format DataType=Protein;\n#a MKLV\n#b MKLA\n",
         "the alignment holds PROTEIN data, not DNA"},
    });
}

// A declared code replaces the usual one: under MISSING=- GAP=# the - becomes ? and the # becomes
// -, so AC-T gives AC?T and A#GT gives A-GT. MATCHCHAR adds to the usual one instead: with *
// declared, "*.*A" under ACGT still copies through the dot and gives ACGA.
TEST(DeclaredCodes, Reads) {
    ExpectReads({
        {"MISSING=- GAP=#: each loses its usual meaning, ? keeps its own",
         NexusWithFormat(3, 4, "MISSING=- GAP=#", "a AC-T\nb A#GT\nc ?CGT\n"), {"a", "b", "c"},
         {"AC?T", "A-GT", "?CGT"}},
        {"blanks around =, quoted values", NexusWithFormat(2, 4, "missing = 'n'  gap = \"~\"", "a AnN~\nb ACGT\n"),
         {"a", "b"}, {"A?\?-", "ACGT"}},
        {"MATCHCHAR copies the first row, . still too", NexusWithFormat(2, 4, "MATCHCHAR=*", "a ACGT\nb *.*A\n"),
         {"a", "b"}, {"ACGT", "ACGA"}},
        {"MISSING=? GAP=- read as none", NexusWithFormat(2, 4, "DATATYPE=DNA MISSING=? GAP=-", "a A-?T\nb ACGT\n"),
         {"a", "b"}, {"A-?T", "ACGT"}},
        {"GAP=\" then blanks is no declaration", NexusWithFormat(2, 4, "MISSING=- GAP=\"  DATATYPE=RNA", "a A-#U\nb ACGT\n"),
         {"a", "b"}, {"A??T", "ACGT"}},
        {"a value of two characters is no declaration", NexusWithFormat(2, 4, "GAP=##", "a A-#T\nb ACGT\n"),
         {"a", "b"}, {"A-?T", "ACGT"}},
        {"RESPECTCASE and EQUATE passed over",
         NexusWithFormat(2, 4, "RESPECTCASE EQUATE=\"R=(AG) X=?\" MISSING=-", "a A-CT\nb ACGT\n"), {"a", "b"},
         {"A?CT", "ACGT"}},
        {"in a dialect reading (a quoted name)", NexusWithFormat(2, 4, "MISSING=-", "'a b' AC-T\nc ACGT\n"),
         {"'a b'", "c"}, {"AC?T", "ACGT"}},
        {"in an interleaved reading", NexusWithFormat(2, 4, "INTERLEAVE MATCHCHAR=*", "a AC\nb *G\n\na GT\nb *A\n"),
         {"a", "b"}, {"ACGT", "AGGA"}},
        {"MEGA: Indel, Missing and Identical",
         "#MEGA\n!Format DataType=Nucleotide Indel=~ Missing=- Identical=* ;\n#a ACG~\n#b *-*T\n", {"a", "b"},
         {"ACG-", "A?GT"}},
    });
}

// Undeclared NOLABELS interleaving has to be found from the counts. With NCHAR=3 the lines AC and
// AG read in sequence make 4 codes, which overshoots the first row, so the lines are dealt out in
// turn: AC+G, AG+T and TT+., where the dot copies the G of site 3 and gives TTG.
TEST(NewLayouts, Reads) {
    // PAML's G option puts one class digit per site before the rows, here 1122 for four sites, and
    // the digits may be split over lines as 11 and 22. They must be used up before the first name
    // is looked for.
    ExpectReads({
        {"MEGA sequential, a row continued, a title line", "#Mega\nTitle: two rows\n#a ACG\nT\n#b ..A.\n", {"a", "b"},
         {"ACGT", "ACAT"}},
        {"MEGA interleaved, a command over two lines, comments",
         "#MEGA\n!Title two\nrows;\n[a [nested] comment]\n#a AC\n#b .G\n\n#a GT [x]\n#b .A\n", {"a", "b"},
         {"ACGT", "AGGA"}},
        {"MEGA TITLE with a blank before :", "#mega\nTITLE :x\n#a AC\n#b AG\n", {"a", "b"}, {"AC", "AG"}},
        {"NOLABELS sequential, wrapped, the DATA block's TAXLABELS",
         "#NEXUS\nBEGIN DATA;\nDIMENSIONS NTAX=2 NCHAR=4;\nFORMAT NOLABELS;\nTAXLABELS 'a b' c;\nMATRIX\nAC\nGT\nAC\nGA\n;"
         "\nEND;\n",
         {"'a b'", "c"}, {"ACGT", "ACGA"}},
        {"NOLABELS interleaved, undeclared (the sequential reading does not fit)",
         "#NEXUS\nBEGIN TAXA;\nDIMENSIONS NTAX=3;\nTAXLABELS a b c;\nEND;\nBEGIN CHARACTERS;\nDIMENSIONS NCHAR=3;\n"
         "FORMAT NOLABELS;\nMATRIX\nAC\nAG\nTT\n\nG\nT\n.\n;\nEND;\n",
         {"a", "b", "c"}, {"ACG", "AGT", "TTG"}},
        {"FASTA: comments before and between the records", ";one\n;two\n>a\nACGT\n;three\n>b\nACGA\n", {"a", "b"},
         {"ACGT", "ACGA"}},
        {"FASTA: a tree as the last line", ">a\nACGT\n>b\nACGA\n(a,b);\n\n", {"a", "b"}, {"ACGT", "ACGA"}},
        {"PAML: site classes over two lines", "2 4 G\nG2 11\n22\na  ACGT\nb  ACGA\n", {"a", "b"}, {"ACGT", "ACGA"}},
        {"PAML: site classes, interleaved", "2 4 I G\nG2\n1122\na  AC\nb  AC\n\nGT\nGA\n", {"a", "b"},
         {"ACGT", "ACGA"}},
        {"NEXUS: statements glued by ;", "#NEXUS\nBEGIN DATA;DIMENSIONS NTAX=2 NCHAR=4;MATRIX\na ACGT\nb ACGA\n;\n",
         {"a", "b"}, {"ACGT", "ACGA"}},
        {"NEXUS: one line from #NEXUS to the rows, interleaved",
         "#NEXUS BEGIN DATA; DIMENSIONS NTAX=2 NCHAR=4; FORMAT INTERLEAVE; MATRIX\na AC\nb AC\na GT\nb GA\n;\n",
         {"a", "b"}, {"ACGT", "ACGA"}},
    });
}

// Files in a known but unread format get a message that names it. The last two cases bound that
// check: a # STOCKHOLM line after #NEXUS leaves the NEXUS message in place, and a lower-case locus
// is not taken for GenBank.
TEST(NewLayoutsDeathTest, Refuses) {
    const std::string notPhylip = "the input file does not seem to be a valid Phylip file";
    // The 50001-site MEGA row stands beside a row of one site, so the case also shows that the
    // limit is reported before unequal lengths. In the NOLABELS case with codes over, two rows of
    // 4 use up ACGT and ACGA, and the ninth code, the lone A, makes the file refused. The PAML
    // case gives the three classes 112 for four sites.
    ExpectRefusals({
        {"MEGA rows of unequal length", "#mega\n#a ACGT\n#b ACG\n", "sequence 2 has 3 sites, sequence 1 has 4"},
        {"MEGA codes before a name", "#mega\nACGT\n#a ACGT\n", notPhylip},
        {"MEGA: a command that is not closed", "#mega\n!Title x\n#a ACGT\n#b ACGT\n", notPhylip},
        {"MEGA rows past the limit of sites", "#mega\n#a " + std::string(50001, 'A') + "\n#b A\n",
         "The number of (50001) sites exceeds the current limit (MAX_SITES = 50000)"},
        {"#mega followed by more text", "#mega sequences\n#a ACGT\n#b ACGT\n", notPhylip},
        {"NOLABELS with a label missing",
         "#NEXUS\nBEGIN DATA;\nDIMENSIONS NTAX=2 NCHAR=4;\nFORMAT NOLABELS;\nTAXLABELS a;\nMATRIX\nACGT\nACGA\n;\n",
         "unexpected end of file"},
        {"NOLABELS with codes over", "#NEXUS\nBEGIN DATA;\nDIMENSIONS NTAX=2 NCHAR=4;\nFORMAT NOLABELS;\nTAXLABELS a b;"
                                     "\nMATRIX\nACGT\nACGA\nA\n;\n",
         "sequence 2 is shorter than expected"},
        {"PAML: fewer site classes than sites", "2 4 G\nG2 112\na  ACGT\nb  ACGA\n",
         "block 1: sequence 1 has 3 sites, sequence 2 has 4"},
        {"Stockholm", "# STOCKHOLM 1.0\na ACGT\n//\n",
         "the input file is in Stockholm format, which is not read: convert it to aligned FASTA"},
        {"GenBank", "LOCUS       X 4 bp\nORIGIN\n        1 acgt\n//\n",
         "the input file is in GenBank format, which is not read: convert it to aligned FASTA"},
        {"EMBL", "ID   X; SV 1\nSQ   Sequence 4 BP;\n     acgt 4\n//\n",
         "the input file is in EMBL format, which is not read: convert it to aligned FASTA"},
        {"a NEXUS file keeps its message", "#NEXUS\n# STOCKHOLM\n", "unexpected end of file before MATRIX"},
        {"LOCUS in capitals only", "locus x 4 bp\nORIGIN\n", notPhylip},
    });
}

}  // namespace
