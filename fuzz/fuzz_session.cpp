// The fuzz targets' component session, scratch files and directory guard.
// The scratch folder is the process's own and is removed when it exits; one
// left by a run that died is removed by the next run that makes its own.
#include "fuzz/fuzz_session.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "files/workbook_file.h"
#include "platform/file_io.h"
#include "sheets/injection/injection_page.h"
#include "sheets/pinreg/pinreg_page.h"

namespace pulsebook::fuzz {

const CDeviceDescription& DemoDevice() {
    static const CDeviceDescription device =
        LoadDeviceFile(std::string(PULSEBOOK_SOURCE_DIR) + "/examples/devices/demo8.json");
    return device;
}

CFuzzSession::CFuzzSession(const CDeviceDescription& device)
    : embedding({.device = device}, [](IUiServices& ui) -> ObjectPtr { return CPulsebookDlg::Create(ui); }) {
    if (auto* injection = dynamic_cast<CRegInjectionPage*>(Module().Page(PageId::Injection)))
        injection->SetRandomSource(&random);
}

void CFuzzSession::RememberNewState() {
    if (!blank_.empty()) return;
    // Only sessions that are reset keep a file: a target that makes a
    // session per input never comes here.
    static int sessions = 0;
    blank_ = ScratchFile("new-session-" + std::to_string(++sessions) + ".sbs");
    if (!SaveWorkbook(Module(), blank_)) Broken("a new session cannot save its workbook");
    if (auto* pinreg = dynamic_cast<CPinRegActionsPage*>(Module().Page(PageId::PinReg))) {
        blankUnit_ = pinreg->Unit();
        blankDelay_ = pinreg->DelayField().Text();
    }
}

void CFuzzSession::Reset() {
    if (blank_.empty()) Broken("a session was reset before its new state was remembered");
    Component().Dialog().NewCommand();
    CModule& module = Module();
    // The Pin / Register page's unit and repeat settings outlive its
    // ClearPage (New keeps them for the user), and a file of an older format
    // without them would take them from the last input: the workbook a new
    // session saved puts them back as a new page has them, through the
    // page's own reader.
    if (auto* pinreg = dynamic_cast<CPinRegActionsPage*>(module.Page(PageId::PinReg))) {
        if (pinreg->IsRepeat() || pinreg->Unit() != blankUnit_) {
            if (!LoadWorkbook(module, blank_)) Broken("the workbook of a new session does not load");
            Component().Dialog().NewCommand();
        }
        pinreg->DelayField().SetText(blankDelay_);
    }
    module.asynchCounters = {};
    module.unnamedClocks = 0;
    module.workbook = {};
    random = CPseudoRandom(kRandomSeed);
    ui.ClearRecords();
    embedding.Host().ClearCalls();
    embedding.Host().ClearPanelTitles();
}

namespace {

constexpr const char* kScratchPrefix = "pulsebook-fuzz-";

// TMPDIR when the caller chose one (./fuzz.sh does, and removes it), else the
// system's memory-backed folder, else the temporary folder.
std::filesystem::path ScratchBase() {
    std::error_code ec;
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp && std::filesystem::is_directory(tmp, ec)) return tmp;
    return std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                         : std::filesystem::temp_directory_path();
}

// Folders of runs that died without their exit handlers (a sanitizer's report,
// a timeout, a kill): named after a process that no longer exists.
void RemoveStaleFolders(const std::filesystem::path& base) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kScratchPrefix, 0) != 0) continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + std::strlen(kScratchPrefix), &end, 10);
        if (pid <= 0 || *end != '-') continue;
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0 || info.st_uid != ::getuid()) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::filesystem::remove_all(entry.path(), ec);
    }
}

std::string& ScratchDir() {
    static std::string dir;
    return dir;
}

void RemoveScratchDir() {
    std::string& dir = ScratchDir();
    if (dir.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    dir.clear();
}

}  // namespace

std::string ScratchFile(const std::string& name) {
    // One folder per process, made exclusively (a fork of the run or another
    // run of the same target never shares it), gone when the process exits.
    static const std::string& dir = []() -> std::string& {
        const std::filesystem::path base = ScratchBase();
        RemoveStaleFolders(base);
        std::string pattern = (base / (kScratchPrefix + std::to_string(::getpid()) + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) Broken("cannot make a scratch folder in " + base.string());
        ScratchDir() = pattern;
        std::atexit(RemoveScratchDir);
        return ScratchDir();
    }();
    return (std::filesystem::path(dir) / name).string();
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
    RemoveScratchDir();  // abort() runs no exit handlers
    std::abort();
}

}  // namespace pulsebook::fuzz
