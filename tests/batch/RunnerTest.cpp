/*
 * Tests the batch runner through its two entry points: RunImages over a fixed list with a renderer
 * factory and a report callback, and Runner, whose Run asks a next callback for each image, makes
 * renderers through makeRenderer, and reports through started and finished until the count is used
 * up or RequestStop is called. Helpers make solid pictures, a renderer that draws nothing and one
 * that throws for one chosen width. RunList gathers the reported indices and error texts in the
 * order the reports arrive. PlanResults is checked against the run's own refusals, and
 * skipExisting with newerThan against result and source file times.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "batch/Runner.h"
#include "codecs/Codecs.h"
#include "base/AtomicFile.h"
#include "base/Error.h"

using namespace velmora;
using namespace velmora::batch;
namespace fs = std::filesystem;

namespace {

// The folder name joins the process id and the current test's name, so each test, and each
// concurrent test process, works in its own folder; the destructor removes it with everything left
// inside.
struct TempDir {
    fs::path path = fs::temp_directory_path() /
                    ("velmora_runner_" + std::to_string(::getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

// Count is 0 and Render gives an empty layer, so an image run with this renderer is only loaded,
// resized by the settings and saved.
class NoMarks final : public LayerRenderer {
public:
    std::size_t Count() const override { return 0; }
    Layer Render(std::size_t, int, int) override { return {}; }
};

// Fails the image whose width is `failWidth` by throwing what `kind` says.
class Throwing final : public LayerRenderer {
public:
    // Count is 1 so the pipeline calls Render once per image; only the image whose width equals
    // failWidth throws. Kind 0 throws std::runtime_error, 1 std::bad_alloc, 2 a plain int, and any
    // other value an Error with an empty pattern.
    Throwing(int failWidth, int kind) : failWidth_(failWidth), kind_(kind) {}
    std::size_t Count() const override { return 1; }
    Layer Render(std::size_t, int w, int) override {
        if (w == failWidth_) {
            if (kind_ == 0) throw std::runtime_error("plain exception");
            if (kind_ == 1) throw std::bad_alloc();
            if (kind_ == 2) throw 42;
            throw Error("");
        }
        return {};
    }

private:
    int failWidth_, kind_;
};

// The records list is ignored; every call makes a new NoMarks.
RendererFactory NoMarksFactory() {
    return [](const marks::MarksList&) { return std::make_unique<NoMarks>(); };
}

// Creates the parent folders first, then saves a solid width x 4 image. The width is what lets
// Throwing pick one image out of a list, e.g. width 6 for img1 when widths run 5 + i.
void Picture(const fs::path& path, int width = 6) {
    fs::create_directories(path.parent_path());
    SaveImageFile(Bitmap(width, 4, MakeColor(10, 20, 30)), path);
}

// order holds ImageOutcome::index per report as it arrives; errors holds the matching error text
// at the same position, not indexed by image.
struct Seen {
    std::vector<std::size_t> order;
    std::vector<std::string> errors;  // per image, empty when saved
};

// Forwards to RunImages and records every outcome; the totals are copied out only when the caller
// passes a place for them.
Seen RunList(const std::vector<fs::path>& sources, const fs::path& out, const RunSettings& settings, RunOptions options,
         RunTotals* totals = nullptr, const RendererFactory& factory = NoMarksFactory()) {
    Seen seen;
    RunTotals t = RunImages(sources, out, settings, options, nullptr, factory, [&](const ImageOutcome& o) {
        seen.order.push_back(o.index);
        seen.errors.push_back(o.error.Text());
    });
    if (totals) *totals = t;
    return seen;
}

}  // namespace

// Image 2 is listed but never written, so it must fail while the other five, with widths 5, 6, 8,
// 9 and 10, save.
TEST(BatchRunner, ReportsEveryImageInOrderAndGoesOnAfterFailures) {
    TempDir dir;
    std::vector<fs::path> sources;
    for (int i = 0; i < 6; ++i) {
        fs::path p = dir.path / ("img" + std::to_string(i) + ".png");
        if (i != 2) Picture(p, 5 + i);
        sources.push_back(p);
    }
    fs::create_directories(dir.path / "out");
    // 1, 3 and 1000 jobs must all report indices 0 to 5 in list order; the result folder is
    // emptied before each round so every round starts from the same state.
    for (int jobs : {1, 3, 1000}) {
        fs::remove_all(dir.path / "out");
        fs::create_directories(dir.path / "out");
        RunTotals totals;
        Seen seen = RunList(sources, dir.path / "out", RunSettings{}, {jobs, false}, &totals);
        EXPECT_EQ(seen.order, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
        for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(seen.errors[i].empty(), i != 2) << seen.errors[i];
        // The failure text names the missing source, e.g. it contains img2.png.
        EXPECT_NE(seen.errors[2].find("img2.png"), std::string::npos) << seen.errors[2];
        EXPECT_EQ(totals.saved, 5u);
        EXPECT_EQ(totals.failed, 1u);
        EXPECT_EQ(totals.notStarted, 0u);
    }
}

// Results are decided when each image starts; the earlier image in the list always wins, whatever
// the thread timing, and no source of the run is replaced unasked.
TEST(BatchRunner, NoResultIsWrittenTwiceAndNoSourceIsReplaced) {
    // OUT and DIR in the expected texts stand for the result folder and the test folder and are
    // filled in per run.
    struct Case {
        const char* what;
        std::vector<std::string> sources;  // below the test folder; "out" is the result folder
        std::string format;
        bool overwriteSources;
        std::string out;
        std::vector<std::string> failures;  // per image: a part of the reason, or "" when saved
    } cases[] = {
        {"two formats, one result", {"in/a.jpg", "in/a.png"}, "png", false, "out",
         {"", "the result " + std::string("OUT/a.png is already the result of ") + "DIR/in/a.jpg"}},
        {"cut at the first dot", {"in/trip.2023.jpg", "in/trip.2024.jpg"}, "jpg", false, "out",
         {"", "is already the result of DIR/in/trip.2023.jpg"}},
        {"one name from two folders", {"one/x.png", "two/x.png"}, "source", false, "out",
         {"", "OUT/x.png is already the result of DIR/one/x.png"}},
        {"one file listed twice", {"in/a.png", "in/a.png"}, "source", false, "out", {"", "already the result"}},
        {"the result folder is the source folder", {"in/a.png", "in/b.png"}, "source", false, "in",
         {"the result OUT/a.png would replace the source image DIR/in/a.png",
          "would replace the source image DIR/in/b.png"}},
        {"the source folder spelled otherwise", {"in/a.png"}, "source", false, "in/../in/.",
         {"would replace the source image DIR/in/a.png"}},
        {"a later image's source", {"in/a.jpg", "in/a.png"}, "png", false, "in",
         {"would replace the source image DIR/in/a.png", "would replace the source image DIR/in/a.png"}},
        {"asked to replace the sources", {"in/a.png", "in/b.png"}, "source", true, "in", {"", ""}},
        {"asked, but one result twice", {"in/a.jpg", "in/a.png"}, "png", true, "in",
         {"", "OUT/a.png is already the result of DIR/in/a.jpg"}},
    };
    // Every case runs once with one worker and once with four, each time in a fresh folder, to
    // show the decisions do not depend on thread timing.
    for (const Case& c : cases) {
        for (int jobs : {1, 4}) {
            TempDir dir;
            std::vector<fs::path> sources;
            for (const std::string& s : c.sources) {
                // The existence check lets a case list the same source twice while the picture is
                // made only once.
                if (!fs::exists(dir.path / s)) Picture(dir.path / s);
                sources.push_back(dir.path / s);
            }
            const fs::path out = dir.path / c.out;
            fs::create_directories(out);
            RunSettings settings;
            settings.format = c.format;
            // Planned over the whole list beforehand (as one shard of a long list does), the
            // decisions are the run's own, word for word.
            const std::map<std::size_t, Message> planned = PlanResults(
                sources.size(), [&](std::size_t i) { return sources[i]; },
                [&](std::size_t i) { return OutputPath(out, sources[i], c.format); }, c.overwriteSources);
            // RunList reports in list order, so position i in seen.errors is image i.
            const Seen seen = RunList(sources, out, settings, {jobs, c.overwriteSources});
            // An image without a planned refusal must save with empty error text; one with a
            // refusal must fail with exactly the planned text.
            for (std::size_t i = 0; i < seen.errors.size(); ++i)
                EXPECT_EQ(planned.count(i) ? planned.at(i).Text() : "", seen.errors[i])
                    << c.what << ", image " << i;
            ASSERT_EQ(seen.errors.size(), c.failures.size()) << c.what;
            for (std::size_t i = 0; i < c.failures.size(); ++i) {
                std::string expected = c.failures[i];
                // Only the first occurrence of each placeholder is replaced, e.g. "OUT/a.png is
                // already the result of DIR/in/a.jpg" becomes the real result path followed by the
                // real source path.
                for (auto [from, to] : {std::pair<std::string, std::string>{"OUT", out.string()},
                                        std::pair<std::string, std::string>{"DIR", dir.path.string()}})
                    if (auto at = expected.find(from); at != std::string::npos) expected.replace(at, from.size(), to);
                if (expected.empty())
                    EXPECT_EQ(seen.errors[i], "") << c.what << ", jobs " << jobs;
                else
                    EXPECT_NE(seen.errors[i].find(expected), std::string::npos)
                        << c.what << ", jobs " << jobs << ": " << seen.errors[i] << "\n  expected: " << expected;
            }
        }
    }
}

// A FIFO and a directory both named like PNG images must fail with the reason the file read gives,
// while the real image after them still saves with two workers.
TEST(BatchRunner, SourcesThatAreNotRegularFilesFailAtOnce) {
    TempDir dir;
    Picture(dir.path / "a.png");
    ASSERT_EQ(::mkfifo((dir.path / "fifo.png").c_str(), 0600), 0);
    fs::create_directories(dir.path / "folder.png");
    fs::create_directories(dir.path / "out");
    const Seen seen = RunList({dir.path / "fifo.png", dir.path / "folder.png", dir.path / "a.png"}, dir.path / "out",
                          RunSettings{}, {2, false});
    ASSERT_EQ(seen.errors.size(), 3u);
    EXPECT_NE(seen.errors[0].find("fifo.png: not a regular file"), std::string::npos) << seen.errors[0];
    EXPECT_NE(seen.errors[1].find("folder.png: Is a directory"), std::string::npos) << seen.errors[1];
    EXPECT_EQ(seen.errors[2], "");
}

// Whatever a worker or a callback throws fails that image; the run and the process go on.
TEST(BatchRunner, AnyExceptionFailsOnlyItsImage) {
    TempDir dir;
    std::vector<fs::path> sources;
    for (int i = 0; i < 4; ++i) {
        sources.push_back(dir.path / ("img" + std::to_string(i) + ".png"));
        Picture(sources.back(), 5 + i);
    }
    fs::create_directories(dir.path / "out");
    // The reasons by kind: the exception's own message, a text for std::bad_alloc, and one shared
    // text for both a non-standard throw and an Error whose text is empty.
    const char* reasons[] = {"img1.png: plain exception", "img1.png: not enough memory", "img1.png: unexpected failure",
                             "img1.png: unexpected failure"};
    // Throwing(6, kind) fails only img1, which is 5 + 1 pixels wide, so three images save every
    // time.
    for (int kind = 0; kind < 4; ++kind) {
        RunTotals totals;
        const Seen seen = RunList(sources, dir.path / "out", RunSettings{}, {2, false}, &totals,
                              [kind](const marks::MarksList&) { return std::make_unique<Throwing>(6, kind); });
        ASSERT_EQ(seen.errors.size(), 4u) << kind;
        EXPECT_NE(seen.errors[1].find(reasons[kind]), std::string::npos) << kind << ": " << seen.errors[1];
        EXPECT_EQ(totals.saved, 3u) << kind;
    }
    // A renderer that cannot be made fails the images, not the run.
    RunTotals totals;
    // The factory itself throws, so no image gets a renderer and all four count as failed.
    RunList(sources, dir.path / "out", RunSettings{}, {2, false}, &totals,
        [](const marks::MarksList&) -> std::unique_ptr<LayerRenderer> { throw std::runtime_error("no fonts"); });
    EXPECT_EQ(totals.failed, 4u);

    // A report that throws fails its image, which is then reported as failed.
    std::vector<std::string> reported;
    // Image 2's report throws after it saved; the runner then reports image 2 again as failed, so
    // five reports arrive and the fourth, reported[3], carries the report's own message.
    totals = RunImages(sources, dir.path / "out", RunSettings{}, {3, false}, nullptr, NoMarksFactory(),
                       [&](const ImageOutcome& o) {
                           reported.push_back(o.error.Text());
                           if (o.index == 2 && o.Saved()) throw std::runtime_error("the report broke");
                       });
    EXPECT_EQ(totals.saved, 3u);
    EXPECT_EQ(totals.failed, 1u);
    ASSERT_EQ(reported.size(), 5u);
    EXPECT_NE(reported[3].find("img2.png: the report broke"), std::string::npos) << reported[3];
}

// The window's run: each image takes the caller's values as they are when it starts; a stop lets
// the images in progress finish; the events come one at a time, each image's start before its end.
TEST(BatchRunner, TheCallerDrivesEachImageAsItStarts) {
    // Sources p0 to p5 are 5 to 10 pixels wide. Images 0 and 1 go to folder a with the one-record
    // list, images 2 and 3 to folder b with the two-record list.
    TempDir dir;
    for (int i = 0; i < 6; ++i) Picture(dir.path / "in" / ("p" + std::to_string(i) + ".png"), 5 + i);
    fs::create_directories(dir.path / "a");
    fs::create_directories(dir.path / "b");
    auto first = std::make_shared<const marks::MarksList>(1);
    auto second = std::make_shared<const marks::MarksList>(2);

    for (int jobs : {1, 3}) {
        Runner runner({jobs, false});
        std::atomic<int> inEvent{0};
        std::atomic<int> overlaps{0};
        std::atomic<int> renderersMade{0};
        std::vector<std::string> events;
        // inEvent counts callbacks in progress; entering while another is inside counts an
        // overlap. The 2 ms sleep keeps each callback open long enough for an overlap to be
        // caught.
        auto event = [&](const std::string& text) {
            if (inEvent++ != 0) ++overlaps;
            events.push_back(text);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            --inEvent;
        };
        Runner::Callbacks callbacks;
        callbacks.next = [&](std::size_t i) -> std::optional<ImageJob> {
            event("next " + std::to_string(i));
            // Returning no job for index 4 ends the run, so images 4 and 5 count as not started.
            if (i == 4) return std::nullopt;  // the list shrank meanwhile
            RunSettings settings;
            // Odd indices save as BMP and even ones as PNG, so the output names show which
            // settings each image took.
            settings.format = i % 2 ? "bmp" : "png";
            return ImageJob{dir.path / "in" / ("p" + std::to_string(i) + ".png"), dir.path / (i < 2 ? "a" : "b"),
                            settings, i < 2 ? first : second};
        };
        callbacks.makeRenderer = [&](const marks::MarksList& list) {
            // The renderer must be made from one of the two lists handed out by next, not from a
            // copy.
            EXPECT_TRUE(&list == first.get() || &list == second.get());
            ++renderersMade;
            return std::make_unique<NoMarks>();
        };
        callbacks.started = [&](std::size_t i, const ImageJob&, const fs::path& output) {
            event("start " + std::to_string(i) + " " + output.filename().string());
        };
        callbacks.finished = [&](const ImageOutcome& o) {
            event("end " + std::to_string(o.index) + (o.Saved() ? "" : " failed"));
        };
        const RunTotals totals = runner.Run(6, callbacks);
        EXPECT_EQ(overlaps, 0);
        EXPECT_EQ(totals.saved, 4u);
        EXPECT_EQ(totals.notStarted, 2u);
        EXPECT_TRUE(fs::exists(dir.path / "a" / "p0.png"));
        EXPECT_TRUE(fs::exists(dir.path / "a" / "p1.bmp"));
        EXPECT_TRUE(fs::exists(dir.path / "b" / "p2.png"));
        EXPECT_TRUE(fs::exists(dir.path / "b" / "p3.bmp"));
        // At most one renderer per worker and per set of records.
        EXPECT_LE(renderersMade, 2 * jobs);
        // Starts and ends each in image order, every start before its end.
        std::vector<std::string> starts, ends;
        for (const std::string& e : events) {
            // The index is the single character after "start ", which is enough for indices 0 to
            // 3.
            if (e.starts_with("start ")) starts.push_back(e.substr(6, 1));
            if (e.starts_with("end ")) {
                ends.push_back(e.substr(4));
                // No end may be seen before as many starts have been seen.
                EXPECT_LE(ends.size(), starts.size());
            }
        }
        EXPECT_EQ(starts, (std::vector<std::string>{"0", "1", "2", "3"}));
        EXPECT_EQ(ends, (std::vector<std::string>{"0", "1", "2", "3"}));
        EXPECT_EQ(events.front(), "next 0");
        // Image 1 must start exactly once, and with the BMP name its own settings give.
        EXPECT_EQ(std::count(events.begin(), events.end(), "start 1 p1.bmp"), 1);
        // The result folders are emptied between the two worker counts so the existence checks
        // above are not satisfied by the previous round.
        fs::remove_all(dir.path / "a");
        fs::remove_all(dir.path / "b");
        fs::create_directories(dir.path / "a");
        fs::create_directories(dir.path / "b");
    }

    // A stop asked for while image 1 starts: it and those already started finish, no other starts.
    Runner runner({1, false});
    // Every image goes to folder a with default settings and no records list.
    Runner::Callbacks callbacks;
    callbacks.next = [&](std::size_t i) -> std::optional<ImageJob> {
        return ImageJob{dir.path / "in" / ("p" + std::to_string(i) + ".png"), dir.path / "a", RunSettings{}, nullptr};
    };
    callbacks.makeRenderer = [](const marks::MarksList&) { return std::make_unique<NoMarks>(); };
    callbacks.started = [&](std::size_t i, const ImageJob&, const fs::path&) {
        // Stopping while image 1 starts lets images 0 and 1 save; the other four never start, so
        // p2.png must not exist.
        if (i == 1) runner.RequestStop();
    };
    const RunTotals totals = runner.Run(6, callbacks);
    EXPECT_EQ(totals.saved, 2u);
    EXPECT_EQ(totals.notStarted, 4u);
    EXPECT_FALSE(fs::exists(dir.path / "a" / "p2.png"));

    // Stopped before it runs: nothing starts.
    Runner early({2, false});
    // A stop requested before Run means no image starts, leaving all six as not started.
    early.RequestStop();
    EXPECT_EQ(early.Run(6, callbacks).notStarted, 6u);
    ReleaseRunMemory();
}

// Asking for 1000 jobs with three images must still save all three, with renderers made on at most
// three threads.
TEST(BatchRunner, WorkersAreCappedByImagesAndCores) {
    TempDir dir;
    std::vector<fs::path> sources;
    for (int i = 0; i < 3; ++i) {
        sources.push_back(dir.path / ("img" + std::to_string(i) + ".png"));
        Picture(sources.back());
    }
    fs::create_directories(dir.path / "out");
    std::mutex mutex;
    std::set<std::thread::id> threads;
    RunTotals totals = RunImages(sources, dir.path / "out", RunSettings{}, {1000, false}, nullptr,
                                 [&](const marks::MarksList&) {
                                     std::lock_guard lock(mutex);
                                     threads.insert(std::this_thread::get_id());
                                     return std::make_unique<NoMarks>();
                                 },
                                 nullptr);
    EXPECT_EQ(totals.saved, 3u);
    EXPECT_LE(threads.size(), 3u);
    EXPECT_GE(MaxJobs(), 2);
    // MaxJobs must be at least 2 and no more than twice the core count, counting one core when the
    // count is unknown.
    EXPECT_LE(MaxJobs(), 2 * int(std::max(1u, std::thread::hardware_concurrency())));
}

// A refusal decided beforehand fails its image and reserves nothing; a resumed run skips the
// results that are there and current, and makes the stale ones again.
TEST(BatchRunner, RefusalsAndCurrentResultsAreTakenAsGiven) {
    // The result times are set so b's result is newer than its source (result one hour old, source
    // two hours) while c's is older (result one hour old, source half an hour); a and d have no
    // result yet.
    TempDir dir;
    const fs::path out = dir.path / "out";
    std::vector<fs::path> sources;
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) {
        Picture(dir.path / "in" / name);
        sources.push_back(dir.path / "in" / name);
    }
    Picture(out / "b.png");  // current
    Picture(out / "c.png");  // older than its source
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(out / "c.png", now - std::chrono::hours(1));
    fs::last_write_time(sources[2], now - std::chrono::minutes(30));
    fs::last_write_time(sources[1], now - std::chrono::hours(2));
    fs::last_write_time(out / "b.png", now - std::chrono::hours(1));
    const std::string bBefore = ReadWholeFile(out / "b.png");

    for (bool projectChanged : {false, true}) {
        const fs::path project = dir.path / "p.vlp";
        WriteFileAtomically(project, "");
        // A project file one hour in the future is newer than every result, so b must be made
        // again; three hours in the past leaves b current and skipped.
        fs::last_write_time(project,
                            projectChanged ? now + std::chrono::hours(1) : now - std::chrono::hours(3));
        RunOptions options;
        options.skipExisting = true;
        options.newerThan = project;
        options.planned = true;
        Runner runner(options);
        Runner::Callbacks callbacks;
        // Index 4 repeats source 0, which is refused beforehand by a Message filled with the
        // source path and a reason.
        callbacks.next = [&](std::size_t i) {
            ImageJob job{i == 4 ? sources[0] : sources[i], out, RunSettings{}, nullptr};
            if (i == 0) job.refusal = {"{1}: {2}", {sources[0].string(), "decided before"}};
            return std::optional<ImageJob>(job);
        };
        callbacks.makeRenderer = NoMarksFactory();
        std::vector<std::string> seen;
        callbacks.finished = [&](const ImageOutcome& o) {
            seen.push_back(o.skipped ? "skipped" : o.Saved() ? "saved" : o.error.Text());
        };
        const RunTotals totals = runner.Run(5, callbacks);
        // Image 4 is image 0 again: the refused image took no result, so it saves.
        const std::string b = projectChanged ? "saved" : "skipped";
        // Expected per index: the refusal text, b skipped or saved, c saved as stale, d saved as
        // new, and image 0 again saved because the refused image took no result.
        EXPECT_EQ(seen, (std::vector<std::string>{sources[0].string() + ": decided before", b, "saved",
                                                  "saved", "saved"}));
        EXPECT_EQ(totals.skipped, projectChanged ? 0u : 1u);
        EXPECT_EQ(totals.failed, 1u);
        // A skipped result must keep its earlier contents byte for byte.
        if (!projectChanged) {
            EXPECT_EQ(ReadWholeFile(out / "b.png"), bBefore);
        }
    }
}
