// The README's worked example is a real run: every block of it marked
//   <!-- checked: tarvello ARGUMENTS; WHAT -->
// (WHAT is "standard output" or the name of a file the run writes) must be
// what the program gives for ARGUMENTS on the examples, the date and
// platform lines masked. A change of output that the README does not follow
// fails here.
#include "output_masks.h"
#include "program_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct CheckedBlock {
    std::vector<std::string> arguments;
    std::string what;
    std::string text;
    int line;
};

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

std::string WithoutFinalLineEnds(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::vector<CheckedBlock> CheckedBlocks(const std::string& readme) {
    const std::string marker = "<!-- checked: tarvello ";
    std::vector<CheckedBlock> blocks;
    std::istringstream in(readme);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        number++;
        if (line.rfind(marker, 0) != 0) continue;
        CheckedBlock block;
        block.line = number;
        std::string marked = line.substr(marker.size(), line.rfind(" -->") - marker.size());
        size_t semicolon = marked.find(';');
        block.arguments = Words(marked.substr(0, semicolon));
        block.what = semicolon == std::string::npos ? "" : marked.substr(semicolon + 2);
        std::getline(in, line);
        number++;
        if (line != "```") {
            block.what = "";  // reported below: the marker stands before no block
        } else {
            while (std::getline(in, line) && line != "```") {
                number++;
                block.text += line + "\n";
            }
            number++;
        }
        blocks.push_back(block);
    }
    return blocks;
}

TEST(readme, the_worked_example_is_what_the_program_prints) {
    const std::string readme = ReadWholeFile(TARVELLO_README);
    std::vector<CheckedBlock> blocks = CheckedBlocks(readme);
    ASSERT_GE(blocks.size(), 3u) << "the README's checked blocks are gone";
    for (const CheckedBlock& block : blocks) {
        SCOPED_TRACE("README.md line " + std::to_string(block.line));
        ASSERT_FALSE(block.what.empty()) << "a checked marker without its block or its output";
        ASSERT_FALSE(block.arguments.empty());
        std::string folder = MakeScratchFolder();
        for (const fs::directory_entry& entry : fs::directory_iterator(TARVELLO_EXAMPLES))
            fs::copy_file(entry.path(), fs::path(folder) / entry.path().filename());
        ProgramRun run = RunProgram(TARVELLO_BINARY, block.arguments, folder, RunSetup());
        EXPECT_EQ(run.status, 0) << run.stderrText;
        std::string actual = block.what == "standard output" ? run.stdoutText : ReadWholeFile(folder + "/" + block.what);
        std::string shown = WithoutFinalLineEnds(MaskReport(block.text));
        EXPECT_EQ(shown, WithoutFinalLineEnds(MaskReport(actual)))
            << DescribeFirstDifference(shown, WithoutFinalLineEnds(MaskReport(actual)));
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
}

}  // namespace
