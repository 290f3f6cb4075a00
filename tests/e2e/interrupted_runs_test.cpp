// Runs that are cut short or overlap while they write the haplotype file:
// a run killed by SIGTERM, SIGINT or SIGHUP as it writes (with -w, also the
// network picture) leaves neither a partial file nor a temporary, and the
// older files stay as they were; two runs on one input at once leave one
// whole haplotype file.
#include "folder_snapshot.h"
#include "generated_alignments.h"
#include "program_run.h"
#include "system_call_stop.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/syscall.h>

namespace fs = std::filesystem;

namespace {

const char* const OLD_HAPLOTYPE_FILE = "an older haplotype file\n";

struct KillCase {
    const char* label;
    std::vector<std::string> options;
    std::string watched;  // the file into whose temporary the run is writing when the signal comes
};

TEST(interrupted_runs, a_killed_run_leaves_the_older_haplotype_file_and_no_temporary) {
    // The run is held at its first write into the temporary of the watched
    // file, and the signal sent then: with -w, into the network picture's,
    // the last file written.
    std::string folder = MakeScratchFolder();
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(WriteWholeFile(folder + "/large.phy", PhylipText(RandomAlignment(60, 3000, "ACGT", 5))));
    const std::vector<KillCase> cases = {
        {"the haplotype file", {}, "large.phy.haps"},
        {"the network picture as well", {"-w"}, "large.phy.haps.svg"},
    };

    for (const KillCase& c : cases)
        for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(std::string(c.label) + ", " + strsignal(signalNumber));
            std::vector<std::string> arguments = {"large.phy"};
            arguments.insert(arguments.end(), c.options.begin(), c.options.end());
            ASSERT_TRUE(WriteWholeFile(folder + "/large.phy.haps", OLD_HAPLOTYPE_FILE));
            ASSERT_TRUE(WriteWholeFile(folder + "/" + c.watched, OLD_HAPLOTYPE_FILE));
            FolderSnapshot before = TakeSnapshot(folder);
            SystemCallStop stop;
            stop.numbers = {SYS_write, SYS_writev};
            stop.descriptorArgument = 0;
            stop.namePrefix = "." + c.watched + ".";
            bool stopped = false;
            ProgramRun run = RunHeldAtSystemCall(
                TARVELLO_BINARY, arguments, folder, RunSetup(), stop, [&](pid_t pid) { kill(pid, signalNumber); },
                &stopped);
            ASSERT_TRUE(stopped) << "the run never wrote into the temporary: " << run.stderrText.substr(0, 300);
            EXPECT_EQ(run.status, 128 + signalNumber) << "the run must end by the signal itself";
            // The report was complete before the files were begun.
            EXPECT_NE(run.stdoutText.find("\n\n\nWARNING INFORMATION\nThere are no warnings"), std::string::npos);
            for (const std::string& name : ChangedNames(before, TakeSnapshot(folder)))
                ADD_FAILURE() << "the killed run changed its folder: " << name;
        }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

struct OverlapCase {
    const char* label;
    std::vector<std::string> firstArguments;
    long firstFileSizeLimit;  // 0: none
    std::vector<std::string> secondArguments;
};

// Two runs at once on one input, each run alone beforehand for the file it
// writes: what stands at the haplotype path after both is one of those
// files, whole, and from a run that succeeded.
TEST(interrupted_runs, two_runs_at_once_leave_one_whole_haplotype_file) {
    const std::string alignment = PhylipText(RandomAlignment(1000, 20000, "ACGT", 9));
    const std::vector<OverlapCase> cases = {
        {"PHYLIP and NEXUS", {"shared.phy"}, 0, {"shared.phy", "-n"}},
        // The first fails once its haplotype file reaches 1 MiB.
        {"a failing run and a succeeding one", {"shared.phy", "-n"}, 1 << 20, {"shared.phy"}},
    };
    for (const OverlapCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> wholeFiles;
        for (const std::vector<std::string>* arguments : {&c.firstArguments, &c.secondArguments}) {
            std::string alone = MakeScratchFolder();
            ASSERT_TRUE(WriteWholeFile(alone + "/shared.phy", alignment));
            ProgramRun run = RunProgram(TARVELLO_BINARY, *arguments, alone, RunSetup());
            ASSERT_EQ(run.status, 0) << run.stderrText;
            wholeFiles.push_back(ReadWholeFile(alone + "/shared.phy.haps"));
            std::error_code ignored;
            fs::remove_all(alone, ignored);
        }

        std::string folder = MakeScratchFolder();
        ASSERT_TRUE(WriteWholeFile(folder + "/shared.phy", alignment));
        RunSetup firstSetup;
        firstSetup.fileSizeLimit = c.firstFileSizeLimit;
        StartedProgram first = StartProgram(TARVELLO_BINARY, c.firstArguments, folder, firstSetup);
        StartedProgram second = StartProgram(TARVELLO_BINARY, c.secondArguments, folder, RunSetup());
        ProgramRun firstRun = FinishProgram(&first);
        ProgramRun secondRun = FinishProgram(&second);
        EXPECT_EQ(firstRun.status, c.firstFileSizeLimit > 0 ? 1 : 0) << firstRun.stderrText;
        EXPECT_EQ(secondRun.status, 0) << secondRun.stderrText;

        ASSERT_TRUE(fs::is_regular_file(folder + "/shared.phy.haps")) << "no haplotype file is left";
        std::string haps = ReadWholeFile(folder + "/shared.phy.haps");
        bool fromFirst = firstRun.status == 0 && haps == wholeFiles[0];
        bool fromSecond = haps == wholeFiles[1];
        EXPECT_TRUE(fromFirst || fromSecond) << "the haplotype file is not the whole file of a successful run ("
                                             << haps.size() << " bytes)";
        FolderSnapshot after = TakeSnapshot(folder);
        EXPECT_EQ(after.size(), 2u) << "a temporary was left behind";
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
}

}  // namespace
