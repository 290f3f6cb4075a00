// Input that is read from a pipe, or whose reading fails part way: a pipe
// reads exactly as the same bytes in a file, even where the reader goes
// back to the start past the first block; a read error is never taken for
// the end of the input.
#include "folder_snapshot.h"
#include "generated_alignments.h"
#include "output_masks.h"
#include "program_run.h"
#include "system_call_stop.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/syscall.h>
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

// Rows that stand whole on their lines are used where they lie in a mapped
// file and copied code by code from a pipe: the two give the same run,
// wherever in a row the bytes other than the six codes stand (in one
// stretch, in the first and the last, in the short end of the row, next to
// a blank or a character that is not a code), under -v and -t too, and
// with the reading shared among threads.
TEST(reading_faults, rows_in_place_read_as_the_same_rows_from_a_pipe) {
    GeneratedAlignment alignment = RandomAlignment(6, 200, "ACGT", 21);
    alignment.rows[2] = alignment.rows[0];
    alignment.rows[4] = alignment.rows[1];
    struct Variant {
        const char* name;
        int row;
        std::vector<std::pair<int, std::string>> writes;  // (site, bytes)
    };
    const std::vector<Variant> variants = {
        {"plain rows", 0, {}},
        {"a run of N in one stretch", 2, {{40, "NNNNNNNN"}}},
        {"other bytes in the first and the last stretch", 2, {{1, "n"}, {190, "Nn"}}},
        {"lower case, U and a match in separate stretches", 3, {{5, "acgu"}, {70, "."}, {150, "RYK"}}},
        {"other bytes in the short end of the row", 4, {{196, "nNwN"}}},
        {"the first row's own other bytes", 0, {{33, "NNN"}, {199, "n"}}},
        {"a blank after other bytes", 3, {{10, "N"}, {120, " "}}},
        {"a character that is not a code after other bytes", 1, {{3, "N"}, {170, "#"}}},
    };
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.name);
        GeneratedAlignment changed = alignment;
        for (const auto& [site, bytes] : variant.writes) changed.rows[(size_t)variant.row].replace((size_t)site, bytes.size(), bytes);
        std::string fasta;
        for (size_t t = 0; t < changed.rows.size(); t++) fasta += ">" + changed.names[t] + "\n" + changed.rows[t] + "\n";
        for (const std::string& text : {fasta, PhylipText(changed)}) {
            for (const std::vector<std::string>& options :
                 {std::vector<std::string>{}, {"-v", "-t"}, {"--no-limits", "--threads=3", "-v"}}) {
                std::string fileFolder = MakeScratchFolder(), pipeFolder = MakeScratchFolder();
                ASSERT_TRUE(WriteWholeFile(fileFolder + "/rows.txt", text));
                fs::create_symlink("/dev/stdin", pipeFolder + "/rows.txt");
                std::vector<std::string> arguments = {"rows.txt"};
                arguments.insert(arguments.end(), options.begin(), options.end());
                ProgramRun fromFile = RunProgram(TARVELLO_BINARY, arguments, fileFolder, RunSetup());
                RunSetup setup;
                setup.stdinFromPipe = true;
                setup.stdinBytes = text;
                ProgramRun fromPipe = RunProgram(TARVELLO_BINARY, arguments, pipeFolder, setup);
                EXPECT_EQ(fromPipe.status, fromFile.status);
                EXPECT_EQ(MaskReport(fromPipe.stdoutText), MaskReport(fromFile.stdoutText));
                EXPECT_EQ(MaskDiagnostics(fromPipe.stderrText), MaskDiagnostics(fromFile.stderrText));
                for (const char* suffix : {".haps", ".haps.tsv"})
                    EXPECT_TRUE(ReadWholeFile(pipeFolder + "/rows.txt" + suffix) ==
                                ReadWholeFile(fileFolder + "/rows.txt" + suffix))
                        << suffix << " differs";
                std::error_code ignored;
                fs::remove_all(fileFolder, ignored);
                fs::remove_all(pipeFolder, ignored);
            }
        }
    }
}

