// Input that is read from a pipe, or whose reading fails part way: a pipe
// reads exactly as the same bytes in a file, even where the reader goes
// back to the start past the first block; a read error is never taken for
// the end of the input.
#include "folder_snapshot.h"
#include "generated_alignments.h"
#include "output_masks.h"
#include "program_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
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
    // A regular file is mapped, not read (a failing page of it is a SIGBUS,
    // handled as a truncated input); a FIFO is read in blocks. strace makes
    // every read of the FIFO from the third on fail with EIO: two blocks of
    // 1 MiB arrive, then the input cannot be read any more.
    std::string strace = FindOnPath("strace");
    if (strace.empty()) GTEST_SKIP() << "strace is not installed";
    std::string folder = MakeScratchFolder();
    ProgramRun probe = RunProgram(strace, {"-f", "-o", "/dev/null", "/bin/true"}, folder, RunSetup());
    if (probe.status != 0) GTEST_SKIP() << "strace cannot trace here: " << probe.stderrText;
    const std::string fifo = folder + "/m.phy";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string text = PhylipText(RandomAlignment(1000, 5000, "ACGT", 6));
    // The writer stops with an error once the program has gone.
    signal(SIGPIPE, SIG_IGN);
    std::thread writer([&] {
        int out = open(fifo.c_str(), O_WRONLY);
        if (out < 0) return;
        size_t written = 0;
        while (written < text.size()) {
            ssize_t got = write(out, text.data() + written, text.size() - written);
            if (got <= 0) break;
            written += (size_t)got;
        }
        close(out);
    });

    FolderSnapshot before = TakeSnapshot(folder);
    ProgramRun run = RunProgram(strace,
                                {"-f", "-o", "/dev/null", "-P", fifo, "-e", "trace=read", "-e",
                                 "inject=read:error=EIO:when=3+", TARVELLO_BINARY, "m.phy"},
                                folder, RunSetup());
    writer.join();
    EXPECT_EQ(run.status, 1) << run.failure;
    EXPECT_NE(run.stderrText.find("\n\nERROR: cannot read input file\n"), std::string::npos) << run.stderrText;
    EXPECT_EQ(run.stdoutText.find("RUN SETTINGS"), std::string::npos) << "the run went past the reading";
    for (const std::string& name : ChangedNames(before, TakeSnapshot(folder)))
        ADD_FAILURE() << "the failed run changed its folder: " << name;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// True once the program has the file mapped.
bool HasMapped(pid_t pid, const std::string& name) {
    return ReadWholeFile("/proc/" + std::to_string(pid) + "/maps").find("/" + name + "\n") != std::string::npos;
}

TEST(reading_faults, a_file_cut_short_during_the_run_ends_it_with_a_reading_error) {
    // The input is mapped, and its rows are read where they lie until the
    // haplotype file is written. Another process cutting the file during the
    // run must end it with "cannot read input file" and nothing written, or,
    // when the cut comes after the last read, leave its outputs whole; never
    // a crash or a wrong result. The first cut is made while the program is
    // stopped just after mapping the file; the others at moments of the run.
    std::string folder = MakeScratchFolder();
    const std::string text = PhylipText(RandomAlignment(1000, 50000, "ACGT-?", 13));
    ASSERT_TRUE(WriteWholeFile(folder + "/big.phy", text));
    ProgramRun whole = RunProgram(TARVELLO_BINARY, {"big.phy"}, folder, RunSetup());
    ASSERT_EQ(whole.status, 0) << whole.stderrText;
    const std::string wholeHaps = ReadWholeFile(folder + "/big.phy.haps");
    fs::remove(folder + "/big.phy.haps");

    for (int delayMicroseconds : {-1, 3000, 10000, 30000}) {
        SCOPED_TRACE(delayMicroseconds < 0 ? std::string("cut once mapped")
                                           : "cut after " + std::to_string(delayMicroseconds) + " us");
        ASSERT_TRUE(WriteWholeFile(folder + "/big.phy", text));
        StartedProgram started = StartProgram(TARVELLO_BINARY, {"big.phy"}, folder, RunSetup());
        ASSERT_TRUE(started.failure.empty()) << started.failure;
        bool stopped = false;
        if (delayMicroseconds < 0) {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (IsRunning(started) && !HasMapped(started.pid, "big.phy") && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            stopped = kill(started.pid, SIGSTOP) == 0;
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds));
        }
        ASSERT_EQ(truncate((folder + "/big.phy").c_str(), (off_t)(text.size() / 3)), 0);
        if (stopped) kill(started.pid, SIGCONT);
        ProgramRun cut = FinishProgram(&started);
        if (cut.status == 0) {
            EXPECT_EQ(MaskReport(cut.stdoutText), MaskReport(whole.stdoutText));
            EXPECT_TRUE(ReadWholeFile(folder + "/big.phy.haps") == wholeHaps) << "the haplotype file differs";
            fs::remove(folder + "/big.phy.haps");
        } else {
            ASSERT_EQ(cut.status, 1) << cut.failure << "\n" << cut.stderrText.substr(0, 300);
            // A cut before the program opened the file leaves a short file,
            // which the reader refuses as such.
            bool cutWhileRead = cut.stderrText.find("\n\nERROR: cannot read input file\n") != std::string::npos;
            bool shortFromTheStart = cut.stderrText.find("\n\nERROR: there seems to be less taxa than expected\n") !=
                                     std::string::npos;
            EXPECT_TRUE(cutWhileRead || shortFromTheStart) << cut.stderrText.substr(0, 300);
            if (delayMicroseconds < 0) {
                EXPECT_TRUE(cutWhileRead) << "the file was cut after it was mapped";
            }
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            EXPECT_EQ(entry.path().filename(), "big.phy") << "the run left a file behind";
        }
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}  // namespace
