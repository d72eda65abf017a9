#pragma once
// What the fuzz targets share: the real component with its real pages on the
// bench host, a scratch folder for the files a reader must open, and a guard
// that puts the current directory back should anything move it (nothing the
// component does may: a run that did would show in the next).
#include <string>

#include "component/pulsebook_dlg.h"
#include "host/bench/bench_embedding.h"
#include "host/bench/device_file.h"
#include "platform/ui/headless_ui.h"

namespace pulsebook::fuzz {

// examples/devices/demo8.json, read once.
const CDeviceDescription& DemoDevice();

// The component embedded in a bench host built from `device`, with the
// standard pages, as the command line sets a session up.
class CFuzzSession {
public:
    explicit CFuzzSession(const CDeviceDescription& device = DemoDevice());

    CPulsebookDlg& Component() { return *embedding.As<CPulsebookDlg>(); }
    CModule& Module() { return Component().Module(); }

    CBenchEmbedding embedding;
    CHeadlessUi& ui = embedding.Ui();
};

// A file of the process's own scratch folder (in memory where the system has
// one), made on first use and removed with its files when the process exits.
std::string ScratchFile(const std::string& name);
void WriteScratch(const std::string& path, const uint8_t* data, size_t size);

class CCurrentDirectoryGuard {
public:
    CCurrentDirectoryGuard();
    ~CCurrentDirectoryGuard();
    CCurrentDirectoryGuard(const CCurrentDirectoryGuard&) = delete;
    CCurrentDirectoryGuard& operator=(const CCurrentDirectoryGuard&) = delete;

private:
    std::string dir_;
};

// Stops the run with a message when an invariant of a reader is broken.
[[noreturn]] void Broken(const std::string& what);

}  // namespace pulsebook::fuzz
