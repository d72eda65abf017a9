// Whole-file I/O on POSIX descriptors. Reads look at what a name is before
// opening it (and again at what was opened), so a FIFO or a device is refused
// without being touched. Writes resolve symbolic links to the real target,
// check it may be replaced, write a temporary file created exclusively in the
// target's folder and rename it over the target; every failure path removes
// the temporary file. Each failure returns its reason: the path and the
// system's words for the errno value.
#include "platform/file_io.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <istream>
#include <limits>
#include <new>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/parallel.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pulsebook {

namespace {

constexpr size_t kReadChunk = 64 * 1024;

FileFaultHook& Hook() {
    static FileFaultHook hook;
    return hook;
}

// The errno value the fault seam makes `step` fail with; 0 to go on.
int InjectedFault(FileStep step) {
    const FileFaultHook& hook = Hook();
    return hook ? hook(step) : 0;
}

Unexpected<Error> Fail(const std::string& path, const std::string& reason) {
    return MakeError((path.empty() ? std::string("\"\"") : path) + ": " + reason);
}

Unexpected<Error> FailErrno(const std::string& path, int err) { return Fail(path, std::strerror(err)); }

const char* KindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "a special file";
}

Unexpected<Error> FailNotRegular(const std::string& path, mode_t mode) {
    if (S_ISDIR(mode)) return FailErrno(path, EISDIR);
    return Fail(path, std::string("is ") + KindOf(mode) + ", not a regular file");
}

Unexpected<Error> FailTooLarge(const std::string& path) {
    return Fail(path,
                std::string(std::strerror(EFBIG)) + " (more than " + std::to_string(kMaxFileBytes >> 20) + " MiB)");
}

class CFd {
public:
    explicit CFd(int fd = -1) : fd_(fd) {}
    ~CFd() { Reset(); }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void Reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// The descriptor of `path` opened for reading when it names a regular file.
// `st` describes what was opened.
Result<int> OpenRegular(const std::string& path, struct stat& st) {
    if (path.empty()) return FailErrno(path, ENOENT);
    // Looking first keeps a device from being opened at all (opening some has effects).
    if (::stat(path.c_str(), &st) != 0) return FailErrno(path, errno);
    if (!S_ISREG(st.st_mode)) return FailNotRegular(path, st.st_mode);
    // Non-blocking: should the name have become a FIFO since, opening it does not wait for a writer.
    CFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) return FailErrno(path, errno);
    if (::fstat(fd.Get(), &st) != 0) return FailErrno(path, errno);
    if (!S_ISREG(st.st_mode)) return FailNotRegular(path, st.st_mode);
    // Back to blocking reads, which a regular file never waits on anyway.
    ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
    return fd.Release();
}

// A write past RLIMIT_FSIZE raises SIGXFSZ, whose default ends the process
// without a word. Ignored, the write fails with EFBIG and is reported like
// any other failure. A handler the process installed itself is left alone.
void IgnoreFileSizeSignal() {
    struct sigaction current {};
    if (::sigaction(SIGXFSZ, nullptr, &current) != 0) return;
    if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, nullptr);
    }
}

// The file a write to `path` lands on: symbolic links followed to their
// final target, which need not exist yet. `exists` tells whether it does;
// `st` then describes it. An errno value on failure, 0 otherwise.
int ResolveTarget(const std::string& path, std::string& target, bool& exists, struct stat& st) {
    std::filesystem::path p(path);
    for (int hops = 0; hops <= 40; ++hops) {
        if (::lstat(p.c_str(), &st) != 0) {
            if (errno != ENOENT) return errno;
            target = p.string();
            exists = false;
            return 0;
        }
        if (!S_ISLNK(st.st_mode)) {
            target = p.string();
            exists = true;
            return 0;
        }
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
        if (n < 0) return errno;
        if (n == 0) return ENOENT;
        if (static_cast<size_t>(n) == link.size()) return ENAMETOOLONG;  // changed while being read
        link.resize(static_cast<size_t>(n));
        // A relative link names its target from the link's own folder.
        p = link.front() == '/' ? std::filesystem::path(link) : p.parent_path() / link;
    }
    return ELOOP;
}

