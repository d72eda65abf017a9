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
#include "sheets/injection/injection_kdx.h"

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

    // Puts the session back as a new one stands, for the next input: the
    // component's New command clears every page, detaches what was attached
    // and forgets the workbook's path; then what the component keeps on
    // purpose goes too (the Pin / Register page's repeat settings; for its
    // whole life, the numbers of fired messages and of unnamed clocks), with
    // what the last file read left in the workbook's state and what the UI
    // and the host recorded; the Register Injection page's random numbers
    // start again from the session's own seed. Building a session costs more
    // than most inputs do, so the workbook targets build one per process and
    // reset it between inputs.
    void Reset();
    // Saves the workbook of the session, still new, for Reset (the first
    // time only); a session that is reset calls it before its first input.
    void RememberNewState();

    // The Register Injection page draws its message seeds from here, not from
    // its own source seeded by the clock, so that every session (and every
    // reset) starts the same sequence.
    static constexpr uint32_t kRandomSeed = 1;
    CPseudoRandom random{kRandomSeed};  // declared first: it outlives the page
    CBenchEmbedding embedding;
    CHeadlessUi& ui = embedding.Ui();

private:
    std::string blank_;      // the workbook the session saved when new
    std::string blankUnit_;  // the Pin / Register page's unit and delay then
    std::string blankDelay_;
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
