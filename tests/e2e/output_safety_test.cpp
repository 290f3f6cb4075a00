// The output files against races, other users and failures part way: a
// file swapped for a link to the input while the run opens it; a set of
// files where one cannot be replaced, or its rename fails after others
// succeeded; two runs writing the same files at once. The races run as an
// unprivileged user, held at the system call where the window opens, so
// that their outcome never depends on timing.
#include "folder_snapshot.h"
#include "generated_alignments.h"
#include "program_run.h"
#include "system_call_stop.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <iostream>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const uid_t RUN_USER = 65534;    // nobody: the user whose run it is
const uid_t OTHER_USER = 65533;  // another user of the shared folder

bool HasError(const ProgramRun& run, const std::string& message) {
    return run.stderrText.find("\n\nERROR: " + message + "\n") != std::string::npos;
}

// A scratch folder as /tmp is: sticky, and every user may write in it.
std::string SharedFolder() {
    std::string folder = MakeScratchFolder();
    if (!folder.empty()) chmod(folder.c_str(), 01777);
    return folder;
}

RunSetup AsRunUser() {
    RunSetup setup;
    setup.user = RUN_USER;
    setup.group = RUN_USER;
    return setup;
}

std::string FindOnPath(const std::string& program) {
    for (const char* folder : {"/usr/bin", "/bin", "/usr/local/bin"}) {
        std::string candidate = std::string(folder) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

TEST(output_safety, a_file_swapped_for_a_link_to_the_input_as_the_run_opens_it_is_refused) {
    // Another user's haplotype file in a shared folder is written in place
    // (replacing it would make it the run's). That user swaps it for a link
    // to the run's input just after the run has looked at it: the run, held
    // as it opens the file, must refuse what it finds then, not write into
    // the input.
    if (geteuid() != 0) GTEST_SKIP() << "playing two users needs root";
    std::string folder = SharedFolder();
    const std::string input = PhylipText(RandomAlignment(6, 40, "ACGT", 3));
    ASSERT_TRUE(WriteWholeFile(folder + "/in.phy", input));
    ASSERT_EQ(chown((folder + "/in.phy").c_str(), RUN_USER, RUN_USER), 0);
    ASSERT_TRUE(WriteWholeFile(folder + "/in.phy.haps", "another user's file\n"));
    ASSERT_EQ(chown((folder + "/in.phy.haps").c_str(), OTHER_USER, OTHER_USER), 0);
    ASSERT_EQ(chmod((folder + "/in.phy.haps").c_str(), 0666), 0);

    SystemCallStop stop;
    stop.numbers = {SYS_openat, SYS_open};
    stop.pathArgument = 1;
    stop.path = "in.phy.haps";
    bool stopped = false;
    ProgramRun run = RunHeldAtSystemCall(
        TARVELLO_BINARY, {"in.phy"}, folder, AsRunUser(), stop,
        [&](pid_t) {
            fs::remove(folder + "/in.phy.haps");
            fs::create_symlink("in.phy", folder + "/in.phy.haps");
            EXPECT_EQ(lchown((folder + "/in.phy.haps").c_str(), OTHER_USER, OTHER_USER), 0);
        },
        &stopped);
    ASSERT_TRUE(stopped) << "the run never opened its haplotype file: " << run.stderrText;
    EXPECT_TRUE(ReadWholeFile(folder + "/in.phy") == input) << "the run wrote into its input";
    EXPECT_EQ(run.status, 1) << run.failure;
    EXPECT_TRUE(HasError(run, "cannot create haplotype file")) << run.stderrText;
    FolderSnapshot after = TakeSnapshot(folder);
    EXPECT_EQ(after.size(), 2u) << "a temporary or the lock is left";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// The older files of a -o out -t -w run: out, out.tsv and out.svg.
const std::vector<std::string> SET_NAMES = {"out", "out.tsv", "out.svg"};

void WriteOlderSet(const std::string& folder) {
    for (const std::string& name : SET_NAMES) WriteWholeFile(folder + "/" + name, "the older " + name + "\n");
}

// Sets or clears the append-only attribute; false where the file system
// has no such attribute or it may not be set here.
bool SetAppendOnly(const std::string& path, bool on) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_APPEND_FL) : (flags & ~FS_APPEND_FL);
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
}

TEST(output_safety, a_set_whose_last_file_cannot_be_put_in_place_leaves_every_older_file) {
    // With -o out -t -w the picture is renamed last. When it cannot replace
    // out.svg, out and out.tsv must not be new either: refused before any
    // rename (an append-only or bind-mounted out.svg), or put back (a rename
    // that fails after the first two).
    std::string folder = MakeScratchFolder();
    ASSERT_TRUE(WriteWholeFile(folder + "/in.phy", PhylipText(RandomAlignment(8, 60, "ACGT", 4))));
    const std::string bound = folder + ".bound";
    ASSERT_TRUE(WriteWholeFile(bound, "a file mounted over out.svg\n"));
    const std::vector<std::string> arguments = {"in.phy", "-oout", "-t", "-w"};
    const std::string strace = FindOnPath("strace");

    struct SetCase {
        const char* label;
        std::function<bool()> prepare;  // false: cannot be shown here
        std::function<ProgramRun()> run;
        std::function<void()> cleanUp;
    };
    const std::vector<SetCase> cases = {
        {"out.svg is append-only", [&] { return SetAppendOnly(folder + "/out.svg", true); },
         [&] { return RunProgram(TARVELLO_BINARY, arguments, folder, RunSetup()); },
         [&] { SetAppendOnly(folder + "/out.svg", false); }},
        {"out.svg is a mount point", [&] { return geteuid() == 0; },
         [&] {
             RunSetup setup;
             setup.beforeStart = [&] {
                 return unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                        mount(bound.c_str(), (folder + "/out.svg").c_str(), nullptr, MS_BIND, nullptr) == 0;
             };
             return RunProgram(TARVELLO_BINARY, arguments, folder, setup);
         },
         [] {}},
        {"the third rename fails (EBUSY, injected)", [&] { return !strace.empty(); },
         [&] {
             std::vector<std::string> traced = {"-f", "-o", "/dev/null", "-e", "trace=rename",
                                                "-e", "inject=rename:error=EBUSY:when=3", TARVELLO_BINARY};
             traced.insert(traced.end(), arguments.begin(), arguments.end());
             return RunProgram(strace, traced, folder, RunSetup());
         },
         [] {}},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.label);
        WriteOlderSet(folder);
        if (!c.prepare()) {
            std::cout << "not shown here: " << c.label << "\n";
            continue;
        }
        FolderSnapshot before = TakeSnapshot(folder);
        ProgramRun run = c.run();
        c.cleanUp();
        if (run.status == SETUP_FAILED_STATUS) {
            std::cout << "not shown here (no mount namespace): " << c.label << "\n";
            continue;
        }
        EXPECT_EQ(run.status, 1) << run.failure << run.stderrText;
        EXPECT_TRUE(HasError(run, "cannot create network file")) << run.stderrText;
        for (const std::string& name : ChangedNames(before, TakeSnapshot(folder)))
            ADD_FAILURE() << "the failed run changed " << name;
    }
    std::error_code ignored;
    fs::remove(bound, ignored);
    fs::remove_all(folder, ignored);
}

