// The component object: host boundary, device and symbol reading, workbook
// commands of the host, and the panel's life cycle.
#include "component/pulsebook_dlg.h"

#include "component/advanced_ops.h"
#include "component/signal_picker.h"
#include "files/workbook_file.h"
#include "host/signal_walk.h"
#include "host/symbol_kinds.h"
#include "platform/text.h"
#include "platform/ui/ui_services.h"
#include "resources/strings.h"

namespace pulsebook {

namespace {
constexpr const char* kPanelTitle = "Stimulus";
constexpr const char* kUntitled = "[Untitled]";
constexpr unsigned kPanelInfo = 44;
constexpr unsigned kPanelStyle = 1;

// Counts the hex digits needed for v by shifting out four bits at a time: 0x1FFF takes four rounds
// and gives 4, while 0 gives 0, not 1.
unsigned HexDigitCount(unsigned v) {
    unsigned n = 0;
    for (; v != 0; v >>= 4) ++n;
    return n;
}

}  // namespace

// The object must live in a shared_ptr from the start, because AttachHost, Close and others hand
// shared_from_this() to the host.
std::shared_ptr<CPulsebookDlg> CPulsebookDlg::Create(IUiServices& ui, PageFactory pages) {
    return std::shared_ptr<CPulsebookDlg>(new CPulsebookDlg(ui, std::move(pages)));
}

// Only wires the parts together. The pages do not exist until Initialize runs the stored factory,
// so anything restored before then waits in restored_.
CPulsebookDlg::CPulsebookDlg(IUiServices& ui, PageFactory pages)
    : ui_(ui), pageFactory_(std::move(pages)), dialog_(module_, ui, *this) {
    module_.ui = &ui_;
    module_.services = this;
    // Boxes belong to the panel: they stay in front of it, whichever page asks.
    module_.messageOwner = &dialog_.Window();
    dialog_.SetAdvancedOps([this] { RunAdvancedOps(module_, dialog_, converter_, ui_); });
    dialog_.SetScenarioLoader([this](const std::string& path) { return LoadScenarioFile(path); });
}

// The pages go first, while module_ and the other members they were built on are still alive;
// members are destroyed only after this body.
CPulsebookDlg::~CPulsebookDlg() { dialog_.DestroyPages(); }

// ---- IKDXBuilderDlg -----------------------------------------------------------

Status CPulsebookDlg::Initialize(const ObjectPtr&, const std::shared_ptr<IStimCtrl>& stimCtrl) {
    // Must be set before ReadSignalLists, which returns at once without a controller. Signals come
    // before symbols because ReadSymbolLists builds its combined lists from both, and the pages
    // are created last, over filled lists.
    module_.stimCtrl = stimCtrl;
    ReadSignalLists();
    ReadSymbolLists();
    dialog_.CreatePages(pageFactory_);

    if (!restored_.attachedKdxPath.empty()) {
        // Taken out of restored_ before the attach, so the path is used for one attach only,
        // whatever its outcome.
        const std::string path = restored_.attachedKdxPath;
        restored_.attachedKdxPath.clear();
        dialog_.AttachKdxFile(path);
    }
    if (restored_.reloadWorkbook) {
        dialog_.NewCommand();
        // An empty restored path counts as not loaded: the workbook stays cleared by NewCommand
        // and the title becomes "[Untitled]".
        const bool loaded = !restored_.workbookPath.empty() && LoadWorkbook(module_, restored_.workbookPath);
        // Save writes this path into the workspace, so a workbook that failed to load must not
        // leave its name behind.
        if (!loaded) module_.workbook.path.clear();
        // A workbook saved while applied is applied again once it is restored.
        if (loaded && module_.workbook.applied) restored_.applied = true;
        SetPanelTitleFromPath(module_.workbook.path);
        restored_.reloadWorkbook = false;
        restored_.workbookPath.clear();
    }
    // Runs after the workbook load, whose NewCommand would otherwise clear what the scenario
    // brought in.
    ApplyPendingScenario();
    dialog_.WorkbookReplaced();  // what the component comes up with is the workbook as saved
    dialog_.SelectTab(0);
    // Applying waits until here so that it covers both the restored workbook and the scenario put
    // on top of it. The flag is dropped first, so a later Initialize does not apply again on its
    // account.
    if (restored_.applied) {
        restored_.applied = false;
        dialog_.ApplyCommand();
    }
    dialog_.FollowAppliedFlag();
    return Status::Ok;
}

Status CPulsebookDlg::Close() {
    if (!panelManager_) return Status::Ok;
    return panelManager_->ClosePanel(shared_from_this());
}

Status CPulsebookDlg::SetCloseCallback(const std::shared_ptr<ICallback>& callback) {
    closeCallback_ = callback;
    return Status::Ok;
}

Status CPulsebookDlg::SetWorkbookMode(unsigned) { return Status::NotImplemented; }

// False means the user cancelled and nothing was touched; on true the workbook has already been
// cleared.
bool CPulsebookDlg::OfferAndClear() {
    if (dialog_.OfferToSave(true) == kOfferCancel) return false;
    dialog_.NewCommand();
    return true;
}

// The status is Ok on every path, including a cancelled offer or a failed load, so callers cannot
// read the outcome from it.
Status CPulsebookDlg::SetWorkbookModeParam(unsigned mode, const ObjectPtr& param) {
    switch (mode) {
        case kWorkbookOpen:
            if (OfferAndClear()) dialog_.LoadCommand();
            break;
        case kWorkbookOpenPath: {
            if (!OfferAndClear()) break;
            auto source = Query<IWorkbookFileSource>(param);
            if (!source) break;
            std::u16string name;
            if (Failed(source->GetFileName(name))) break;
            // The workbook's name is the file actually read (it may have been
            // found in the project directory instead).
            dialog_.WorkbookReplaced();
            if (LoadWorkbook(module_, Narrow(name))) SetPanelTitleFromPath(module_.workbook.path);
            dialog_.WorkbookReplaced();
            dialog_.FollowAppliedFlag();
            break;
        }
        case kWorkbookExit: dialog_.ExitCommand(); break;
        case kWorkbookSave: dialog_.SaveCommand(false); break;
        case kWorkbookSaveAs: dialog_.SaveCommand(true); break;
        default:
            // Any other mode means a new workbook. An empty dialog is cleared without asking; one
            // with content is kept when the user cancels.
            if (!dialog_.HasContent() || dialog_.OfferToSave(true) != kOfferCancel) dialog_.NewCommand();
            break;
    }
    return Status::Ok;
}

// ---- IPanelControl --------------------------------------------------------------

Status CPulsebookDlg::GetTitle(std::u16string& title) {
    title = Widen(kPanelTitle);
    return Status::Ok;
}

Status CPulsebookDlg::AttachHost(const ObjectPtr& host) {
    // One host object is asked for three interfaces. Each is kept separately and tested before
    // use, and DetachHost releases them all.
    eventSource_ = Query<IHostEventSource>(host);
    if (eventSource_) eventSource_->Advise(shared_from_this(), 0);
    hostServices_ = Query<IHostServices>(host);
    panelManager_ = Query<IPanelManager>(host);
    return Status::Ok;
}

Status CPulsebookDlg::OnDeviceChanged(unsigned) {
    std::shared_ptr<IDevice> device;
    // Without a device the earlier values in module_.device stay as they were; only the error text
    // changes.
    if (!hostServices_ || Failed(hostServices_->GetDevice(device)) || !device) {
        lastError_ = LoadString(IDS_NO_DEVICE);
        return Status::Fail;
    }
    CDeviceData& d = module_.device;
    // A property the device does not supply reads as 0, which also makes its digit count 0.
    auto prop = [&](unsigned id) {
        unsigned v = 0;
        return Succeeded(device->GetProperty(id, v)) ? v : 0u;
    };
    d.dataWordWidth = prop(kPropDataWordWidth);
    d.programLow = prop(kPropProgramLow);
    d.programHigh = prop(kPropProgramHigh);
    d.dataLow = prop(kPropDataLow);
    d.dataHigh = prop(kPropDataHigh);
    d.defaultWidthText = std::to_string(d.dataWordWidth);
    d.programDigits = HexDigitCount(d.programHigh);
    d.dataDigits = HexDigitCount(d.dataHigh);

    std::u16string name;
    if (Succeeded(device->GetName(name))) {
        const std::string newName = Narrow(name);
        // The first device named is not a change, nor is the same name again. The call comes
        // before d.name is overwritten, so the old name is still in the module during it, though
        // widths and ranges are already new.
        if (!d.name.empty() && d.name != newName) dialog_.DeviceChanged(newName);
        d.name = newName;
    }
    lastError_.clear();  // the device is there again: an earlier "No device" no longer holds
    return Status::Ok;
}

Status CPulsebookDlg::DetachHost() {
    // Comes first, while the content and the host services are still there to save with. The
    // answer is not looked at: detaching goes on even after a cancel.
    if (askOnClose_) dialog_.OfferToSave(false);
    dialog_.NewCommand();
    hostServices_.reset();
    panelManager_.reset();
    if (closeCallback_) closeCallback_->DoCallback(nullptr);
    module_.stimCtrl.reset();
    if (eventSource_) {
        eventSource_->Unadvise(shared_from_this(), 0);
        eventSource_.reset();
    }
    return Status::Ok;
}

// ---- IPanelWindow ---------------------------------------------------------------

Status CPulsebookDlg::QueryClose() {
    if (!askOnClose_) return Status::Ok;
    if (dialog_.OfferToSave(true) == kOfferCancel) return Status::False;
    // Once the user has agreed to close, this keeps DetachHost and Save from asking a second time.
    askOnClose_ = false;
    return Status::Ok;
}

Status CPulsebookDlg::GetPanelInfo(unsigned* info) {
    if (!info) return Status::InvalidPointer;
    *info = kPanelInfo;
    if (!panelManager_) return Status::Fail;
    return panelManager_->QueryPanelInfo(shared_from_this(), *info, 0);
}

Status CPulsebookDlg::GetPanelStyle(unsigned* style) {
    if (!style) return Status::InvalidArgument;
    *style = kPanelStyle;
    return Status::Ok;
}

// ---- IHostEventSink -------------------------------------------------------------

Status CPulsebookDlg::OnHostEvent(unsigned, unsigned code, unsigned) {
    if (code != 4 && code != 6) return Status::Ok;
    // The lists are read again before the pages refresh, so RefreshNames works from the new names.
    // Pages that do not exist are skipped.
    ReadSymbolLists();
    for (PageId id : {PageId::Advanced, PageId::Clock, PageId::Injection, PageId::Trace})
        if (IStimPage* page = module_.Page(id)) page->RefreshNames();
    return Status::Ok;
}

void CPulsebookDlg::WindowDestroyed() {
    if (closeCallback_) closeCallback_->DoCallback(nullptr);
}

// ---- reading from the host --------------------------------------------------------

void CPulsebookDlg::ReadSignalLists() {
    if (!module_.stimCtrl) return;
    for (unsigned kind : kSignalListOrder) {
        CSignalList& list = module_.signalLists[kind];
        // Cleared before filling, so reading again does not double the names.
        list.Clear();
        for (const auto& name : StimSignalNames(*module_.stimCtrl, kind)) list.Append(name);
    }
}

void CPulsebookDlg::ReadSymbolLists() {
    // With no host the old lists are kept; past this point they are emptied, and a failing symbol
    // source leaves them empty.
    if (!hostServices_) return;
    module_.codeSymbols.Clear();
    module_.dataSymbols.Clear();
    ObjectPtr source;
    std::shared_ptr<ISymbolEnum> symbols;
    if (Succeeded(hostServices_->GetSymbolSource(source)))
        if (auto table = Query<ISymbolTable>(source))
            if (Failed(table->EnumSymbols(0, 0, symbols))) symbols.reset();
    while (symbols) {
        std::shared_ptr<ISymbol> symbol;
        unsigned fetched = 0;
        // This is the loop's only way out: any status but Ok, or a null symbol, ends the list.
        if (symbols->Next(1, symbol, fetched) != Status::Ok || !symbol) break;
        const std::string name = Narrow(symbol->GetName());
        const int kind = symbol->GetKind();
        const uint8_t flags = symbol->GetTypeFlags();
        // The code test comes first, so a symbol that passes both tests is listed as code only;
        // one that passes neither is dropped.
        if (IsCodeSymbolType(flags, kind))
            module_.codeSymbols.Append(name);
        else if (IsDataSymbolKind(kind))
            module_.dataSymbols.Append(name);
    }
    // Rebuilt even when no symbols came, so that no names from the previous reading linger in the
    // combined lists.
    module_.combinedInjection.Build(module_.Signals(kKindInjection), module_.dataSymbols);
    module_.combinedTrace.Build(module_.Signals(kKindTrace), module_.dataSymbols);
}

// ---- module services ------------------------------------------------------------

std::optional<std::string> CPulsebookDlg::ProjectDirectory() {
    if (!hostServices_) return std::nullopt;
    std::shared_ptr<IProject> project;
    if (Failed(hostServices_->GetProject(project)) || !project) return std::nullopt;
    // Compared with Ok itself, so an answer of False also means that there is no open project.
    if (project->IsOpen() != Status::Ok) return std::nullopt;
    std::u16string dir;
    if (Failed(project->GetDirectory(dir))) return std::nullopt;
    return Narrow(dir);
}

void CPulsebookDlg::FilesWritten() {
    if (auto notify = Query<IProjectNotify>(hostServices_)) notify->Refresh(0);
    ReadSymbolLists();
}

std::string CPulsebookDlg::PanelTitleOf(const std::string& path) {
    if (path.empty()) return kUntitled;
    // Both separators count: workbooks move between Windows and Unix machines.
    const size_t first = path.find_first_of("\\/");
    const size_t last = path.find_last_of("\\/");
    // Shortens only when more than the three characters of "..." lie between the first and last
    // separator: "/home/user/work/a.sbs" becomes "/.../a.sbs", while "/tmp/a.sbs" stays whole. The
    // test last <= first must precede the subtraction, which would wrap around for a path with a
    // single separator.
    if (first == std::string::npos || last <= first || last - first - 1 <= 3) return path;
    return path.substr(0, first + 1) + "..." + path.substr(last);
}

void CPulsebookDlg::SetPanelTitleFromPath(const std::string& path) {
    if (!hostServices_) return;
    hostServices_->SetPanelTitle(shared_from_this(), Widen(PanelTitleOf(path)));
}

bool CPulsebookDlg::PickSignals(std::vector<CSignalEntry>& signals) {
    CSignalPickerDlg picker(signals, module_.stimCtrl, ui_);
    return picker.Run();
}

}  // namespace pulsebook
