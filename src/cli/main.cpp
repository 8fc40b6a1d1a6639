// velmora-cli: the core's command-line front end.
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "base/DataFolder.h"
#include "base/Version.h"
#include "cli/Commands.h"
#include "codecs/Codecs.h"
#include "imaging/Simd.h"

namespace velmora::cli {

// Sent to standard error when no command is given and to standard output for help.
void PrintUsage(std::ostream& out) {
    out << "Usage: velmora-cli COMMAND [ARGUMENTS]\n"
           "\n"
           "Commands:\n"
           "  show FILE.vlp\n"
           "      Print the watermarks of a project file as a JSON array, one object per section.\n"
           "  render --project FILE.vlp --size WxH [--mark I] [--out PREFIX]\n"
           "      Render every watermark (or only watermark I, counted from 0) for a W x H image,\n"
           "      print the layers as JSON and, with --out, write each as PREFIX-I.png (RGBA).\n"
           "  batch ...\n"
           "      Stamp the watermarks of a project onto many images.\n"
           "  help\n"
           "      Print this text.\n"
           "  version\n"
           "      Print the version, the data folder (the sample project and the picture library) and\n"
           "      the vector instructions in use.\n"
           "\n"
           "COMMAND --help prints the command's usage.\n"
           "\n"
           "Environment: VELMORA_SIMD=baseline|avx2|avx512 caps the vector instructions used (the\n"
           "results are the same at every level).\n"
           "\n"
           "Exit status: 0 success; 1 a failure (an image that failed, a file that cannot be read or\n"
           "written, standard output that cannot be written); 2 bad arguments.\n";
}

int Fail(int code, const std::string& message) {
    std::cerr << "velmora-cli: " << message << '\n';
    return code;
}

int BadArguments(const std::string& message, const std::string& usageLine) {
    std::cerr << "velmora-cli: " << message << '\n' << "usage: " << usageLine << '\n';
    return 2;
}

// A command's exit code, made a failure when its output did not reach standard output.
int Checked(int code) {
    // flush returns the stream, which tests false once any write to it has failed, including the
    // command's earlier writes.
    if (std::cout.flush()) return code;
    // A failure code from the command is kept; only a success is turned into 1 when output was
    // lost.
    return code ? code : Fail(1, "cannot write to standard output");
}

}  // namespace velmora::cli

// Dispatches on the first argument to a command and turns its result, or an escaping exception,
// into the exit status.
int main(int argc, char** argv) {
    using namespace velmora::cli;
    // A closed pipe or the file size limit makes the write fail and be reported instead of ending
    // the process half-way, with no summary.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    // With no command at all, the usage goes to standard error and the exit status is 2, as for
    // bad arguments.
    if (argc < 2) {
        PrintUsage(std::cerr);
        return 2;
    }
    // The vector-instruction variable is checked before any command runs, so an invalid value
    // stops even help and version with status 2.
    if (!velmora::SimdVariableValid())
        return Fail(2, std::string(velmora::kSimdVariable) + " must be baseline, avx2 or avx512, not \"" +
                           std::getenv(velmora::kSimdVariable) + "\"");
    const std::string command = argv[1];
    // args holds only what follows the command name, which is the form each Run function expects.
    const Args args(argv + 2, argv + argc);
    // One write per note, so notes from several workers never interleave.
    velmora::SetImageNoteHandler([](const std::string& note) { std::cerr << note + "\n"; });
    // An exception from a command becomes status 1 with its message; such a failure skips Checked,
    // so output already written is not flushed or tested here.
    try {
        if (command == "show") return Checked(RunShow(args));
        if (command == "render") return Checked(RunRender(args));
        if (command == "batch") return Checked(RunBatch(args));
        // Help and version also answer to their option spellings, so "velmora-cli --help" and
        // "velmora-cli --version" work like the commands.
        if (command == "help" || command == "--help" || command == "-h") {
            PrintUsage(std::cout);
            return Checked(0);
        }
        if (command == "version" || command == "--version") {
            std::cout << "velmora-cli " << velmora::kVersion << '\n'
                      << "data folder: " << velmora::LocateDataFolder(velmora::ExecutablePath()).path.string() << '\n'
                      << "vector instructions: " << velmora::SimdName(velmora::SimdLevel()) << '\n';
            return Checked(0);
        }
        // Any other first argument is bad arguments with status 2, listing the command names
        // instead of one command's usage.
        return BadArguments("unknown command \"" + command + "\"", "velmora-cli show|render|batch|help|version ...");
    } catch (const std::exception& e) {
        return Fail(1, e.what());
    }
}
