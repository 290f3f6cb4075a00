// The TRAITS block as the groups' source: its NEXUS words (comments, quoted
// labels, either case, blanks around '=', CR LF line ends), the three
// separators, and the faults that end the run.
#include "input/group_reading.h"
#include "input/input.h"
#include "base/run_state.h"
#include "unit_fixtures.h"

#include <cstring>

namespace {

// Three sequences named seq1 to seq3 (a blank and a quote in the third).
void LoadThreeSequences() {
    // LoadRun names the rows seq1, seq2 and seq3 and fills the global run; the third name is then
    // replaced.
    LoadRun({"AC", "AG", "AT"}, 1, 1, 0);
    snprintf(run.alignment[2].name, NAME_SIZE, "%s", "seq 3's");
}

// One slot for each taxon, none assigned yet. The sizes come from run.ntaxa, so the sequences must
// be loaded first.
GroupAssignment EmptyAssignment() {
    GroupAssignment assignment;
    assignment.group.assign((size_t)run.ntaxa, "");
    assignment.assigned.assign((size_t)run.ntaxa, 0);
    assignment.lacking = "";
    return assignment;
}

const std::string DATA = "#NEXUS\nbegin data; dimensions ntax=3 nchar=2; matrix\nseq1 AC\nseq2 AG\n'seq 3''s' AT\n;\nend;\n";

TEST(TraitsGroupsFromText, ReadsTheBlockInItsForms) {
    struct TraitsCase {
        const char* label;
        std::string block;
        std::vector<std::string> groups;  // of seq1 to seq3
        // The traits in the order of TraitLabels, whatever the order of the matrix rows.
        std::vector<std::string> order;
    };
    // A sequence goes to the trait with its highest count, and a tie to the trait listed first:
    // seq2 with 1,1 is in "north shore", and 0 2 2 gives y. Missing counts do not compete, so "N N
    // 1" gives z. Labelled rows are placed by name, unlabelled ones by their position.
    const std::vector<TraitsCase> cases = {
        {"labels, commas, a quoted label, comments, capitals",
         "BEGIN TRAITS;\n[ c ] DIMENSIONS NTRAITS = 2;\nFORMAT LABELS = Yes SEPARATOR = comma;\n"
         "TRAITLABELS 'north shore' South;\nMATRIX\n'seq 3''s' 0 , 4\nseq1 3,1 [ most in the north ]\nseq2 1,1\n;\nEND;\n",
         {"north shore", "north shore", "South"}, {"north shore", "South"}},
        {"CR LF line ends, tabs",
         "Begin Traits;\r\nDimensions NTraits=2;\r\nFormat labels=yes separator=Tab;\r\nTraitLabels a b;\r\n"
         "Matrix\r\nseq2\t0\t1\r\nseq1\t1\t0\r\n'seq 3''s'\t?\t1\r\n;\r\nEnd;\r\n",
         {"a", "b", "b"}, {"a", "b"}},
        {"no labels: the taxa's order; another missing symbol; a Title passed over",
         "begin traits; title places; dimensions ntraits=3; format missing=N;\ntraitlabels x y z;\nmatrix\n"
         "N N 1\n0 2 2\n5 0 0\n;\nendblock;\n",
         {"z", "y", "x"}, {"x", "y", "z"}},
    };
    for (const TraitsCase& c : cases) {
        SCOPED_TRACE(c.label);
        LoadThreeSequences();
        GroupAssignment assignment = EmptyAssignment();
        TraitsGroupsFromText(DATA + c.block, &assignment);
        EXPECT_EQ(assignment.group, c.groups);
        EXPECT_EQ(assignment.order, c.order);
        EXPECT_EQ(assignment.assigned, std::vector<char>(3, 1));
    }
}

// Each fault ends the process with code 1, so each case runs in a child process and leaves the
// test's own run untouched.
TEST(TraitsGroupsFromTextDeathTest, RefusesFaultyBlocks) {
    struct FaultCase {
        std::string block;
        std::string message;
    };
    const std::string head = "begin traits; dimensions ntraits=2; traitlabels a b;\n";
    // Faults in a row are reported with a line number, those of the block as a whole without one.
    // A row with no count above 0 is refused because no trait would have the highest count.
    const std::vector<FaultCase> cases = {
        {"", "the input has no TRAITS block"},
        {head + "matrix\n1 0\n0 1\n1 1\n;\n", "the TRAITS block ends before its End"},
        {"begin traits; traitlabels a b; matrix\n1 0\n;\nend;\n", "the TRAITS block has no NTraits before its Matrix"},
        {head + "format separator=semicolon; matrix\n1 0\n0 1\n1 1\n;\nend;\n", "the TRAITS block has a bad Format separator"},
        {"begin traits; dimensions ntraits=3; traitlabels a b; matrix\n1 0 0\n0 1 0\n1 1 0\n;\nend;\n",
         "the TRAITS block has 2 TraitLabels for NTraits=3"},
        {"begin traits; dimensions ntraits=2; traitlabels a a; matrix\n1 0\n0 1\n1 1\n;\nend;\n",
         "the TRAITS block has the trait a twice"},
        {head + "matrix\n1 0\n0 x\n1 1\n;\nend;\n", "TRAITS block line 11: a count is not a number"},
        {head + "matrix\n1 0\n0 0\n1 1\n;\nend;\n", "TRAITS block line 11: no count above 0"},
        {head + "format labels=yes; matrix\nseq1 1 0\nseq9 0 1\n;\nend;\n", "TRAITS block line 11: no sequence seq9"},
        {head + "format labels=yes; matrix\nseq1 1 0\nseq1 0 1\n;\nend;\n", "TRAITS block line 11: seq1 given twice"},
        {head + "dimensions ntraits=0;", "the TRAITS block has a bad NTraits"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.message);
        // This also directs the error stream to stderr, where the expected message is looked for.
        LoadThreeSequences();
        GroupAssignment assignment = EmptyAssignment();
        EXPECT_EXIT(TraitsGroupsFromText(DATA + c.block, &assignment), ::testing::ExitedWithCode(1),
                    ErrorBlockFor(c.message));
    }
}

}  // namespace
