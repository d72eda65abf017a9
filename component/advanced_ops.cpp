// The Advanced Operations dialog: its controls, the attach / detach button,
// Import/Merge and Generate KDX File.
//
// Attaching goes through the workbook dialog (CWorkbookDlg::AttachKdxFile),
// which owns the workbook's side of it; the dialog keeps its own controls in
// step. Import/Merge detaches the attached file, has the conversion writer
// merge into it with its runs held, writes them only when the whole import
// succeeded, and attaches the file again, so a failed merge leaves the file
// as it was.
#include "component/advanced_ops.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "component/workbook_dlg.h"
#include "host/interfaces.h"
#include "platform/file_io.h"
#include "platform/text.h"
#include "platform/ui/ui_services.h"
#include "sheets/asynch/asynch_page.h"

namespace pulsebook {

namespace {

constexpr const char* kCaption = "Advanced Operations";
constexpr const char* kAttach = "Attach";
constexpr const char* kDetach = "Detach";

constexpr const char* kErrAttach = "Failed to attach KDX file.";
constexpr const char* kErrDetach = "Failed to detach KDX file.";
constexpr const char* kErrConvertOld = "Failed to Import old stimulus file %s";
constexpr const char* kErrImport = "Failed to Import stimulus file %s";
constexpr const char* kErrNothingToGenerate = "Nothing to generate. Please define some synchronous stimulus first.";
constexpr const char* kErrGenerate = "Failed to generate KDX file.";

// The label of the attach row (a static text of the template).
constexpr int kLabelAttach = 1001;

const std::vector<FileFilter>& AttachFilters() {
    static const std::vector<FileFilter> f = {
        {"KDX Files (*.kdx)", "*.kdx"},
        {"Old Stimulus Files (*.sti *.ssti *.psti *.fsti)", "*.sti; *.ssti; *.psti; *.fsti"},
        {"All Files (*.*)", "*.*"}};
    return f;
}

const std::vector<FileFilter>& ImportFilters() {
    static const std::vector<FileFilter> f = {
        {"Stimulus Files new(*.kdx) old(*.sti *.ssti *.psti *.fsti)", "*.kdx; *.sti; *.ssti; *.psti; *.fsti"}};
    return f;
}

const std::vector<FileFilter>& GenerateFilters() {
    static const std::vector<FileFilter> f = {{"KDX Files (*.kdx)", "*.kdx"}, {"All Files (*.*)", "*.*"}};
    return f;
}

// The Asynch rows of an older file's asynchronous records: each action as
// the sheet names it. A pulse is a pulse high of the width the sheet gives a
// new pulse, one instruction cycle.
std::vector<CAsynchRecord> AsynchRowsOf(const std::vector<CPstiAsynchRecord>& records) {
    using Action = CPstiAsynchRecord::Action;
    std::vector<CAsynchRecord> rows;
    rows.reserve(records.size());
    for (const CPstiAsynchRecord& record : records) {
        CAsynchRecord& row = rows.emplace_back();
        row.pin = record.pin;
        row.comment = record.comment;
        switch (record.action) {
            case Action::Low: row.action = asynch::kSetLow; break;
            case Action::High: row.action = asynch::kSetHigh; break;
            case Action::Toggle: row.action = asynch::kToggle; break;
            case Action::Pulse: row.action = asynch::kPulseHigh; break;
            case Action::None: break;
        }
    }
    return rows;
}

// The caption of the attach row and the read-only edit of the attached path.
CEditBox& AddAttachRow(CDialogModel& window) {
    window.Add<CLabel>(kLabelAttach, "Override Workbook with Stimulus File");
    CEditBox& edit = window.Add<CEditBox>(IDC_OPS_ATTACHED_PATH);
    edit.SetReadOnly(true);
    return edit;
}

std::string WithPath(const char* pattern, const std::string& path) {
    std::string text = pattern;
    return text.replace(text.find("%s"), 2, path);
}

}  // namespace

CAdvancedOpsDlg::CAdvancedOpsDlg(CModule& module, CWorkbookDlg& workbook, CConversionWriter& writer, IUiServices& ui)
    : module_(module),
      workbook_(workbook),
      writer_(writer),
      ui_(ui),
      window_(IDD_ADVANCED_OPS, kCaption),
      pathEdit_(AddAttachRow(window_)),
      attachButton_(window_.Add<CButton>(IDC_OPS_ATTACH, kAttach)),
      importButton_(window_.Add<CButton>(IDC_OPS_IMPORT, "Import/Merge")),
      generateButton_(window_.Add<CButton>(IDC_OPS_GENERATE, "Generate KDX File")),
      kdxPath_(module.workbook.kdxPath),
      attachedPath_(module.workbook.attachedKdxPath) {
    window_.Add<CButton>(IDC_OPS_OK, "OK").onClicked = [this] { window_.Show(false); };
    window_.Add<CButton>(IDC_OPS_HELP, "Help").onClicked = [this] { ui_.ShowHelp(kHelpTopic); };
    window_.onHelpRequest = [this] { ui_.ShowHelp(kHelpTopic); };
    attachButton_.onClicked = [this] { AttachOrDetachClicked(); };
    importButton_.onClicked = [this] { ImportClicked(); };
    generateButton_.onClicked = [this] { GenerateClicked(); };
    window_.Show(false);
    ShowState();
}

void CAdvancedOpsDlg::Run() {
    window_.Show(true);
    ui_.RunModal(window_);
    window_.Show(false);
}

void CAdvancedOpsDlg::ShowState() {
    const bool attached = !attachedPath_.empty();
    pathEdit_.SetText(attachedPath_);
    attachButton_.SetText(attached ? kDetach : kAttach);
    importButton_.Enable(attached);
    generateButton_.Enable(!attached);
}

void CAdvancedOpsDlg::SimMessage(const std::string& text) {
    if (module_.stimCtrl) module_.stimCtrl->WriteSimMessage(Widen(text));
}

void CAdvancedOpsDlg::Message(const std::string& text, MsgIcon icon) { ShowMessage(module_, text, icon); }

bool CAdvancedOpsDlg::ImportOlderFile(CImportContext& context, const std::string& path) {
    auto* asynch = dynamic_cast<CAsynchPage*>(module_.Page(PageId::Asynch));
    if (asynch && !asynch->Sheet().HasGrid()) asynch = nullptr;
    std::vector<CPstiAsynchRecord> records;
    context.asynchRecords = asynch ? &records : nullptr;
    const bool converted = ImportLegacyFile(context, path);
    context.asynchRecords = nullptr;
    // The rows are taken over whether or not the conversion's file was written.
    if (asynch) asynch->AddRows(AsynchRowsOf(records));
    return converted;
}

std::optional<std::string> CAdvancedOpsDlg::AskOpenFile(const std::vector<FileFilter>& filters) {
    FileDialogRequest request;
    request.filters = filters;
    request.defaultSuffix = "kdx";
    request.mustExist = true;
    if (auto dir = module_.ProjectDirectory()) request.initialFolder = *dir;
    return ui_.FileDialog(request);
}

// ---- attach and detach -------------------------------------------------------

void CAdvancedOpsDlg::AttachOrDetachClicked() {
    if (!attachedPath_.empty()) {
        DetachAttached();
        return;
    }
    if (auto chosen = AskOpenFile(AttachFilters())) AttachChosen(*chosen);
}

bool CAdvancedOpsDlg::AttachChosen(const std::string& path) {
    if (!attachedPath_.empty()) return false;  // offered only while nothing is attached
    if (!FindLegacySuffix(path)) return AttachFile(path);

    // The conversion makes a new KDX file, named after the file (a list: after
    // its first entry), and names it the workbook's attached file; it is
    // attached only below.
    module_.workbook.attachedKdxPath.clear();
    CImportContext context{module_, writer_};
    const bool converted = ImportOlderFile(context, path);
    const std::string made = module_.workbook.attachedKdxPath;
    module_.workbook.attachedKdxPath.clear();
    if (!converted) {
        ShowFileError(module_, WithPath(kErrConvertOld, path), context.fileError);
        return false;
    }
    // A file of Asynch rows only makes no KDX file: there is nothing to attach.
    if (made.empty()) return true;
    return AttachFile(made);
}

bool CAdvancedOpsDlg::AttachFile(const std::string& path) {
    if (workbook_.AttachKdxFile(path)) {
        attachedPath_ = module_.workbook.attachedKdxPath;
        ShowState();
        return true;
    }
    attachedPath_.clear();
    ShowState();
    // A name that is there but is no file a reader takes (a device, a FIFO, a
    // folder) is "not found" to the attach: the box says why.
    std::optional<Error> reason;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        Result<std::FILE*> opened = OpenRegularFile(path);
        if (opened)
            std::fclose(*opened);
        else
            reason = opened.error();
    }
    ShowFileError(module_, kErrAttach, reason);
    return false;
}

