// The sizes of the program's write calls, seen by strace: every output (the
// haplotype file in each format, the network picture, the network page,
// standard output and standard error, and the copy into a file written in
// place) goes out in calls of at most 256 KiB, and each writev call into
// the haplotype file but its last ends where the file reaches a multiple of
// 256 KiB. The run's report and files are the same as without the tracing.
#include "generated_alignments.h"
#include "output_masks.h"
#include "program_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const long long MOST_WRITTEN_AT_ONCE = 256 * 1024;

struct WriteCall {
    bool vectored;  // writev
    int fd;
    long long size;  // the result: bytes written, or -errno
};

// The write, writev and pwrite64 calls of an strace log, in order.
std::vector<WriteCall> WriteCalls(const std::string& log) {
    static const std::regex call("^(writev|write|pwrite64)\\((\\d+),.*\\) += (-?\\d+)");
    std::vector<WriteCall> calls;
    std::istringstream lines(log);
    std::string line;
    std::smatch found;
    while (std::getline(lines, line))
        if (std::regex_search(line, found, call))
            calls.push_back({found[1] == "writev", std::stoi(found[2]), std::stoll(found[3])});
    return calls;
}

struct SizeCase {
    const char* label;
    GeneratedAlignment alignment;
    std::vector<std::string> options;
    std::vector<std::string> outputs;  // the files the run writes beside the input
    bool writtenInPlace = false;       // an older haplotype file with a second name: copied in once written
};

TEST(write_sizes, every_output_goes_out_in_calls_of_at_most_256_KiB) {
    const std::string strace = FindOnPath("strace");
    ASSERT_FALSE(strace.empty()) << "strace is not installed (the package strace; .ci/run installs it)";
    const std::vector<SizeCase> cases = {
        // A 6 MB haplotype file in each of its formats, the network picture
        // of its 300 haplotypes, and 6 MB of rows on standard error.
        {"PHYLIP", RandomAlignment(300, 20000, "ACGT", 21), {}, {"in.phy.haps"}},
        {"NEXUS", RandomAlignment(300, 20000, "ACGT", 21), {"-n"}, {"in.phy.haps"}},
        {"FASTA", RandomAlignment(300, 20000, "ACGT", 21), {"-f"}, {"in.phy.haps"}},
        {"with the picture", RandomAlignment(300, 20000, "ACGT", 21), {"-w"}, {"in.phy.haps", "in.phy.haps.svg"}},
        {"the rows echoed on standard error", RandomAlignment(300, 20000, "ACGT", 21), {"-p"}, {"in.phy.haps"}},
        {"written in place", RandomAlignment(300, 20000, "ACGT", 21), {}, {"in.phy.haps"}, true},
        // The page and the picture it holds, each more than 256 KiB, drawn
        // once into memory.
        {"with the network page",
         RandomAlignment(700, 2000, "ACGT", 21),
         {"--html"},
         {"in.phy.haps", "in.phy.haps.svg", "in.phy.haps.html"}},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> arguments = {"in.phy"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        std::map<std::string, std::string> plain;
        std::string plainFolder = MakeScratchFolder();
        ASSERT_TRUE(WriteWholeFile(plainFolder + "/in.phy", PhylipText(c.alignment)));
        std::string folder = MakeScratchFolder();
        ASSERT_TRUE(WriteWholeFile(folder + "/in.phy", PhylipText(c.alignment)));
        if (c.writtenInPlace)
            for (const std::string& f : {plainFolder, folder}) {
                ASSERT_TRUE(WriteWholeFile(f + "/in.phy.haps", "an older haplotype file\n"));
                ASSERT_EQ(link((f + "/in.phy.haps").c_str(), (f + "/second-name").c_str()), 0);
            }
        ProgramRun plainRun = RunProgram(TARVELLO_BINARY, arguments, plainFolder, RunSetup());
        ASSERT_EQ(plainRun.status, 0) << plainRun.stderrText.substr(0, 300);
        for (const std::string& name : c.outputs) plain[name] = ReadWholeFile(plainFolder + "/" + name);

        const std::string log = folder + ".strace";
        std::vector<std::string> traced = {"-o", log, "-e", "trace=write,writev,pwrite64", "-s", "0", TARVELLO_BINARY};
        traced.insert(traced.end(), arguments.begin(), arguments.end());
        ProgramRun run = RunProgram(strace, traced, folder, RunSetup());
        ASSERT_EQ(run.status, 0) << run.stderrText.substr(0, 300);
        // (Standard error differs in the command line, which strace starts
        // with the program's whole path.)
        EXPECT_EQ(MaskReport(run.stdoutText), MaskReport(plainRun.stdoutText));
        for (const std::string& name : c.outputs)
            EXPECT_TRUE(ReadWholeFile(folder + "/" + name) == plain[name]) << name << " differs";
        if (c.writtenInPlace) {
            EXPECT_TRUE(ReadWholeFile(folder + "/second-name") == plain["in.phy.haps"]) << "not written in place";
        }

        const std::vector<WriteCall> calls = WriteCalls(ReadWholeFile(log));
        long long largest = 0, written = 0;
        std::map<int, long long> offsets;           // of each descriptor, from its first write
        std::map<int, std::vector<long long>> ends;  // where each writev call into it ended
        for (const WriteCall& call : calls) {
            ASSERT_GT(call.size, 0) << "a write failed";
            largest = std::max(largest, call.size);
            written += call.size;
            offsets[call.fd] += call.size;
            if (call.vectored) ends[call.fd].push_back(offsets[call.fd]);
        }
        EXPECT_LE(largest, MOST_WRITTEN_AT_ONCE);
        size_t expected = run.stdoutText.size() + run.stderrText.size();
        for (const std::string& name : c.outputs) expected += plain[name].size() * (c.writtenInPlace ? 2 : 1);
        EXPECT_EQ(written, (long long)expected) << "the log misses writes";
        EXPECT_FALSE(ends.empty()) << "the rows did not go out through writev";
        for (const auto& [fd, callEnds] : ends)
            for (size_t i = 0; i + 1 < callEnds.size(); i++)
                EXPECT_EQ(callEnds[i] % MOST_WRITTEN_AT_ONCE, 0) << "call " << i << " into descriptor " << fd;
        std::error_code ignored;
        fs::remove(log, ignored);
        fs::remove_all(folder, ignored);
        fs::remove_all(plainFolder, ignored);
    }
}

}  // namespace
