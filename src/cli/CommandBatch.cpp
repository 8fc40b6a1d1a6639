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
    "velmora-cli batch [--project FILE.vlp] --out DIR [--percent N | --width N | --height N] "
    "[--format source|bmp|jpg|gif|png|tga|tif|webp] [--quality Q] [--jobs N] [--overwrite-sources] "
    "(--folder DIR | FILE ...)";

constexpr const char* kBatchHelp =
    "Stamps the watermarks of a project onto every image and saves the results into DIR, in list order.\n"
    "\n"
    "  --project FILE.vlp   the watermarks; without it the images are only resized and converted.\n"
    "                       A project without any watermark section is refused (exit 2).\n"
    "  --out DIR            the result folder, created when missing.\n"
    "  --percent N          the result's size in % of the source (the default, 100); 0 keeps the size.\n"
    "  --width N, --height N  the result's width or height, the proportions kept.\n"
    "  --format F           source (keep the source's name and format) or bmp, jpg, gif, png, tga, tif,\n"
    "                       webp: the source's name up to its first \".\" with that extension.\n"
    "  --quality Q          JPEG and WebP quality, 1 to 100 (default 95).\n"
    "  --jobs N             images at once (default: the number of processors, at most twice that).\n"
    "  --overwrite-sources  let a result replace one of the run's own source images; without it such\n"
    "                       an image fails. Two images never write one result: the second fails.\n"
    "  --folder DIR         every .bmp .jpg .jpeg .gif .png .tga .tif .tiff .webp file directly in DIR.\n"
    "\n"
    "Prints \"saved RESULT\" for each saved image on standard output, \"failed SOURCE: reason\" on\n"
    "standard error, then \"saved N, failed M\".\n"
    "\n"
    "Exit status: 0 every image saved; 1 an image failed, a file could not be read or written, or\n"
    "standard output could not be written; 2 bad arguments or a project without watermarks.\n";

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
std::string Reason(const batch::ImageOutcome& outcome) {
    std::string error = outcome.error.Text();
    const std::string named = outcome.source.string() + ": ";
    const std::size_t at = error.find(named);
    if (at != std::string::npos) error = error.substr(at + named.size());
    if (outcome.error.pattern == batch::kReplacesSource) error += " (--overwrite-sources allows it)";
    return error;
}

// The result folder, made when missing. A name that is taken by something else says what it is.
void MakeResultFolder(const fs::path& folder) {
    std::error_code ec;
    const fs::file_status link = fs::symlink_status(folder, ec);
    if (fs::is_symlink(link) && !fs::exists(folder, ec))
        throw Error("Cannot create the result folder {1}: {2}",
                    {folder.string(), "it is a symbolic link to " + fs::read_symlink(folder, ec).string() +
                                          ", which does not exist"});
    if (fs::exists(folder, ec) && !fs::is_directory(folder, ec))
        throw Error("Cannot create the result folder {1}: {2}", {folder.string(), "a file of that name exists"});
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder))
        throw Error("Cannot create the result folder {1}: {2}",
                    {folder.string(), ec ? ec.message() : std::string("not a folder")});
}

}  // namespace

int RunBatch(const Args& args) {
    std::optional<std::string> project, out, folder;
    std::vector<std::string> files;
    batch::RunSettings settings;
    batch::RunOptions options;
    int sizeOptions = 0;
    options.jobs = int(std::max(1u, std::thread::hardware_concurrency()));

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
        if (arg == "--help" || arg == "-h") {
            std::cout << "usage: " << kBatchUsage << "\n\n" << kBatchHelp;
            return 0;
        } else if (arg == "--project") {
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
            if (!integer(options.jobs) || options.jobs < 1) return Bad("--jobs needs a number of 1 or more");
        } else if (arg == "--overwrite-sources") {
            options.overwriteSources = true;
        } else if (arg == "--") {
            files.insert(files.end(), args.begin() + std::ptrdiff_t(i) + 1, args.end());
            break;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Bad("unknown option " + arg);
        } else {
            files.push_back(arg);
        }
    }
    if (!out) return Bad("--out is required");
    if (sizeOptions > 1) return Bad("give at most one of --percent, --width, --height");
    if (folder && !files.empty()) return Bad("give either --folder or files, not both");
    if (!folder && files.empty()) return Bad("no images: give --folder DIR or files");

    auto marks = std::make_shared<marks::MarksList>();
    std::vector<fs::path> sources;
    try {
        if (project) {
            *marks = marks::LoadProject(*project);
            // Checked before any image: a file that is no project would give unstamped copies.
            if (marks->empty())
                return Fail(2, "batch: " + Message{"{1} holds no watermark section", {*project}}.Text());
            marks::ResolvePicturePaths(*marks, *project);
        }
        if (folder) {
            sources = batch::ScanFolder(*folder);
        } else {
            sources.assign(files.begin(), files.end());
        }
        MakeResultFolder(*out);
    } catch (const std::exception& e) {
        return Fail(1, std::string("batch: ") + e.what());
    }

    ProgressBar progress(sources.size(), ::isatty(STDERR_FILENO) == 1);
    std::size_t done = 0;
    const batch::RunTotals totals = batch::RunImages(
        sources, *out, settings, options, marks,
        [](const marks::MarksList& list) { return std::make_unique<batch::MarksRenderer>(list); },
        [&](const batch::ImageOutcome& outcome) {
            progress.Clear();
            if (outcome.Saved()) {
                std::cout << "saved " << outcome.output.string() << "\n" << std::flush;
            } else {
                std::cerr << "failed " << outcome.source.string() << ": " << Reason(outcome) << "\n";
            }
            progress.Draw(++done);
        });
    progress.Finish();
    std::cout << "saved " << totals.saved << ", failed " << totals.failed << "\n" << std::flush;
    if (!std::cout) {
        // A closed pipe or a full disk: the summary still reaches the user.
        std::cerr << "velmora-cli: batch: cannot write to standard output; saved " << totals.saved << ", failed "
                  << totals.failed << "\n";
        return 1;
    }
    return totals.failed ? 1 : 0;
}

}  // namespace velmora::cli
