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
#include <unistd.h>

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

// A file of size bytes that begins with text, the rest a hole.
bool WriteSparseFile(const std::string& path, const std::string& text, long long size) {
    return WriteWholeFile(path, text) && truncate(path.c_str(), (off_t)size) == 0;
}

TEST(resource_limits, a_huge_file_that_is_no_alignment_gets_the_readings_refusal) {
    // Half a gigabyte of zeros after the first line or the start of a NEXUS
    // header: no reading may copy it whole (a line is never copied past
    // 1 MiB), so in an address space far smaller than the file the run ends
    // with the reading's own refusal, not an allocation failure.
    struct HugeCase {
        const char* name;
        const char* text;
        const char* message;
    };
    const HugeCase cases[] = {
        {"huge.phy", "2 8\n", "there seems to be less taxa than expected"},
        {"huge.nex", "#NEXUS\nbegin data;\n", "unexpected end of file before MATRIX"},
        {"zeros.phy", "", "input file seems empty"},
    };
    std::string folder = MakeScratchFolder();
    for (const HugeCase& huge : cases) {
        SCOPED_TRACE(huge.name);
        ASSERT_TRUE(WriteSparseFile(folder + "/" + huge.name, huge.text, 512LL << 20));
        std::vector<long> limits = {0};
#ifndef TARVELLO_SANITIZER_BUILD
        limits.push_back(256L << 20);
#endif
        for (long limit : limits) {
            SCOPED_TRACE("address space " + std::to_string(limit >> 20) + " MiB (0: unlimited)");
            RunSetup setup;
            setup.addressSpaceLimit = limit;
            ProgramRun run = RunProgram(TARVELLO_BINARY, {huge.name}, folder, setup);
            EXPECT_EQ(run.status, 1) << run.failure;
            EXPECT_EQ(ErrorMessage(run.stderrText), huge.message);
        }
        fs::remove(folder + "/" + huge.name);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// A loop device over a file, detached when it goes.
struct LoopDevice {
    std::string path;
    ~LoopDevice() {
        if (!path.empty()) RunProgram("/sbin/losetup", {"-d", path}, "/", RunSetup());
    }
};

TEST(resource_limits, a_block_device_reads_like_the_file_it_holds) {
    // A device is mapped like a regular file: it reads as the same bytes in
    // a file, and a refused one is not held whole in memory either.
    std::string folder = MakeScratchFolder();
    std::string alignment = PhylipText(RandomAlignment(20, 300, "ACGT-?", 5));
    ASSERT_TRUE(WriteSparseFile(folder + "/rows.img", alignment, 1 << 20));
    ASSERT_TRUE(WriteSparseFile(folder + "/huge.img", "2 8\n", 128 << 20));
    LoopDevice rows, huge;
    for (LoopDevice* device : {&rows, &huge}) {
        ProgramRun attach = RunProgram("/sbin/losetup", {"-f", "--show", device == &rows ? "rows.img" : "huge.img"},
                                       folder, RunSetup());
        if (attach.status != 0) GTEST_SKIP() << "no loop device can be set up here: " << attach.stderrText;
        device->path = attach.stdoutText.substr(0, attach.stdoutText.find('\n'));
    }
    // The same name in two folders: the file itself, and a link to the
    // device that holds it.
    std::string deviceFolder = MakeScratchFolder();
    fs::copy_file(folder + "/rows.img", folder + "/rows.phy");
    fs::create_symlink(rows.path, deviceFolder + "/rows.phy");
    ProgramRun fromFile = RunProgram(TARVELLO_BINARY, {"rows.phy", "-p"}, folder, RunSetup());
    ASSERT_EQ(fromFile.status, 0) << fromFile.stderrText;
    ProgramRun fromDevice = RunProgram(TARVELLO_BINARY, {"rows.phy", "-p"}, deviceFolder, RunSetup());
    EXPECT_EQ(fromDevice.status, 0) << fromDevice.stderrText;
    EXPECT_EQ(MaskReport(fromDevice.stdoutText), MaskReport(fromFile.stdoutText));
    EXPECT_EQ(MaskDiagnostics(fromDevice.stderrText), MaskDiagnostics(fromFile.stderrText));
    EXPECT_TRUE(ReadWholeFile(deviceFolder + "/rows.phy.haps") == ReadWholeFile(folder + "/rows.phy.haps"))
        << "the haplotype files differ";

    RunSetup limited;
#ifndef TARVELLO_SANITIZER_BUILD
    limited.addressSpaceLimit = 96L << 20;
#endif
    ProgramRun refused = RunProgram(TARVELLO_BINARY, {huge.path}, folder, limited);
    EXPECT_EQ(refused.status, 1) << refused.failure;
    EXPECT_EQ(ErrorMessage(refused.stderrText), "there seems to be less taxa than expected");
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::remove_all(deviceFolder, ignored);
}

}  // namespace