TEST(output_safety, a_run_stopped_while_its_files_are_put_in_place_leaves_every_older_file) {
    // SIGTERM reaches the run as it puts out.svg, the last of its files, in
    // place: the signal is held until the renames are done, and then what
    // they did must be put back before the run dies of it.
    std::string folder = MakeScratchFolder();
    ASSERT_TRUE(WriteWholeFile(folder + "/in.phy", PhylipText(RandomAlignment(8, 60, "ACGT", 4))));
    WriteOlderSet(folder);
    FolderSnapshot before = TakeSnapshot(folder);
    SystemCallStop stop;
    stop.numbers = {SYS_rename, SYS_renameat, SYS_renameat2};
    stop.pathArgument = 1;  // rename's new name
    stop.path = "out.svg";
    bool stopped = false;
    ProgramRun run = RunHeldAtSystemCall(TARVELLO_BINARY, {"in.phy", "-oout", "-t", "-w"}, folder, RunSetup(), stop,
                                         [](pid_t pid) { kill(pid, SIGTERM); }, &stopped);
    ASSERT_TRUE(stopped) << "the run never put out.svg in place: " << run.stderrText;
    EXPECT_EQ(run.status, 128 + SIGTERM) << run.stderrText;
    for (const std::string& name : ChangedNames(before, TakeSnapshot(folder)))
        ADD_FAILURE() << "the stopped run changed " << name;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

TEST(output_safety, a_run_stopped_as_it_takes_the_lock_leaves_no_lock_file) {
    // SIGTERM reaches the run as it locks its files: the lock file it has
    // just made must go with its temporaries.
    std::string folder = MakeScratchFolder();
    ASSERT_TRUE(WriteWholeFile(folder + "/in.phy", PhylipText(RandomAlignment(8, 60, "ACGT", 4))));
    WriteOlderSet(folder);
    FolderSnapshot before = TakeSnapshot(folder);
    SystemCallStop stop;
    stop.numbers = {SYS_flock};
    bool stopped = false;
    ProgramRun run = RunHeldAtSystemCall(TARVELLO_BINARY, {"in.phy", "-oout", "-t"}, folder, RunSetup(), stop,
                                         [](pid_t pid) { kill(pid, SIGTERM); }, &stopped);
    ASSERT_TRUE(stopped) << "the run never locked its files: " << run.stderrText;
    EXPECT_EQ(run.status, 128 + SIGTERM) << run.stderrText;
    for (const std::string& name : ChangedNames(before, TakeSnapshot(folder)))
        ADD_FAILURE() << "the stopped run changed " << name;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

TEST(output_safety, two_runs_writing_the_same_files_land_each_run_s_files_together) {
    // Run A is held between putting out and out.tsv in place. Run B, on
    // another input with the same -o out -t, must wait for A's files to
    // land, then land its own: out and out.tsv come from one run, never one
    // from each.
    if (geteuid() != 0) GTEST_SKIP() << "the runs are made another user's";
    std::string folder = SharedFolder();
    const std::vector<std::string> inputs = {"a.phy", "b.phy"};
    std::vector<std::pair<std::string, std::string>> alone;  // out, out.tsv of each run by itself
    for (size_t i = 0; i < inputs.size(); i++) {
        // b.phy has two equal rows, so that its table differs from a.phy's too.
        GeneratedAlignment alignment = RandomAlignment(10, 80, "ACGT", 20 + (unsigned)i);
        if (i == 1) alignment.rows[3] = alignment.rows[2];
        std::string text = PhylipText(alignment);
        ASSERT_TRUE(WriteWholeFile(folder + "/" + inputs[i], text));
        std::string single = MakeScratchFolder();
        ASSERT_TRUE(WriteWholeFile(single + "/" + inputs[i], text));
        ProgramRun run = RunProgram(TARVELLO_BINARY, {inputs[i], "-oout", "-t"}, single, RunSetup());
        ASSERT_EQ(run.status, 0) << run.stderrText;
        alone.push_back({ReadWholeFile(single + "/out"), ReadWholeFile(single + "/out.tsv")});
        std::error_code ignored;
        fs::remove_all(single, ignored);
    }
    ASSERT_TRUE(alone[0].first != alone[1].first && alone[0].second != alone[1].second);

    SystemCallStop stop;
    stop.numbers = {SYS_rename, SYS_renameat, SYS_renameat2};
    stop.pathArgument = 1;  // rename's new name
    stop.path = "out.tsv";
    bool stopped = false;
    bool secondWaited = false;
    ProgramRun second;
    std::thread secondRun;
    ProgramRun first = RunHeldAtSystemCall(
        TARVELLO_BINARY, {"a.phy", "-oout", "-t"}, folder, AsRunUser(), stop,
        [&](pid_t) {
            // Run B is traced from a thread of its own, since it can only
            // end once A is let go; A is held until B has asked for the
            // lock that A holds.
            std::promise<void> atLock;
            std::future<void> reached = atLock.get_future();
            secondRun = std::thread([&] {
                SystemCallStop lock;
                lock.numbers = {SYS_flock};
                bool held = false;
                second = RunHeldAtSystemCall(TARVELLO_BINARY, {"b.phy", "-oout", "-t"}, folder, AsRunUser(), lock,
                                             [&](pid_t) {
                                                 secondWaited = true;
                                                 atLock.set_value();
                                             },
                                             &held);
                if (!held) atLock.set_value();
            });
            reached.wait();
        },
        &stopped);
    if (secondRun.joinable()) secondRun.join();
    ASSERT_TRUE(stopped) << "run A never put out.tsv in place: " << first.stderrText;
    EXPECT_EQ(first.status, 0) << first.stderrText;
    EXPECT_EQ(second.status, 0) << second.stderrText;
    EXPECT_TRUE(secondWaited) << "run B never asked for the lock while run A held it";
    std::pair<std::string, std::string> landed = {ReadWholeFile(folder + "/out"), ReadWholeFile(folder + "/out.tsv")};
    EXPECT_TRUE(landed == alone[1]) << (landed.first == alone[1].first ? "out is B's" : "out is not B's") << ", "
                                    << (landed.second == alone[1].second ? "out.tsv is B's" : "out.tsv is not B's");
    EXPECT_EQ(TakeSnapshot(folder).size(), 4u) << "a temporary or the lock is left";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}  // namespace
