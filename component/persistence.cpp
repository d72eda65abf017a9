// The component in the host's workspace: the stream naming its workbook, the
// scenario the host's stimulus controller leaves for it (read once, then
// deleted), and scenario files chosen with the Load command. What the
// workspace restores before the pages exist is kept in CRestoredState and
// applied by Initialize.
#include "component/pulsebook_dlg.h"
#include "files/scenario_file.h"
#include "files/workbook_file.h"
#include "files/workspace_stream.h"
#include "sheets/asynch/asynch_page.h"

namespace pulsebook {

Status CPulsebookDlg::GetClassID(CClassId& id) {
    id = kPulsebookDlgClassId;
    return Status::Ok;
}

Status CPulsebookDlg::IsDirty() { return dialog_.HasContent() ? Status::Ok : Status::False; }

Status CPulsebookDlg::InitNew(const std::shared_ptr<IWorkspaceStorage>& storage) {
    if (storage_) return Status::AlreadyInitialized;
    if (!storage) return Status::InvalidPointer;
    storage_ = storage;
    needsSave_ = true;
    return Status::Ok;
}

Status CPulsebookDlg::Load(const std::shared_ptr<IWorkspaceStorage>& storage) {
    if (storage_) return Status::AlreadyInitialized;
    if (!storage) return Status::InvalidPointer;
    storage_ = storage;

    std::string bytes;
    if (Succeeded(storage->ReadStream(kScenarioStreamName, bytes))) {
        restored_.scenarioText = DecodeWorkspaceStream(bytes);
        // Before Initialize the pages are not there to take it: Initialize applies it.
        if (dialog_.HasPages()) ApplyPendingScenario();
        // The host's controller leaves a scenario for one opening only.
        storage->DeleteStream(kScenarioStreamName);
    }

    Status result = Status::Ok;
    bytes.clear();
    if (Succeeded(storage->ReadStream(kWorkbookStreamName, bytes))) {
        std::string path = DecodeWorkspaceStream(bytes);
        if (!dialog_.HasPages()) {
            restored_.workbookPath = std::move(path);
            restored_.reloadWorkbook = true;
        } else if (!path.empty() && LoadWorkbook(module_, path)) {
            dialog_.WorkbookReplaced();
            // The file actually read: it may have been found in the project directory.
            SetPanelTitleFromPath(module_.workbook.path);
            // A restored workbook saved applied is applied again, as one
            // restored before the pages exist is (Initialize).
            if (module_.workbook.applied) dialog_.ApplyCommand();
            dialog_.FollowAppliedFlag();
        } else {
            SetPanelTitleFromPath("");
            result = Status::Fail;
        }
    }
    needsSave_ = false;
    return result;
}

Status CPulsebookDlg::Save(const std::shared_ptr<IWorkspaceStorage>& storage, bool) {
    if (!storage) return Status::InvalidPointer;
    // The workspace can only name a workbook that has a file.
    if (module_.workbook.path.empty() && askOnClose_ && dialog_.OfferToSave(false) != kOfferCancel) askOnClose_ = false;
    // A stream the storage refuses costs the workspace its workbook name, not its save.
    storage->WriteStream(kWorkbookStreamName, EncodeWorkspaceStream(module_.workbook.path));
    needsSave_ = false;
    return Status::Ok;
}

Status CPulsebookDlg::SaveCompleted(const std::shared_ptr<IWorkspaceStorage>& storage) {
    if (!storage) return Status::Ok;
    storage_.reset();
    return Load(storage);
}

Status CPulsebookDlg::HandsOffStorage() {
    storage_.reset();
    return Status::Ok;
}

bool CPulsebookDlg::LoadScenarioFile(const std::string& path) {
    return LoadScenario(module_, path, [this](CLineReader& in) { ReadAsynchSection(in); });
}

void CPulsebookDlg::ApplyPendingScenario() {
    std::string text = std::move(restored_.scenarioText);
    restored_.scenarioText.clear();  // released whether its header is accepted or not
    if (text.empty()) return;
    ApplyScenarioText(module_, std::move(text), [this](CLineReader& in) { ReadAsynchSection(in); });
}

void CPulsebookDlg::ReadAsynchSection(CLineReader& in) {
    IStimPage* page = module_.Page(PageId::Asynch);
    if (!page) return;
    if (auto* asynch = dynamic_cast<CAsynchPage*>(page)) {
        asynch->ReadSection(in);
        return;
    }
    // Another page in the Asynch page's place reads the section's one layout,
    // cleared first as the Asynch page clears itself.
    page->ClearPage();
    page->LoadSection(in, SectionLayout::AsynchCurrent);
}

}  // namespace pulsebook
