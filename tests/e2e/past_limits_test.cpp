// Runs past the readers' limits with --no-limits, on an alignment generated
// at test time (2000 sequences of 60000 sites, descending from each other
// with few changes, with runs of missing data and gaps): the report's
// haplotypes and warnings checked against a plain decision, site by site,
// on the pairs of each sequence with the one it descends from and on
// random pairs; and the same bytes for any number of threads.
#include "generated_alignments.h"
#include "output_masks.h"
#include "program_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Twice the 1000 sequences named in the program's refusal, so a run on this alignment needs
// --no-limits. Code indexes rows from 0 while the reports number them from 1, hence the + 1 and -
// 1 in the checks below.
const int TAXA = 2000;
const int SITES = 60000;

// parent runs parallel to alignment.rows. A parent's index is smaller than its child's, so a
// parent and child pair is already ordered as first < second.
struct TreeAlignment {
    GeneratedAlignment alignment;
    std::vector<int> parent;  // the row each row was copied from, -1 for the first
};

// Works in two passes. The first builds complete rows in truth, and the second puts runs of gaps
// or missing data on copies of them. A run is therefore not inherited: a child copies its parent's
// complete codes, and many pairs end up differing only where one of the two was overwritten.
TreeAlignment MakeTreeAlignment(unsigned seed) {
    std::mt19937 random(seed);
    const char nucleotides[] = "ACGT";
    TreeAlignment tree;
    std::string root((size_t)SITES, 'A');
    for (char& code : root) code = nucleotides[random() % 4];
    std::vector<std::string> truth;
    for (int t = 0; t < TAXA; t++) {
        // Row t descends from one of rows 0 to t - 1, which are already in truth. Row 0 is handled
        // apart, since a remainder by zero is undefined.
        int parent = t == 0 ? -1 : (int)(random() % (unsigned)t);
        std::string row = parent < 0 ? root : truth[(size_t)parent];
        // Makes zero, one or two writes. A write may draw the code already there, or the same site
        // twice, so two writes give at most two differences from the parent.
        for (int m = (int)(random() % 3); m > 0; m--) row[random() % SITES] = nucleotides[random() % 4];
        truth.push_back(row);
        tree.parent.push_back(parent);
    }
    for (int t = 0; t < TAXA; t++) {
        std::string row = truth[(size_t)t];
        const unsigned kind = (unsigned)(random() % 10);
        // Four rows in ten get one run of 20 to 300 codes: gaps for kind 0, question marks for
        // kinds 1 to 3. A run is cut at the last site, so one starting at 59990 with length 50
        // covers only 10 sites.
        if (kind < 4) {
            const unsigned start = (unsigned)(random() % SITES), length = (unsigned)(20 + random() % 281);
            for (unsigned k = start; k < start + length && k < (unsigned)SITES; k++) row[k] = kind == 0 ? '-' : '?';
        }
        char name[16];
        snprintf(name, sizeof name, "seq%04d", t + 1);
        tree.alignment.names.push_back(name);
        tree.alignment.rows.push_back(row);
    }
    return tree;
}

// The alignment holds 120 million codes, so it is built once, on the first call, and shared by the
// tests of this process. The fixed seed keeps the rows the same from run to run.
const TreeAlignment& SharedTree() {
    static const TreeAlignment tree = MakeTreeAlignment(29);
    return tree;
}

// The plain decision of a pair under the settings, column by column.
struct PlainDecision {
    bool withinLimit;
    // True when the rows differ and every difference involves a missing code. Identical rows give
    // false.
    bool onlyMissing;
};

// Compares the codes as written, so ? against A is a difference. For AC?T and ACGA, differing is 2
// and missingDifferences is 1: the distance is 2 with countMissing and 1 without, and onlyMissing
// is false because T against A is a real difference. Both rows must have the same length, as the
// loop takes its end from a alone.
PlainDecision DecidePlainly(const std::string& a, const std::string& b, bool gapsMissing, bool countMissing,
                            int limit) {
    // A gap against a nucleotide is an ordinary difference unless gapsMissing is set.
    auto missing = [&](char code) { return code == '?' || (code == '-' && gapsMissing); };
    long differing = 0, missingDifferences = 0;
    for (size_t k = 0; k < a.size(); k++) {
        if (a[k] == b[k]) continue;
        differing++;
        if (missing(a[k]) || missing(b[k])) missingDifferences++;
    }
    const long distance = countMissing ? differing : differing - missingDifferences;
    // onlyMissing depends on neither the limit nor countMissing, so a pair can be warned about and
    // still lie beyond the limit.
    return {distance <= limit, missingDifferences > 0 && missingDifferences == differing};
}

