// Large runs end to end: folder trees, path lists, resumed runs, runs split into shards.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <thread>

#include "CliRun.h"
#include "codecs/Codecs.h"
#include "base/AtomicFile.h"

using namespace velmora;
using namespace velmora::e2e;
namespace fs = std::filesystem;

namespace {

// Each test gets an input tree and a text-watermark project. Image places images at nested
// relative paths, and Batch builds commands with a chosen result folder under dir.
class ManyImages : public ::testing::Test {
  protected:
    // The process id and test name keep concurrent test runs apart.
    fs::path dir =
        fs::temp_directory_path() / ("velmora_many_" + std::to_string(::getpid()) + "_" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path project = dir / "p.vlp";
    fs::path in = dir / "in";
    void SetUp() override {
        fs::create_directories(in);
        WriteFileAtomically(project,
                            "[Mark]\r\nType=text\r\nFont Name=Arial\r\nFont Size=12\r\nFont Color=clWhite\r\n"
                            "Font Opacity=200\r\nText String=Velmora\r\nPosition=RightDown\r\noutline=1\r\n");
    }
    void TearDown() override { fs::remove_all(dir); }
    // The seed is the length of the relative path. So "a.png" and "b.png" get the same pixels
    // while "sub/a.png" differs; the default size is 48 by 36.
    void Image(const fs::path& relative, int w = 48, int h = 36) {
        const int seed = int(relative.string().size());
        Bitmap b(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                b.SetPixel(
                    x, y,
                    MakeColor(std::uint8_t(x * 7 + seed), std::uint8_t(y * 5), std::uint8_t(90 + seed)));
        // Creates the image's folders first, so names like sub/deep/d.tga work.
        fs::create_directories((in / relative).parent_path());
        SaveImageFile(b, in / relative);
    }
    // "batch --project P --out DIR/OUT REST"
    std::string Batch(const std::string& out, const std::string& rest) {
        // Both paths are quoted for the shell; rest is appended unquoted, so it may hold several
        // options.
        return "batch --project " + Quote(project.string()) + " --out " + Quote((dir / out).string()) + " " +
               rest;
    }
    // A tree whose flat or PNG results collide: a.bmp and a.jpg both give a.png.
    void CollidingTree() {
        // Ten images; the shard test below expects nine saved and one failed when they all become
        // PNG.
        for (const char* name : {"a.jpg", "a.bmp", "b.png", "sub/c.png", "sub/a.png", "sub/deep/d.tga",
                                 "sub/deep/e.png", "z/f.png", "z/g.png", "z/h.gif"})
            Image(name);
    }
};

// Every regular file under `folder` by its relative path, with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    // Only regular files are kept, keyed by their path relative to folder, so nested results
    // compare as strings.
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = ReadWholeFile(e.path());
    return files;
}

// The keys come out sorted, since std::map is ordered.
std::vector<std::string> Keys(const std::map<std::string, std::string>& files) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : files) keys.push_back(k);
    return keys;
}

// Only lines ending in a newline are kept: "a\nb" gives just "a", and "" gives none.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The string value of `key` in one JSON record, unescaped; nullopt when it is null or missing.
std::optional<std::string> Field(const std::string& record, const std::string& key) {
    // Matches only a string value right after the key, so "error":null and a missing key both give
    // nullopt.
    const std::size_t at = record.find("\"" + key + "\":\"");
    if (at == std::string::npos) return std::nullopt;
    std::string value;
    // Skips the quote, key, quote, colon and quote, which is key.size() + 4 characters; for
    // "error" the value starts 9 characters after at. Reading stops at the first unescaped quote.
    for (std::size_t i = at + key.size() + 4; i < record.size() && record[i] != '"'; ++i) {
        if (record[i] != '\\') {
            value += record[i];
            continue;
        }
        const char c = record[++i];
        if (c == 'n')
            value += '\n';
        else if (c == 't')
            value += '\t';
        else if (c == 'u')
            value += char(std::stoi(record.substr(i + 1, 4), nullptr, 16)), i += 4;
        else
            value += c;
    }
    return value;
}

// Two hex digits per byte, so "6162" gives "ab"; an odd last digit is dropped.
std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

}  // namespace

