// velmora-cli batch: stamps a list of images with a project's watermarks.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "batch/MarksRenderer.h"
#include "batch/Runner.h"
#include "batch/SourceList.h"
#include "cli/Commands.h"
#include "ini/Error.h"
#include "ini/Numbers.h"
#include "marks/Project.h"

namespace fs = std::filesystem;

namespace velmora::cli {

namespace {

constexpr const char* kBatchUsage =
    "velmora-cli batch --project FILE.vlp --out DIR [--percent N | --width N | --height N] "
    "[--format source|bmp|jpg|gif|png|tga|tif|webp] [--quality Q] [--jobs N] (--folder DIR | FILE ...)";

int Bad(const std::string& message) { return BadArguments("batch: " + message, kBatchUsage); }

std::string Clock(double seconds) {
    const long s = long(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

// One line on a terminal: count, percentage, rate and time left.
class ProgressBar {
public:
    ProgressBar(std::size_t total, bool enabled)
        : total_(total), enabled_(enabled && total > 0), start_(std::chrono::steady_clock::now()) {}
    void Clear() {
        if (enabled_ && drawn_) std::fputs("\r\033[K", stderr);
    }
    void Draw(std::size_t done) {
        if (!enabled_) return;
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        const double rate = elapsed > 0 ? double(done) / elapsed : 0.0;
        const int width = 30;
        const int filled = int(double(width) * double(done) / double(total_));
        std::string bar(std::size_t(filled), '#');
        bar.resize(width, '.');
        std::string left = rate > 0 ? Clock(double(total_ - done) / rate) : "?";
        std::fprintf(stderr, "\r[%s] %zu/%zu %3d%%  %.2f images/s  %s left\033[K", bar.c_str(), done, total_,
                     int(100 * done / total_), rate, left.c_str());
        std::fflush(stderr);
        drawn_ = true;
    }
    void Finish() {
        if (enabled_ && drawn_) std::fputc('\n', stderr);
    }

private:
    std::size_t total_;
    bool enabled_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_;
};

std::optional<int> IntegerArgument(const std::string& text) {
    auto value = ini::ParseInteger(text);
    if (!value) return std::nullopt;
    return *value;
}

// The line already names the source, so a reason that names it again keeps only what follows.
std::string Reason(const std::string& error, const fs::path& source) {
    const std::string named = source.string() + ": ";
    const std::size_t at = error.find(named);
    return at == std::string::npos ? error : error.substr(at + named.size());
}

}  // namespace

int RunBatch(const Args& args) {
    std::optional<std::string> project, out, folder;
    std::vector<std::string> files;
    batch::RunSettings settings;
    int sizeOptions = 0;
    int jobs = int(std::max(1u, std::thread::hardware_concurrency()));

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        auto integer = [&](int& target) -> bool {
            auto text = value();
            auto number = text ? IntegerArgument(*text) : std::nullopt;
            if (number) target = *number;
            return number.has_value();
        };
        if (arg == "--project") {
            if (!(project = value())) return Bad("--project needs a file");
        } else if (arg == "--out") {
            if (!(out = value())) return Bad("--out needs a folder");
        } else if (arg == "--folder") {
            if (!(folder = value())) return Bad("--folder needs a folder");
        } else if (arg == "--percent" || arg == "--width" || arg == "--height") {
            ++sizeOptions;
            int* target = arg == "--percent" ? &settings.percent : arg == "--width" ? &settings.width : &settings.height;
            settings.sizeMode = arg == "--percent"  ? batch::SizeMode::Percent
                                : arg == "--width" ? batch::SizeMode::Width
                                                   : batch::SizeMode::Height;
            if (!integer(*target)) return Bad(arg + " needs a whole number");
        } else if (arg == "--format") {
            auto format = value();
            if (!format || !batch::IsOutputFormat(*format))
                return Bad("--format takes source, bmp, jpg, gif, png, tga, tif or webp");
            settings.format = *format;
        } else if (arg == "--quality") {
            if (!integer(settings.jpegQuality)) return Bad("--quality needs a whole number");
        } else if (arg == "--jobs") {
            if (!integer(jobs) || jobs < 1) return Bad("--jobs needs a number of 1 or more");
        } else if (arg == "--") {
            files.insert(files.end(), args.begin() + std::ptrdiff_t(i) + 1, args.end());
            break;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Bad("unknown option " + arg);
        } else {
            files.push_back(arg);
        }
    }
    if (!project) return Bad("--project is required");
    if (!out) return Bad("--out is required");
    if (sizeOptions > 1) return Bad("give at most one of --percent, --width, --height");
    if (folder && !files.empty()) return Bad("give either --folder or files, not both");
    if (!folder && files.empty()) return Bad("no images: give --folder DIR or files");

    marks::MarksList marks;
    std::vector<fs::path> sources;
    try {
        marks = marks::LoadProject(*project);
        marks::ResolvePicturePaths(marks, *project);
        if (folder) {
            sources = batch::ScanFolder(*folder);
        } else {
            sources.assign(files.begin(), files.end());
        }
        std::error_code ec;
        fs::create_directories(*out, ec);
        if (ec || !fs::is_directory(*out)) throw Error("Cannot create the result folder " + *out + ": " + ec.message());
    } catch (const std::exception& e) {
        return Fail(1, std::string("batch: ") + e.what());
    }

    ProgressBar progress(sources.size(), ::isatty(STDERR_FILENO) == 1);
    std::size_t done = 0;
    const batch::RunTotals totals = batch::RunImages(
        sources, *out, settings, jobs, [&] { return std::make_unique<batch::MarksRenderer>(marks); },
        [&](const batch::ImageOutcome& outcome) {
            progress.Clear();
            if (outcome.Saved()) {
                std::cout << "saved " << outcome.output.string() << "\n" << std::flush;
            } else {
                std::cerr << "failed " << outcome.source.string() << ": " << Reason(outcome.error, outcome.source)
                          << "\n";
            }
            progress.Draw(++done);
        });
    progress.Finish();
    std::cout << "saved " << totals.saved << ", failed " << totals.failed << "\n";
    return totals.failed ? 1 : 0;
}

}  // namespace velmora::cli
