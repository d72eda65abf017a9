// The fuzz targets' component session, scratch files and directory guard.
#include "fuzz/fuzz_session.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/file_io.h"

namespace pulsebook::fuzz {

const CDeviceDescription& DemoDevice() {
    static const CDeviceDescription device = LoadDeviceFile(std::string(PULSEBOOK_SOURCE_DIR) + "/examples/devices/demo8.json");
    return device;
}

CFuzzSession::CFuzzSession(const CDeviceDescription& device)
    : embedding({.device = device}, [](IUiServices& ui) -> ObjectPtr { return CPulsebookDlg::Create(ui); }) {}

std::string ScratchFile(const std::string& name) {
    static const std::filesystem::path dir = [] {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        auto d = base / ("pulsebook-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return (dir / name).string();
}

void WriteScratch(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) Broken("cannot write the scratch file " + path);
}

CCurrentDirectoryGuard::CCurrentDirectoryGuard() : dir_(CurrentDirectory()) {}
CCurrentDirectoryGuard::~CCurrentDirectoryGuard() { SetCurrentDirectory(dir_); }

void Broken(const std::string& what) {
    std::fprintf(stderr, "broken invariant: %s\n", what.c_str());
    std::abort();
}

}  // namespace pulsebook::fuzz
