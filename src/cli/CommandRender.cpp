/*
 * Implements the render command, which parses the options, loads the project's watermark list,
 * renders each watermark (or the one chosen with --mark) for a given image size and prints one
 * JSON object per layer. Arguments are checked in two stages: the option loop rejects unknown or
 * malformed options at once, and afterwards the required options are checked, then the --mark
 * range once the project is loaded, since that needs the list size. Picture paths are resolved
 * against the project file before rendering, and one RenderState is shared by every RenderMark
 * call. With --out, each non-empty layer is also written as an RGBA PNG before its JSON entry.
 */
#include <charconv>
#include <filesystem>
#include <iostream>
#include <optional>

#include "cli/Commands.h"
#include "cli/Json.h"
#include "codecs/Codecs.h"
#include "marks/RenderState.h"
#include "marks/Project.h"
#include "marks/Render.h"

namespace velmora::cli {

namespace {

constexpr const char* kRenderUsage = "velmora-cli render --project FILE.vlp --size WxH [--mark I] [--out PREFIX]";

// Parses the whole text as a decimal int, rejecting signs, trailing characters, overflow and
// values below the minimum (0 with allowZero, else 1); e.g. "12" gives 12, while "12px" and "+3"
// give nullopt, and "0" passes only when allowZero is true.
std::optional<int> PositiveNumber(std::string_view text, bool allowZero) {
    int value = 0;
    // Signs are refused here because from_chars accepts a leading minus, so "-0" would otherwise
    // parse as 0.
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < (allowZero ? 0 : 1)) return std::nullopt;
    return value;
}

}  // namespace

int RunRender(const Args& args) {
    std::optional<std::string> project, out;
    std::optional<int> width, height, only;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option == "--help" || option == "-h") {
            std::cout << "usage: " << kRenderUsage
                      << "\n\nRenders every watermark (or only watermark I, counted from 0) for a W x H image,\n"
                         "prints the layers as JSON and, with --out, writes each as PREFIX-I.png (RGBA).\n"
                         "Exit status: 0 rendered; 1 a file cannot be read or written; 2 bad arguments.\n";
            return 0;
        }
        if (option != "--project" && option != "--size" && option != "--mark" && option != "--out")
            return BadArguments("unknown argument \"" + option + "\"", kRenderUsage);
        // Every accepted option takes a value, and ++i below consumes it so the loop does not read
        // it as an option; a repeated option overwrites the earlier value.
        if (i + 1 >= args.size()) return BadArguments(option + " needs a value", kRenderUsage);
        const std::string& value = args[++i];
        if (option == "--project") {
            project = value;
        } else if (option == "--out") {
            out = value;
        } else if (option == "--mark") {
            only = PositiveNumber(value, true);
            if (!only) return BadArguments("--mark takes a watermark index from 0: \"" + value + "\"", kRenderUsage);
        } else {
            // Either case of x splits the text: "800x600" gives 800 and 600, while "800x" or
            // "x600" fails on the empty part and "1x2x3" fails because "2x3" has trailing
            // characters.
            const auto x = value.find_first_of("xX");
            if (x != std::string::npos) {
                width = PositiveNumber(std::string_view(value).substr(0, x), false);
                height = PositiveNumber(std::string_view(value).substr(x + 1), false);
            }
            if (x == std::string::npos || !width || !height)
                return BadArguments("--size takes WIDTHxHEIGHT in pixels: \"" + value + "\"", kRenderUsage);
        }
    }
    if (!project || project->empty()) return BadArguments("render needs --project", kRenderUsage);
    // --size sets width and height together or returns, so checking width covers both.
    if (!width) return BadArguments("render needs --size", kRenderUsage);

    marks::MarksList list = marks::LoadProject(*project);
    // The index can only be checked against the loaded list; a project with no watermarks makes
    // any --mark fail here.
    if (only && std::size_t(*only) >= list.size())
        return BadArguments("--mark " + std::to_string(*only) + ": the project has " + std::to_string(list.size()) +
                                " watermark(s)",
                            kRenderUsage);
    marks::ResolvePicturePaths(list, *project);

    marks::RenderState state;
    JsonWriter json;
    json.BeginObject().Key("width").Number(std::int64_t(*width)).Key("height").Number(std::int64_t(*height));
    json.Key("marks").BeginArray();
    for (std::size_t i = 0; i < list.size(); ++i) {
        // With --mark, other indices are skipped, but the index reported and used in file names
        // stays the position in the full list.
        if (only && std::size_t(*only) != i) continue;
        Layer layer = marks::RenderMark(state, list[i], *width, *height);
        // Read before EnsureAlpha adds a channel, so the JSON reports whether the rendered layer
        // had alpha, not the saved file.
        const bool alpha = layer.bitmap.HasAlpha();
        if (out && !layer.bitmap.Empty()) {
            // Always RGBA: a layer without alpha is written opaque.
            layer.bitmap.EnsureAlpha(255);
            // With --out shots, the files are shots-0.png, shots-1.png and so on; an empty layer
            // writes no file but still gets a JSON entry.
            SaveImageFile(layer.bitmap, *out + "-" + std::to_string(i) + ".png");
        }
        json.NewLine().BeginObject();
        json.Key("index").Number(std::int64_t(i)).Key("name").String(list[i].Name);
        json.Key("x").Number(std::int64_t(layer.x)).Key("y").Number(std::int64_t(layer.y));
        json.Key("width").Number(std::int64_t(layer.bitmap.Width()));
        json.Key("height").Number(std::int64_t(layer.bitmap.Height()));
        json.Key("opacity").Number(std::int64_t(layer.opacity)).Key("alpha").Bool(alpha);
        json.EndObject();
    }
    // The closing bracket gets its own line only when entries were written, so an empty project
    // prints "marks": [].
    if (!list.empty()) json.NewLine();
    json.EndArray().EndObject();
    std::cout << json.Text() << '\n';
    return 0;
}

}  // namespace velmora::cli