// The haplotypes (representative, then members, numbered from 1) and the
// warned pairs of a report.
struct ReportLists {
    // The representative is the key and is not put into its own set.
    std::map<int, std::set<int>> members;  // of each representative
    std::set<std::pair<int, int>> warned;
};

// Tests each line for both kinds of entry. A line "Haplotype 3 | sequences = 4 7 9" gives
// members[4] = {7, 9}: the key is the first sequence listed, not the haplotype's own number. Pairs
// such as " [4-7]" are collected from any line, several to a line if need be.
ReportLists ReadReport(const std::string& report) {
    ReportLists lists;
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t at = line.find("| sequences = ");
        if (line.rfind("Haplotype ", 0) == 0 && at != std::string::npos) {
            // 14 is the length of "| sequences = ", so reading starts at the first number.
            std::istringstream numbers(line.substr(at + 14));
            int representative = 0, member = 0;
            numbers >> representative;
            // Taking the reference creates the entry even if no member follows, so a haplotype of
            // one sequence still counts as a representative, with an empty set.
            std::set<int>& listed = lists.members[representative];
            while (numbers >> member) listed.insert(member);
        }
        for (size_t open = line.find(" ["); open != std::string::npos; open = line.find(" [", open + 2)) {
            int first = 0, second = 0;
            // sscanf returns how many numbers it read, so a bracket that holds other text is
            // passed over.
            if (sscanf(line.c_str() + open, " [%d-%d]", &first, &second) == 2) lists.warned.insert({first, second});
        }
    }
    return lists;
}

// Holds copies of all the outputs, because the folder they came from is removed before the run is
// returned. An output the program did not write is an empty string here.
struct PastRun {
    ProgramRun run;
    std::string haps;
    std::string table;    // with -t
    std::string picture;  // with -w
};

// Adds no option of its own: --no-limits has to be among the options, which lets the refusal test
// use the same function. The empty string passed to RunProgram asks for standard output to be
// captured, and 120 is the timeout in seconds.
PastRun RunPastLimits(const std::string& fileName, const std::string& text, const std::vector<std::string>& options) {
    PastRun result;
    std::string folder = MakeScratchFolder();
    // An EXPECT, because the ASSERT macros return without a value and so cannot be used in a
    // function that returns one.
    EXPECT_TRUE(WriteWholeFile(folder + "/" + fileName, text));
    std::vector<std::string> arguments = {fileName};
    arguments.insert(arguments.end(), options.begin(), options.end());
    result.run = RunProgram(TARVELLO_BINARY, arguments, folder, "", 120);
    result.haps = ReadWholeFile(folder + "/" + fileName + ".haps");
    result.table = ReadWholeFile(folder + "/" + fileName + ".haps.tsv");
    result.picture = ReadWholeFile(folder + "/" + fileName + ".haps.svg");
    // With an error code given, a folder that cannot be removed does not throw and spoil the
    // test's result.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return result;
}

TEST(past_limits, refused_without_the_option) {
    PastRun result = RunPastLimits("past.phy", PhylipText(SharedTree().alignment), {});
    EXPECT_EQ(result.run.status, 1);
    EXPECT_NE(result.run.stderrText.find("The number of (2000) sequences exceeds the current limit (MAX_TAXA = 1000)"),
              std::string::npos);
}

