// velmora-cli batch: stamps a list of images with a project's watermarks.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "batch/RecordsRenderer.h"
#include "batch/Runner.h"
#include "batch/SourceList.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "base/AtomicFile.h"
#include "base/Error.h"
#include "ini/Numbers.h"
#include "ini/TextEncoding.h"
#include "marks/Project.h"
#include "marks/Render.h"

namespace fs = std::filesystem;

namespace velmora::cli {

namespace {

// Handed to BadArguments with every argument error and printed by --help.
constexpr const char* kBatchUsage =
    "velmora-cli batch [--project FILE.vlp] --out DIR [--percent N | --width N | --height N] "
    "[--format source|bmp|jpg|gif|png|tga|tif|webp] [--quality Q] [--jobs N] [--overwrite-sources] "
    "[--skip-existing] [--shard K/N] [--json] "
    "(--folder DIR [--recursive] | --files-from FILE|- [-0] [--base DIR] | FILE ... [--base DIR])";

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
    "  --folder DIR         every .bmp .jpg .jpeg .gif .png .tga .tif .tiff .webp file directly in DIR,\n"
    "                       sorted by name.\n"
    "  --recursive          with --folder: the sub-folders too (each folder's images, then its\n"
    "                       sub-folders, by name); each result goes into the same sub-folder of\n"
    "                       --out. A folder reached again through a link, and --out, are not entered.\n"
    "  --files-from FILE    the images listed in FILE (- for standard input), one path a line, in\n"
    "                       that order; with -0 separated by NUL characters (find -print0).\n"
    "  --base DIR           with --files-from or files: each result keeps its folder relative to DIR\n"
    "                       under --out (every image must lie under DIR); without it results go\n"
    "                       straight into --out.\n"
    "  --skip-existing      leave out an image whose result exists and is not older than the image\n"
    "                       and the project: a run started again finishes an interrupted one.\n"
    "  --shard K/N          only the images at positions K-1, K-1+N, K-1+2N ... of the whole list\n"
    "                       (counted from 0), so N processes, K = 1 .. N, share one job; which images\n"
    "                       fail because two want one result is decided over the whole list.\n"
    "  --json               one JSON object per image on standard output instead of the lines below:\n"
    "                       {\"index\":I,\"source\":S,\"output\":O,\"error\":null or reason}, with\n"
    "                       \"skipped\":true for a skipped image and source_hex / output_hex holding\n"
    "                       the bytes of a path that is not UTF-8; then {\"saved\":N,\"failed\":M,\n"
    "                       \"skipped\":S}. I is the position in the whole list.\n"
    "\n"
    "Limits: an image's watermarks may take at most 1500 million units of work together (about 1.5 s\n"
    "of processor time), and no layer may pass 256 megapixels at any step. A watermark over either\n"
    "limit fails that image at once, naming the watermark and the reason; the run goes on.\n"
    "\n"
    "Prints \"saved RESULT\" for each saved image on standard output, \"failed SOURCE: reason\" on\n"
    "standard error, then \"saved N, failed M\" (\", skipped S\" when images were skipped).\n"
    "\n"
    "Exit status: 0 every image saved (or skipped); 1 an image failed, a file or folder could not be\n"
    "read or written, or standard output could not be written; 2 bad arguments or a project without\n"
    "watermarks.\n";

// Ties the "1500 million units" of the help text to the constant: changing kMaxRenderWork breaks
// the build until the text agrees.
static_assert(marks::kMaxRenderWork == 1.5e9, "the help text states the work limit");

int Bad(const std::string& message) { return BadArguments("batch: " + message, kBatchUsage); }

std::string Clock(double seconds) {
    // Rounds to the nearest second and never rolls minutes into hours: 125.6 gives "2:06", 3725
    // gives "62:05".
    const long s = long(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

// One line on a terminal: count, percentage, rate and time left.
class ProgressBar {
public:
    // A bar with a total of 0 stays disabled, so Draw never divides by a zero total.
    ProgressBar(std::size_t total, bool enabled)
        : total_(total), enabled_(enabled && total > 0), start_(std::chrono::steady_clock::now()) {}
    void Clear() {
        // Carriage return plus the erase-to-end-of-line escape removes the bar, so the next result
        // line starts on a clean line; nothing is written before the first Draw.
        if (enabled_ && drawn_) std::fputs("\r\033[K", stderr);
    }
    void Draw(std::size_t done) {
        if (!enabled_) return;
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        // At the very first instant elapsed can be 0; the rate is then 0 and the time left shows
        // "?".
        const double rate = elapsed > 0 ? double(done) / elapsed : 0.0;
        const int width = 30;
        // Seven done of twenty fills 30 * 7 / 20 = 10.5, truncated to 10 marks.
        const int filled = int(double(width) * double(done) / double(total_));
        std::string bar(std::size_t(filled), '#');
        bar.resize(width, '.');
        // Thirteen left at 2 images/s gives 6.5 s, shown as "0:07".
        std::string left = rate > 0 ? Clock(double(total_ - done) / rate) : "?";
        std::fprintf(stderr, "\r[%s] %zu/%zu %3d%%  %.2f images/s  %s left\033[K", bar.c_str(), done, total_,
                     int(100 * done / total_), rate, left.c_str());
        std::fflush(stderr);
        drawn_ = true;
    }
    void Finish() {
        // The final newline leaves the last bar on screen and puts the summary below it.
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
    // Text that ParseInteger rejects yields nothing, which every caller reports as a bad argument.
    if (!value) return std::nullopt;
    return *value;
}

// The line already names the source, so a reason that names it again keeps only what follows.
std::string Reason(const batch::ImageOutcome& outcome) {
    std::string error = outcome.error.Text();
    const std::string named = outcome.source.string() + ": ";
    const std::size_t at = error.find(named);
    // The first occurrence anywhere is cut along with what precedes it: for source "in/a.png",
    // "in/a.png: the result ..." becomes "the result ...".
    if (at != std::string::npos) error = error.substr(at + named.size());
    // Only a refusal from the run's replace-source check gets the hint, since that is the one
    // failure the option lifts.
    if (outcome.error.pattern == batch::kReplacesSource) error += " (--overwrite-sources allows it)";
    return error;
}

// The result folder, made when missing. A name that is taken by something else says what it is.
void MakeResultFolder(const fs::path& folder) {
    std::error_code ec;
    // symlink_status does not follow the link while exists does, so a dangling link is caught here
    // and named with its target.
    const fs::file_status link = fs::symlink_status(folder, ec);
    if (fs::is_symlink(link) && !fs::exists(folder, ec))
        throw Error("Cannot create the result folder {1}: {2}",
                    {folder.string(), "it is a symbolic link to " + fs::read_symlink(folder, ec).string() +
                                          ", which does not exist"});
    // An existing non-folder under that name would make create_directories fail with a less
    // telling reason.
    if (fs::exists(folder, ec) && !fs::is_directory(folder, ec))
        throw Error("Cannot create the result folder {1}: {2}", {folder.string(), "a file of that name exists"});
    fs::create_directories(folder, ec);
    // The is_directory check also refuses a name that is still not a folder when no error code was
    // set.
    if (ec || !fs::is_directory(folder))
        throw Error("Cannot create the result folder {1}: {2}",
                    {folder.string(), ec ? ec.message() : std::string("not a folder")});
}

// K/N with 1 <= K <= N.
std::optional<std::pair<std::size_t, std::size_t>> ShardArgument(const std::string& text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) return std::nullopt;
    auto k = IntegerArgument(text.substr(0, slash)), n = IntegerArgument(text.substr(slash + 1));
    // "2/3" gives (2, 3); "0/3", "4/3", "3" and "a/3" are refused.
    if (!k || !n || *k < 1 || *n < 1 || *k > *n) return std::nullopt;
    return std::pair<std::size_t, std::size_t>(std::size_t(*k), std::size_t(*n));
}

// Images given by path (arguments or a list file), in their order. Results go into `out`, or into
// their folder relative to `base` under it.
class PathList {
public:
    PathList(batch::ImageList& list, const fs::path& out, const std::optional<std::string>& base)
        : list_(list), out_(out) {
        // The base is made absolute and normal with a trailing separator, so relative paths are
        // measured from it; its parent_path gives the spelling used in the error message.
        if (base) base_ = (fs::absolute(*base) / "").lexically_normal();
    }
    void Add(std::string_view path) {
        // The folder part keeps its slash: "a/b/c.png" splits into "a/b/" and "c.png", and "c.png"
        // has an empty prefix.
        const std::size_t slash = path.rfind('/');
        const std::string_view prefix =
            slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
        // Lists are mostly grouped by folder, so the last folder is looked for first.
        if (!folder_ || prefix != lastPrefix_) {
            lastPrefix_ = prefix;
            // The prefix is copied into lastPrefix_ because the view points into the reader's line
            // buffer, which the next line overwrites.
            folder_ = list_.AddFolder(lastPrefix_, ResultFolder(lastPrefix_, path).string());
        }
        list_.Add(*folder_, path.substr(prefix.size()));
    }

private:
    // `prefix` is the folder part of `path`.
    fs::path ResultFolder(const std::string& prefix, std::string_view path) const {
        if (base_.empty()) return out_;
        // An empty prefix means the current folder; a trailing slash leaves no filename, so the
        // parent path drops it: "photos/2020/" becomes ".../photos/2020".
        fs::path folder = fs::absolute(prefix.empty() ? fs::path(".") : fs::path(prefix)).lexically_normal();
        if (!folder.has_filename()) folder = folder.parent_path();
        const fs::path relative = folder.lexically_relative(base_);
        // An empty result means no relative path exists, a leading ".." means the folder lies
        // outside the base; either stops the listing with an Error.
        if (relative.empty() || *relative.begin() == "..")
            throw Error("{1} is not under the base folder {2}",
                        {std::string(path), base_.parent_path().string()});
        // With --base photos and --out out, "photos/2020/x.png" goes to out/2020 and
        // "photos/x.png", relative ".", goes straight to out.
        return relative == "." ? out_ : out_ / relative;
    }

    batch::ImageList& list_;
    fs::path out_, base_;
    std::string lastPrefix_;
    std::optional<std::uint32_t> folder_;
};

// Reads the paths of a list file (standard input for "-"), one a line or NUL-separated; empty
// entries are passed over.
void ReadPathList(const std::string& file, char separator, PathList& paths) {
    // Standard input is used as is and never closed; a file is opened in binary mode so its bytes
    // reach the list unchanged.
    std::FILE* in = file == "-" ? stdin : std::fopen(file.c_str(), "rb");
    if (!in) throw Error("{1}", {SystemErrorText(file, errno)});
    char* line = nullptr;
    std::size_t capacity = 0;
    ssize_t length;
    try {
        // getdelim grows one buffer as needed and returns the entry with its separator, except
        // possibly for the last one.
        while ((length = ::getdelim(&line, &capacity, separator, in)) >= 0) {
            std::string_view path(line, std::size_t(length));
            if (!path.empty() && path.back() == separator) path.remove_suffix(1);
            if (!path.empty()) paths.Add(path);
        }
    } catch (...) {
        std::free(line);
        if (in != stdin) std::fclose(in);
        throw;
    }
    std::free(line);
    const bool failed = std::ferror(in);
    // errno is read right after ferror, before fclose can change it.
    const int error = errno;
    if (in != stdin) std::fclose(in);
    if (failed) throw Error("{1}", {SystemErrorText(file == "-" ? "standard input" : file, error)});
}

bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = ini::Utf8SequenceLength(text, i);
        // A zero length marks an invalid sequence; empty text counts as UTF-8.
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// "key":"text", and "key_hex":"bytes" when the text is not UTF-8, so the record keeps it exactly.
void JsonPath(std::string& out, const char* key, const std::string& text) {
    out += ",\"";
    out += key;
    out += "\":" + JsonQuote(text);
    if (IsUtf8(text)) return;
    static constexpr char kHex[] = "0123456789abcdef";
    out += ",\"";
    out += key;
    out += "_hex\":\"";
    for (unsigned char c : text) {
        // The high half of each byte comes first, so byte 0xff is written "ff"; the whole path is
        // written, not only its invalid bytes.
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    out += '"';
}

std::string JsonRecord(std::size_t index, const batch::ImageOutcome& outcome) {
    // The caller passes the position in the whole list, which under --shard differs from the run's
    // own index.
    std::string out = "{\"index\":" + std::to_string(index);
    JsonPath(out, "source", outcome.source.string());
    JsonPath(out, "output", outcome.output.string());
    out += ",\"error\":";
    // A skipped image also has no error, so its record carries null plus "skipped":true.
    out += outcome.error.Empty() ? "null" : JsonQuote(Reason(outcome));
    if (outcome.skipped) out += ",\"skipped\":true";
    out += "}\n";
    return out;
}

}  // namespace

int RunBatch(const Args& args) {
    std::optional<std::string> project, out, folder, filesFrom, base;
    std::vector<std::string> files;
    batch::RunSettings settings;
    batch::RunOptions options;
    int sizeOptions = 0;
    bool recursive = false, nulSeparated = false, json = false;
    std::pair<std::size_t, std::size_t> shard{1, 1};
    // hardware_concurrency may return 0, so at least 1 job is used; the Runner caps it with
    // MaxJobs.
    options.jobs = int(std::max(1u, std::thread::hardware_concurrency()));

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Advancing i inside value consumes the option's argument, so the loop does not read it as
        // a new option; at the end of the arguments it yields nothing.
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
        } else if (arg == "--files-from") {
            if (!(filesFrom = value())) return Bad("--files-from needs a file or -");
        } else if (arg == "--base") {
            if (!(base = value())) return Bad("--base needs a folder");
        } else if (arg == "--recursive") {
            recursive = true;
        } else if (arg == "-0") {
            nulSeparated = true;
        } else if (arg == "--skip-existing") {
            options.skipExisting = true;
        } else if (arg == "--json") {
            json = true;
        } else if (arg == "--shard") {
            auto text = value();
            auto parsed = text ? ShardArgument(*text) : std::nullopt;
            if (!parsed) return Bad("--shard takes K/N with 1 <= K <= N");
            shard = *parsed;
        } else if (arg == "--percent" || arg == "--width" || arg == "--height") {
            // Every size option counts, even one repeated: "--width 10 --width 20" is refused
            // after the loop.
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
            // Only the lower bound is checked here; the Runner caps the upper.
            if (!integer(options.jobs) || options.jobs < 1) return Bad("--jobs needs a number of 1 or more");
        } else if (arg == "--overwrite-sources") {
            options.overwriteSources = true;
        } else if (arg == "--") {
            // Everything after "--" is a file, even a name starting with "-".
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
    // Exactly one image source may be given; none at all is refused just below.
    if (int(folder.has_value()) + int(filesFrom.has_value()) + int(!files.empty()) > 1)
        return Bad("give one of --folder, --files-from or files");
    if (!folder && !filesFrom && files.empty())
        return Bad("no images: give --folder DIR, --files-from FILE or files");
    if (recursive && !folder) return Bad("--recursive goes with --folder");
    if (nulSeparated && !filesFrom) return Bad("-0 goes with --files-from");
    // ListFolder maps sub-folders onto the result folder itself, so a base has no meaning with
    // --folder.
    if (base && folder) return Bad("--base goes with --files-from or files; --folder is its own base");

    // Without --project the list stays empty, and the images are only resized and converted.
    auto marks = std::make_shared<marks::MarksList>();
    batch::ImageList list;
    bool folderUnread = false;
    try {
        if (project) {
            *marks = marks::LoadProject(*project);
            // Checked before any image: a file that is no project would give unstamped copies.
            if (marks->empty())
                return Fail(2, "batch: " + Message{"{1} holds no watermark section", {*project}}.Text());
            marks::ResolvePicturePaths(*marks, *project);
            // Results older than the project are redone, so editing the project invalidates
            // earlier results.
            if (options.skipExisting) options.newerThan = *project;
        }
        // Made before the folder is read, so a result folder inside it is known and not entered.
        MakeResultFolder(*out);
        if (folder) {
            // A sub-folder that cannot be read is reported and passed over; the run fails in the end.
            batch::ListFolder(*folder, *out, recursive, list, [&](const Error& e) {
                std::cerr << "velmora-cli: batch: " << e.what() << "\n";
                folderUnread = true;
            });
        } else {
            PathList paths(list, *out, base);
            if (filesFrom) ReadPathList(*filesFrom, nulSeparated ? '\0' : '\n', paths);
            for (const std::string& file : files) paths.Add(file);
        }
        // Every result folder, for every part of a shared job alike: results are known by their
        // folder's identity, so each part then sees the same folders.
        std::set<std::string> made{*out};
        for (std::size_t f = 0; f < list.FolderCount(); ++f)
            if (made.insert(list.ResultFolderAt(f)).second) MakeResultFolder(list.ResultFolderAt(f));
    } catch (const std::exception& e) {
        // A failure loading the project, reading the list or making a result folder ends with exit
        // 1 before any image starts.
        return Fail(1, std::string("batch: ") + e.what());
    }

    auto output = [&](std::size_t i) {
        return batch::OutputPath(list.ResultFolder(i), list.Source(i), settings.format);
    };
    // The plan covers the whole list, not just this shard, so every process refuses the same
    // images; planned then tells the Runner to keep no per-image records.
    const std::map<std::size_t, Message> refused = batch::PlanResults(
        list.Size(), [&](std::size_t i) { return list.Source(i); }, output, options.overwriteSources);
    options.planned = true;

    // This process's part: positions K - 1, K - 1 + N, ... of the whole list.
    const auto [shardK, shardN] = shard;
    const std::size_t first = shardK - 1;
    // Ten images with --shard 3/4: first = 2 and (10 - 2 + 3) / 4 = 2 images, positions 2 and 6;
    // with 3 images and --shard 4/4 the count is 0.
    const std::size_t count = list.Size() > first ? (list.Size() - first + shardN - 1) / shardN : 0;
    // Init-captures copy the values because structured bindings cannot be captured by name before
    // C++20.
    auto position = [&, first = first, shardN = shardN](std::size_t k) { return first + k * shardN; };

    batch::Runner runner(options);
    batch::Runner::Callbacks callbacks;
    // `next` never reports an end of list, since count is exact; a refusal is looked up by
    // whole-list position.
    callbacks.next = [&](std::size_t k) {
        const std::size_t i = position(k);
        batch::ImageJob job{list.Source(i), list.ResultFolder(i), settings, marks, {}};
        if (auto it = refused.find(i); it != refused.end()) job.refusal = it->second;
        return std::optional<batch::ImageJob>(std::move(job));
    };
    callbacks.makeRenderer = [](const marks::MarksList& l) {
        return std::make_unique<batch::RecordsRenderer>(l);
    };

    // The bar is drawn only when standard error is a terminal, so redirected logs get no escape
    // codes.
    ProgressBar progress(count, ::isatty(STDERR_FILENO) == 1);
    std::size_t done = 0;
    // The Runner calls this one call at a time and in image order, so done, the bar and the writes
    // to the output streams need no lock.
    callbacks.finished = [&](const batch::ImageOutcome& outcome) {
        progress.Clear();
        if (json) {
            // outcome.index counts within this shard; position maps it back to the whole list.
            std::cout << JsonRecord(position(outcome.index), outcome) << std::flush;
        } else if (outcome.skipped) {
        } else if (outcome.Saved()) {
            // Each line is flushed so a reader on a pipe sees results as they are saved.
            std::cout << "saved " << outcome.output.string() << "\n" << std::flush;
        } else {
            std::cerr << "failed " << outcome.source.string() << ": " << Reason(outcome) << "\n";
        }
        progress.Draw(++done);
    };
    // Returns only after every started image has been reported through `finished`.
    const batch::RunTotals totals = runner.Run(count, callbacks);
    progress.Finish();

    std::string summary;
    if (json) {
        summary = "{\"saved\":" + std::to_string(totals.saved) +
                  ",\"failed\":" + std::to_string(totals.failed) +
                  ",\"skipped\":" + std::to_string(totals.skipped) + "}";
    } else {
        summary = "saved " + std::to_string(totals.saved) + ", failed " + std::to_string(totals.failed);
        if (totals.skipped) summary += ", skipped " + std::to_string(totals.skipped);
    }
    std::cout << summary << "\n" << std::flush;
    // The stream's failure state persists, so this also catches a write that failed earlier in the
    // run, not only the summary.
    if (!std::cout) {
        // A closed pipe or a full disk: the summary still reaches the user.
        std::cerr << "velmora-cli: batch: cannot write to standard output; saved " << totals.saved
                  << ", failed " << totals.failed
                  << (totals.skipped ? ", skipped " + std::to_string(totals.skipped) : "") << "\n";
        return 1;
    }
    // Any failed image or unreadable sub-folder gives exit 1; skipped images count as success.
    return totals.failed || folderUnread ? 1 : 0;
}

}  // namespace velmora::cli
