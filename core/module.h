#pragma once
// CModule: the state the component shares with every page and dialog — the
// device data and name lists read from the host, the workbook-level state,
// the pages themselves and the services the component offers them.
//
// The component owns the one CModule and fills it (Initialize, device refresh,
// host events); pages and generators read it. Pages never own the module.
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/name_list.h"
#include "core/page.h"
#include "platform/result.h"
#include "platform/ui/ui_services.h"

namespace pulsebook {

class IStimCtrl;

// Signal-kind codes the component asks the host for.
enum SignalKind : unsigned {
    kKindOnDemand = 0,
    kKindOnDemandTrace = 1,
    kKindPcTrigger = 2,
    kKindPcTriggerTrace = 3,
    kKindMessage = 4,
    kKindInjection = 5,
    kKindTrace = 6,
    kKindPin = 7,
    kKindAsynchPin = 8,
    kKindPickerBitFields = 11,
    kKindBitField = 13,
    kKindPickerRegisters = 15,
    kKindSfr = 17,
};

// The ten lists Initialize fills, in the order it fills them.
inline constexpr unsigned kSignalListOrder[] = {kKindOnDemand,       kKindPcTrigger, kKindInjection, kKindOnDemandTrace,
                                                kKindPcTriggerTrace, kKindTrace,     kKindSfr,       kKindBitField,
                                                kKindMessage,        kKindPin};

inline constexpr const char* kSeparatorItem = "---------";

// The title of every message box the component shows.
inline constexpr const char* kMessageTitle = "Stimulus";

struct CDeviceData {
    std::string name;              // as the host names it; empty until first read
    unsigned dataWordWidth = 0;    // 1: 8-bit registers, 2: 16-bit registers
    std::string defaultWidthText;  // dataWordWidth as "%u"
    unsigned programLow = 0, programHigh = 0, programDigits = 0;
    unsigned dataLow = 0, dataHigh = 0, dataDigits = 0;
};

// Workbook-level state kept by the workbook dialog.
struct CWorkbookState {
    std::string path;             // empty: untitled
    std::string kdxPath;          // default file of Generate KDX file
    std::string attachedKdxPath;  // a KDX file attached in place of the workbook
    bool applied = false;         // a testbench from Apply is attached, or the workbook read was saved so
    std::string formatVersion;    // of the file read last
};

// A signal as the signal picker exchanges it with a page.
struct CSignalEntry {
    enum Kind : unsigned { kRegister = 0, kBitField = 1, kPin = 2 };
    std::string name;
    unsigned kind = kPin;
    unsigned bitLength = 1;
    bool operator==(const CSignalEntry&) const = default;
};

// Numbers of the messages the Asynch page has fired, one sequence per kind.
// They live as long as the component and are never reset, so that every fired
// process declares a variable the running simulation has not seen yet.
struct CAsynchCounters {
    unsigned long long directMessages = 0;
    unsigned long long fileMessages = 0;
};

// Services of the component that pages and generators call back into.
class IModuleServices {
public:
    virtual ~IModuleServices() = default;
    // The host's project directory, when a project is open.
    virtual std::optional<std::string> ProjectDirectory() { return std::nullopt; }
    virtual void FocusAdvancedButton() {}
    // Tells the host's project that a file was written and re-reads the symbols.
    virtual void FilesWritten() {}
    // Checks and attaches a KDX file in place of the workbook; false when it failed
    // (the attached path is then empty).
    virtual bool AttachKdxFile(const std::string& /*path*/) { return false; }
    // Detaches the attached KDX file; false (nothing changed) when the simulator refused.
    virtual bool DetachKdxFile() { return false; }
    // Runs the signal picker on a page's signal columns; true (and `signals`
    // replaced) when the user chose OK.
    virtual bool PickSignals(std::vector<CSignalEntry>& /*signals*/) { return false; }
};

// What the host says about the device and the program, read by the component
// (Initialize, device changes, symbol events) and shared by every page: the
// signal lists by kind, the program's symbols, the device's ranges, and the
// stimulus controller that answers lookups of single signals.
struct CSignalCatalog {
    std::shared_ptr<IStimCtrl> stimCtrl;
    CDeviceData device;
    std::map<unsigned, CSignalList> signalLists;  // by signal-kind code
    CSymbolList codeSymbols;
    CSymbolList dataSymbols;
    CCombinedList combinedInjection;
    CCombinedList combinedTrace;

    // The list of a signal-kind code; an empty list for a kind never read.
    const CSignalList& Signals(unsigned kind) const;
};

// What the component offers a page besides the catalog: the window system
// (dialogs, clipboard, timers; null without a user interface), the
// component's own services (project directory, signal picker, focus,
// attachments) and the message boxes titled "Stimulus".
struct CPageServices {
    IUiServices* ui = nullptr;
    IModuleServices* services = nullptr;
    // The window that owns the message boxes (the workbook dialog); null before it exists.
    const CDialogModel* messageOwner = nullptr;

    std::optional<std::string> ProjectDirectory() const {
        return services ? services->ProjectDirectory() : std::nullopt;
    }
    // Where `path`'s file would be in the project directory: that directory
    // joined with the file name of `path`; nullopt without a project.
    std::optional<std::string> ProjectPathOf(const std::string& path) const;
    // A chosen file as a page shows and stores it: relative to the project
    // directory when the file lies inside it, else the path as it is.
    std::string ProjectRelative(const std::string& path) const;
    // A stored name as a file to open: a relative name inside the project
    // directory; a full path, or any name without a project, as it stands.
    std::string ResolveInProject(const std::string& name) const;
};

// The pages of the workbook by id, for what one page asks of the others (the
// label checks across pages). Owned by the workbook dialog; null when absent.
struct CPageTable {
    std::array<IStimPage*, kPageCount> pages{};

    IStimPage* Page(PageId id) const { return pages[static_cast<size_t>(id)]; }
};

// The one module of a component: the catalog, the services, the page table
// and the workbook-level state. Pages are handed the narrow parts they use;
// the workbook file, the testbench assembly and the dialogs see it whole.
struct CModule : CSignalCatalog, CPageServices, CPageTable {
    CWorkbookState workbook;
    CAsynchCounters asynchCounters;
    // The number of the last clock the Clock page generated without a label
    // (its process is "clk_" and the number). Never reset, like the Asynch
    // counters: no two processes get the same name while the component lives,
    // whichever generation made them.
    unsigned long long unnamedClocks = 0;
};

// Shows a message box titled kMessageTitle. Without a user interface nothing is
// shown and the answer is MsgAnswer::Ok; the dialogs that ask questions always
// run with one.
MsgAnswer ShowMessage(const CPageServices& services, std::string_view text, MsgIcon icon,
                      MsgButtons buttons = MsgButtons::Ok);
// The error box of a file operation that failed: the component's `text`, with
// the file layer's reason attached to this box (a command line prints it
// after the box). Without a reason, an error box like any other.
void ShowFileError(const CPageServices& services, std::string_view text, const std::optional<Error>& reason);

}  // namespace pulsebook