// Checks the limit from both sides: 5001 haplotypes are refused for each way of asking for the
// network, and 5000 are written at the end.
TEST(past_limits, network_of_more_than_5000_haplotypes_refused_before_the_results) {
    const GeneratedAlignment alignment = RandomAlignment(5001, 40, "ACGT", 3);
    // The limit counts haplotypes, not sequences. One repeated row would leave 5000 haplotypes and
    // nothing to refuse, so the rows are first checked to be distinct.
    ASSERT_EQ(std::set<std::string>(alignment.rows.begin(), alignment.rows.end()).size(), 5001u);
    std::string folder = MakeScratchFolder();
    ASSERT_TRUE(WriteWholeFile(folder + "/many.phy", PhylipText(alignment)));
    // The --layout case names this file. It has to exist, so that a missing file cannot be what
    // stops that run.
    ASSERT_TRUE(WriteWholeFile(folder + "/many.layout.json", "{\"haplotype\": {\"1\": [10, 20]}, \"vertex\": {}}"));
    // Every option that draws the picture, alone or with the page, and the
    // GraphML, which draws nothing but builds the same network.
    const char* const drawn = "\n\nERROR: the network has 5001 haplotypes; at most 5000 can be drawn\n";
    const char* const graphml = "\n\nERROR: the network has 5001 haplotypes; at most 5000 can be written as GraphML\n";
    // GraphML alone or with -t expects its own message. Asked for together with a network picture,
    // as in the last case, the picture's message is expected.
    const struct {
        std::vector<std::string> options;
        const char* error;
    } refused[] = {{{"-w"}, drawn},
                   {{"--network=mjn"}, drawn},
                   {{"--network=tcs"}, drawn},
                   {{"--html"}, drawn},
                   {{"--layout=many.layout.json"}, drawn},
                   {{"--html", "-t"}, drawn},
                   {{"--graphml"}, graphml},
                   {{"--graphml", "-t"}, graphml},
                   {{"--graphml", "--network=mjn"}, drawn}};
    for (const auto& [options, error] : refused) {
        SCOPED_TRACE(options[0] + (options.size() > 1 ? " " + options[1] : ""));
        std::vector<std::string> arguments = {"many.phy", "--no-limits"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        ProgramRun run = RunProgram(TARVELLO_BINARY, arguments, folder, "", 120);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.stderrText.find(error), std::string::npos) << run.stderrText.substr(0, 2000);
        EXPECT_EQ(run.stdoutText.find("RESULTS"), std::string::npos);
        // Looks for all five outputs, not just those the options ask for. The folder is shared by
        // the cases, so a file left by one run would show up in the later ones too.
        for (const char* suffix : {".haps", ".haps.svg", ".haps.html", ".haps.tsv", ".haps.graphml"})
            EXPECT_FALSE(fs::exists(folder + "/many.phy" + suffix)) << suffix;
    }
    // Without the picture the same alignment is collapsed.
    ProgramRun run = RunProgram(TARVELLO_BINARY, {"many.phy", "--no-limits"}, folder, "", 120);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.stdoutText.find("\n  Number of haplotypes = 5001\n"), std::string::npos);
    // One haplotype fewer, the GraphML is written, every haplotype a node.
    GeneratedAlignment fewer = alignment;
    // Dropping one of 5001 distinct rows leaves 5000, exactly the limit. Its name goes with it,
    // since names and rows are matched by position.
    fewer.rows.pop_back();
    fewer.names.pop_back();
    ASSERT_TRUE(WriteWholeFile(folder + "/fewer.phy", PhylipText(fewer)));
    run = RunProgram(TARVELLO_BINARY, {"fewer.phy", "--no-limits", "--graphml"}, folder, "", 120);
    EXPECT_EQ(run.status, 0) << run.stderrText.substr(0, 2000);
    const std::string written = ReadWholeFile(folder + "/fewer.phy.haps.graphml");
    size_t nodes = 0;
    // Counts only nodes whose kind is haplotype, so nodes of another kind in the network would not
    // change the number.
    for (size_t at = written.find("<data key=\"kind\">haplotype<"); at != std::string::npos;
         at = written.find("<data key=\"kind\">haplotype<", at + 1))
        nodes++;
    EXPECT_EQ(nodes, 5000u);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// 20001 sequences are one more than pairwise deletion takes, while 12 sites keep the file small.
