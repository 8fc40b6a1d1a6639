/*
 * Checks the CLI's JSON helpers: JsonQuote's escaping and UTF-8 handling, and how JsonWriter's
 * chained calls produce commas, colon-space separators and explicit line breaks.
 */
#include <gtest/gtest.h>

#include "cli/Json.h"

using velmora::cli::JsonQuote;
using velmora::cli::JsonWriter;

TEST(CliJson, StringsAreEscapedAndUtf8PassesThrough) {
    struct Case { std::string in, out; };
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"quote \" backslash \\", "\"quote \\\" backslash \\\\\""},
        {"tab\tline\r\n", "\"tab\\tline\\r\\n\""},
        {std::string("nul\0x", 5) + "\x1f\x7f", "\"nul\\u0000x\\u001f\\u007f\""},
        {"© Ünïcode ✓ 𝄞", "\"© Ünïcode ✓ 𝄞\""},
        {"bad \xff byte \xc3", "\"bad \\ufffd byte \\ufffd\""},  // never invalid JSON
        {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},             // an encoded surrogate is no text
    };
    for (const Case& c : cases) EXPECT_EQ(JsonQuote(c.in), c.out) << c.in;
}

TEST(CliJson, WriterPlacesCommasAndLines) {
    JsonWriter w;
    // Each call returns the writer, so calls chain. NewLine puts a line break before the next
    // value, after the comma the writer adds between elements.
    w.BeginObject().Key("a").Number(std::int64_t(-3)).Key("b").BeginArray();
    w.NewLine().BeginObject().Key("t").Bool(true).EndObject();
    w.NewLine().BeginObject().Key("f").Bool(false).Key("n").Null().EndObject();
    w.NewLine().EndArray().Key("s").String("x").EndObject();
    EXPECT_EQ(w.Text(), "{\"a\": -3, \"b\": [\n{\"t\": true},\n{\"f\": false, \"n\": null}\n], \"s\": \"x\"}");
}
