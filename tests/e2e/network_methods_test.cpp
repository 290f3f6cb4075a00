// The network methods run as a user runs them, where a golden file would
// not do: --network=msn against -w on a generated alignment, the bound of
// median-joining on a set that passes it (drawn with no line under a dot),
// and the GraphML read by networkx against the picture of the same run.
#include "generated_alignments.h"
#include "program_run.h"
#include "svg_reading.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* const SYSTEM_PYTHON = "/usr/bin/python3";

struct MethodRun {
    ProgramRun run;
    std::string svg, graphml;
    std::string folder;
};

MethodRun RunOn(const GeneratedAlignment& alignment, const std::vector<std::string>& options, int timeoutSeconds = 60,
                bool keepFolder = false) {
    MethodRun result;
    result.folder = MakeScratchFolder();
    EXPECT_TRUE(WriteWholeFile(result.folder + "/net.phy", PhylipText(alignment)));
    std::vector<std::string> arguments = {"net.phy"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    result.run = RunProgram(TARVELLO_BINARY, arguments, result.folder, "", timeoutSeconds);
    result.svg = ReadWholeFile(result.folder + "/net.phy.haps.svg");
    result.graphml = ReadWholeFile(result.folder + "/net.phy.haps.graphml");
    if (!keepFolder) {
        std::error_code ignored;
        fs::remove_all(result.folder, ignored);
    }
    return result;
}

size_t Occurrences(const std::string& text, const std::string& word) {
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) count++;
    return count;
}

// Rows grown as a tree: each copies an earlier one and changes a few sites,
// with some missing data, so that every method has work to do.
GeneratedAlignment GrownAlignment(int taxa, int sites, unsigned seed) {
    GeneratedAlignment alignment = RandomAlignment(1, sites, "ACGT", seed);
    const GeneratedAlignment noise = RandomAlignment(taxa * 4, 3, "ACGT?", seed + 1);
    for (int t = 1; t < taxa; t++) {
        std::string row = alignment.rows[(size_t)(t * 7919 % t)];
        for (int c = 0; c < 4; c++) {
            const std::string& change = noise.rows[(size_t)(t * 4 + c)];
            row[(size_t)((change[0] * 31 + change[1] * 7 + t * 13 + c) % sites)] = change[2];
        }
        alignment.names.push_back("row" + std::to_string(t));
        alignment.rows.push_back(row);
    }
    return alignment;
}

TEST(NetworkMethods, MinimumSpanningMethodDrawsWhatMinusWDraws) {
    const GeneratedAlignment alignment = GrownAlignment(60, 200, 5);
    const MethodRun plain = RunOn(alignment, {"-w", "--graphml"});
    const MethodRun method = RunOn(alignment, {"--network=msn", "--graphml"});
    ASSERT_EQ(plain.run.status, 0) << plain.run.stderrText;
    ASSERT_EQ(method.run.status, 0) << method.run.stderrText;
    ASSERT_FALSE(plain.svg.empty());
    EXPECT_TRUE(plain.svg == method.svg) << "the pictures differ";
    EXPECT_TRUE(plain.graphml == method.graphml) << "the GraphML files differ";
}

// Groups of three rows with A, C and G over four sites of their own block
// (T elsewhere) and the row of T alone: the triplets of a group give 228
// new medians of one cost, so that 45 groups pass 10000 in the first round.
GeneratedAlignment GroupsOfFour(int groups) {
    GeneratedAlignment alignment;
    alignment.names.push_back("allT");
    alignment.rows.push_back(std::string((size_t)groups * 4, 'T'));
    for (int g = 0; g < groups; g++)
        for (char state : {'A', 'C', 'G'}) {
            std::string row((size_t)groups * 4, 'T');
            for (int s = 0; s < 4; s++) row[(size_t)(g * 4 + s)] = state;
            alignment.names.push_back(std::string("g") + std::to_string(g) + state);
            alignment.rows.push_back(row);
        }
    return alignment;
}

TEST(NetworkMethods, MedianJoiningStopsAtItsBoundAndStillDraws) {
    const MethodRun bounded = RunOn(GroupsOfFour(45), {"--network=mjn", "--graphml"}, 110);
    ASSERT_EQ(bounded.run.status, 0) << bounded.run.failure << bounded.run.stderrText;
    EXPECT_NE(bounded.run.stderrText.find("\nThe median-joining network stopped at 10000 medians; what was found is drawn\n"),
              std::string::npos)
        << bounded.run.stderrText;
    EXPECT_LE(Occurrences(bounded.svg, "<circle class=\"median\""), 10000u);
    EXPECT_GT(Occurrences(bounded.svg, "<circle class=\"median\""), 9000u);
    EXPECT_EQ(Occurrences(bounded.svg, "<circle class=\"haplotype\""), 136u);
    EXPECT_NE(bounded.svg.find("</svg>\n"), std::string::npos);
    EXPECT_EQ(Occurrences(bounded.graphml, "<node id="), Occurrences(bounded.svg, "<circle class=\"median\"") + 136u);
    // Ten thousand dots of about ten links each: still no line passes under
    // a dot or circle it does not join, and none overlap.
    const std::vector<Element> elements = Elements(bounded.svg);
    const std::vector<Circle> circles = NetworkCircles(elements);
    const std::vector<LinkUnderCircle> under = LinksUnderForeignCircles(DrawnLinks(elements), circles);
    EXPECT_EQ(under.size(), 0u) << "the first: link " << (under.empty() ? "" : under[0].link->numbers);
    EXPECT_EQ(CountOverlappingCircles(circles), 0);

    // Three groups stay well within it, and say nothing of it.
    const MethodRun small = RunOn(GroupsOfFour(3), {"--network=mjn"});
    ASSERT_EQ(small.run.status, 0);
    EXPECT_EQ(small.run.stderrText.find("stopped at"), std::string::npos);
}

TEST(NetworkMethods, NetworkxReadsTheGraphmlOfThePicture) {
    if (access(SYSTEM_PYTHON, X_OK) != 0 ||
        system((std::string(SYSTEM_PYTHON) + " -c 'import networkx' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << SYSTEM_PYTHON << " with networkx is not installed";
    const GeneratedAlignment alignment = GrownAlignment(80, 300, 11);
    for (const char* method : {"--network=msn", "--network=mjn", "--network=tcs"}) {
        SCOPED_TRACE(method);
        const MethodRun result = RunOn(alignment, {method, "--graphml"}, 60, true);
        ASSERT_EQ(result.run.status, 0) << result.run.stderrText;
        // The methods' networks hold vertices that no sequence holds.
        const std::string kind = std::string(method) == "--network=mjn"   ? "<circle class=\"median\""
                                 : std::string(method) == "--network=tcs" ? "<circle class=\"intermediate\""
                                                                          : "<circle class=\"haplotype\"";
        EXPECT_GT(Occurrences(result.svg, kind), 0u);
        const std::string command = std::string(SYSTEM_PYTHON) + " " + TARVELLO_CASE_TABLES +
                                    "/graphml_matches_svg.py " + result.folder + "/net.phy.haps.graphml " +
                                    result.folder + "/net.phy.haps.svg 2>&1";
        EXPECT_EQ(system(command.c_str()), 0) << "networkx and the picture disagree (kept in " << result.folder << ")";
        if (!::testing::Test::HasFailure()) {
            std::error_code ignored;
            fs::remove_all(result.folder, ignored);
        }
    }
}

}  // namespace
