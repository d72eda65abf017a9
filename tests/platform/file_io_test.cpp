// The file layer: what reads take and refuse, how a write replaces its file
// (links, modes, refusals, planted names, long names, the file-size limit),
// and that every failing step of a write leaves the old file as it was.
#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <ctime>

#include "tests/support/file_fault.h"
#include "tests/support/fixture.h"

namespace pulsebook {
namespace {

namespace fs = std::filesystem;
using test::Why;

// Follows links, so a link reports the mode of its target. The mask keeps the permission, set-id
// and sticky bits and drops the file type.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Looks at the name itself without following it, so a link whose target does not exist counts as a
// link too.
bool IsLink(const std::string& path) { return fs::is_symlink(fs::symlink_status(path)); }

// The names in `dir`, hidden ones included: a temporary file left behind shows here.
std::vector<std::string> Names(const test::CScratchDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted to make lists
    // comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// ---------------------------------------------------------------- reading

TEST(FileRead, RegularFilesAreReadWholeAndAnythingElseIsRefusedWithItsReason) {
    test::CScratchDir dir;
    const std::string bytes = std::string("a\r\nb\0c", 6) + std::string(200000, 'x');
    dir.Write("f.txt", bytes);
    ASSERT_EQ(::symlink("f.txt", dir.File("link").c_str()), 0);
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
    for (const auto& name : {"f.txt", "link"}) {
        EXPECT_EQ(ReadWholeFile(dir.File(name)), bytes) << name;
    }
    dir.Write("empty", "");
    EXPECT_EQ(ReadWholeFile(dir.File("empty")), "");

    struct Case {
        std::string path, reason;
    } cases[] = {
        {dir.File("missing"), "No such file or directory"},
        {dir.File("f.txt/x"), "Not a directory"},
        {dir.Path().string(), "Is a directory"},
        {dir.File("fifo"), "is a FIFO, not a regular file"},
        {"/dev/zero", "is a character device, not a regular file"},
        {"/dev/null", "is a character device, not a regular file"},
    };
    for (const auto& c : cases) {
        // A FIFO would block the read for good: in a child that the alarm ends
        // should it ever wait.
        EXPECT_EXIT(
            {
                ::alarm(10);
                const bool refused = Why(ReadWholeFile(c.path)) == c.path + ": " + c.reason;
                const bool openRefused = Why(OpenRegularFile(c.path)) == c.path + ": " + c.reason;
                std::_Exit(refused && openRefused ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << c.path;
        if (HasFailure()) continue;  // the read may hang here: the child said enough
        EXPECT_EQ(Why(ReadWholeFile(c.path)), c.path + ": " + c.reason);
        EXPECT_EQ(Why(ReadWholeFileBlock(c.path)), c.path + ": " + c.reason);
    }
    EXPECT_EQ(Why(ReadWholeFile("")), "\"\": No such file or directory");
}

// Each call answers for itself: a failure before is not told again by a
// success after it, nor a reason of one file by a failure of another.
TEST(FileRead, EachReasonBelongsToTheCallThatFailed) {
    test::CScratchDir dir;
    dir.Write("here", "x");
    const auto missing = ReadWholeFile(dir.File("missing"));
    const auto here = ReadWholeFile(dir.File("here"));
    const auto folder = WriteFileAtomic(dir.Path().string(), "x");
    EXPECT_EQ(Why(missing), dir.File("missing") + ": No such file or directory");
    EXPECT_EQ(Why(here), "");
    EXPECT_EQ(Why(folder), dir.Path().string() + ": Is a directory");
}

TEST(FileRead, AFileLargerThanTheLimitIsRefusedBeforeAnyOfItIsRead) {
    test::CScratchDir dir;
    const std::string big = dir.File("big");
    dir.Write("big", "");
    fs::resize_file(big, kMaxFileBytes + 1);  // sparse: no disk, and no memory unless read
    EXPECT_EQ(Why(ReadWholeFile(big)), big + ": File too large (more than 256 MiB)");
}

// The address and thread sanitizers both map a shadow of the address space.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerShadow = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitizerShadow = true;
#else
constexpr bool kSanitizerShadow = false;
#endif
#else
constexpr bool kSanitizerShadow = false;
#endif

// A file within the size limit but beyond what the process may allocate is a
// file that cannot be read, not an exception for the caller.
TEST(FileRead, AFileTooBigForTheMemoryLeftIsRefused) {
    if (kSanitizerShadow) GTEST_SKIP() << "the sanitizer reserves more address space than any limit leaves";
    test::CScratchDir dir;
    const std::string big = dir.File("big");
    dir.Write("big", "");
    fs::resize_file(big, 200u << 20);
    EXPECT_EXIT(
        {
            long pages = 0;
            if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
                std::fclose(statm);
            }
            rlimit limit{};
            ::getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (64u << 20);
            ::setrlimit(RLIMIT_AS, &limit);
            const bool refused = Why(ReadWholeFile(big)) == big + ": Cannot allocate memory";
            std::_Exit(refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Big files are read in ranges side by side: every size about the range
// and the threshold comes back byte for byte, through both reads.
TEST(FileRead, BigFilesComeBackByteForByte) {
    test::CScratchDir dir;
    std::string pattern;
    for (int i = 0; i < 251; ++i) pattern += static_cast<char>(i * 7 + 3);
    for (size_t size : {size_t{0}, (size_t{4} << 20) - 1, size_t{4} << 20, (size_t{9} << 20) + 123}) {
        std::string bytes;
        bytes.reserve(size);
        while (bytes.size() < size) bytes += pattern;
        bytes.resize(size);
        ASSERT_TRUE(WriteFileAtomic(dir.File("big"), bytes));
        const auto block = ReadWholeFileBlock(dir.File("big"));
        ASSERT_TRUE(block) << size;
        EXPECT_TRUE(block->View() == bytes) << size;
        const auto text = ReadWholeFile(dir.File("big"));
        ASSERT_TRUE(text) << size;
        EXPECT_TRUE(*text == bytes) << size;
    }
}

TEST(FileRead, OpenRegularFileReadsFromTheStart) {
    test::CScratchDir dir;
    dir.Write("p.txt", "41 54\n");
    const Result<std::FILE*> opened = OpenRegularFile(dir.File("p.txt"));
    ASSERT_TRUE(opened) << Why(opened);
    std::FILE* f = *opened;
    ASSERT_NE(f, nullptr);
    char buffer[16] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, f), 6u);
    EXPECT_STREQ(buffer, "41 54\n");
    std::fclose(f);
}

// ---------------------------------------------------------------- writing

TEST(FileWrite, ALinkIsWrittenThroughToItsFinalTargetAndStaysALink) {
    test::CScratchDir dir;
    fs::create_directories(dir.File("sub"));
    dir.Write("sub/real.sbs", "old");
    ASSERT_EQ(::symlink("sub/real.sbs", dir.File("rel").c_str()), 0);             // relative to its folder
    ASSERT_EQ(::symlink(dir.File("rel").c_str(), dir.File("chain").c_str()), 0);  // a link to a link
    ASSERT_EQ(::symlink("../sub/real.sbs", dir.File("sub/up").c_str()), 0);
    ASSERT_EQ(::symlink("new.sbs", dir.File("dangling").c_str()), 0);

    struct Case {
        const char* link;
        const char* target;
    } cases[] = {
        {"rel", "sub/real.sbs"}, {"chain", "sub/real.sbs"}, {"sub/up", "sub/real.sbs"}, {"dangling", "new.sbs"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const std::string text = std::string("through ") + c.link;
        const auto written = WriteFileAtomic(dir.File(c.link), text);
        ASSERT_TRUE(written) << Why(written);
        EXPECT_TRUE(IsLink(dir.File(c.link)));
        EXPECT_EQ(dir.Read(c.target), text);
        EXPECT_FALSE(IsLink(dir.File(c.target)));
    }
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"chain", "dangling", "new.sbs", "rel", "sub"}));

    ASSERT_EQ(::symlink("loop2", dir.File("loop1").c_str()), 0);
    ASSERT_EQ(::symlink("loop1", dir.File("loop2").c_str()), 0);
    EXPECT_EQ(Why(WriteFileAtomic(dir.File("loop1"), "x")), dir.File("loop1") + ": " + std::strerror(ELOOP));
}

TEST(FileWrite, TheOldModeIsKeptAndANewFileGetsTheUmasks) {
    test::CScratchDir dir;
    for (mode_t mode : {0600, 0640, 0755, 0664}) {
        SCOPED_TRACE(mode);
        dir.Write("f", "old");
        ASSERT_EQ(::chmod(dir.File("f").c_str(), mode), 0);
        const auto written = WriteFileAtomic(dir.File("f"), "new");
        ASSERT_TRUE(written) << Why(written);
        EXPECT_EQ(ModeOf(dir.File("f")), mode);
        EXPECT_EQ(dir.Read("f"), "new");
    }
    const mode_t mask = ::umask(027);
    ASSERT_TRUE(WriteFileAtomic(dir.File("fresh"), "new"));
    ::umask(mask);
    EXPECT_EQ(ModeOf(dir.File("fresh")), 0640u);
}

TEST(FileWrite, RootKeepsTheOldOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
    test::CScratchDir dir;
    dir.Write("f", "old");
    // The write replaces the file with a new one, and a file created by root belongs to root. Ids
    // other than root's show whether the owner and group were carried over.
    ASSERT_EQ(::chown(dir.File("f").c_str(), 4321, 4322), 0);
    ASSERT_TRUE(WriteFileAtomic(dir.File("f"), "new"));
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("f").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
}

// Targets a write may not replace: each is refused with its reason, is left
// exactly as it was, and nothing is left beside it.
TEST(FileWrite, WhatMayNotBeReplacedIsRefusedAndLeftAsItWas) {
    test::CScratchDir dir;
    dir.Write("readonly", "old");
    ASSERT_EQ(::chmod(dir.File("readonly").c_str(), 0444), 0);
    dir.Write("linked", "old");
    ASSERT_EQ(::link(dir.File("linked").c_str(), dir.File("second").c_str()), 0);
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/null", dir.File("null").c_str()), 0);
    fs::create_directories(dir.File("folder"));
    const auto before = Names(dir);

    struct Case {
        std::string name, reason;
    } cases[] = {
        // Refused for root too: the check is the permission bits, not the kernel's EACCES.
        {"readonly", "Permission denied (the file is read-only)"},
        {"linked", "the file has 2 hard links; saving would separate them, so it is not replaced"},
        {"fifo", "is a FIFO, not a regular file"},
        {"null", "is a character device, not a regular file"},
        {"folder", "Is a directory"},
        {"missing/f", "No such file or directory"},
        {"readonly/f", "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Why(WriteFileAtomic(dir.File(c.name), "new")), dir.File(c.name) + ": " + c.reason);
    }
    EXPECT_EQ(Names(dir), before);
    EXPECT_EQ(dir.Read("readonly"), "old");
    EXPECT_EQ(ModeOf(dir.File("readonly")), 0444u);
    EXPECT_EQ(dir.Read("linked"), "old");
    EXPECT_EQ(fs::hard_link_count(dir.File("linked")), 2u);
    EXPECT_TRUE(fs::is_fifo(dir.File("fifo")));
    EXPECT_TRUE(IsLink(dir.File("null")));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(Why(WriteFileAtomic("", "new")), "\"\": No such file or directory");
}

TEST(FileWrite, APlantedLinkAtATemporaryNameIsNeverWrittenThrough) {
    test::CScratchDir dir;
    dir.Write("w.sbs", "old");
    dir.Write("victim", "keep");
    // The names a write beside w.sbs could once be predicted to use.
    for (const std::string& suffix : {".pbtmp" + std::to_string(::getpid()), std::string(".tmp"), std::string("~")})
        ASSERT_EQ(::symlink(dir.File("victim").c_str(), (dir.File("w.sbs") + suffix).c_str()), 0);
    const auto written = WriteFileAtomic(dir.File("w.sbs"), "new");
    ASSERT_TRUE(written) << Why(written);
    EXPECT_EQ(dir.Read("w.sbs"), "new");
    EXPECT_FALSE(IsLink(dir.File("w.sbs")));
    EXPECT_EQ(dir.Read("victim"), "keep");
    EXPECT_EQ(Names(dir).size(), 5u);
}

// A process id that no process has: a child's, once it is waited for.
long GonePid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// A file untouched for `seconds`.
void Age(const std::string& path, long seconds) {
    const timespec times[2] = {{std::time(nullptr) - seconds, 0}, {std::time(nullptr) - seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// What a killed save left of a target goes with the next write to it, or with
// RemoveLeftoverTemporaries; only that: a running process's, a fresh one,
// another target's, a folder, a link and a name of the old kind stay.
TEST(FileWrite, TheNextWriteRemovesWhatAKilledWriteOfItsTargetLeft) {
    const long gone = GonePid();
    ASSERT_NE(::kill(static_cast<pid_t>(gone), 0), 0);
    struct Case {
        const char* name;
        std::string file;  // beside w.sbs
        long age;
        bool removed;
    } cases[] = {
        {"a gone process's, over a minute old", TemporaryNameStart("w.sbs", gone) + "abcdefgh", 61, true},
        {"a gone process's, not a minute old", TemporaryNameStart("w.sbs", gone) + "abcdefgi", 5, false},
        {"a running process's", TemporaryNameStart("w.sbs", ::getpid()) + "abcdefgj", 3600, false},
        {"another target's", TemporaryNameStart("x.sbs", gone) + "abcdefgk", 3600, false},
        {"the old kind of name (no process in it)", ".pulsebook-AbCdEfGhIj", 3600, false},
        {"a link of that name", TemporaryNameStart("w.sbs", gone) + "link0000", 3600, false},
        {"a folder of that name", TemporaryNameStart("w.sbs", gone) + "folder00", 3600, false},
    };
    for (const bool byWrite : {true, false}) {
        test::CScratchDir dir;
        dir.Write("w.sbs", "old");
        dir.Write("victim", "keep");
        for (const auto& c : cases) {
            const std::string path = dir.File(c.file);
            if (c.file.ends_with("link0000"))
                ASSERT_EQ(::symlink(dir.File("victim").c_str(), path.c_str()), 0);
            else if (c.file.ends_with("folder00"))
                fs::create_directory(path);
            else
                dir.Write(c.file, "half a save");
            Age(path, c.age);
        }
        if (byWrite) {
            ASSERT_TRUE(WriteFileAtomic(dir.File("w.sbs"), "new"));
            EXPECT_EQ(dir.Read("w.sbs"), "new");
        } else {
            const auto removed = RemoveLeftoverTemporaries(dir.File("w.sbs"));
            ASSERT_TRUE(removed);
            EXPECT_EQ(*removed, std::vector<std::string>{dir.File(cases[0].file)});
            EXPECT_EQ(dir.Read("w.sbs"), "old");
        }
        for (const auto& c : cases)
            EXPECT_EQ(!fs::exists(fs::symlink_status(dir.File(c.file))), c.removed)
                << c.name << (byWrite ? " (write)" : "");
        EXPECT_EQ(dir.Read("victim"), "keep");
        EXPECT_EQ(Names(dir).size(), 2u + std::size(cases) - 1) << "nothing else is left or made";
    }
}

TEST(FileWrite, TargetNamesUpToTheLongestAllowedAreWritten) {
    test::CScratchDir dir;
    const long nameMax = ::pathconf(dir.Path().c_str(), _PC_NAME_MAX);
    ASSERT_GE(nameMax, 255);
    for (size_t length = 240; length <= 255; ++length) {
        const std::string name(length, 'n');
        EXPECT_EQ(Why(WriteFileAtomic(dir.File(name), "first")), "") << length;
        ASSERT_EQ(Why(WriteFileAtomic(dir.File(name), "second")), "") << length;
        EXPECT_EQ(dir.Read(name), "second");
    }
    EXPECT_EQ(Names(dir).size(), 16u);
}

// Past RLIMIT_FSIZE the kernel sends SIGXFSZ, which by default ends the
// process on the spot. In a child with the signal at its default: the write
// must fail, keep the old file and leave nothing beside it.
TEST(FileWrite, AWritePastTheFileSizeLimitFailsInsteadOfEndingTheProcess) {
    test::CScratchDir dir;
    dir.Write("w.sbs", "old");
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 1000;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const bool told = Why(WriteFileAtomic(dir.File("w.sbs"), std::string(5000, 'x'))) ==
                              dir.File("w.sbs") + ": File too large";
            std::_Exit(told ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(dir.Read("w.sbs"), "old");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"w.sbs"});
}

// ---------------------------------------------------------------- failing each step

TEST(FileWrite, EveryFailingStepLeavesTheOldFileAndNoTemporaryFile) {
    test::CScratchDir dir;
    const std::string old = "old text\r\n";
    const std::string text(3 * kWriteChunk + 5, 'y');  // four writes
    std::map<FileStep, int> failed;
    for (int n = 0;; ++n) {
        dir.Write("w.sbs", old);
        ASSERT_EQ(::chmod(dir.File("w.sbs").c_str(), 0640), 0);
        test::CFailNthStep fault(n);
        const Result<void> written = WriteFileAtomic(dir.File("w.sbs"), text);
        if (!fault.Fired(n)) {
            // Past the last step: the write went through.
            EXPECT_TRUE(written) << Why(written);
            EXPECT_EQ(dir.Read("w.sbs"), text);
            break;
        }
        const FileStep step = fault.seen.back();
        SCOPED_TRACE(std::string("step ") + std::to_string(n) + ": " + FileStepName(step));
        ++failed[step];
        EXPECT_EQ(Why(written), dir.File("w.sbs") + ": " + std::strerror(EIO));
        EXPECT_EQ(dir.Read("w.sbs"), old);
        EXPECT_EQ(ModeOf(dir.File("w.sbs")), 0640u);
        EXPECT_EQ(Names(dir), std::vector<std::string>{"w.sbs"});
    }
    EXPECT_EQ(failed, (std::map<FileStep, int>{{FileStep::Open, 1},
                                               {FileStep::Write, 4},
                                               {FileStep::Chmod, 1},
                                               {FileStep::Sync, 1},
                                               {FileStep::Close, 1},
                                               {FileStep::Rename, 1}}));
    // A new file has no mode to take over, and a failure leaves no file at all.
    {
        test::CFailNthStep fault(1);
        EXPECT_FALSE(WriteFileAtomic(dir.File("fresh"), "x"));
        EXPECT_EQ(fault.seen, (std::vector<FileStep>{FileStep::Open, FileStep::Write}));
    }
    EXPECT_FALSE(fs::exists(dir.File("fresh")));
}

// ---------------------------------------------------------------- streams

TEST(ReadStreamBounded, TakesAStreamUpToItsLimitAndRefusesMore) {
    struct Case {
        std::string text;
        size_t limit;
        bool taken;
    } cases[] = {
        {"", 0, true},
        {"abc", 3, true},
        {"abcd", 3, false},
        {std::string(kWriteChunk * 2 + 5, 'x'), kWriteChunk * 2 + 5, true},
        {std::string(kWriteChunk * 2 + 6, 'x'), kWriteChunk * 2 + 5, false},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        const auto read = ReadStreamBounded(in, "standard input", c.limit);
        ASSERT_EQ(read.has_value(), c.taken) << c.text.size() << " of " << c.limit;
        if (c.taken)
            EXPECT_EQ(*read, c.text);
        else
            EXPECT_EQ(read.error().message, "standard input: " + std::string(std::strerror(EFBIG)) + " (more than " +
                                                std::to_string(c.limit) + " bytes)");
    }
    std::istringstream big(std::string((size_t{1} << 20) + 1, 'x'));
    EXPECT_EQ(ReadStreamBounded(big, "-", size_t{1} << 20).error().message,
              "-: " + std::string(std::strerror(EFBIG)) + " (more than 1 MiB)");
}

// ---------------------------------------------------------------- same file

TEST(SameFile, NamesOfOneFileThroughPathsAndLinks) {
    test::CScratchDir dir;
    fs::create_directories(dir.File("sub"));
    dir.Write("a", "x");
    // The same content as "a", so the comparison below can tell them apart by identity alone.
    dir.Write("b", "x");
    ASSERT_EQ(::symlink("a", dir.File("soft").c_str()), 0);
    ASSERT_EQ(::link(dir.File("a").c_str(), dir.File("hard").c_str()), 0);
    EXPECT_TRUE(SameFile(dir.File("a"), dir.File("a")));
    EXPECT_TRUE(SameFile(dir.File("a"), dir.File("sub/../a")));
    EXPECT_TRUE(SameFile(dir.File("soft"), dir.File("a")));
    // A hard link is a second name for the same file with no link to follow, so comparing resolved
    // paths would not be enough here.
    EXPECT_TRUE(SameFile(dir.File("hard"), dir.File("a")));
    EXPECT_FALSE(SameFile(dir.File("a"), dir.File("b")));
    EXPECT_FALSE(SameFile(dir.File("a"), dir.File("missing")));
    // Two equal paths are not the same file when nothing exists there, so a caller cannot take a
    // false result to mean that the names differ.
    EXPECT_FALSE(SameFile(dir.File("missing"), dir.File("missing")));
}

}  // namespace
}  // namespace pulsebook
