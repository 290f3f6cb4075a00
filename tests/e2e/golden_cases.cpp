// Runs every case of the case tables as one test: the program on the case's
// input and arguments in a fresh scratch folder, its standard output,
// standard error, exit status and haplotype file compared with the expected
// files in tests/data/expected/<case>/.
//
// On a mismatch the actual output is written beside the expected file as
// <file>.new. With TARVELLO_UPDATE_EXPECTED=1 the expected files are
// rewritten from the actual outputs instead (after a reviewed change).
#include "case_table.h"
#include "folder_snapshot.h"
#include "generated_alignments.h"
#include "output_masks.h"
#include "program_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const int RUN_TIMEOUT_SECONDS = 60;

CaseTable caseTable;

bool UpdatingExpected() {
    const char* update = getenv("TARVELLO_UPDATE_EXPECTED");
    return update != nullptr && std::string(update) == "1";
}

const CaseRow* FindCase(const std::string& name) {
    for (const CaseRow& testCase : caseTable.cases)
        if (testCase.name == name) return &testCase;
    return nullptr;
}

bool IsRegularFile(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// A regular file at the path itself or at the end of its links.
bool LeadsToRegularFile(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Runs a case's program in its own folder; used for the case itself and for
// the case whose haplotype file another case reads.
struct CaseOutcome {
    ProgramRun run;
    std::string inputName;  // empty for @none
    std::string hapsName;
    std::string stdinBytes;   // what goes through the pipe, for input: pipe
    std::string streamFile;   // the file in the folder a standard stream writes to, or ""
    FolderSnapshot before;    // the folder as the run found it
};

// Puts the case's input into the folder; returns the input path to pass, or
// "" for @none. Fails the test when the input cannot be made.
std::string PrepareInput(const CaseRow& testCase, const std::string& folder, int depth, CaseOutcome* outcome);

// An older haplotype file, longer than the ones the cases write.
std::string StaleHaplotypeFile() {
    std::string stale;
    for (int i = 0; i < 200; i++) stale += "stale line " + std::to_string(i) + " of an older haplotype file\n";
    return stale;
}

void PrepareHaplotypePath(const CaseRow& testCase, const std::string& folder, const CaseOutcome& outcome) {
    const std::string& setup = testCase.hapsSetup;
    const std::string path = folder + "/" + outcome.hapsName;
    if (setup == "directory") {
        fs::create_directory(path);
    } else if (setup == "/dev/full" || setup == "/dev/null") {
        fs::create_symlink(setup, path);
    } else if (setup == "missing-folder") {
        fs::create_symlink("no-such-folder/haplotypes", path);
    } else if (setup == "stale") {
        WriteWholeFile(path, StaleHaplotypeFile());
    } else if (setup == "link-to-old") {
        WriteWholeFile(folder + "/old-haplotypes", StaleHaplotypeFile());
        fs::create_symlink("old-haplotypes", path);
    } else if (setup == "dangling-link") {
        fs::create_symlink("new-haplotypes", path);
    } else if (setup == "hard-link") {
        WriteWholeFile(path, StaleHaplotypeFile());
        fs::create_hard_link(path, folder + "/old-haplotypes");
    } else if (setup == "link-to-input") {
        fs::create_symlink(outcome.inputName, path);
    } else if (setup == "hard-link-to-input") {
        fs::create_hard_link(folder + "/" + outcome.inputName, path);
    }
}

// The standard stream's target in the run's setup: a device, a closed
// pipe, "" (captured) or a file in the folder.
std::string StreamTarget(const std::string& noted, const CaseOutcome& outcome) {
    if (noted == "haps") return outcome.hapsName;
    if (noted.rfind("file ", 0) == 0) return noted.substr(5);
    return noted;
}

bool IsFolderFile(const std::string& target) { return !target.empty() && target[0] != '/' && target != CLOSED_PIPE; }

CaseOutcome RunCase(const CaseRow& testCase, const std::string& folder, int depth) {
    CaseOutcome outcome;
    outcome.inputName = PrepareInput(testCase, folder, depth, &outcome);
    std::vector<std::string> arguments;
    if (testCase.input != "@none") {
        arguments.push_back(outcome.inputName);
        outcome.hapsName = outcome.inputName + ".haps";
        PrepareHaplotypePath(testCase, folder, outcome);
    }
    for (const std::string& name : testCase.folders) fs::create_directories(folder + "/" + name);
    for (const auto& [name, target] : testCase.links) fs::create_symlink(target, folder + "/" + name);
    for (const std::string& fixture : testCase.copies) {
        fs::path source = fs::path(TARVELLO_TEST_DATA) / fixture;
        std::error_code error;
        fs::copy_file(source, fs::path(folder) / source.filename(), error);
        if (error) ADD_FAILURE() << testCase.where << ": cannot copy " << source << ": " << error.message();
    }
    arguments.insert(arguments.end(), testCase.arguments.begin(), testCase.arguments.end());
    RunSetup setup;
    setup.stdoutTo = StreamTarget(testCase.stdoutTo, outcome);
    setup.stderrTo = StreamTarget(testCase.stderrTo, outcome);
    // The shell makes the file of a redirection before the program starts.
    for (const std::string& target : {setup.stdoutTo, setup.stderrTo})
        if (IsFolderFile(target)) {
            outcome.streamFile = target;
            WriteWholeFile(folder + "/" + target, "");
        }
    setup.stdinFromPipe = testCase.inputThroughPipe;
    setup.stdinBytes = outcome.stdinBytes;
    setup.fileSizeLimit = testCase.fileSizeLimit;
    setup.timeoutSeconds = RUN_TIMEOUT_SECONDS;
    outcome.before = TakeSnapshot(folder);
    outcome.run = RunProgram(TARVELLO_BINARY, arguments, folder, setup);
    // A stream on a file of the folder: its text is what the file holds.
    if (IsFolderFile(setup.stdoutTo)) outcome.run.stdoutText = ReadWholeFile(folder + "/" + setup.stdoutTo);
    if (IsFolderFile(setup.stderrTo)) outcome.run.stderrText = ReadWholeFile(folder + "/" + setup.stderrTo);
    return outcome;
}

std::string PrepareInput(const CaseRow& testCase, const std::string& folder, int depth, CaseOutcome* outcome) {
    const std::string& input = testCase.input;
    if (input == "@none") return "";
    if (input == "@missing") return "no-such-file.phy";
    if (input.rfind("@link-to ", 0) == 0) {
        fs::create_symlink(input.substr(9), folder + "/linked-input.phy");
        return "linked-input.phy";
    }
    if (input == "@directory") {
        fs::create_directory(folder + "/folder.phy");
        return "folder.phy";
    }
    if (input.rfind("@generate ", 0) == 0) {
        std::vector<std::string> words;
        SplitArguments(input.substr(10), &words);
        if (words.size() != 3 || (words[0] != "phylip" && words[0] != "nexus" && words[0] != "fasta")) {
            ADD_FAILURE() << testCase.where << ": use @generate phylip|nexus|fasta TAXA SITES";
            return "";
        }
        GeneratedAlignment alignment = RandomAlignment(std::stoi(words[1]), std::stoi(words[2]), "ACGT", 1);
        std::string name = "generated-" + words[1] + "x" + words[2];
        if (words[0] == "nexus") {
            name += ".nex";
            WriteWholeFile(folder + "/" + name, NexusText(alignment));
        } else if (words[0] == "fasta") {
            name += ".fasta";
            WriteWholeFile(folder + "/" + name, FastaText(alignment));
        } else {
            name += ".phy";
            WriteWholeFile(folder + "/" + name, PhylipText(alignment));
        }
        return name;
    }
    if (input.rfind("@haps-of ", 0) == 0) {
        std::string otherName = input.substr(9);
        const CaseRow* other = FindCase(otherName);
        if (other == nullptr || depth > 3) {
            ADD_FAILURE() << testCase.where << ": no case " << otherName << " to take a haplotype file from";
            return "";
        }
        std::string otherFolder = MakeScratchFolder();
        CaseOutcome first = RunCase(*other, otherFolder, depth + 1);
        std::string hapsPath = otherFolder + "/" + first.hapsName;
        if (!IsRegularFile(hapsPath)) ADD_FAILURE() << "case " << otherName << " wrote no haplotype file";
        std::error_code ignored;
        fs::copy_file(hapsPath, folder + "/" + first.hapsName, ignored);
        fs::remove_all(otherFolder, ignored);
        return first.hapsName;
    }
    fs::path fixture = fs::path(TARVELLO_TEST_DATA) / input;
    std::error_code error;
    if (testCase.inputThroughPipe) {
        if (!fs::is_regular_file(fixture)) ADD_FAILURE() << testCase.where << ": no fixture " << fixture;
        outcome->stdinBytes = ReadWholeFile(fixture.string());
        fs::create_symlink("/dev/stdin", fs::path(folder) / fixture.filename(), error);
    } else {
        fs::copy_file(fixture, fs::path(folder) / fixture.filename(), error);
    }
    if (error) ADD_FAILURE() << testCase.where << ": cannot copy fixture " << fixture << ": " << error.message();
    return fixture.filename().string();
}

// Compares one output with its expected file, or rewrites the expected file
// in update mode. present = false means that the output must not exist.
void CheckOutput(const std::string& expectedPath, bool present, const std::string& actual,
                 const std::string& label) {
    std::string newPath = expectedPath + ".new";
    bool expectedExists = fs::exists(expectedPath);
    std::error_code ignored;
    if (present) fs::create_directories(fs::path(expectedPath).parent_path(), ignored);
    if (UpdatingExpected()) {
        fs::remove(newPath, ignored);
        if (present) {
            WriteWholeFile(expectedPath, actual);
        } else {
            fs::remove(expectedPath, ignored);
        }
        return;
    }
    if (!present) {
        fs::remove(newPath, ignored);
        EXPECT_FALSE(expectedExists) << label << ": expected " << expectedPath << ", but none was written";
        return;
    }
    if (!expectedExists) {
        WriteWholeFile(newPath, actual);
        ADD_FAILURE() << label << ": no expected file " << expectedPath << " (the output is in " << newPath
                      << "; review it, then rerun with TARVELLO_UPDATE_EXPECTED=1)";
        return;
    }
    std::string expected = ReadWholeFile(expectedPath);
    if (expected == actual) {
        fs::remove(newPath, ignored);
        return;
    }
    WriteWholeFile(newPath, actual);
    ADD_FAILURE() << label << " differs from " << expectedPath << " (actual output in " << newPath << ")\n"
                  << DescribeFirstDifference(expected, actual);
}

// A successful run adds nothing to its folder but the haplotype file (or,
// through a link, the file the link names), changes no file but the one
// the haplotype path leads to (and the file a standard stream writes to),
// and keeps every link a link: a name that led to the haplotype file before
// the run leads to it after.
void CheckNothingElseWritten(const CaseOutcome& outcome, const FolderSnapshot& after,
                             const std::string& expectedFolder) {
    const FolderSnapshot& before = outcome.before;
    const std::string& haps = outcome.hapsName;
    std::string linkTarget;
    auto hapsBefore = before.find(haps);
    if (hapsBefore != before.end() && hapsBefore->second.kind == 'l') linkTarget = hapsBefore->second.linkTarget;
    // The other files the run wrote are compared with the case's expected
    // ones, and every expected one must have been written.
    const fs::path expectedFiles = fs::path(expectedFolder) / "files";
    std::set<std::string> written;
    for (const auto& [name, entry] : after) {
        if (before.count(name) > 0 || name == haps || name == linkTarget) continue;
        if (entry.kind != 'f') {
            ADD_FAILURE() << "the run left an unexpected entry in its folder: " << name;
            continue;
        }
        written.insert(name);
        CheckOutput((expectedFiles / name).string(), true, entry.content, "file " + name);
    }
    std::error_code ignored;
    if (fs::is_directory(expectedFiles)) {
        for (const fs::directory_entry& item : fs::recursive_directory_iterator(expectedFiles)) {
            if (!item.is_regular_file() || item.path().extension() == ".new") continue;
            std::string name = fs::relative(item.path(), expectedFiles).string();
            if (written.count(name) > 0) continue;
            if (UpdatingExpected())
                fs::remove(item.path(), ignored);
            else
                ADD_FAILURE() << "the run did not write the expected file " << name;
        }
    }
    for (const auto& [name, entry] : before) {
        auto now = after.find(name);
        if (now == after.end()) {
            ADD_FAILURE() << "the run removed " << name;
            continue;
        }
        EXPECT_EQ(now->second.kind, entry.kind) << name << " changed its kind";
        EXPECT_EQ(now->second.linkTarget, entry.linkTarget) << name << " changed its link";
        if (name == haps || name == outcome.streamFile) continue;
        if (SameFile(before, name, haps)) {
            EXPECT_TRUE(SameFile(after, name, haps)) << name << " no longer leads to the haplotype file";
        } else if (!SameFile(after, name, haps)) {
            EXPECT_TRUE(now->second.content == entry.content) << "the run changed " << name;
        }
    }
}

// A failed run leaves its folder exactly as it found it; only a standard
// stream that writes to a file of the folder changes what that file holds.
void CheckFolderUnchanged(const CaseOutcome& outcome, const FolderSnapshot& after) {
    for (const std::string& name : ChangedNames(outcome.before, after, outcome.streamFile))
        ADD_FAILURE() << "the failed run changed its folder: " << name;
}

void CheckExpectedError(const CaseRow& testCase, const CaseOutcome& outcome) {
    if (testCase.expectedError.empty()) return;
    EXPECT_EQ(outcome.run.status, 1) << "the table expects the error: " << testCase.expectedError;
    std::string block = "\n\nERROR: " + testCase.expectedError + "\n";
    EXPECT_NE(outcome.run.stderrText.find(block), std::string::npos)
        << "standard error does not hold the error block for: " << testCase.expectedError;
}

// Runs the twin fixture under the case's input name, with the case's
// arguments, and compares every output with the case's own.
void CheckTwin(const CaseRow& testCase, const CaseOutcome& outcome, const std::string& hapsPath) {
    if (testCase.twinFixture.empty()) return;
    SCOPED_TRACE("twin " + testCase.twinFixture);
    std::string folder = MakeScratchFolder();
    ASSERT_FALSE(folder.empty()) << "cannot make a scratch folder";
    std::error_code error;
    fs::copy_file(fs::path(TARVELLO_TEST_DATA) / testCase.twinFixture, fs::path(folder) / outcome.inputName, error);
    ASSERT_FALSE(error) << "cannot copy the twin fixture: " << error.message();
    std::vector<std::string> arguments = {outcome.inputName};
    arguments.insert(arguments.end(), testCase.arguments.begin(), testCase.arguments.end());
    ProgramRun twin = RunProgram(TARVELLO_BINARY, arguments, folder, "", RUN_TIMEOUT_SECONDS);
    EXPECT_EQ(twin.status, outcome.run.status);
    EXPECT_EQ(MaskReport(twin.stdoutText), MaskReport(outcome.run.stdoutText)) << "standard output differs";
    EXPECT_EQ(MaskDiagnostics(twin.stderrText), MaskDiagnostics(outcome.run.stderrText)) << "standard error differs";
    std::string twinHaps = folder + "/" + outcome.hapsName;
    EXPECT_EQ(IsRegularFile(twinHaps), LeadsToRegularFile(hapsPath));
    if (IsRegularFile(twinHaps) && LeadsToRegularFile(hapsPath)) {
        EXPECT_TRUE(ReadWholeFile(twinHaps) == ReadWholeFile(hapsPath)) << "the haplotype files differ";
    }
    fs::remove_all(folder, error);
}

// Standard error of a run with --no-limits added, as it would be without:
// the option's word in the echoed command line and its notice taken out.
std::string WithoutNoLimits(std::string text) {
    const std::string notice = "\nThe limits on sequences and sites are lifted\n";
    size_t at = text.find(notice);
    if (at != std::string::npos) text.erase(at, notice.size());
    // The added word: the cases that hold it themselves are not run again,
    // so the first " --no-limits" of the command line not followed by "="
    // is the one added.
    const size_t line = text.find("\nCommand line =");
    if (line == std::string::npos) return text;
    for (at = text.find(" --no-limits", line); at != std::string::npos; at = text.find(" --no-limits", at + 1)) {
        if (at + 12 < text.size() && text[at + 12] == '=') continue;
        text.erase(at, 12);
        break;
    }
    return text;
}

// The same case with --no-limits added gives the same bytes everywhere but
// in the echoed command line and the option's notice: within the limits
// lifting them changes nothing. The cases of the limits themselves change
// on purpose, and a case without an input would read the option as one.
void CheckLiftedLimits(const CaseRow& testCase, const CaseOutcome& outcome, const FolderSnapshot& after) {
    if (testCase.input == "@none" || testCase.expectedError.find("exceeds the current limit") != std::string::npos)
        return;
    for (const std::string& argument : testCase.arguments)
        if (argument == "--no-limits") return;
    SCOPED_TRACE("with --no-limits");
    CaseRow lifted = testCase;
    lifted.arguments.push_back("--no-limits");
    std::string folder = MakeScratchFolder();
    ASSERT_FALSE(folder.empty()) << "cannot make a scratch folder";
    CaseOutcome second = RunCase(lifted, folder, 0);
    EXPECT_EQ(second.run.status, outcome.run.status);
    EXPECT_TRUE(MaskReport(second.run.stdoutText) == MaskReport(outcome.run.stdoutText)) << "standard output differs";
    EXPECT_EQ(MaskDiagnostics(WithoutNoLimits(second.run.stderrText)), MaskDiagnostics(outcome.run.stderrText))
        << "standard error differs";
    FolderSnapshot liftedAfter = TakeSnapshot(folder);
    for (const std::string& name : ChangedNames(after, liftedAfter, outcome.streamFile))
        ADD_FAILURE() << "the folder differs in " << name;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

void RunGoldenCase(const CaseRow& testCase) {
    SCOPED_TRACE(testCase.where);
    std::string folder = MakeScratchFolder();
    ASSERT_FALSE(folder.empty()) << "cannot make a scratch folder";
    CaseOutcome outcome = RunCase(testCase, folder, 0);
    EXPECT_TRUE(outcome.run.failure.empty()) << outcome.run.failure;

    std::string expectedFolder = std::string(TARVELLO_TEST_DATA) + "/expected/" + testCase.name;
    std::string hapsPath = folder + "/" + outcome.hapsName;
    // What the haplotype path leads to after the run, unless a standard
    // stream wrote there.
    bool streamOnHaps = !outcome.hapsName.empty() && outcome.streamFile == outcome.hapsName;
    bool hapsWritten = !outcome.hapsName.empty() && !streamOnHaps && LeadsToRegularFile(hapsPath);
    CheckOutput(expectedFolder + "/stdout", true, MaskReport(outcome.run.stdoutText), "standard output");
    CheckOutput(expectedFolder + "/stderr", true, MaskDiagnostics(outcome.run.stderrText), "standard error");
    CheckOutput(expectedFolder + "/status", true, std::to_string(outcome.run.status) + "\n", "exit status");
    CheckOutput(expectedFolder + "/haps", hapsWritten, hapsWritten ? ReadWholeFile(hapsPath) : "",
                "haplotype file");
    CheckExpectedError(testCase, outcome);
    CheckTwin(testCase, outcome, hapsPath);
    FolderSnapshot after = TakeSnapshot(folder);
    if (outcome.run.status == 0)
        CheckNothingElseWritten(outcome, after, expectedFolder);
    else
        CheckFolderUnchanged(outcome, after);
    if (!UpdatingExpected()) CheckLiftedLimits(testCase, outcome, after);

    std::error_code ignored;
    if (::testing::Test::HasFailure())
        std::cout << "scratch folder kept: " << folder << "\n";
    else
        fs::remove_all(folder, ignored);
}

std::string TestName(std::string name) {
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
}

class GoldenCase : public ::testing::Test {
public:
    explicit GoldenCase(const CaseRow& testCase) : testCase_(testCase) {}
    void TestBody() override { RunGoldenCase(testCase_); }

private:
    CaseRow testCase_;
};

}  // namespace

TEST(case_tables, are_well_formed) {
    EXPECT_FALSE(caseTable.cases.empty()) << "no case in " << TARVELLO_CASE_TABLES;
    for (const std::string& problem : caseTable.problems) ADD_FAILURE() << problem;
}

// A case dropped or renamed must not leave its expected files behind.
TEST(case_tables, every_expected_folder_has_its_case) {
    for (const fs::directory_entry& entry : fs::directory_iterator(std::string(TARVELLO_TEST_DATA) + "/expected"))
        EXPECT_NE(FindCase(entry.path().filename().string()), nullptr) << "no case for " << entry.path();
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    caseTable = ReadCaseTables(TARVELLO_CASE_TABLES);
    for (const CaseRow& testCase : caseTable.cases) {
        ::testing::RegisterTest(TestName(testCase.table).c_str(), TestName(testCase.name).c_str(), nullptr, nullptr,
                                __FILE__, __LINE__,
                                [testCase]() -> ::testing::Test* { return new GoldenCase(testCase); });
    }
    return RUN_ALL_TESTS();
}
