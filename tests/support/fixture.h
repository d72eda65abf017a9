#pragma once
// Shared test fixtures: the demo device files and a scratch folder.
#include <filesystem>
#include <string>

#include "host/bench/device_file.h"
#include "platform/result.h"

namespace pulsebook::test {

// Full path of examples/devices/<name>.json.
std::string DevicePath(const std::string& name);
CDeviceDescription DemoDevice(const std::string& name = "demo8");

// A fresh, empty folder under the system's temporary folder, removed on destruction.
class CScratchDir {
public:
    CScratchDir();
    ~CScratchDir();
    CScratchDir(const CScratchDir&) = delete;
    CScratchDir& operator=(const CScratchDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    void Write(const std::string& name, const std::string& bytes) const;
    std::string Read(const std::string& name) const;

private:
    std::filesystem::path path_;
};

// Limits the size of files this process writes (as `ulimit -f` does) while it
// lives, with SIGXFSZ ignored so that a write past the limit fails instead of
// ending the process.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(size_t bytes);
    ~CFileSizeLimit();
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

private:
    unsigned long long oldSoft_ = 0;
    void (*oldHandler_)(int) = nullptr;
};

// The reason a result gives; "" for a success.
template <class T>
std::string Why(const Result<T>& result) {
    return result ? std::string() : result.error().message;
}

}  // namespace pulsebook::test
