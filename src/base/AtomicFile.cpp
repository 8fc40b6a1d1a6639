#include "base/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "base/Error.h"

namespace velmora {

namespace fs = std::filesystem;

std::string SystemErrorText(const fs::path& path, int error) { return path.string() + ": " + std::strerror(error); }

namespace {

[[noreturn]] void Throw(const char* pattern, const fs::path& path, int error) {
    throw Error(pattern, {path.string(), std::strerror(error)});
}

// /proc/self/status tells the mask without changing it. Setting and restoring it instead leaves
// it 0 for a moment, which is safe only while one thread runs: that fallback runs during static
// initialisation (g_umaskAtStart below).
mode_t ReadUmask() {
    if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        long mask = -1;
        while (mask < 0 && std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "Umask:", 6) == 0) mask = std::strtol(line + 6, nullptr, 8);
        std::fclose(f);
        if (mask >= 0) return mode_t(mask) & 0777;
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

[[maybe_unused]] const mode_t g_umaskAtStart = ProcessUmask();

std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !name[0]) return "localhost";
    std::string host(name);
    for (char& c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') c = '_';
    return host.substr(0, 64);
}

// The process id of one of our host's temporary names, or 0 when the name is not one.
long LeftoverPid(const std::string& name) {
    if (!name.starts_with(TemporaryNamePrefix())) return 0;
    const std::string rest = name.substr(TemporaryNamePrefix().size());
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || dash > 9 || rest.size() != dash + 7) return 0;
    for (std::size_t i = 0; i < rest.size(); ++i)
        if (i != dash && !(i < dash ? std::isdigit(static_cast<unsigned char>(rest[i]))
                                    : std::isalnum(static_cast<unsigned char>(rest[i]))))
            return 0;
    return std::strtol(rest.c_str(), nullptr, 10);
}

// Once per folder and process: temporary files our host left there from processes that are gone.
// A process that still runs (or that we may not signal) keeps its files; other hosts' files are
// never touched, since their process ids mean nothing here.
void RemoveDeadLeftovers(const fs::path& dir) {
    static std::mutex mutex;
    static std::set<std::string> done;
    {
        std::lock_guard lock(mutex);
        if (!done.insert(dir.string()).second) return;
    }
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const long pid = LeftoverPid(it->path().filename().string());
        if (pid <= 0 || pid == long(::getpid())) continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code typeError;
        if (it->symlink_status(typeError).type() == fs::file_type::regular) ::unlink(it->path().c_str());
    }
}

// "PID-XXXXXX" with six letters or digits not used before by this process.
std::string UniqueSuffix() {
    static std::atomic<std::uint64_t> counter{std::uint64_t(
        std::chrono::steady_clock::now().time_since_epoch().count())};
    std::uint64_t n = counter.fetch_add(0x9E3779B97F4A7C15ull);
    std::string s = std::to_string(::getpid()) + "-";
    constexpr const char* kDigits = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int i = 0; i < 6; ++i, n /= 62) s += kDigits[n % 62];
    return s;
}

// Anonymous files are linked into place through /proc; without it they could not be named.
bool AnonymousFilesUsable() {
#ifdef O_TMPFILE
    static const bool usable = ::access("/proc/self/fd", X_OK) == 0;
    return usable;
#else
    return false;
#endif
}

}  // namespace

const std::string& TemporaryNamePrefix() {
    static const std::string prefix = ".velmora-" + HostName() + "-";
    return prefix;
}

mode_t ProcessUmask() {
    static const mode_t mask = ReadUmask();
    return mask;
}

AtomicFile::AtomicFile(fs::path target) : target_(std::move(target)) {
    fs::path dir = target_.parent_path();
    if (dir.empty()) dir = ".";
    // A replaced file keeps its mode (a private 0600 result stays private); a new one gets what any
    // new file gets. Set explicitly below, since the creating calls apply the umask themselves.
    mode_t mode = 0666 & ~ProcessUmask();
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) mode = st.st_mode & 07777;

    // Also with anonymous files: replacing a file goes through a name for a moment (Link).
    RemoveDeadLeftovers(dir);
    int fd = -1;
