#pragma once
// CAdvancedOpsDlg: the modal "Advanced Operations" dialog that the workbook
// dialog's "Advanced..." button opens. It attaches a KDX file to the
// simulator in place of the workbook (converting an older stimulus file
// first), detaches it, merges further stimulus files into the attached file,
// and generates a KDX file from the workbook.
//
// One object per modal run. It starts from the workbook's KDX file path (the
// default name for Generate) and its attached path; attach and detach take
// effect at once on the simulator and the workbook dialog (which disables
// "Apply", "Remove" and the synchronous pages while a file is attached), and
// closing the dialog undoes nothing. Run() goes through IUiServices::RunModal;
// the user works the buttons through their user API, and OK ends the run
// (the window is hidden, which is how a view learns that the dialog is over).
//
// The operations behind the buttons, once the file is chosen, are public so
// that the command line can do what a user does without the file dialogs.
#include <optional>
#include <string>

#include "core/module.h"
#include "core/testbench.h"
#include "files/legacy_import.h"
#include "platform/ui/controls.h"

namespace pulsebook {

class CWorkbookDlg;
class IUiServices;

// Control ids of the dialog's template.
enum AdvancedOpsControlId : int {
    IDD_ADVANCED_OPS = 1220,
    IDC_OPS_ATTACHED_PATH = 558,
    IDC_OPS_ATTACH = 552,  // "Attach" / "Detach"
    IDC_OPS_IMPORT = 554,
    IDC_OPS_GENERATE = 556,
    IDC_OPS_OK = 1,
    IDC_OPS_HELP = 257,
};

class CAdvancedOpsDlg {
public:
    static constexpr int kHelpTopic = 1308;

    // Everything given must outlive the dialog.
    CAdvancedOpsDlg(CModule& module, CWorkbookDlg& workbook, CConversionWriter& writer, IUiServices& ui);
    CAdvancedOpsDlg(const CAdvancedOpsDlg&) = delete;
    CAdvancedOpsDlg& operator=(const CAdvancedOpsDlg&) = delete;

    // Shows the dialog and runs it modally until it is closed.
    void Run();
    CDialogModel& Window() { return window_; }
    bool IsOpen() const { return window_.IsVisible(); }
    const std::string& AttachedPath() const { return attachedPath_; }
    const std::string& KdxPath() const { return kdxPath_; }

    // ---- what the buttons do with the file the user chose
    // Attach: an older stimulus file is converted first and the KDX file its
    // conversion made is attached. True when a file is attached (or the
    // conversion made Asynch rows only, which leaves nothing to attach).
    bool AttachChosen(const std::string& path);
    // Detach. True when the simulator let the file go.
    bool DetachAttached();
    // Import/Merge: the attached file is detached, `path` merged into it
    // (converted first when it is an older file), and the file attached again.
    // A merge that fails changes nothing in the attached file. True when merged.
    bool ImportChosen(const std::string& path);
    // Generate KDX File into `path`. True when written.
    bool GenerateChosen(const std::string& path);

private:
    void ShowState();
    void AttachOrDetachClicked();
    void ImportClicked();
    void GenerateClicked();
    bool AttachFile(const std::string& path);
    std::optional<std::string> AskOpenFile(const std::vector<FileFilter>& filters);
    // Converts an older stimulus file by its suffix; the asynchronous records
    // of a .psti file become rows of the Asynch page. True when converted.
    bool ImportOlderFile(CImportContext& context, const std::string& path);
    void SimMessage(const std::string& text);
    void Message(const std::string& text, MsgIcon icon);

    CModule& module_;
    CWorkbookDlg& workbook_;
    CConversionWriter& writer_;
    IUiServices& ui_;
    CDialogModel window_;
    CEditBox& pathEdit_;
    CButton& attachButton_;
    CButton& importButton_;
    CButton& generateButton_;
    std::string kdxPath_;
    std::string attachedPath_;
};

// The "Advanced..." button: one modal run of the dialog.
void RunAdvancedOps(CModule& module, CWorkbookDlg& workbook, CConversionWriter& writer, IUiServices& ui);

}  // namespace pulsebook
