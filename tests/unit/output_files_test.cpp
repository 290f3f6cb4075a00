// Output files: several files of one run are renamed into place together or
// not at all; links are followed to the file they lead to; a replaced file
// keeps the mode it would have had; two names for one file are refused.
#include "output/output.h"
#include "run/run.h"
#include "unit_fixtures.h"

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/resource.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string MakeFolder() {
    char pattern[] = "/tmp/tarvello-outputs-XXXXXX";
    const char* made = mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    return made != nullptr ? made : "";
}

std::string Read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    DIR* listing = opendir(folder.c_str());
    while (const struct dirent* item = listing != nullptr ? readdir(listing) : nullptr) {
        std::string name = item->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    if (listing != nullptr) closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}

void RemoveFolder(const std::string& folder) {
    for (const std::string& name : Names(folder)) unlink((folder + "/" + name).c_str());
    rmdir(folder.c_str());
}

OutputFile Output(const std::string& path, const char* what) {
    static std::vector<std::string> keep;  // the records point into these texts
    keep.push_back(path);
    keep.push_back(std::string("cannot create ") + what);
    keep.push_back(std::string("cannot write ") + what);
    size_t n = keep.size();
    return {keep[n - 3].c_str(), keep[n - 2].c_str(), keep[n - 1].c_str(), nullptr, nullptr, nullptr};
}

TEST(OutputFiles, AreRenamedIntoPlaceOnlyWhenAllAreComplete) {
    ResetRun();
    std::string folder = MakeFolder();
    Write(folder + "/table", "old table\n");
    OutputFile files[2] = {Output(folder + "/haps", "haplotype file"), Output(folder + "/table", "table file")};
    OpenOutputFiles(files, 2);
    fputs("new haplotypes\n", files[0].stream);
    fputs("new table\n", files[1].stream);
    fflush(files[0].stream);
    // While the run writes, the destinations are as they were.
    EXPECT_FALSE(access((folder + "/haps").c_str(), F_OK) == 0);
    EXPECT_EQ(Read(folder + "/table"), "old table\n");
    CommitOutputFiles(files, 2);
    EXPECT_EQ(Read(folder + "/haps"), "new haplotypes\n");
    EXPECT_EQ(Read(folder + "/table"), "new table\n");
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"haps", "table"})) << "a temporary is left";
    RemoveFolder(folder);
}

TEST(OutputFilesDeathTest, OneFailingFileKeepsEveryOlderFile) {
    ResetRun();
    std::string folder = MakeFolder();
    Write(folder + "/haps", "old haplotypes\n");
    ASSERT_EQ(symlink("/dev/full", (folder + "/picture").c_str()), 0);
    auto writeAll = [&] {
        OutputFile files[2] = {Output(folder + "/haps", "haplotype file"), Output(folder + "/picture", "picture file")};
        OpenOutputFiles(files, 2);
        fputs("new haplotypes\n", files[0].stream);
        fputs("a picture\n", files[1].stream);
        CommitOutputFiles(files, 2);
    };
    EXPECT_EXIT(writeAll(), ::testing::ExitedWithCode(1), ErrorBlockFor("cannot write picture file"));
    EXPECT_EQ(Read(folder + "/haps"), "old haplotypes\n");
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"haps", "picture"})) << "a temporary is left";
    RemoveFolder(folder);
}

TEST(OutputFilesDeathTest, TwoNamesForOneFileAreRefusedBeforeAnythingIsTruncated) {
    ResetRun();
    std::string folder = MakeFolder();
    Write(folder + "/haps", "old haplotypes\n");
    ASSERT_EQ(link((folder + "/haps").c_str(), (folder + "/other-name").c_str()), 0);
    struct NameCase {
        const char* label;
        std::string first, second;
    };
    const std::vector<NameCase> cases = {
        {"a second hard link", folder + "/haps", folder + "/other-name"},
        {"a symbolic link", folder + "/haps", folder + "/to-haps"},
        {"one new file by two paths", folder + "/new", folder + "/./new"},
    };
    ASSERT_EQ(symlink("haps", (folder + "/to-haps").c_str()), 0);
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.label);
        auto openBoth = [&] {
            OutputFile files[2] = {Output(c.first, "haplotype file"), Output(c.second, "table file")};
            OpenOutputFiles(files, 2);
        };
        EXPECT_EXIT(openBoth(), ::testing::ExitedWithCode(1), ErrorBlockFor("cannot create table file"));
        EXPECT_EQ(Read(folder + "/haps"), "old haplotypes\n");
        EXPECT_EQ(Names(folder), (std::vector<std::string>{"haps", "other-name", "to-haps"}));
    }
    RemoveFolder(folder);
}