// A recursive run writes its results into in/out with the source tree's layout, skips the text
// file, and is not sent round again by two directory links that lead back up the tree.
TEST_F(ManyImages, RecursiveRunMirrorsTheTreeAndEndsAtLinkLoops) {
    for (const char* name : {"b.png", "A.jpg", "sub/c.png", "sub/deep/d.bmp", "z/e.png"}) Image(name);
    std::ofstream(in / "notes.txt") << "not an image";
    // sub/loop and sub/deep/up both point back at in, so every image could be met again through
    // them.
    fs::create_directory_symlink("..", in / "sub" / "loop");
    fs::create_directory_symlink("../..", in / "sub" / "deep" / "up");
    // The results go inside the tree: a second run must not stamp them again.
    const std::string args = "batch --project " + Quote(project.string()) + " --out " +
                             Quote((in / "out").string()) + " --recursive --folder " + Quote(in.string());
    // Byte order puts A.jpg before b.png.
    const std::string expected = "saved " + (in / "out/A.jpg").string() + "\nsaved " +
                                 (in / "out/b.png").string() + "\nsaved " + (in / "out/sub/c.png").string() +
                                 "\nsaved " + (in / "out/sub/deep/d.bmp").string() + "\nsaved " +
                                 (in / "out/z/e.png").string() + "\nsaved 5, failed 0\n";
    // The second run finds the first run's results in in/out, yet prints the same five lines.
    for (int run = 0; run < 2; ++run) {
        CliRun r = Cli(dir, args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, expected) << "run " << run;
    }
    // Only the five results exist: nothing came through the links or from in/out itself.
    EXPECT_EQ(Keys(Snapshot(in / "out")),
              (std::vector<std::string>{"A.jpg", "b.png", "sub/c.png", "sub/deep/d.bmp", "z/e.png"}));
}

// Names with a space, a newline and a byte that is not UTF-8 come in NUL-separated on standard
// input. The JSON records must identify every source and result exactly.
TEST_F(ManyImages, FilesFromTakesNulSeparatedNamesAndJsonRecordsMatchTheFiles) {
    const std::string odd = "bad\xff.png";  // not UTF-8
    for (const std::string& name :
         std::vector<std::string>{"x/one two.png", "x/new\nline.png", "y/one two.png", "y/" + odd})
        Image(name);
    // The list is built in dir, so sources are relative, like in/x/one two.png. LC_ALL=C sorts
    // them by bytes, so in/x/new\nline.png comes first, since the newline byte is below 'o'.
    const std::string list =
        "cd " + Quote(dir.string()) + " && find in -type f -print0 | LC_ALL=C sort -z | ";

    // Flat: y/one two.png wants the result x/one two.png took.
    CliRun r = Cli(dir, Batch("flat", "--json --files-from - -0"), list);
    EXPECT_EQ(r.status, 1) << r.err;
    // In JSON mode the failure shows up in a record, not on standard error.
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> records = Lines(r.out);
    // Four image records and the summary.
    ASSERT_EQ(records.size(), 5u) << r.out;
    EXPECT_EQ(records[4], "{\"saved\":3,\"failed\":1,\"skipped\":0}");
    const std::vector<std::string> sources{"in/x/new\nline.png", "in/x/one two.png", "in/y/" + odd,
                                           "in/y/one two.png"};
    std::vector<std::string> saved;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string& record = records[i];
        EXPECT_EQ(record.rfind("{\"index\":" + std::to_string(i) + ",", 0), 0u) << record;
        // A record may carry a name as hex or as a string; either one decodes to the same bytes.
        const std::string source = Field(record, "source_hex") ? FromHex(*Field(record, "source_hex"))
                                                               : Field(record, "source").value_or("");
        EXPECT_EQ(source, sources[i]);
        const std::string output = Field(record, "output_hex") ? FromHex(*Field(record, "output_hex"))
                                                               : Field(record, "output").value_or("");
        EXPECT_EQ(fs::path(output).filename(), fs::path(sources[i]).filename());
        // The first three were saved. The fourth, in/y/one two.png, lost its result to in/x/one
        // two.png.
        if (i < 3) {
            EXPECT_NE(record.find("\"error\":null"), std::string::npos) << record;
            // 48 is Image's default width, since no resize was asked for.
            EXPECT_EQ(LoadBitmap(output).Width(), 48);
            saved.push_back(fs::path(output).filename().string());
        } else {
            EXPECT_EQ(Field(record, "error"),
                      "the result " + output + " is already the result of " + "in/x/one two.png in this run");
        }
    }
    std::sort(saved.begin(), saved.end());
    // The flat folder holds just the three saved names.
    EXPECT_EQ(Keys(Snapshot(dir / "flat")), saved);

    // With --base the results keep their folders, so nothing collides.
    r = Cli(dir, Batch("kept", "--files-from - -0 --base in"), list);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Keys(Snapshot(dir / "kept")),
              (std::vector<std::string>{"x/new\nline.png", "x/one two.png", "y/" + odd, "y/one two.png"}));

    // A listed image outside --base stops the run before any image.
    r = Cli(dir, Batch("outside", "--files-from - -0 --base in/x"), list);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "velmora-cli: batch: in/y/" + odd + " is not under the base folder " +
                         (dir / "in/x").string() + "\n");
    // The folder holds no file.
    EXPECT_EQ(Keys(Snapshot(dir / "outside")), std::vector<std::string>{});
}