#ifdef O_TMPFILE
    if (AnonymousFilesUsable()) fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
#endif
    if (fd < 0) {
        std::string name = TemporaryNamePrefix();
        name += std::to_string(::getpid());
        name += "-XXXXXX";
        std::string pattern = (dir / name).string();
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) Throw("Cannot write {1}: {2}", target_, errno);
        temp_ = pattern;
    }
    ::fchmod(fd, mode);  // a file system without modes refuses; the file is still good
    stream_ = ::fdopen(fd, "wb");
    if (!stream_) {
        const int e = errno;
        ::close(fd);
        if (!temp_.empty()) ::unlink(temp_.c_str());
        Throw("Cannot write {1}: {2}", target_, e);
    }
}

AtomicFile::~AtomicFile() {
    if (stream_) std::fclose(stream_);
    if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void AtomicFile::Write(const void* data, std::size_t size) {
    if (size && std::fwrite(data, 1, size, stream_) != size)
        Throw("Cannot write {1}: {2}", target_, errno ? errno : EIO);
}

void AtomicFile::Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }

// Gives the anonymous file its name. A link never replaces an existing file, so when the target
// exists the file is linked under a temporary name first and renamed over it.
void AtomicFile::Link() {
    const std::string self = "/proc/self/fd/" + std::to_string(::fileno(stream_));
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
    if (errno != EEXIST) Throw("Cannot write {1}: {2}", target_, errno);
    fs::path dir = target_.parent_path();
    if (dir.empty()) dir = ".";
    for (;;) {
        temp_ = dir / (TemporaryNamePrefix() + UniqueSuffix());
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp_.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
        const int e = errno;
        temp_.clear();
        if (e != EEXIST) Throw("Cannot write {1}: {2}", target_, e);
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) Throw("Cannot write {1}: {2}", target_, errno);
}

void AtomicFile::Commit() {
    if (committed_) return;
    int error = 0;
    if (std::fflush(stream_) != 0) error = errno;
    if (!error && ::fsync(::fileno(stream_)) != 0 && errno != EINVAL) error = errno;
    const bool anonymous = temp_.empty();
    if (!error && anonymous) {
        try {
            Link();
        } catch (const Error&) {
            std::fclose(std::exchange(stream_, nullptr));
            throw;  // the destructor removes a temporary name left by a failed rename
        }
    }
    if (std::fclose(std::exchange(stream_, nullptr)) != 0 && !error && !anonymous) error = errno;
    if (error) Throw("Cannot write {1}: {2}", target_, error);
    if (!anonymous && ::rename(temp_.c_str(), target_.c_str()) != 0) Throw("Cannot write {1}: {2}", target_, errno);
    committed_ = true;
}

void WriteFileAtomically(const fs::path& target, std::string_view bytes) {
    AtomicFile file(target);
    file.Write(bytes);
    file.Commit();
}

FilePtr OpenRegularFile(const fs::path& path, std::uint64_t& size) {
    // Looked at before opening, since opening a FIFO without a writer waits forever; O_NONBLOCK
    // covers one put in its place meanwhile and changes nothing for a regular file.
    struct stat st {};
    const bool known = ::stat(path.c_str(), &st) == 0;
    if (known && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) Throw("Cannot read {1}: {2}", path, EISDIR);
        throw Error("Cannot read {1}: {2}", {path.string(), "not a regular file"});
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) Throw("Cannot open {1}: {2}", path, errno);
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        Throw("Cannot read {1}: {2}", path, e);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Error("Cannot read {1}: {2}", {path.string(), "not a regular file"});
    }
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        const int e = errno;
        ::close(fd);
        Throw("Cannot read {1}: {2}", path, e);
    }
    size = std::uint64_t(st.st_size);
    return FilePtr(f);
}

std::string ReadWholeFile(const fs::path& path) {
    std::uint64_t size = 0;
    FilePtr f = OpenRegularFile(path, size);
    std::string data;
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) data.append(buffer, got);
    if (std::ferror(f.get())) Throw("Cannot read {1}: {2}", path, errno ? errno : EIO);
    return data;
}

}  // namespace velmora
