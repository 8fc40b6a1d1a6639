#pragma once
// Files are replaced atomically: written beside the target, flushed, then put in its place. An
// interrupted or failed write never leaves a truncated file and never destroys the file it would
// have replaced.
//
// Where the file system offers anonymous files (O_TMPFILE) the content has no name until it is
// complete, so even a killed process leaves nothing behind. Elsewhere the temporary file is named
// ".velmora-HOST-PID-XXXXXX": several processes, even on several hosts, may write into one shared
// folder, and a later write into that folder removes only the leftovers of its own host whose
// process no longer runs.
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace velmora {

class AtomicFile {
public:
    // Creates the new content's file beside `target`; throws Error naming the path and the reason.
    // The result gets the mode of the file it replaces, or that of a new file under the umask.
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile();  // discards the new content unless Commit() succeeded
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    std::FILE* Stream() const { return stream_; }
    const std::filesystem::path& Target() const { return target_; }
    // Empty while the content is an anonymous file.
    const std::filesystem::path& TemporaryPath() const { return temp_; }

    void Write(std::string_view bytes);
    void Write(const void* data, std::size_t size);
    // Flushes, syncs and puts the file in place of the target; throws Error naming the target.
    void Commit();

private:
    void Link();
    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::FILE* stream_ = nullptr;
    bool committed_ = false;
};

// Writes `bytes` as the whole new content of `target`, atomically.
void WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// Reads a whole file; throws Error naming the path and the system's reason.
std::string ReadWholeFile(const std::filesystem::path& path);

// Opens a file for reading only when it is a regular file: a FIFO, a device or a socket fails at
// once instead of blocking. `size` receives the file's length. Throws Error naming the path.
struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;
FilePtr OpenRegularFile(const std::filesystem::path& path, std::uint64_t& size);

// "path: reason" for the current errno.
std::string SystemErrorText(const std::filesystem::path& path, int error);

// The process's file mode creation mask, read once when the program starts.
mode_t ProcessUmask();

// ".velmora-HOST-": how every temporary name this host makes begins (then "PID-XXXXXX").
const std::string& TemporaryNamePrefix();

}  // namespace velmora