TEST(reading_faults, a_read_error_after_the_first_blocks_ends_the_run) {
    // A regular file is mapped, not read (a failing page of it is a SIGBUS,
    // handled as a truncated input); a FIFO is read in blocks. strace makes
    // every read of the FIFO from the third on fail with EIO: two blocks of
    // 1 MiB arrive, then the input cannot be read any more.
    std::string strace = FindOnPath("strace");
    ASSERT_FALSE(strace.empty()) << "strace is not installed (the package strace; .ci/run installs it)";
    std::string folder = MakeScratchFolder();
    ProgramRun probe = RunProgram(strace, {"-f", "-o", "/dev/null", "/bin/true"}, folder, RunSetup());
    ASSERT_EQ(probe.status, 0) << "strace cannot trace here: " << probe.stderrText;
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

struct CutCase {
    const char* moment;
    SystemCallStop stop;
    bool runSucceeds;  // else it ends with "cannot read input file" and leaves nothing
};

SystemCallStop StopAt(std::vector<long> numbers, int descriptorArgument, const std::string& namePrefix, bool atExit) {
    SystemCallStop stop;
    stop.numbers = numbers;
    stop.descriptorArgument = descriptorArgument;
    stop.namePrefix = namePrefix;
    stop.atExit = atExit;
    return stop;
}

TEST(reading_faults, a_file_cut_short_during_the_run_ends_it_with_a_reading_error) {
    // The input is mapped, and its rows are read where they lie until the
    // haplotype file is written. Another process cutting the file to a third
    // during the run ends it with "cannot read input file" and nothing
    // written; a cut after the last read leaves the outputs whole. The
    // program is held at one system call while the file is cut.
    std::string folder = MakeScratchFolder();
    const std::string text = PhylipText(RandomAlignment(40, 2000, "ACGT-?", 13));
    ASSERT_TRUE(WriteWholeFile(folder + "/big.phy", text));
    ProgramRun whole = RunProgram(TARVELLO_BINARY, {"big.phy"}, folder, RunSetup());
    ASSERT_EQ(whole.status, 0) << whole.stderrText;
    const std::string wholeHaps = ReadWholeFile(folder + "/big.phy.haps");
    fs::remove(folder + "/big.phy.haps");

    const std::vector<CutCase> cases = {
        {"once the file is mapped, before it is read", StopAt({SYS_mmap}, 4, "big.phy", true), false},
        {"as the first rows go out from it into the haplotype file", StopAt({SYS_writev}, 0, ".big.phy.haps.", false),
         false},
        {"as the written haplotype file is renamed into place",
         StopAt({SYS_rename, SYS_renameat, SYS_renameat2}, -1, "", false), true},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(std::string("cut ") + c.moment);
        ASSERT_TRUE(WriteWholeFile(folder + "/big.phy", text));
        bool stopped = false, cut = false;
        ProgramRun run = RunHeldAtSystemCall(
            TARVELLO_BINARY, {"big.phy"}, folder, RunSetup(), c.stop,
            [&](pid_t) { cut = truncate((folder + "/big.phy").c_str(), (off_t)(text.size() / 3)) == 0; }, &stopped);
        ASSERT_TRUE(stopped) << "the run never made that call: " << run.stderrText.substr(0, 300);
        ASSERT_TRUE(cut) << "the file could not be cut";
        if (c.runSucceeds) {
            EXPECT_EQ(run.status, 0) << run.failure << "\n" << run.stderrText.substr(0, 300);
            EXPECT_EQ(MaskReport(run.stdoutText), MaskReport(whole.stdoutText));
            EXPECT_TRUE(ReadWholeFile(folder + "/big.phy.haps") == wholeHaps) << "the haplotype file differs";
            fs::remove(folder + "/big.phy.haps");
        } else {
            EXPECT_EQ(run.status, 1) << run.failure;
            EXPECT_NE(run.stderrText.find("\n\nERROR: cannot read input file\n"), std::string::npos)
                << run.stderrText.substr(0, 300);
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename(), "big.phy") << "the run left a file behind";
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

TEST(reading_faults, an_input_rewritten_while_the_outputs_are_written_ends_the_run) {
    // The rows of a sequential file are written from the mapped input. The
    // run is held at its first writev, as it starts writing them, and the
    // input is rewritten in place meanwhile to the same size (a name
    // fragment and a blank where codes were), or made longer: the run must
    // end with the reading error and leave no output, never write the new
    // bytes.
    const std::string text = "3 12\nalpha     ACGTACGTACGT\nbeta      ACGTACGTACGA\ngamma     TCGTACGTACGA\n";
    struct Rewrite {
        const char* what;
        std::string bytes;
    };
    std::string sameSize = text;
    sameSize.replace(sameSize.find("ACGTACGTACGA"), 12, "ACGTA beta A");
    for (const Rewrite& rewrite : {Rewrite{"same size", sameSize}, Rewrite{"longer", sameSize + "delta     ACGT\n"}}) {
        SCOPED_TRACE(rewrite.what);
        std::string folder = MakeScratchFolder();
        ASSERT_TRUE(WriteWholeFile(folder + "/r.phy", text));
        SystemCallStop stop;
        stop.numbers = {SYS_writev};
        bool stopped = false;
        ProgramRun run = RunHeldAtSystemCall(TARVELLO_BINARY, {"r.phy"}, folder, RunSetup(), stop, [&](pid_t) {
            int file = open((folder + "/r.phy").c_str(), O_WRONLY);
            ASSERT_GE(file, 0);
            ASSERT_EQ(write(file, rewrite.bytes.data(), rewrite.bytes.size()), (ssize_t)rewrite.bytes.size());
            close(file);
        }, &stopped);
        ASSERT_TRUE(stopped) << "the run wrote no rows with writev: " << run.failure << run.stderrText;
        EXPECT_EQ(run.status, 1) << run.failure;
        EXPECT_NE(run.stderrText.find("\n\nERROR: cannot read input file\n"), std::string::npos) << run.stderrText;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            EXPECT_EQ(entry.path().filename(), "r.phy") << "the run left a file behind";
        }
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
}

}  // namespace