// The old file's owner where the system permits (root may give any, others
// only a group of their own); otherwise the new file is ours, as any new file
// would be.
void KeepOwner(int fd, const struct stat& old) {
    if (old.st_uid == ::geteuid() && old.st_gid == ::getegid()) return;
    if (::fchown(fd, old.st_uid, old.st_gid) == 0) return;
    if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0) return;
}

// 32-bit FNV-1a of a target's name: the temporaries of one target share it,
// so that the next write to that target knows which leftovers are its own.
std::uint32_t NameHash(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

std::string Hex8(std::uint32_t v) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(8, '0');
    for (int i = 7; i >= 0; --i, v >>= 4) out[static_cast<size_t>(i)] = kDigits[v & 15];
    return out;
}

// The start of a temporary name, without its random end.
std::string TemporaryPrefix(std::string_view targetName, long pid) {
    return std::string(kTemporaryStart) + std::to_string(pid) + "-" + Hex8(NameHash(targetName)) + "-";
}

// A short name (it fits beside a target whose name is as long as a name may
// be) that says whose it is: the writing process and the target's hash; its
// random end makes it one nobody can plant first.
std::string TemporaryName(std::string_view targetName) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random{std::random_device{}() ^ (static_cast<std::uint64_t>(::getpid()) << 32)};
    std::string name = TemporaryPrefix(targetName, ::getpid());
    for (int i = 0; i < 8; ++i) name += kLetters[random() % (sizeof(kLetters) - 1)];
    return name;
}

bool ProcessIsGone(long pid) {
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes, from the folder open as `dir`, the temporaries of `targetName`
// left by a process that is gone, untouched for a minute, regular files of
// this user's. Their names.
std::vector<std::string> RemoveLeftovers(int dir, std::string_view targetName) {
    std::vector<std::string> removed;
    const int copy = ::dup(dir);
    if (copy < 0) return removed;
    DIR* listing = ::fdopendir(copy);
    if (!listing) {
        ::close(copy);
        return removed;
    }
    const std::string hash = "-" + Hex8(NameHash(targetName)) + "-";
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(kTemporaryStart)) continue;
        // kTemporaryStart PID -HASH- RANDOM
        const std::string_view rest = name.substr(std::strlen(kTemporaryStart));
        const size_t dash = rest.find('-');
        if (dash == std::string_view::npos || dash == 0 || rest.substr(dash, hash.size()) != hash) continue;
        long pid = 0;
        bool digits = dash <= 9;
        for (size_t i = 0; digits && i < dash; ++i) {
            digits = rest[i] >= '0' && rest[i] <= '9';
            pid = pid * 10 + (rest[i] - '0');
        }
        if (!digits || !ProcessIsGone(pid)) continue;
        struct stat st {};
        if (::fstatat(dir, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || st.st_mtime > now - kLeftoverAgeSeconds)
            continue;
        if (::unlinkat(dir, entry->d_name, 0) == 0) removed.emplace_back(name);
    }
    ::closedir(listing);
    return removed;
}

}  // namespace

const char* FileStepName(FileStep step) {
    switch (step) {
        case FileStep::Open: return "open";
        case FileStep::Write: return "write";
        case FileStep::Chmod: return "chmod";
        case FileStep::Sync: return "sync";
        case FileStep::Close: return "close";
        case FileStep::Rename: return "rename";
    }
    return "";
}

void SetFileFaultHook(FileFaultHook hook) { Hook() = std::move(hook); }

namespace {

// Files from this size are read in ranges side by side, each thread reading
// its own range into its own pages.
constexpr size_t kParallelReadBytes = 4u << 20;
constexpr size_t kReadRange = 1u << 20;

// Bytes [at, at + size) into `to`: how many there were (fewer where the file
// ends), or -errno.
ssize_t ReadRange(int fd, char* to, size_t size, off_t at) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, to + got, size - got, at + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -errno;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

}  // namespace