// The second run shows that the refusal belongs to the pairwise mode and not to the number of
// sequences as such.
TEST(past_limits, pairwise_deletion_of_more_than_20000_sequences_refused_before_the_results) {
    const GeneratedAlignment alignment = RandomAlignment(20001, 12, "ACGT?", 4);
    std::string folder = MakeScratchFolder();
    ASSERT_TRUE(WriteWholeFile(folder + "/many.phy", PhylipText(alignment)));
    ProgramRun run = RunProgram(TARVELLO_BINARY, {"many.phy", "--no-limits", "--stats=pairwise"}, folder, "", 120);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.stderrText.find("\n\nERROR: pairwise deletion is limited to 20000 sequences\n"), std::string::npos);
    EXPECT_EQ(run.stdoutText.find("RESULTS"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder + "/many.phy.haps"));
    // Complete deletion takes them.
    run = RunProgram(TARVELLO_BINARY, {"many.phy", "--no-limits", "--stats"}, folder, "", 120);
    EXPECT_EQ(run.status, 0);
    // The newline in front ties the match to the start of a row, and the tab after 20001 keeps a
    // longer number from matching.
    EXPECT_NE(ReadWholeFile(folder + "/many.phy.haps.stats.tsv").find("\nall\t20001\t"), std::string::npos);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// Checks in both directions. The chosen pairs show whether the report leaves out something it
// should list, and the listed pairs show whether it lists something it should not.
TEST(past_limits, decisions_match_the_plain_rule) {
    const TreeAlignment& tree = SharedTree();
    const std::vector<std::string>& rows = tree.alignment.rows;
    const std::string text = PhylipText(tree.alignment);
    // gapsMissing, countMissing and limit restate the options in the terms of DecidePlainly and
    // must be kept in step with them: -g sets gapsMissing, -m clears countMissing, and -l1 makes
    // the limit 1, which is 0 without the option.
    struct Setting {
        std::vector<std::string> options;
        bool gapsMissing, countMissing;
        int limit;
    };
    const Setting settings[] = {
        {{"--no-limits"}, false, true, 0},
        {{"-l2", "--no-limits"}, false, true, 2},
        {{"--no-limits", "-g", "-m", "-l1"}, true, false, 1},
        {{"--no-limits", "-m"}, false, false, 0},
    };
    // Seeded once outside the loop, so each setting goes on to further random pairs, yet a failing
    // pair comes up again in the next run.
    std::mt19937 random(5);
    for (const Setting& setting : settings) {
        std::string label;
        for (const std::string& option : setting.options) label += option + " ";
        SCOPED_TRACE(label);
        PastRun result = RunPastLimits("past.phy", text, setting.options);
        ASSERT_EQ(result.run.status, 0) << result.run.stderrText.substr(0, 2000);
        const ReportLists lists = ReadReport(result.run.stdoutText);
        ASSERT_FALSE(lists.members.empty());
        // The pairs checked: each row with the row it was copied from, and
        // random pairs; numbered from 1, first < second.
        std::vector<std::pair<int, int>> pairs;
        // Before their runs of gaps and missing data, these rows differ at no more than two sites,
        // so the pairs fall close to the limits tested.
        for (int t = 1; t < TAXA; t++) pairs.push_back({tree.parent[(size_t)t] + 1, t + 1});
        for (int p = 0; p < 3000; p++) {
            int a = (int)(random() % TAXA) + 1, b = (int)(random() % TAXA) + 1;
            // A sequence drawn against itself is dropped. The others are put in order, because the
            // sets are searched with the smaller number first.
            if (a != b) pairs.push_back({a < b ? a : b, a < b ? b : a});
        }
        // These count the pairs for which each decision was true. Without the minimum of 100 at
        // the end, the checks could pass merely because no pair qualified and both sides were
        // false every time.
        int withinSeen = 0, missingSeen = 0;
        for (const auto& [first, second] : pairs) {
            const PlainDecision plain = DecidePlainly(rows[(size_t)first - 1], rows[(size_t)second - 1],
                                                      setting.gapsMissing, setting.countMissing, setting.limit);
            withinSeen += plain.withinLimit;
            missingSeen += plain.onlyMissing;
            // Applies to every chosen pair, whether or not its first sequence is a representative.
            EXPECT_EQ(lists.warned.count({first, second}) == 1, plain.onlyMissing) << first << "-" << second;
            // A sequence that is no representative has no list, so there is nothing to compare. If
            // it is one, its list must hold second exactly when the pair is within the limit, even
            // if second is also close to another representative.
            auto haplotype = lists.members.find(first);
            if (haplotype != lists.members.end()) {
                EXPECT_EQ(haplotype->second.count(second) == 1, plain.withinLimit) << first << "-" << second;
            }
        }
        // The listed pairs hold too, every one.
        for (const auto& [representative, members] : lists.members)
            for (int member : members)
                EXPECT_TRUE(DecidePlainly(rows[(size_t)representative - 1], rows[(size_t)member - 1],
                                          setting.gapsMissing, setting.countMissing, setting.limit)
                                .withinLimit)
                    << representative << "-" << member;
        // Each check walks 60000 sites, so only the first 5000 warned pairs are taken, in the
        // order of the set.
        int checked = 0;
        for (const auto& [first, second] : lists.warned) {
            if (checked++ >= 5000) break;
            EXPECT_TRUE(DecidePlainly(rows[(size_t)first - 1], rows[(size_t)second - 1], setting.gapsMissing,
                                      setting.countMissing, setting.limit)
                            .onlyMissing)
                << first << "-" << second;
        }
        // The checked pairs hold both kinds of decision.
        EXPECT_GT(withinSeen, 100);
        EXPECT_GT(missingSeen, 100);
    }
}

