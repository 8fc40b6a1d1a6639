/*
 * Writes new content to a temporary file in the target's directory and renames it over the target
 * only after flush, fsync and close succeed. The destructor unlinks the temporary file of any
 * write left uncommitted. ReadWholeFile and SystemErrorText build the same "path: reason" errors.
 */
#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "Error.h"

namespace velmora {

std::string SystemErrorText(const std::filesystem::path& path, int error) {
    return path.string() + ": " + std::strerror(error);
}

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {
    std::filesystem::path dir = target_.parent_path();
    // The temporary file sits in the target's own directory, so the final rename stays on one file
    // system. A bare file name uses the current directory.
    if (dir.empty()) dir = ".";
    std::string name = ".";  // built step by step: GCC 12 warns falsely on "." + string at -O3
    name += target_.filename().string();
    name += ".XXXXXX";
    std::string pattern = (dir / name).string();
    // mkstemp replaces the trailing XXXXXX in place, so pattern holds the real name afterwards.
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw Error("Cannot write " + SystemErrorText(target_, errno));
    temp_ = pattern;
    // Keep the usual permissions of a new file rather than mkstemp's 0600.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    stream_ = ::fdopen(fd, "wb");
    if (!stream_) {
        int e = errno;
        ::close(fd);
        ::unlink(temp_.c_str());
        throw Error("Cannot write " + SystemErrorText(target_, e));
    }
}

AtomicFile::~AtomicFile() {
    if (stream_) std::fclose(stream_);
    if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void AtomicFile::Write(const void* data, std::size_t size) {
    // A size of 0 writes nothing. A short write with errno unset is reported as EIO.
    if (size && std::fwrite(data, 1, size, stream_) != size)
        throw Error("Cannot write " + SystemErrorText(target_, errno ? errno : EIO));
}

void AtomicFile::Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }

void AtomicFile::Commit() {
    if (committed_) return;
    std::FILE* f = stream_;
    // stream_ is cleared before closing, so after a failed Commit the destructor has nothing to
    // close again. committed_ stays false, so the destructor still unlinks the temporary file.
    stream_ = nullptr;
    int error = 0;
    if (std::fflush(f) != 0) error = errno;
    // fsync runs only after a clean flush. Its EINVAL, given for files that cannot be synced, does
    // not count as a failure.
    if (!error && ::fsync(::fileno(f)) != 0 && errno != EINVAL) error = errno;
    if (std::fclose(f) != 0 && !error) error = errno;
    if (error) throw Error("Cannot write " + SystemErrorText(target_, error));
    // The rename comes last, once the data is flushed and closed, so the target is only ever
    // replaced by complete content.
    if (::rename(temp_.c_str(), target_.c_str()) != 0)
        throw Error("Cannot write " + SystemErrorText(target_, errno));
    committed_ = true;
}

void WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
    AtomicFile file(target);
    file.Write(bytes);
    file.Commit();
}

std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error("Cannot open " + SystemErrorText(path, errno ? errno : ENOENT));
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw Error("Cannot read " + SystemErrorText(path, errno ? errno : EIO));
    return data;
}

}  // namespace velmora