// A run killed with SIGKILL leaves only whole results, and --skip-existing finishes it to match an
// uninterrupted run. A project newer than the results makes them all be redone.
TEST_F(ManyImages, SkipExistingFinishesARunKilledWithSigkill) {
    const int count = 40;
    for (int i = 0; i < count; ++i) Image("img" + std::to_string(100 + i) + ".png", 400, 300);
    const std::string folder = " --folder " + Quote(in.string());
    // The reference results from a run that is never interrupted.
    ASSERT_EQ(Cli(dir, Batch("whole", "--jobs 2" + folder)).status, 0);

    // Killed once a few results are out, then started again.
    const std::string command = "exec " + CliBinary() + " " + Batch("out", "--jobs 2" + folder) + " >" +
                                Quote((dir / "killed.txt").string()) + " 2>&1";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Polls every 2 ms for three lines and gives up after 60 seconds, then kills in either case.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream log(dir / "killed.txt");
        const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        if (std::count(text.begin(), text.end(), '\n') >= 3) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);

    // The second run into the same folder skips results that are already there.
    CliRun r = Cli(dir, Batch("out", "--jobs 2 --skip-existing" + folder));
    EXPECT_EQ(r.status, 0) << r.err;
    std::smatch m;
    const std::string summary = Lines(r.out).back();
    ASSERT_TRUE(std::regex_match(summary, m, std::regex("saved (\\d+), failed 0(, skipped (\\d+))?")))
        << summary;
    // Group 3 is the skipped count, absent when nothing was skipped. The three lines seen before
    // the kill mean at least three results existed.
    EXPECT_GE(m[3].matched ? std::stoi(m[3]) : 0, 3) << summary;
    // Saved plus skipped covers all 40, with none failed.
    EXPECT_EQ(std::stoi(m[1]) + (m[3].matched ? std::stoi(m[3]) : 0), count) << summary;
    // The same paths and bytes as the whole run, so no half-written result or temporary file from
    // the killed run survives.
    EXPECT_EQ(Snapshot(dir / "out"), Snapshot(dir / "whole"));  // every result whole, nothing else left

    // A project changed since makes every result stale.
    fs::last_write_time(project, fs::file_time_type::clock::now() + std::chrono::seconds(5));
    r = Cli(dir, Batch("out", "--skip-existing" + folder));
    // There is no skipped clause: all 40 are redone.
    EXPECT_EQ(Lines(r.out).back(), "saved " + std::to_string(count) + ", failed 0");
}

// Three shards run at once into one folder must leave the same files as one run and, taken
// together, the same JSON records.
TEST_F(ManyImages, ShardsTogetherGiveOneRunByteForByte) {
    CollidingTree();
    const std::string args = "--json --format png --recursive --folder " + Quote(in.string());
    CliRun one = Cli(dir, Batch("one", args));
    // a.jpg and a.bmp both become a.png, so one image fails and the status is 1.
    EXPECT_EQ(one.status, 1);

    // Three shards at once into one folder.
    std::string shards = "(";
    for (int k = 1; k <= 3; ++k)
        shards += CliBinary() + " " + Batch("three", args + " --shard " + std::to_string(k) + "/3") + " >" +
                  Quote((dir / ("shard" + std::to_string(k))).string()) + " & ";
    // In the shell, wait with no operands returns 0, so this checks only that the subshell ran,
    // not each shard's status.
    ASSERT_EQ(std::system((shards + "wait)").c_str()), 0);

    EXPECT_EQ(Snapshot(dir / "three"), Snapshot(dir / "one"));
    // The records of the shards, in list order, are the records of the one run.
    std::map<int, std::string> records;
    for (int k = 1; k <= 3; ++k)
        for (std::string line : Lines(ReadWholeFile(dir / ("shard" + std::to_string(k))))) {
            // Shard summaries are skipped; only per-image records are merged.
            if (line.rfind("{\"index\":", 0) != 0) continue;
            // The records name the shard's folder, so three is rewritten to one before comparing
            // them with the one run.
            for (std::size_t at; (at = line.find((dir / "three").string())) != std::string::npos;)
                line.replace(at, (dir / "three").string().size(), (dir / "one").string());
            // substr(9) drops {"index":, and stoi stops at the comma, so records are keyed by list
            // index.
            records[std::stoi(line.substr(9))] = line;
        }
    std::string merged;
    for (const auto& [index, line] : records) merged += line + "\n";
    // The merged records plus one summary must equal the one run's whole output, so every shard
    // numbers its records by the whole list.
    EXPECT_EQ(merged + "{\"saved\":9,\"failed\":1,\"skipped\":0}\n", one.out);
}

// The same tree, split four ways by GNU Parallel with two jobs at a time, must give the one run's
// files.
TEST_F(ManyImages, TheGnuParallelRecipeGivesOneRunsResults) {
    if (std::system("parallel --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "GNU Parallel is not installed";
    CollidingTree();
    const std::string args = "--format png --recursive --folder " + Quote(in.string());
    // Its status is not checked; the collision makes it 1.
    Cli(dir, Batch("one", args));
    // As in the README, with two local job slots instead of hosts.
    CliRun r = Cli(dir, Batch("par", args + " --shard {}/4") + " ::: 1 2 3 4", "parallel --will-cite -j 2 ");
    // GNU Parallel exits with the number of failed jobs, here one.
    EXPECT_EQ(r.status, 1) << r.err;  // the one collision fails in one shard
    EXPECT_EQ(Snapshot(dir / "par"), Snapshot(dir / "one"));
}
