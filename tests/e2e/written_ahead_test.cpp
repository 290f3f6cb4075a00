// Past the limits with --threads=2 the haplotype file is written on a thread
// of its own while the report is listed. Each run here is made twice, in two
// folders set up alike, with --threads=1 and with --threads=2: the report,
// the diagnostics (but for the thread count), the exit status and every
// name, content and mode in the folder afterwards must be the same, for each
// format and each kind of destination, and for a run whose haplotype file
// cannot be written.
#include "folder_snapshot.h"
#include "generated_alignments.h"
#include "output_masks.h"
#include "program_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Past the limit of 1000 sequences; some rows repeated, some with missing
// data, so that there are members and warnings.
const std::string& PastText() {
    static const std::string text = [] {
        GeneratedAlignment alignment = RandomAlignment(1001, 300, "ACGT", 7);
        for (size_t t = 0; t < alignment.rows.size(); t += 5) alignment.rows[t + 1 < 1001 ? t + 1 : t] = alignment.rows[t];
        for (size_t t = 2; t < alignment.rows.size(); t += 7) alignment.rows[t].replace(40, 30, 30, '?');
        return FastaText(alignment);
    }();
    return text;
}

struct FolderRun {
    ProgramRun run;
    FolderSnapshot after;
    std::map<std::string, mode_t> modes;
};

// Sets up a fresh folder holding past.fasta, prepares it, runs the program
// there with the options and --threads=N, and takes what the folder holds.
FolderRun RunInFolder(const std::function<void(const std::string&)>& prepare, const std::vector<std::string>& options,
                      int threads, const RunSetup& setup) {
    FolderRun result;
    std::string folder = MakeScratchFolder();
    EXPECT_TRUE(WriteWholeFile(folder + "/past.fasta", PastText()));
    prepare(folder);
    std::vector<std::string> arguments = {"past.fasta", "--no-limits", "--threads=" + std::to_string(threads)};
    arguments.insert(arguments.end(), options.begin(), options.end());
    result.run = RunProgram(TARVELLO_BINARY, arguments, folder, setup);
    result.after = TakeSnapshot(folder);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat status;
        if (lstat(entry.path().c_str(), &status) == 0)
            result.modes[entry.path().lexically_relative(folder).string()] = status.st_mode & 07777;
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return result;
}

// The diagnostics of a run with two threads as a run with one writes them.
std::string AsOneThread(const std::string& stderrText) {
    std::string text = MaskDiagnostics(stderrText);
    for (const auto& [two, one] : {std::pair<std::string, std::string>{"--threads=2", "--threads=1"},
                                   std::pair<std::string, std::string>{"\n2 threads will be used\n", "\n1 threads will be used\n"}}) {
        size_t at = text.find(two);
        if (at != std::string::npos) text.replace(at, two.size(), one);
    }
    return text;
}

void ExpectSameRuns(const FolderRun& one, const FolderRun& two) {
    EXPECT_EQ(two.run.status, one.run.status) << two.run.stderrText.substr(0, 2000);
    EXPECT_TRUE(MaskReport(two.run.stdoutText) == MaskReport(one.run.stdoutText))
        << DescribeFirstDifference(MaskReport(one.run.stdoutText), MaskReport(two.run.stdoutText));
    EXPECT_EQ(AsOneThread(two.run.stderrText), MaskDiagnostics(one.run.stderrText));
    for (const std::string& name : ChangedNames(one.after, two.after)) ADD_FAILURE() << "the folders differ at " << name;
    EXPECT_EQ(two.modes, one.modes);
}

void Nothing(const std::string&) {}

TEST(written_ahead, every_format_and_destination_as_with_one_thread) {
    struct Destination {
        const char* what;
        std::function<void(const std::string&)> prepare;
    };
    const Destination destinations[] = {
        {"no older file", Nothing},
        {"an older file of mode 0640, replaced",
         [](const std::string& folder) {
             ASSERT_TRUE(WriteWholeFile(folder + "/past.fasta.haps", "older\n"));
             ASSERT_EQ(chmod((folder + "/past.fasta.haps").c_str(), 0640), 0);
         }},
        {"an older file with a second name, written in place",
         [](const std::string& folder) {
             ASSERT_TRUE(WriteWholeFile(folder + "/past.fasta.haps", "older\n"));
             ASSERT_EQ(link((folder + "/past.fasta.haps").c_str(), (folder + "/second").c_str()), 0);
         }},
        {"a link into a subfolder",
         [](const std::string& folder) {
             fs::create_directory(folder + "/sub");
             ASSERT_TRUE(WriteWholeFile(folder + "/sub/target", "older\n"));
             fs::create_symlink("sub/target", folder + "/past.fasta.haps");
         }},
        {"a dangling link", [](const std::string& folder) { fs::create_symlink("made", folder + "/past.fasta.haps"); }},
    };
    const std::vector<std::vector<std::string>> formats = {{}, {"-n"}, {"-f"}, {"-v"}, {"-n", "-v", "-t"}};
    for (const Destination& destination : destinations) {
        for (const std::vector<std::string>& options : formats) {
            SCOPED_TRACE(std::string(destination.what) + ", options: " + (options.empty() ? "" : options[0]) +
                         (options.size() > 1 ? " " + options[1] : ""));
            FolderRun one = RunInFolder(destination.prepare, options, 1, RunSetup());
            FolderRun two = RunInFolder(destination.prepare, options, 2, RunSetup());
            ASSERT_EQ(one.run.status, 0) << one.run.stderrText.substr(0, 2000);
            ExpectSameRuns(one, two);
        }
    }
}

TEST(written_ahead, a_haplotype_file_past_the_file_size_limit_fails_where_it_fails_with_one_thread) {
    // The limit lets the report through (standard output is a file in the
    // folder) but not the haplotype file; the older file stays.
    auto older = [](const std::string& folder) { ASSERT_TRUE(WriteWholeFile(folder + "/past.fasta.haps", "older\n")); };
    FolderRun whole = RunInFolder(Nothing, {}, 1, RunSetup());
    ASSERT_EQ(whole.run.status, 0);
    const size_t reportSize = whole.run.stdoutText.size(), hapsSize = whole.after.at("past.fasta.haps").content.size();
    ASSERT_GT(hapsSize, reportSize + 16384);
    RunSetup setup;
    setup.stdoutTo = "report.txt";
    setup.fileSizeLimit = (long)(reportSize + (hapsSize - reportSize) / 2);
    FolderRun one = RunInFolder(older, {}, 1, setup);
    FolderRun two = RunInFolder(older, {}, 2, setup);
    EXPECT_EQ(one.run.status, 1);
    EXPECT_NE(one.run.stderrText.find("cannot write haplotype file"), std::string::npos) << one.run.stderrText;
    EXPECT_EQ(one.after.at("past.fasta.haps").content, "older\n");
    ASSERT_EQ(one.after.count("report.txt"), 1u);
    EXPECT_EQ(MaskReport(one.after.at("report.txt").content), MaskReport(whole.run.stdoutText));
    // The reports in the folders hold their dates.
    one.after.erase("report.txt");
    two.after.erase("report.txt");
    ExpectSameRuns(one, two);
}

}  // namespace
