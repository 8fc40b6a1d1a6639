#pragma once
// Files are replaced atomically: written beside the target under a temporary name, flushed,
// then renamed over it. An interrupted or failed write never leaves a truncated file and never
// destroys the file it would have replaced.
#include <cstdio>
#include <filesystem>
#include <string_view>

namespace velmora {

class AtomicFile {
public:
    // Creates the temporary file beside `target`; throws Error naming the path and the reason.
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile();  // removes the temporary file unless Commit() succeeded
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    std::FILE* Stream() const { return stream_; }
    const std::filesystem::path& Target() const { return target_; }
    const std::filesystem::path& TemporaryPath() const { return temp_; }

    void Write(std::string_view bytes);
    void Write(const void* data, std::size_t size);
    // Flushes, syncs and renames over the target; throws Error naming the target on failure.
    void Commit();

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::FILE* stream_ = nullptr;
    bool committed_ = false;
};

// Writes `bytes` as the whole new content of `target`, atomically.
void WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// Reads a whole file; throws Error naming the path and the system's reason.
std::string ReadWholeFile(const std::filesystem::path& path);

// "path: reason" for the current errno.
std::string SystemErrorText(const std::filesystem::path& path, int error);

}  // namespace velmora
