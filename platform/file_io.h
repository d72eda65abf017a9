#pragma once
// Whole-file reads and writes. A replaced file is written beside its target
// and renamed over it, so a failed write never loses the old file.
#include <optional>
#include <string>
#include <string_view>

namespace pulsebook {

std::optional<std::string> ReadWholeFile(const std::string& path);
// Writes `bytes` to `path` atomically; false (old file untouched) on any failure.
bool WriteFileAtomic(const std::string& path, std::string_view bytes);
bool FileExists(const std::string& path);
bool SetCurrentDirectory(const std::string& dir);
std::string CurrentDirectory();
// `path` made absolute against the current directory ("" stays "").
std::string AbsolutePath(const std::string& path);

}  // namespace pulsebook