bool CAdvancedOpsDlg::DetachAttached() {
    if (!workbook_.DetachKdxFile()) {
        Message(kErrDetach, MsgIcon::Error);
        return false;
    }
    attachedPath_.clear();
    ShowState();
    return true;
}

// ---- Import/Merge -------------------------------------------------------------

void CAdvancedOpsDlg::ImportClicked() {
    if (auto chosen = AskOpenFile(ImportFilters())) ImportChosen(*chosen);
    importButton_.SetFocus();
}

bool CAdvancedOpsDlg::ImportChosen(const std::string& path) {
    const std::string target = attachedPath_;
    if (target.empty()) return false;  // offered only while a file is attached
    // The simulator lets go of the file before it changes; while it holds it
    // nothing is merged.
    if (!DetachAttached()) return false;
    module_.workbook.attachedKdxPath = target;  // the merge target

    CImportContext context{module_, writer_};
    writer_.Hold();
    bool merged = false;
    if (FindLegacySuffix(path)) {
        merged = ImportOlderFile(context, path);
    } else if (IsKdxFileName(path)) {
        merged = MergeKdxFile(context, path);
    }
    if (!merged) {
        writer_.Discard();
    } else if (const Result<void> committed = writer_.Commit(); !committed) {
        merged = false;
        context.fileError = committed.error();
    }
    if (!merged) ShowFileError(module_, WithPath(kErrImport, path), context.fileError);

    AttachFile(target);
    return merged;
}

// ---- Generate KDX File ----------------------------------------------------------

void CAdvancedOpsDlg::GenerateClicked() {
    if (!workbook_.HasSyncStimulus()) {
        Message(kErrNothingToGenerate, MsgIcon::Information);
        return;
    }
    FileDialogRequest request;
    request.save = true;
    request.filters = GenerateFilters();
    request.defaultSuffix = "kdx";
    request.initialFile = kdxPath_;
    request.hideReadOnly = true;
    request.askBeforeOverwrite = true;
    if (auto dir = module_.ProjectDirectory()) request.initialFolder = *dir;
    if (auto chosen = ui_.FileDialog(request)) GenerateChosen(*chosen);
}

bool CAdvancedOpsDlg::GenerateChosen(const std::string& path) {
    if (!WriteKdxFile(module_, path)) {
        SimMessage(kErrGenerate);
        return false;
    }
    kdxPath_ = path;
    SimMessage("KDX file \"" + path + "\" generated successfully.");
    return true;
}

void RunAdvancedOps(CModule& module, CWorkbookDlg& workbook, CConversionWriter& writer, IUiServices& ui) {
    CAdvancedOpsDlg dialog(module, workbook, writer, ui);
    dialog.Run();
}

}  // namespace pulsebook
