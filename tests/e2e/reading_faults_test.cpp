// Input that is read from a pipe, or whose reading fails part way: a pipe
// reads exactly as the same bytes in a file, even where the reader goes
// back to the start past the first block; a read error is never taken for
// the end of the input.
#include "folder_snapshot.h"
#include "generated_alignments.h"
#include "output_masks.h"
#include "program_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(reading_faults, a_first_line_longer_than_a_block_reads_through_a_pipe_as_from_the_file) {
    // The reader reads the first line, then goes back to the start of the
    // input: here that start lies 1.2 MB back, beyond the first block.
    GeneratedAlignment alignment = RandomAlignment(4, 30, "ACGT", 8);
    alignment.rows[3] = alignment.rows[1];
    std::string text = PhylipText(alignment);
    text.insert(text.find('\n'), std::string(1200000, ' '));

    std::string fileFolder = MakeScratchFolder();
    ASSERT_TRUE(WriteWholeFile(fileFolder + "/long.phy", text));
    ProgramRun fromFile = RunProgram(TARVELLO_BINARY, {"long.phy"}, fileFolder, RunSetup());
    ASSERT_EQ(fromFile.status, 0) << fromFile.stderrText;
    ASSERT_NE(fromFile.stdoutText.find("\n  Number of haplotypes = 3\n"), std::string::npos);

    std::string pipeFolder = MakeScratchFolder();
    fs::create_symlink("/dev/stdin", pipeFolder + "/long.phy");
    RunSetup setup;
    setup.stdinFromPipe = true;
    setup.stdinBytes = text;
    ProgramRun fromPipe = RunProgram(TARVELLO_BINARY, {"long.phy"}, pipeFolder, setup);
    EXPECT_EQ(fromPipe.status, 0) << fromPipe.stderrText;
    EXPECT_EQ(MaskReport(fromPipe.stdoutText), MaskReport(fromFile.stdoutText));
    EXPECT_EQ(MaskDiagnostics(fromPipe.stderrText), MaskDiagnostics(fromFile.stderrText));
    EXPECT_TRUE(ReadWholeFile(pipeFolder + "/long.phy.haps") == ReadWholeFile(fileFolder + "/long.phy.haps"))
        << "the haplotype files differ";
    std::error_code ignored;
    fs::remove_all(fileFolder, ignored);
    fs::remove_all(pipeFolder, ignored);
}

std::string FindOnPath(const std::string& program) {
    const char* path = getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        std::string candidate = folders.substr(start, end == std::string::npos ? std::string::npos : end - start) +
                                "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return "";
}

TEST(reading_faults, a_read_error_after_the_first_blocks_ends_the_run) {
    // strace makes every read of the input from the third on fail with EIO:
    // two blocks of 1 MiB arrive, then the file cannot be read any more.
    std::string strace = FindOnPath("strace");
    if (strace.empty()) GTEST_SKIP() << "strace is not installed";
    std::string folder = MakeScratchFolder();
    ASSERT_TRUE(WriteWholeFile(folder + "/m.phy", PhylipText(RandomAlignment(1000, 5000, "ACGT", 6))));
    ProgramRun probe = RunProgram(strace, {"-f", "-o", "/dev/null", "/bin/true"}, folder, RunSetup());
    if (probe.status != 0) GTEST_SKIP() << "strace cannot trace here: " << probe.stderrText;

    FolderSnapshot before = TakeSnapshot(folder);
    ProgramRun run = RunProgram(strace,
                                {"-f", "-o", "/dev/null", "-P", "m.phy", "-e", "trace=read", "-e",
                                 "inject=read:error=EIO:when=3+", TARVELLO_BINARY, "m.phy"},
                                folder, RunSetup());
    EXPECT_EQ(run.status, 1) << run.failure;
    EXPECT_NE(run.stderrText.find("\n\nERROR: cannot read input file\n"), std::string::npos) << run.stderrText;
    EXPECT_EQ(run.stdoutText.find("RUN SETTINGS"), std::string::npos) << "the run went past the reading";
    for (const std::string& name : ChangedNames(before, TakeSnapshot(folder)))
        ADD_FAILURE() << "the failed run changed its folder: " << name;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}  // namespace
