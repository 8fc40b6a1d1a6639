#pragma once
// The commands of velmora-cli. Each takes the arguments after its name and returns the exit
// code: 0 success, 1 failure (message on standard error), 2 bad arguments (with a usage line).
#include <iosfwd>
#include <string>
#include <vector>

namespace velmora::cli {

using Args = std::vector<std::string>;

int RunShow(const Args& args);
int RunRender(const Args& args);
int RunBatch(const Args& args);

// The usage of every command.
void PrintUsage(std::ostream& out);
// "velmora-cli: message" on standard error; returns `code`.
int Fail(int code, const std::string& message);
// A bad-arguments failure: the message, then the command's usage line; returns 2.
int BadArguments(const std::string& message, const std::string& usageLine);

}  // namespace velmora::cli