// A file with a second name is written in place, so that both names see
// the new content; its content goes to a temporary first, so that a write
// that fails part way, or a destination without room for the new content,
// leaves the old content whole under both names.
TEST(OutputFilesDeathTest, AFileWrittenInPlaceKeepsItsOldContentWhenItCannotBeWrittenWhole) {
    struct FailureCase {
        const char* label;
        bool limitBeforeWriting;  // else only once the content is written, before it is put in place
    };
    for (const FailureCase& c : {FailureCase{"the write fails part way", true},
                                 FailureCase{"no room on the destination for the new content", false}}) {
        SCOPED_TRACE(c.label);
        ResetRun();
        std::string folder = MakeFolder();
        Write(folder + "/haps", "old haplotypes\n");
        ASSERT_EQ(link((folder + "/haps").c_str(), (folder + "/other-name").c_str()), 0);
        auto writeTooMuch = [&] {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = {1000, 1000};
            if (c.limitBeforeWriting) setrlimit(RLIMIT_FSIZE, &limit);
            OutputFile file = Output(folder + "/haps", "haplotype file");
            OpenOutputFiles(&file, 1);
            fputs(std::string(5000, 'A').c_str(), file.stream);
            fflush(file.stream);
            setrlimit(RLIMIT_FSIZE, &limit);
            CommitOutputFiles(&file, 1);
        };
        EXPECT_EXIT(writeTooMuch(), ::testing::ExitedWithCode(1), ErrorBlockFor("cannot write haplotype file"));
        EXPECT_EQ(Names(folder), (std::vector<std::string>{"haps", "other-name"}));
        EXPECT_EQ(Read(folder + "/haps"), "old haplotypes\n");
        EXPECT_EQ(Read(folder + "/other-name"), "old haplotypes\n");
        RemoveFolder(folder);
    }
}

// In a sticky folder that others may write (as /tmp), a link is followed
// only when it belongs to the user or to the folder's owner, as the
// system's own rule for such folders has it: a link planted there by
// another user must not lead the run onto a file of the user's.
TEST(OutputFilesDeathTest, ALinkPlantedByAnotherUserInASharedFolderIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
    const uid_t other = 65534, third = 65533;
    struct PlantedCase {
        const char* label;
        mode_t folderMode;
        uid_t folderOwner, linkOwner;
        bool followed;
    };
    const std::vector<PlantedCase> cases = {
        {"another user's link in a sticky shared folder", 01777, 0, other, false},
        {"the folder owner's link in a sticky shared folder", 01777, other, other, true},
        {"the user's own link in a sticky shared folder", 01777, other, 0, true},
        {"another user's link in a shared folder that is not sticky", 0777, 0, other, true},
        {"another user's link in a sticky folder that only its owner writes", 01755, third, other, true},
    };
    for (const PlantedCase& c : cases) {
        SCOPED_TRACE(c.label);
        ResetRun();
        std::string folder = MakeFolder();
        ASSERT_EQ(mkdir((folder + "/private").c_str(), 0700), 0);
        ASSERT_EQ(mkdir((folder + "/shared").c_str(), 0700), 0);
        Write(folder + "/private/secret", "the user's own file\n");
        chmod((folder + "/private/secret").c_str(), 0600);
        ASSERT_EQ(symlink((folder + "/private/secret").c_str(), (folder + "/shared/haps").c_str()), 0);
        ASSERT_EQ(lchown((folder + "/shared/haps").c_str(), c.linkOwner, (gid_t)-1), 0);
        ASSERT_EQ(chown((folder + "/shared").c_str(), c.folderOwner, (gid_t)-1), 0);
        ASSERT_EQ(chmod((folder + "/shared").c_str(), c.folderMode), 0);
        auto writeThroughTheLink = [&] {
            OutputFile file = Output(folder + "/shared/haps", "haplotype file");
            OpenOutputFiles(&file, 1);
            fputs("new haplotypes\n", file.stream);
            CommitOutputFiles(&file, 1);
            exit(0);
        };
        if (c.followed) {
            EXPECT_EXIT(writeThroughTheLink(), ::testing::ExitedWithCode(0), "");
            EXPECT_EQ(Read(folder + "/private/secret"), "new haplotypes\n");
        } else {
            EXPECT_EXIT(writeThroughTheLink(), ::testing::ExitedWithCode(1), ErrorBlockFor("cannot create haplotype file"));
            EXPECT_EQ(Read(folder + "/private/secret"), "the user's own file\n");
        }
        EXPECT_EQ(Names(folder + "/private"), std::vector<std::string>{"secret"});
        EXPECT_EQ(Names(folder + "/shared"), std::vector<std::string>{"haps"}) << "a temporary or the lock is left";
        RemoveFolder(folder + "/private");
        RemoveFolder(folder + "/shared");
        RemoveFolder(folder);
    }
}

ino_t InodeOf(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// Permissions do not bind root, so these two run as another user: a
// forked child that drops to nobody (65534) when the tests run as root, and
// owns the folder it writes in.
const uid_t NOBODY = 65534;

// In a child: gives up root for good, or ends the child with status 126.
void BecomeUnprivileged() {
    if (geteuid() != 0) return;
    if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0) _exit(126);
}

