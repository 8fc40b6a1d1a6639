#include "base/AtomicFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "base/Error.h"

using namespace velmora;
namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path = fs::temp_directory_path() /
                    ("velmora_atomic_" + std::to_string(::getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A process id that no process has any more.
pid_t DeadPid() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// A file name from parts, built by appending: GCC 12 warns falsely (-Wrestrict) about
// "literal" + std::string at -O3.
std::string Joined(std::initializer_list<std::string> parts) {
    std::string name;
    for (const std::string& part : parts) name += part;
    return name;
}

}  // namespace

TEST(AtomicFile, NewFilesFollowTheUmaskAndReplacedFilesKeepTheirMode) {
    const mode_t mask = ::umask(022);  // the test runs alone here: reading the mask this way is safe
    ::umask(mask);
    EXPECT_EQ(ProcessUmask(), mask);

    TempDir dir;
    struct Case {
        int existing;  // -1: no file yet
        mode_t expected;
    } cases[] = {{-1, mode_t(0666 & ~mask)}, {0600, 0600}, {0755, 0755}, {0640, 0640}, {0666, 0666}};
    int n = 0;
    for (const Case& c : cases) {
        const fs::path file = dir.path / Joined({"f", std::to_string(n++)});
        if (c.existing >= 0) {
            WriteFileAtomically(file, "old");
            ASSERT_EQ(::chmod(file.c_str(), mode_t(c.existing)), 0);
        }
        WriteFileAtomically(file, "new");
        EXPECT_EQ(ReadWholeFile(file), "new");
        EXPECT_EQ(ModeOf(file), c.expected) << "existing " << std::oct << c.existing;
    }

    // Saves from several threads at once: every one gets the mode a new file gets.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&dir, t] {
            for (int i = 0; i < 100; ++i)
                WriteFileAtomically(dir.path / Joined({"t", std::to_string(t), "_", std::to_string(i)}), "x");
        });
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(ModeOf(dir.path / Joined({"t", std::to_string(t), "_", std::to_string(i)})), mode_t(0666 & ~mask));
}

TEST(AtomicFile, AnUnfinishedWriteLeavesNothingAndKeepsTheOldFile) {
    TempDir dir;
    WriteFileAtomically(dir.path / "keep", "old");
    {
        AtomicFile file(dir.path / "keep");
        file.Write("half of the new");
        // An anonymous file has no name until it is complete.
        if (file.TemporaryPath().empty()) {
            EXPECT_EQ(FilesIn(dir.path), std::vector<std::string>{"keep"});
        }
        AtomicFile fresh(dir.path / "fresh");
        fresh.Write("x");
    }
    EXPECT_EQ(FilesIn(dir.path), std::vector<std::string>{"keep"});
    EXPECT_EQ(ReadWholeFile(dir.path / "keep"), "old");
}

// Only this host's temporary files whose process is gone are removed: other hosts may be writing
// into the same shared folder, and a running process's files are in use.
TEST(AtomicFile, LeftoversOfDeadProcessesOfThisHostAreRemoved) {
    TempDir dir;
    const std::string own = TemporaryNamePrefix();
    const std::string dead = std::to_string(DeadPid());
    const std::vector<std::string> kept = {
        own + "1-abc123",                       // pid 1 runs
        own + std::to_string(::getpid()) + "-abc123",  // this process
        ".velmora-otherhost-" + dead + "-abc123",     // another host's: its pid means nothing here
        own + dead + "-abc12",                  // not a name this program makes
        own + dead + "-abc123.png",
        "photo.jpg",
    };
    // Made directly: the first atomic write into a folder is what looks for leftovers.
    auto touch = [&](const std::string& name) { ::close(::open((dir.path / name).c_str(), O_CREAT | O_WRONLY, 0600)); };
    for (const std::string& name : kept) touch(name);
    touch(own + dead + "-abc123");
    fs::create_directories(dir.path / (own + dead + "-dir123"));

    WriteFileAtomically(dir.path / "result.png", "new");
    std::vector<std::string> expected = kept;
    expected.push_back("result.png");
    expected.push_back(own + dead + "-dir123");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesIn(dir.path), expected);
}

TEST(AtomicFile, OnlyRegularFilesAreRead) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir.path / "fifo").c_str(), 0600), 0);
    fs::create_directories(dir.path / "folder");
    struct Case {
        fs::path path;
        std::string pattern, reason;
    } cases[] = {
        {dir.path / "fifo", "Cannot read {1}: {2}", "not a regular file"},
        {dir.path / "folder", "Cannot read {1}: {2}", "Is a directory"},
        {dir.path / "missing", "Cannot open {1}: {2}", "No such file or directory"},
    };
    for (const Case& c : cases) {
        try {
            ReadWholeFile(c.path);
            ADD_FAILURE() << c.path;
        } catch (const Error& e) {
            EXPECT_EQ(e.Parts().pattern, c.pattern);
            EXPECT_EQ(e.Parts().parts, (std::vector<std::string>{c.path.string(), c.reason}));
            EXPECT_EQ(std::string(e.what()), c.pattern.substr(0, 12) + c.path.string() + ": " + c.reason);
        }
    }
}

TEST(ErrorMessage, PartsFillThePatternOnce) {
    EXPECT_STREQ(Error("Cannot read {1}: {2}", {"a{2}.png", "b"}).what(), "Cannot read a{2}.png: b");
    EXPECT_STREQ(Error("50% {1} {x} {3}", {"done"}).what(), "50% done {x} {3}");
    EXPECT_STREQ(Error(std::string("plain {1}")).what(), "plain {1}");
}
