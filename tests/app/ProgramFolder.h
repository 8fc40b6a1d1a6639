/*
 * Gives each test a throwaway program folder inside a QTemporaryDir, which is removed along with
 * the object. The constructor can copy the English, Russian and French language files from the
 * source tree into its language subfolder. Root, SettingsFile and Paths then point the app at this
 * folder, and Write and Read move bytes to and from files under it unchanged.
 */
#pragma once
// A fresh program folder for one test: the shipped language files (or none), and the settings
// file beside the would-be executable.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/ProgramPaths.h"

namespace velmora::testing {

class ProgramFolder {
  public:
    enum class Languages { Shipped, None };
    // std::filesystem::copy_file throws if a source file is missing, so a Shipped folder fails at
    // construction rather than later in the test.
    explicit ProgramFolder(Languages languages = Languages::Shipped) {
        if (languages == Languages::Shipped) {
            std::filesystem::create_directories(Root() / "language");
            for (const char* name : {"English", "Russian", "French"}) {
                std::filesystem::copy_file(std::filesystem::path(VELMORA_SOURCE_DIR) / "data/language" /
                                               (std::string(name) + ".ini"),
                                           Root() / "language" / (std::string(name) + ".ini"));
            }
        }
    }

    std::filesystem::path Root() const { return dir_.path().toStdString(); }
    std::filesystem::path SettingsFile() const { return Root() / "velmora.ini"; }
    app::ProgramPaths Paths() const { return {Root(), SettingsFile(), false}; }

    // Parent folders are made first, so a nested relative path works; an existing file is
    // overwritten.
    void Write(const std::filesystem::path& relative, const std::string& text) const {
        std::filesystem::create_directories((Root() / relative).parent_path());
        std::ofstream(Root() / relative, std::ios::binary) << text;
    }
    // A file that cannot be opened reads as an empty string.
    std::string Read(const std::filesystem::path& relative) const {
        std::ifstream in(Root() / relative, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

  private:
    QTemporaryDir dir_;
};

}  // namespace velmora::testing