// A fresh folder, and the file named haps in it holding bytes, both owned by
// the user the child becomes.
std::string MakeFolderOfChild(const std::string& bytes) {
    std::string folder = MakeFolder();
    Write(folder + "/haps", bytes);
    if (geteuid() == 0) {
        EXPECT_EQ(chown(folder.c_str(), NOBODY, NOBODY), 0);
        EXPECT_EQ(chown((folder + "/haps").c_str(), NOBODY, NOBODY), 0);
    }
    return folder;
}

// Runs body in a forked child as that user; returns the child's exit status
// (its own, or 0 when body returns), -1 when it did not exit.
int StatusAsUnprivileged(const std::function<void()>& body) {
    pid_t child = fork();
    if (child == 0) {
        BecomeUnprivileged();
        body();
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(OutputFiles, AFolderWithoutRoomForATemporaryIsWrittenInPlace) {
    ResetRun();
    std::string folder = MakeFolderOfChild("old\n");
    ino_t inode = InodeOf(folder + "/haps");
    chmod(folder.c_str(), 0555);
    int status = StatusAsUnprivileged([&] {
        OutputFile file = Output(folder + "/haps", "haplotype file");
        OpenOutputFiles(&file, 1);
        fputs("new\n", file.stream);
        CommitOutputFiles(&file, 1);
    });
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Read(folder + "/haps"), "new\n");
    EXPECT_EQ(InodeOf(folder + "/haps"), inode) << "the file was replaced, not written in place";
    EXPECT_EQ(Names(folder), std::vector<std::string>{"haps"});
    RemoveFolder(folder);
}

TEST(OutputFilesDeathTest, AFileThatMayNotBeWrittenIsNotReplaced) {
    ResetRun();
    std::string folder = MakeFolderOfChild("old\n");
    chmod((folder + "/haps").c_str(), 0444);
    auto openIt = [&] {
        BecomeUnprivileged();
        OutputFile file = Output(folder + "/haps", "haplotype file");
        OpenOutputFiles(&file, 1);
    };
    EXPECT_EXIT(openIt(), ::testing::ExitedWithCode(1), ErrorBlockFor("cannot create haplotype file"));
    EXPECT_EQ(Read(folder + "/haps"), "old\n");
    EXPECT_EQ(Names(folder), std::vector<std::string>{"haps"});
    RemoveFolder(folder);
}

TEST(OutputFiles, ALinkChainLeadsToTheFileThatIsReplaced) {
    ResetRun();
    std::string folder = MakeFolder();
    ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0755), 0);
    Write(folder + "/target", "old\n");
    struct LinkCase {
        const char* label;
        std::vector<std::pair<std::string, std::string>> links;  // name, what it holds
        std::string written;                                     // the file that gets the new content
    };
    const std::vector<LinkCase> cases = {
        {"a relative link", {{"haps", "target"}}, "target"},
        {"an absolute link", {{"haps", folder + "/target"}}, "target"},
        {"a chain through a folder, read from each link's own folder",
         {{"haps", "sub/step"}, {"sub/step", "../target"}},
         "target"},
        {"a dangling link: its target is created", {{"haps", "sub/new"}}, "sub/new"},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.label);
        for (const auto& [name, target] : c.links) ASSERT_EQ(symlink(target.c_str(), (folder + "/" + name).c_str()), 0);
        OutputFile file = Output(folder + "/haps", "haplotype file");
        OpenOutputFiles(&file, 1);
        fputs("new\n", file.stream);
        CommitOutputFiles(&file, 1);
        EXPECT_EQ(Read(folder + "/" + c.written), "new\n");
        for (const auto& [name, target] : c.links) {
            struct stat status;
            EXPECT_TRUE(lstat((folder + "/" + name).c_str(), &status) == 0 && S_ISLNK(status.st_mode))
                << name << " is no longer a link";
            unlink((folder + "/" + name).c_str());
        }
        Write(folder + "/target", "old\n");
        unlink((folder + "/sub/new").c_str());
        EXPECT_EQ(Names(folder + "/sub"), std::vector<std::string>{}) << "a temporary is left";
    }
    rmdir((folder + "/sub").c_str());
    RemoveFolder(folder);
}

mode_t ModeOf(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

TEST(OutputFiles, AReplacedFileKeepsItsModeAndANewOneFollowsTheUmask) {
    ResetRun();
    std::string folder = MakeFolder();
    Write(folder + "/kept", "old\n");
    chmod((folder + "/kept").c_str(), 0604);
    mode_t previous = umask(027);
    OutputFile files[2] = {Output(folder + "/kept", "kept file"), Output(folder + "/new", "new file")};
    OpenOutputFiles(files, 2);
    CommitOutputFiles(files, 2);
    umask(previous);
    EXPECT_EQ(ModeOf(folder + "/kept"), (mode_t)0604);
    EXPECT_EQ(ModeOf(folder + "/new"), (mode_t)0640);
    RemoveFolder(folder);
}

}  // namespace
