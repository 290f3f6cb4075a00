// The Arlequin project read back by a small reader of its own: every
// sample's size is the sum of its counts, the samples hold every sequence
// once, and every haplotype a sample names is defined.
#include "program_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A size of -1 means that no SampleSize line was read. The counts of a sample are expected to be
// positive and an empty map sums to 0, so such a sample fails the size comparison in CheckProject.
struct ArlequinSample {
    std::string name;
    int size = -1;
    std::map<std::string, int> counts;  // haplotype id -> count
};

// The reader collects what it finds wrong in problems and goes on, and CheckProject turns each
// entry into a test failure. nbSamples starts at -1, which no vector size equals, so a project
// without NbSamples fails too.
struct ArlequinProject {
    int nbSamples = -1;
    std::set<std::string> haplotypes;
    std::vector<ArlequinSample> samples;
    std::vector<std::string> structureGroups;
    std::vector<std::string> problems;
};

std::string Trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

std::string Unquoted(const std::string& text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
    return text;
}

// Works line by line in two states. While block is empty, a line is read as key=value; once a key
// opens a list with "{", each non-blank line is an entry of that list until a line holding only
// "}".
ArlequinProject ReadArlequin(const std::string& text) {
    ArlequinProject project;
    std::istringstream in(text);
    std::string line;
    std::string block;  // the list being read: "haplotypes", "sample", "group" or ""
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty()) continue;
        if (!block.empty()) {
            if (line == "}") {
                block.clear();
                continue;
            }
            std::istringstream words(line);
            std::string first, second, extra;
            words >> first >> second;
            // The check covers group lines too, so a quoted name passes with one blank at most:
            // "Sea 'salt'" splits into two words and leaves nothing for extra.
            if (words >> extra) project.problems.push_back("more than two words: " + line);
            if (block == "haplotypes") {
                if (!project.haplotypes.insert(first).second) project.problems.push_back("defined twice: " + first);
            } else if (block == "sample") {
                // Adds instead of assigning, so a haplotype listed twice in one sample keeps both
                // counts in the sum. back() needs a sample, so SampleName must come before its
                // SampleData list.
                project.samples.back().counts[first] += std::stoi(second);
            } else {
                project.structureGroups.push_back(Unquoted(line));
            }
            continue;
        }
        // Lines without '=' outside a list are passed over. Blanks beside '=' stay in the key or
        // value, so the exact comparisons below match only when both touch it.
        size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        if (key == "NbSamples") project.nbSamples = std::stoi(value);
        if (key == "HaplList" && value == "{") block = "haplotypes";
        if (key == "SampleName") {
            // SampleName opens a new sample; the SampleSize and SampleData that follow go to the
            // last one opened.
            project.samples.emplace_back();
            project.samples.back().name = Unquoted(value);
        }
        if (key == "SampleSize" && !project.samples.empty()) project.samples.back().size = std::stoi(value);
        if (key == "SampleData" && value == "{") block = "sample";
        if (key == "Group" && value == "{") block = "group";
    }
    if (!block.empty()) project.problems.push_back("a list is not closed");
    return project;
}

// Runs the program on a copy of the fixture in a scratch folder and checks the project it writes
// there. sampleNames gives the samples in file order, and sequences the sum of their sizes.
void CheckProject(const std::string& fixture, const std::vector<std::string>& options, int sequences,
                  const std::vector<std::string>& sampleNames) {
    SCOPED_TRACE(fixture);
    std::string folder = MakeScratchFolder();
    fs::path source = fs::path(TARVELLO_TEST_DATA) / fixture;
    std::string name = source.filename().string();
    fs::copy_file(source, fs::path(folder) / name);
    std::vector<std::string> arguments = {name};
    arguments.insert(arguments.end(), options.begin(), options.end());
    ProgramRun run = RunProgram(TARVELLO_BINARY, arguments, folder, "", 60);
    // Ends the check when the run failed, since the project file can then not be relied on to
    // exist.
    ASSERT_EQ(run.status, 0) << run.stderrText;
    ArlequinProject project = ReadArlequin(ReadWholeFile(folder + "/" + name + ".haps.arp"));
    for (const std::string& problem : project.problems) ADD_FAILURE() << problem;

    EXPECT_EQ(project.nbSamples, (int)project.samples.size());
    std::vector<std::string> names;
    int total = 0;
    for (const ArlequinSample& sample : project.samples) {
        names.push_back(sample.name);
        int sum = 0;
        for (const auto& [haplotype, count] : sample.counts) {
            EXPECT_GT(count, 0) << sample.name << " " << haplotype;
            EXPECT_EQ(project.haplotypes.count(haplotype), 1u) << "undefined haplotype " << haplotype;
            sum += count;
        }
        EXPECT_EQ(sample.size, sum) << "sample " << sample.name;
        total += sample.size;
    }
    // A sequence counted under two haplotypes would raise this total above the number of
    // sequences, and a dropped one would lower it.
    EXPECT_EQ(total, sequences);
    EXPECT_EQ(names, sampleNames);
    // The structure must list one group per sample, under the same names and in the same order.
    EXPECT_EQ(project.structureGroups, sampleNames);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

TEST(ArlequinProject, SamplesHoldEverySequenceOnce) {
    // Under -l2 two sequences are members of both haplotypes.
    CheckProject("groups/overlaps.phy", {"-l2", "--groups-from-name=_", "--arlequin"}, 6, {"north", "south", "east"});
    CheckProject("groups/missing-overlaps.phy", {"-m", "--arlequin", "--groups-from-name=_"}, 4, {"north", "south"});
    CheckProject("groups/traits-comma.nex", {"--groups-from-traits", "--arlequin", "-v"}, 5,
                 {"Lake", "River", "Sea 'salt'"});
    // Without a group option a single sample is expected, named after the input file and holding
    // all 6 sequences.
    CheckProject("groups/overlaps.phy", {"-l2", "--arlequin"}, 6, {"overlaps.phy"});
}

}  // namespace
