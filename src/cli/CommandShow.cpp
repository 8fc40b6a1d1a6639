/*
 * Implements the show command, which loads one project file and prints each watermark as a JSON
 * object holding its name followed by every key/value pair from MarkValues, with each value's kind
 * choosing its JSON type. --help is honoured only as the sole argument.
 */
#include <iostream>

#include "cli/Commands.h"
#include "cli/Json.h"
#include "marks/Project.h"

namespace velmora::cli {

namespace {
constexpr const char* kShowUsage = "velmora-cli show FILE.vlp";
}

int RunShow(const Args& args) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << "usage: " << kShowUsage
                  << "\n\nPrints the watermarks of a project file as a JSON array, one object per section.\n"
                     "Exit status: 0 printed; 1 the file cannot be read; 2 bad arguments.\n";
        return 0;
    }
    // A lone argument starting with "--" is refused as a file name, so a mistyped option such as
    // --halp is reported as bad arguments rather than as an unreadable file.
    if (args.size() != 1 || args[0].empty() || args[0].starts_with("--"))
        return BadArguments(args.empty() ? "show needs a project file" : "show takes one project file", kShowUsage);
    const marks::MarksList list = marks::LoadProject(args[0]);
    JsonWriter json;
    json.BeginArray();
    for (const marks::Marks& mark : list) {
        json.NewLine().BeginObject().Key("Name").String(mark.Name);
        for (const marks::KeyValue& kv : marks::MarkValues(mark)) {
            json.Key(kv.key);
            switch (kv.kind) {
                case marks::ValueKind::Text: json.String(kv.text); break;
                // Booleans and colours arrive in the number field; a boolean is true for any
                // nonzero value, and colours print as plain integers.
                case marks::ValueKind::Boolean: json.Bool(kv.number != 0); break;
                case marks::ValueKind::Integer:
                case marks::ValueKind::Color: json.Number(kv.number); break;
            }
        }
        json.EndObject();
    }
    if (!list.empty()) json.NewLine();
    json.EndArray();
    std::cout << json.Text() << '\n';
    return 0;
}

}  // namespace velmora::cli