// One sequence a line, as the bench and the databases write FASTA.
std::string OneLineFasta(const GeneratedAlignment& alignment) {
    std::string text;
    for (size_t t = 0; t < alignment.rows.size(); t++) text += ">" + alignment.names[t] + "\n" + alignment.rows[t] + "\n";
    return text;
}

// Rows of the same codes written in other ways (N, n and other codes read
// as ?, lower case, U, . for the first row's code), in any stretch of the
// row, are one haplotype past the limits, read in place from the file as
// copied from a pipe.
TEST(past_limits, rows_of_the_same_codes_written_otherwise_are_one_haplotype) {
    // 300 rows in four ways make 1200 sequences, which is past the limit of 1000.
    const int DISTINCT = 300, SITES_HERE = 150;
    std::mt19937 random(31);
    std::vector<std::string> distinct;
    for (int d = 0; d < DISTINCT; d++) {
        std::string row((size_t)SITES_HERE, 'A');
        for (char& code : row) code = "ACGT"[random() % 4];
        // Every row gets at least one question mark, so the ways that rewrite missing codes have
        // something to change.
        const size_t start = random() % SITES_HERE, length = 1 + random() % 40;
        for (size_t k = start; k < start + length && k < row.size(); k++) row[k] = '?';
        distinct.push_back(row);
    }
    // Each distinct row four times, written in four ways, in a shuffled
    // order after the first, which is written as it is.
    std::vector<int> order;
    // One number packs both parts: entry / 4 is the distinct row and entry % 4 the way of writing
    // it. Entry 7 is row 1 in way 3.
    for (int d = 0; d < DISTINCT; d++)
        for (int way = 0; way < 4; way++) order.push_back(d * 4 + way);
    // Starting at the second entry keeps entry 0, which is row 0 unchanged, in front. The dots of
    // the other rows refer to it.
    std::shuffle(order.begin() + 1, order.end(), random);
    GeneratedAlignment alignment;
    std::vector<int> source;
    for (int entry : order) {
        const std::string& row = distinct[(size_t)entry / 4];
        std::string written = row;
        for (size_t k = 0; k < written.size(); k++) {
            char& code = written[k];
            // Way 0 has no case and leaves the row alone. AT?G in way 2 becomes aung, with T
            // turned into U before it is lowered. In way 3, with ATCG as the first row, it becomes
            // "..?.".
            switch (entry % 4) {
                case 1: if (code == '?') code = "NnW"[random() % 3]; break;
                case 2: if (code == '?') code = 'n'; else code = (char)tolower(code == 'T' ? 'U' : code); break;
                case 3: if (!alignment.rows.empty() && code == distinct[(size_t)order[0] / 4][k]) code = '.'; break;
            }
        }
        char name[16];
        snprintf(name, sizeof name, "w%04d", (int)alignment.rows.size() + 1);
        alignment.names.push_back(name);
        alignment.rows.push_back(written);
        source.push_back(entry / 4);
    }
    // The sequences of each distinct row, numbered from 1.
    std::map<int, std::set<int>> expected;
    // Keyed by distinct row, with source leading from a sequence to its row. The check therefore
    // holds for whatever order the shuffle produced.
    for (size_t t = 0; t < source.size(); t++) expected[source[t]].insert((int)t + 1);
    for (const std::string& text : {OneLineFasta(alignment), PhylipText(alignment)}) {
        PastRun fromFile = RunPastLimits("written.txt", text, {"--no-limits"});
        ASSERT_EQ(fromFile.run.status, 0) << fromFile.run.stderrText.substr(0, 2000);
        EXPECT_NE(fromFile.run.stdoutText.find("\n  Number of haplotypes = " + std::to_string(expected.size()) + "\n"),
                  std::string::npos);
        const ReportLists lists = ReadReport(fromFile.run.stdoutText);
        ASSERT_EQ(lists.members.size(), expected.size());
        for (const auto& [representative, members] : lists.members) {
            // The test does not fix which of the four sequences is the representative, so it is
            // put back among its members and the whole set is compared.
            std::set<int> all = members;
            all.insert(representative);
            EXPECT_EQ(all, expected[source[(size_t)representative - 1]]) << "haplotype of " << representative;
        }
        std::string pipeFolder = MakeScratchFolder();
        // The link keeps the input name written.txt, and with it the names of the outputs, while
        // the bytes arrive through the pipe.
        fs::create_symlink("/dev/stdin", pipeFolder + "/written.txt");
        RunSetup setup;
        setup.stdinFromPipe = true;
        setup.stdinBytes = text;
        ProgramRun fromPipe = RunProgram(TARVELLO_BINARY, {"written.txt", "--no-limits"}, pipeFolder, setup);
        EXPECT_EQ(fromPipe.status, 0);
        // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both texts in full on a
        // difference.
        EXPECT_TRUE(MaskReport(fromPipe.stdoutText) == MaskReport(fromFile.run.stdoutText)) << "the report differs";
        EXPECT_TRUE(ReadWholeFile(pipeFolder + "/written.txt.haps") == fromFile.haps) << "the haplotype file differs";
        std::error_code ignored;
        fs::remove_all(pipeFolder, ignored);
    }
}

