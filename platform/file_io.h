#pragma once
// Whole-file reads and writes, under one policy for every file the component
// and its tools touch.
//
// Reads take regular files only (a FIFO would block, a device would never
// end) and at most kMaxFileBytes of them. A write replaces its file in one
// step: the new text goes to a fresh file beside it, which is renamed over
// the old one, so any failure leaves the old file as it was.
//
// A failure tells why in the result it returns: the file's name and the
// system's reason, as a command line prints it ("/w/a.sbs: Permission
// denied"). The reason belongs to that call alone.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory.h"
#include "platform/result.h"

namespace pulsebook {

// The most one read holds: a larger file is not read, and a packet read from
// a packet file stops growing there.
inline constexpr std::size_t kMaxFileBytes = std::size_t{256} << 20;  // 256 MiB

// The bytes of a regular file of at most kMaxFileBytes.
Result<std::string> ReadWholeFile(const std::string& path);
// The same bytes in a block of their own, read without being copied again:
// a big file is read in ranges side by side.
Result<CByteBlock> ReadWholeFileBlock(const std::string& path);
// A regular file opened for reading at its start (never null). The caller closes it.
Result<std::FILE*> OpenRegularFile(const std::string& path);
// What is left of a stream (standard input) up to its end, refused once it
// goes past `limit` bytes: a pipe that never ends fills no memory. `name`
// is what the error calls it.
Result<std::string> ReadStreamBounded(std::istream& in, const std::string& name, std::size_t limit = kMaxFileBytes);

// Replaces the file at `path` with `bytes`. On any failure the old file is
// byte-identical and nothing is left beside it.
// - A symbolic link is written through: its final target is replaced, the
//   link stays.
// - The new file keeps the old one's mode, and its owner where the system
//   permits; a new file gets the mode the umask gives.
// - Refused: a target that is not a regular file, one without any write
//   permission bit (whoever runs; root too), one the process may not write,
//   and one with several hard links. Replacing such a file would silently
//   part its links, and writing it in place could not be undone if the write
//   failed half-way, so the user is told instead.
// - A write past the file-size limit fails (SIGXFSZ is ignored from the first
//   write on, unless the process handles it itself).
//
// The temporary file is named ".pulsebook-PID-HASH-RANDOM": the writing
// process, a hash of the target's name, eight random letters. A process
// killed during a write (SIGKILL, a power cut) leaves it behind; the next
// write to the same target removes every such file of that target whose
// process is gone and that nobody touched for kLeftoverAgeSeconds, when it is
// a regular file of this user's. Nothing else is ever removed: not another
// target's, not a running process's, not a file of another name.
Result<void> WriteFileAtomic(const std::string& path, std::string_view bytes);

inline constexpr const char* kTemporaryStart = ".pulsebook-";
inline constexpr long kLeftoverAgeSeconds = 60;

// What WriteFileAtomic removes before it writes `target`, removed now (for a
// file that is only read, as `check` reads its workbook): the paths removed.
Result<std::vector<std::string>> RemoveLeftoverTemporaries(const std::string& target);
// How the temporaries of a target named `targetName` (no folder) begin when
// process `pid` writes them: what a test plants as a leftover.
std::string TemporaryNameStart(const std::string& targetName, long pid);

// The steps of WriteFileAtomic, as the fault seam below sees them: creating
// the temporary file, each write of at most kWriteChunk bytes, giving it the
// old file's mode (only when there is an old file), syncing it to the disk,
// closing it (where network file systems report a delayed write error) and
// renaming it over the target.
enum class FileStep : std::uint8_t { Open, Write, Chmod, Sync, Close, Rename };
inline constexpr std::size_t kWriteChunk = 64 * 1024;
const char* FileStepName(FileStep step);

// Test seam of the file layer: when set, it is asked before every step of
// WriteFileAtomic, and a non-zero errno value it returns makes that step fail
// as if the system had refused it. Tests set it (and set it back to empty);
// nothing else does.
using FileFaultHook = std::function<int(FileStep)>;
void SetFileFaultHook(FileFaultHook hook);

// True when both names exist and are the same file (same device and inode),
// whatever path or link names it.
bool SameFile(const std::string& a, const std::string& b);

bool FileExists(const std::string& path);
bool SetCurrentDirectory(const std::string& dir);
std::string CurrentDirectory();
// `path` made absolute against the current directory ("" stays "").
std::string AbsolutePath(const std::string& path);

}  // namespace pulsebook
