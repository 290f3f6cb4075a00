// Runs under the limits a user or a batch system sets: a file-size limit
// that the report passes, and every address-space limit from too small to
// start up to enough. Each ends with the program's own message, never by a
// signal, and leaves nothing partial behind.
#include "folder_snapshot.h"
#include "generated_alignments.h"
#include "output_masks.h"
#include "program_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

std::string ErrorMessage(const std::string& stderrText) {
    size_t begin = stderrText.find("\n\nERROR: ");
    if (begin == std::string::npos) return "";
    begin += 9;
    return stderrText.substr(begin, stderrText.find('\n', begin) - begin);
}

TEST(resource_limits, a_report_past_the_file_size_limit_is_a_write_error) {
    // 300 sequences make a report of about 30 KB; standard output is a file
    // that may not pass 8 KiB.
    const long LIMIT = 8192;
    std::string folder = MakeScratchFolder();
    ASSERT_TRUE(WriteWholeFile(folder + "/many.phy", PhylipText(RandomAlignment(300, 20, "ACGT", 4))));
    ProgramRun whole = RunProgram(TARVELLO_BINARY, {"many.phy"}, folder, RunSetup());
    ASSERT_EQ(whole.status, 0);
    ASSERT_GT(whole.stdoutText.size(), (size_t)LIMIT * 2);
    fs::remove(folder + "/many.phy.haps");

    FolderSnapshot before = TakeSnapshot(folder);
    RunSetup setup;
    setup.fileSizeLimit = LIMIT;
    ProgramRun limited = RunProgram(TARVELLO_BINARY, {"many.phy"}, folder, setup);
    EXPECT_EQ(limited.status, 1) << limited.failure;
    EXPECT_EQ(ErrorMessage(limited.stderrText), "cannot write the report");
    EXPECT_EQ(limited.stdoutText.size(), (size_t)LIMIT) << "the report stops at the limit";
    std::string written = MaskReport(limited.stdoutText);
    EXPECT_EQ(MaskReport(whole.stdoutText).compare(0, written.size(), written), 0)
        << "what was written is not the start of the report";
    for (const std::string& name : ChangedNames(before, TakeSnapshot(folder)))
        ADD_FAILURE() << "the failed run changed its folder: " << name;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// Not in a sanitizer build: the sanitizers reserve terabytes of address
// space at start, so no address-space limit small enough to matter lets
// such a build start. The release build runs it.
#ifndef TARVELLO_SANITIZER_BUILD
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(resource_limits, every_address_space_limit_ends_in_the_report_or_the_error_block) {
    const int TAXA = 1000, SITES = 5000;
    const long STEP = 256 * 1024;
    std::string folder = MakeScratchFolder();
    ASSERT_TRUE(WriteWholeFile(folder + "/m.phy", PhylipText(RandomAlignment(TAXA, SITES, "ACGT", 2))));
    ProgramRun whole = RunProgram(TARVELLO_BINARY, {"m.phy"}, folder, RunSetup());
    ASSERT_EQ(whole.status, 0);
    const std::string wholeReport = MaskReport(whole.stdoutText);
    const std::string wholeHaps = ReadWholeFile(folder + "/m.phy.haps");
    fs::remove(folder + "/m.phy.haps");
    const size_t settingsEnd = wholeReport.find("\n\n\nRESULTS");
    ASSERT_NE(settingsEnd, std::string::npos);

    std::map<std::string, long> firstLimitOf;  // message -> the first limit that gave it
    bool started = false, completed = false;
    for (long limit = 4L << 20; limit <= 256L << 20 && !completed; limit += STEP) {
        SCOPED_TRACE("address space " + std::to_string(limit / 1024) + " KiB");
        RunSetup setup;
        setup.addressSpaceLimit = limit;
        ProgramRun run = RunProgram(TARVELLO_BINARY, {"m.phy"}, folder, setup);
        if (!started && run.status == 127) continue;  // too small for the loader
        started = true;
        if (run.status == 0) {
            completed = true;
            EXPECT_EQ(MaskReport(run.stdoutText), wholeReport);
            EXPECT_TRUE(ReadWholeFile(folder + "/m.phy.haps") == wholeHaps) << "the haplotype file differs";
            continue;
        }
        ASSERT_EQ(run.status, 1) << run.failure << "\n" << run.stderrText.substr(0, 400);
        std::string message = ErrorMessage(run.stderrText);
        EXPECT_EQ(message.rfind("Could not allocate ", 0), 0u) << message;
        EXPECT_TRUE(EndsWith(run.stderrText, "\n...now exiting to system...\n")) << "the error block is cut short";
        // Nothing of the report is lost: what is there is its start.
        std::string report = MaskReport(run.stdoutText);
        EXPECT_EQ(wholeReport.compare(0, report.size(), report), 0) << "the report is not the start of the whole one";
        if (message.find("packedRows") != std::string::npos) {
            EXPECT_EQ(report, wholeReport.substr(0, settingsEnd)) << "the run settings printed before are lost";
        }
        EXPECT_EQ(TakeSnapshot(folder).size(), 1u) << "the failed run left a file behind";
        firstLimitOf.emplace(message, limit);
    }
    EXPECT_TRUE(completed) << "no limit up to 256 MiB let the run complete";
    // The input buffer, the alignment and the packing of the distances each
    // meet the limit at some point of the way (the packing's size depends on
    // how the kernel takes the columns: only its label is fixed).
    for (const std::string& expected :
         {std::string("Could not allocate inputBuffer (1048576 bytes)"),
          "Could not allocate alignment.site (nsites = " + std::to_string(SITES) + ") (" + std::to_string(SITES) +
              " bytes)",
          std::string("Could not allocate packedRows (")}) {
        bool met = false;
        for (const auto& [message, limit] : firstLimitOf) met = met || message.rfind(expected, 0) == 0;
        EXPECT_TRUE(met) << "no limit gave: " << expected;
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
#endif

}  // namespace