TEST(past_limits, same_bytes_for_any_number_of_threads) {
    const std::string text = OneLineFasta(SharedTree().alignment);
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"-l1"}, std::vector<std::string>{"-m", "-t"},
          std::vector<std::string>{"-l3", "-v", "-w"}}) {
        PastRun first;
        for (const char* threads : {"--threads=1", "--threads=2", "--threads=4"}) {
            std::vector<std::string> arguments = {"--no-limits", threads};
            arguments.insert(arguments.end(), options.begin(), options.end());
            PastRun result = RunPastLimits("past.fasta", text, arguments);
            ASSERT_EQ(result.run.status, 0) << result.run.stderrText.substr(0, 2000);
            // Skips the ten characters of "--threads=", leaving the number.
            EXPECT_NE(result.run.stderrText.find(std::string("\n") + (threads + 10) + " threads will be used\n"),
                      std::string::npos);
            // The run with one thread becomes the reference for the others. An empty haplotype
            // file must fail here, because empty files would otherwise agree with each other.
            if (first.haps.empty()) {
                EXPECT_FALSE(result.haps.empty());
                first = result;
                continue;
            }
            EXPECT_TRUE(MaskReport(result.run.stdoutText) == MaskReport(first.run.stdoutText))
                << threads << ": the report differs";
            EXPECT_TRUE(result.haps == first.haps) << threads << ": the haplotype file differs";
            // An output that the options do not ask for is read as empty in both runs and compares
            // equal.
            EXPECT_TRUE(result.table == first.table) << threads << ": the table differs";
            EXPECT_TRUE(result.picture == first.picture) << threads << ": the picture differs";
        }
    }
}

}  // namespace
