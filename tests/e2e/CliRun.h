#pragma once
// Runs velmora-cli through the shell and collects its exit status and output.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/AtomicFile.h"

namespace velmora::e2e {

struct CliRun {
    int status = -1;
    std::string out, err;
};

inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string CliBinary() {
    return Quote(std::string(VELMORA_BIN_DIR) + "/velmora-cli");
}

// `shellPrefix` runs before the program in the same shell (a ulimit, the start of a pipe).
inline CliRun Cli(const std::filesystem::path& dir, const std::string& args,
                  const std::string& shellPrefix = "") {
    const std::filesystem::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    const std::string command =
        shellPrefix + CliBinary() + " " + args + " >" + Quote(out.string()) + " 2>" + Quote(err.string());
    CliRun r;
    const int raw = std::system(command.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = ReadWholeFile(out);
    r.err = ReadWholeFile(err);
    return r;
}

}  // namespace velmora::e2e
