#pragma once
// CSignalPickerDlg: the modal "Add/Remove Pin/Registers" dialog that the
// signal-column sheets open to choose and order their signal columns.
//
// The dialog lists the signals the host offers (filtered by kind, and by a
// text the names contain, letter case aside) on the left and the chosen
// signals, in column order, on the right. Add moves the selected signals in
// the order the user selected them (a Ctrl+click adds one to the end of that
// order, a Shift+click range comes in list order). Every list item
// carries the number kind + 4 x bit length, so the chosen list hands each
// signal's kind and bit length back to the sheet without asking the host
// again.
//
// One object per modal run. The object holds one reference to the stimulus
// controller for its lifetime. Run() goes through IUiServices::RunModal; the
// user's actions reach the dialog through the controls' user API (buttons,
// list boxes, the filter list), and OK or Cancel end the run: the result is
// recorded and the window hidden, which is how a view learns that the
// dialog is over.
#include <memory>
#include <string>
#include <vector>

#include "core/module.h"
#include "platform/ui/controls.h"

namespace pulsebook {

class IStimCtrl;
class IUiServices;

// Control ids of the signal picker's template.
enum SignalPickerControlId : int {
    IDD_SIGNAL_PICKER = 1210,
    IDC_PICK_FILTER = 259,
    IDC_PICK_TEXT = 263,
    IDC_PICK_AVAILABLE = 258,
    IDC_PICK_CHOSEN = 261,
    IDC_PICK_ADD = 260,
    IDC_PICK_REMOVE = 347,
    IDC_PICK_UP = 262,
    IDC_PICK_DOWN = 349,
    IDC_PICK_OK = 1,
    IDC_PICK_CANCEL = 2,
    IDC_PICK_HELP = 257,
};

class CSignalPickerDlg {
public:
    // Positions of the filter list.
    enum Filter : int { kFilterSfrAndBitfield = 0, kFilterPinOnly = 1, kFilterAll = 2 };
    enum class Result { Running, Ok, Cancel };

    static constexpr int kHelpTopic = 1303;
    // One Add or Remove moves at most this many items.
    static constexpr int kMaxMoved = 100;

    // `signals` is the sheet's current signal columns, in order; it is replaced
    // only when the dialog ends with OK. Both `signals` and `ui` must outlive
    // the dialog.
    CSignalPickerDlg(std::vector<CSignalEntry>& signals, std::shared_ptr<IStimCtrl> stimCtrl, IUiServices& ui);
    CSignalPickerDlg(const CSignalPickerDlg&) = delete;
    CSignalPickerDlg& operator=(const CSignalPickerDlg&) = delete;

    // Opens the dialog and runs it modally. True when it ended with OK. A run
    // that ends without OK or Cancel (the window was closed) counts as Cancel.
    bool Run();

    CDialogModel& Window() { return window_; }
    Result GetResult() const { return result_; }
    int FilterIndex() const { return filter_; }

    // The list-item number of a signal, and back.
    static long ItemNumber(unsigned kind, unsigned bitLength) {
        return static_cast<long>(kind) + 4 * static_cast<long>(bitLength);
    }
    static CSignalEntry EntryOf(const std::string& name, long number);

private:
    void Open();
    void FillAvailable();
    // Appends the host's signals of one kind code to the available list, or
    // updates the chosen item of the same name.
    void AddHostSignals(unsigned kindCode, unsigned kind);
    // Does a signal removed from the chosen list belong under the current filter?
    bool BelongsToFilter(const std::string& name) const;

    bool MatchesText(const std::string& name) const;
    // The available list's selection changed: the order of selection follows.
    void FollowSelection();

    void Add();
    void Remove();
    void Move(int step);
    void Ok();
    void End(Result result);

    std::vector<CSignalEntry>& signals_;
    std::shared_ptr<IStimCtrl> stimCtrl_;
    IUiServices& ui_;
    CDialogModel window_;
    CComboBox& filterList_;
    CEditBox& text_;
    CListBox& available_;
    CListBox& chosen_;
    int filter_ = kFilterAll;
    std::vector<std::string> selectionOrder_;  // the selected available names, first selected first
    Result result_ = Result::Running;
};

}  // namespace pulsebook