Result<CByteBlock> ReadWholeFileBlock(const std::string& path) {
    struct stat st {};
    Result<int> opened = OpenRegular(path, st);
    if (!opened) return Unexpected(std::move(opened).error());
    CFd fd(*opened);
    if (st.st_size > static_cast<off_t>(kMaxFileBytes)) return FailTooLarge(path);
    // The size comes from the file: too much for this process's memory is a
    // file it cannot read, not a failure of the caller.
    try {
        // The size is only a hint (the file may grow or shrink, /proc files
        // say 0): the bytes it promises are read in place, a big file in
        // ranges side by side, then on to the end, never past the limit.
        const auto hint = static_cast<size_t>(st.st_size);
        CByteBlock bytes(hint);
        size_t got = 0;
        if (hint >= kParallelReadBytes) {
            const size_t ranges = (hint + kReadRange - 1) / kReadRange;
            std::vector<ssize_t> read(ranges);
            ParallelFor(ranges, [&](size_t r) {
                const size_t at = r * kReadRange;
                read[r] =
                    ReadRange(fd.Get(), bytes.Data() + at, std::min(kReadRange, hint - at), static_cast<off_t>(at));
            });
            // What was read without a gap; a file that shrank meanwhile ends there.
            for (size_t r = 0; r < ranges; ++r) {
                if (read[r] < 0) return FailErrno(path, static_cast<int>(-read[r]));
                got += static_cast<size_t>(read[r]);
                if (static_cast<size_t>(read[r]) < std::min(kReadRange, hint - r * kReadRange)) break;
            }
            if (::lseek(fd.Get(), static_cast<off_t>(got), SEEK_SET) < 0) return FailErrno(path, errno);
        }
        // Past the promised size through a chunk of its own, so that a file
        // of the size it said costs no growing of its block.
        char chunk[kReadChunk];
        for (;;) {
            const bool inPlace = got < bytes.Size();
            char* const into = inPlace ? bytes.Data() + got : chunk;
            const ssize_t n = ::read(fd.Get(), into, inPlace ? bytes.Size() - got : sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return FailErrno(path, errno);
            if (n == 0) break;
            if (got + static_cast<size_t>(n) > kMaxFileBytes) return FailTooLarge(path);
            if (!inPlace) {
                bytes.Resize(got + static_cast<size_t>(n));
                std::memcpy(bytes.Data() + got, chunk, static_cast<size_t>(n));
            }
            got += static_cast<size_t>(n);
        }
        bytes.Resize(got);
        return bytes;
    } catch (const std::bad_alloc&) {
        return FailErrno(path, ENOMEM);
    }
}

Result<std::string> ReadWholeFile(const std::string& path) {
    Result<CByteBlock> block = ReadWholeFileBlock(path);
    if (!block) return Unexpected(std::move(block).error());
    try {
        return std::string(block->View());
    } catch (const std::bad_alloc&) {
        return FailErrno(path, ENOMEM);
    }
}

Result<std::FILE*> OpenRegularFile(const std::string& path) {
    struct stat st {};
    Result<int> opened = OpenRegular(path, st);
    if (!opened) return Unexpected(std::move(opened).error());
    CFd fd(*opened);
    std::FILE* file = ::fdopen(fd.Get(), "rb");
    if (!file) return FailErrno(path, errno);
    fd.Release();
    return file;
}

Result<std::string> ReadStreamBounded(std::istream& in, const std::string& name, std::size_t limit) {
    std::string text;
    std::vector<char> chunk(kReadChunk);
    try {
        while (in) {
            in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            const auto got = static_cast<size_t>(in.gcount());
            if (got > limit - text.size()) {
                const bool mebibytes = limit >= (size_t{1} << 20) && limit % (size_t{1} << 20) == 0;
                return Fail(
                    name, std::string(std::strerror(EFBIG)) + " (more than " +
                              (mebibytes ? std::to_string(limit >> 20) + " MiB)" : std::to_string(limit) + " bytes)"));
            }
            text.append(chunk.data(), got);
        }
    } catch (const std::bad_alloc&) {
        return FailErrno(name, ENOMEM);
    }
    if (in.bad()) return FailErrno(name, EIO);
    return text;
}

Result<void> WriteFileAtomic(const std::string& path, std::string_view bytes) {
    if (path.empty()) return FailErrno(path, ENOENT);
    std::string target;
    bool exists = false;
    struct stat old {};
    if (int err = ResolveTarget(path, target, exists, old)) return FailErrno(path, err);
    if (exists) {
        if (!S_ISREG(old.st_mode)) return FailNotRegular(path, old.st_mode);
        // The kernel lets root write anything; a file nobody may write is still not replaced.
        if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            return Fail(path, std::string(std::strerror(EACCES)) + " (the file is read-only)");
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return FailErrno(path, errno);
        if (old.st_nlink > 1)
            return Fail(path, "the file has " + std::to_string(old.st_nlink) +
                                  " hard links; saving would separate them, so it is not replaced");
    }

    const std::filesystem::path targetPath(target);
    const std::string folder = targetPath.has_parent_path() ? targetPath.parent_path().string() : std::string(".");
    const std::string name = targetPath.filename().string();
    CFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return FailErrno(path, errno);

    // What a save that was killed left of this target goes before the next one starts.
    RemoveLeftovers(dir.Get(), name);
    IgnoreFileSizeSignal();
    // Exclusive and not through a link: the file is ours alone, whatever was planted there.
    std::string temp;
    CFd fd;
    if (int err = InjectedFault(FileStep::Open)) return FailErrno(path, err);
    for (int tries = 0; tries < 100 && !fd; ++tries) {
        temp = TemporaryName(name);
        // An old file's mode comes later; a new one gets what the umask leaves of 0666.
        fd.Reset(::openat(dir.Get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          exists ? 0600 : 0666));
        if (!fd && errno != EEXIST) break;
    }
    if (!fd) return FailErrno(path, errno);

    const auto abandon = [&](int err) -> Result<void> {
        fd.Reset();
        ::unlinkat(dir.Get(), temp.c_str(), 0);
        return FailErrno(path, err);
    };
    for (size_t done = 0; done < bytes.size();) {
        const int injected = InjectedFault(FileStep::Write);
        if (injected) return abandon(injected);
        const ssize_t n = ::write(fd.Get(), bytes.data() + done, std::min(kWriteChunk, bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return abandon(errno);
        if (n == 0) return abandon(EIO);
        done += static_cast<size_t>(n);
    }
    if (exists) {
        // The mode comes after the owner, as a change of owner clears the set-id bits.
        KeepOwner(fd.Get(), old);
        const int injected = InjectedFault(FileStep::Chmod);
        if (injected) return abandon(injected);
        if (::fchmod(fd.Get(), old.st_mode & 07777) != 0) return abandon(errno);
    }
    if (const int injected = InjectedFault(FileStep::Sync)) return abandon(injected);
    if (::fsync(fd.Get()) != 0) return abandon(errno);
    {
        const int injected = InjectedFault(FileStep::Close);
        const int closed = ::close(fd.Release());
        const int err = injected ? injected : closed != 0 ? errno : 0;
        if (err) return abandon(err);
    }
    {
        const int injected = InjectedFault(FileStep::Rename);
        const int renamed = injected ? -1 : ::renameat(dir.Get(), temp.c_str(), dir.Get(), name.c_str());
        const int err = injected ? injected : renamed != 0 ? errno : 0;
        if (err) return abandon(err);
    }
    // The rename itself reaches the disk with the folder; the new file is in
    // place either way, so this can only fail to make it durable sooner.
    ::fsync(dir.Get());
    return {};
}

Result<std::vector<std::string>> RemoveLeftoverTemporaries(const std::string& target) {
    std::string resolved;
    bool exists = false;
    struct stat st {};
    if (int err = ResolveTarget(target, resolved, exists, st)) return FailErrno(target, err);
    const std::filesystem::path targetPath(resolved);
    const std::string folder = targetPath.has_parent_path() ? targetPath.parent_path().string() : std::string(".");
    CFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return FailErrno(folder, errno);
    std::vector<std::string> removed = RemoveLeftovers(dir.Get(), targetPath.filename().string());
    for (std::string& name : removed) name = (std::filesystem::path(folder) / name).string();
    return removed;
}

std::string TemporaryNameStart(const std::string& targetName, long pid) { return TemporaryPrefix(targetName, pid); }

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

bool SetCurrentDirectory(const std::string& dir) {
    std::error_code ec;
    std::filesystem::current_path(dir, ec);
    return !ec;
}

std::string CurrentDirectory() {
    std::error_code ec;
    auto p = std::filesystem::current_path(ec);
    return ec ? std::string() : p.string();
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty()) return path;
    std::error_code ec;
    auto abs = std::filesystem::absolute(path, ec);
    return ec ? path : abs.lexically_normal().string();
}

}  // namespace pulsebook
