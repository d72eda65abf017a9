// The signal picker: fills the available list from the host's signal lists
// under the chosen filter, moves items between the available and chosen
// lists, reorders the chosen list, and hands the chosen list back on OK.
//
// A name is in at most one of the two lists: a host signal that is already
// chosen is not offered, it only refreshes the chosen item's kind and bit
// length.
#include "component/signal_picker.h"

#include "host/signal_walk.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <unordered_set>

#include "host/interfaces.h"
#include "platform/text.h"
#include "platform/ui/ui_services.h"

namespace pulsebook {

namespace {

constexpr const char* kCaption = "Add/Remove Pin/Registers";
// The order must match the Filter enum: the position chosen in the filter list is used directly as
// the filter value.
constexpr const char* kFilterItems[] = {"SFR and Bitfield", "Pin Only", "All Signals"};

// Label ids of the two list captions (static texts of the template).
constexpr int kLabelAvailable = 1001;
constexpr int kLabelChosen = 1002;
constexpr int kLabelText = 1003;

// The host's kind codes of the picker's signal lists.
constexpr unsigned kCodeRegisters = kKindPickerRegisters;
constexpr unsigned kCodeBitFields = kKindPickerBitFields;
constexpr unsigned kCodePins = kKindAsynchPin;

// Adds the caption just before its list and returns a reference to the control, which the window
// holds. The available list is created sorted; the chosen one is not, because its order is the
// column order that Add, Move and Ok rely on.
CListBox& AddList(CDialogModel& window, int labelId, const char* label, int id, bool sorted) {
    window.Add<CLabel>(labelId, label);
    return window.Add<CListBox>(id, sorted, true);
}

// The first `kMaxMoved` selected items, in list order.
std::vector<int> SelectionToMove(const CListBox& list) {
    // The indices are trimmed from the end, so items past the limit are not touched and stay where
    // they are for another click.
    std::vector<int> picked = list.SelectedIndices();
    if (picked.size() > static_cast<size_t>(CSignalPickerDlg::kMaxMoved)) picked.resize(CSignalPickerDlg::kMaxMoved);
    return picked;
}

}  // namespace

// The control references are bound to what window_.Add returns, so window_ must stay declared
// before them in the class. The handlers capture this, which ties them to this one object's
// address.
CSignalPickerDlg::CSignalPickerDlg(std::vector<CSignalEntry>& signals, std::shared_ptr<IStimCtrl> stimCtrl,
                                   IUiServices& ui)
    : signals_(signals),
      stimCtrl_(std::move(stimCtrl)),
      ui_(ui),
      window_(IDD_SIGNAL_PICKER, kCaption),
      filterList_(window_.Add<CComboBox>(IDC_PICK_FILTER, ComboStyle::DropDownList, false)),
      text_([this]() -> CEditBox& {
          // The label is added inside the initializer so that it comes before its edit box in the
          // window, as AddList does for the lists.
          window_.Add<CLabel>(kLabelText, "Names containing:");
          return window_.Add<CEditBox>(IDC_PICK_TEXT);
      }()),
      available_(AddList(window_, kLabelAvailable, "Available Signals", IDC_PICK_AVAILABLE, true)),
      chosen_(AddList(window_, kLabelChosen, "Selected Signal(s)", IDC_PICK_CHOSEN, false)) {
    window_.Add<CButton>(IDC_PICK_ADD, "Add        =>").onClicked = [this] { Add(); };
    window_.Add<CButton>(IDC_PICK_REMOVE, "Remove <=").onClicked = [this] { Remove(); };
    window_.Add<CButton>(IDC_PICK_UP, "Move Up").onClicked = [this] { Move(-1); };
    window_.Add<CButton>(IDC_PICK_DOWN, "Move Down").onClicked = [this] { Move(+1); };
    window_.Add<CButton>(IDC_PICK_OK, "OK").onClicked = [this] { Ok(); };
    window_.Add<CButton>(IDC_PICK_CANCEL, "Cancel").onClicked = [this] { End(Result::Cancel); };
    window_.Add<CButton>(IDC_PICK_HELP, "Help").onClicked = [this] { ui_.ShowHelp(kHelpTopic); };
    window_.onHelpRequest = [this] { ui_.ShowHelp(kHelpTopic); };

    // With no current item (a negative index) the filter falls back to all signals.
    filterList_.onSelChosen = [this] {
        filter_ = filterList_.CurSel() < 0 ? kFilterAll : filterList_.CurSel();
        FillAvailable();
    };
    text_.onEdited = [this] { FillAvailable(); };
    available_.onSelChanged = [this] { FollowSelection(); };
    available_.onDoubleClick = [this] { Add(); };
    chosen_.onDoubleClick = [this] { Remove(); };
}

// Undoes ItemNumber. Kind 1 with 16 bits is stored as 1 + 4 x 16 = 65, and 65 % 4 = 1, 65 / 4 =
// 16. This works only while kinds stay below 4; a larger one would spill into the bit length. A
// negative number reads as kind 0 with length 0.
CSignalEntry CSignalPickerDlg::EntryOf(const std::string& name, long number) {
    const unsigned long n = number < 0 ? 0 : static_cast<unsigned long>(number);
    return CSignalEntry{name, static_cast<unsigned>(n % 4), static_cast<unsigned>(n / 4)};
}

bool CSignalPickerDlg::Run() {
    Open();
    window_.Show(true);
    ui_.RunModal(window_);
    if (result_ == Result::Running) End(Result::Cancel);
    return result_ == Result::Ok;
}

// Sets result_ back to Running first, since End ignores every call made in another state.
void CSignalPickerDlg::Open() {
    result_ = Result::Running;
    filterList_.ResetContent();
    for (const char* item : kFilterItems) filterList_.AddString(item);
    filter_ = kFilterAll;
    filterList_.SetCurSel(filter_);
    text_.SetText({});

    // The chosen list must be filled before FillAvailable runs, because AddHostSignals looks there
    // to decide which host signals not to offer.
    chosen_.ResetContent();
    for (const CSignalEntry& s : signals_) {
        const int at = chosen_.AddString(s.name);
        chosen_.SetItemData(at, ItemNumber(s.kind, s.bitLength));
    }
    FillAvailable();
    available_.SetSel(0, true);
    FollowSelection();
}

void CSignalPickerDlg::FillAvailable() {
    // What stays shown stays selected, in the order it was selected.
    std::unordered_set<std::string> selected;
    // Names are remembered rather than indices, as the refill can shift every position. A selected
    // name that the new filter or text hides is dropped from selectionOrder_ by the
    // FollowSelection call at the end, so it is not selected again when it reappears.
    for (int i : available_.SelectedIndices()) selected.insert(available_.ItemText(i));
    available_.ResetContent();
    if (filter_ == kFilterSfrAndBitfield || filter_ == kFilterAll) {
        AddHostSignals(kCodeRegisters, CSignalEntry::kRegister);
        AddHostSignals(kCodeBitFields, CSignalEntry::kBitField);
    }
    if (filter_ == kFilterPinOnly || filter_ == kFilterAll) AddHostSignals(kCodePins, CSignalEntry::kPin);
    for (int i = 0; i < available_.Count(); ++i)
        if (selected.count(available_.ItemText(i))) available_.SetSel(i, true);
    FollowSelection();
}

// An empty text matches every name; otherwise "rtc" matches "PORTC". The cast to unsigned char is
// needed because std::tolower is undefined for negative char values.
bool CSignalPickerDlg::MatchesText(const std::string& name) const {
    const std::string& text = text_.Text();
    if (text.empty()) return true;
    auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    return std::search(name.begin(), name.end(), text.begin(), text.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != name.end();
}

// Drops names no longer selected, then appends the newly selected ones in list order. With the
// order C, A and a selection now of A, B, C, D, the result is C, A, B, D. Calling it again with an
// unchanged selection changes nothing, so callers may do so freely.
void CSignalPickerDlg::FollowSelection() {
    std::unordered_set<std::string> now;
    for (int i : available_.SelectedIndices()) now.insert(available_.ItemText(i));
    std::erase_if(selectionOrder_, [&](const std::string& name) { return !now.count(name); });
    const std::unordered_set<std::string> had(selectionOrder_.begin(), selectionOrder_.end());
    for (int i : available_.SelectedIndices())
        if (!had.count(available_.ItemText(i))) selectionOrder_.push_back(available_.ItemText(i));
}

// Without a controller nothing is offered, and the chosen items keep the numbers they came with.
void CSignalPickerDlg::AddHostSignals(unsigned kindCode, unsigned kind) {
    if (!stimCtrl_) return;
    // The chosen names by position, so that a long host list costs one lookup per signal.
    std::unordered_map<std::string, int> chosenAt;
    for (int i = 0; i < chosen_.Count(); ++i) chosenAt.emplace(chosen_.ItemText(i), i);

    std::vector<CListEntry> offered;
    ForEachStimSignal(*stimCtrl_, kindCode, [&](IStimSignal& signal) {
        std::u16string wide;
        unsigned bits = 0;
        // A signal whose name cannot be read is skipped, while one whose length cannot be read is
        // still used, with a length of 0.
        if (Failed(signal.Name(wide))) return true;
        if (Failed(signal.BitLen(bits))) bits = 0;
        std::string name = Narrow(wide);
        const long number = ItemNumber(kind, bits);
        // A chosen signal is refreshed even when the text filter would hide its name. Only its
        // item data changes, so the positions in chosenAt stay valid during the walk.
        if (auto it = chosenAt.find(name); it != chosenAt.end())
            chosen_.SetItemData(it->second, number);
        else if (MatchesText(name))
            offered.push_back(CListEntry{std::move(name), number});
        return true;
    });
    for (CListEntry& e : offered) {
        const int at = available_.AddString(std::move(e.text));
        available_.SetItemData(at, e.data);
    }
}

// Without a controller every name counts as a pin here.
bool CSignalPickerDlg::BelongsToFilter(const std::string& name) const {
    if (filter_ == kFilterAll) return true;
    unsigned type = 0, width = 0;
    // The host knows field types of registers and bit fields only: a name it
    // does not know is a pin.
    const bool sfr = stimCtrl_ && Succeeded(stimCtrl_->GetSFRFieldType(Widen(name), type, width));
    return sfr ? filter_ == kFilterSfrAndBitfield : filter_ == kFilterPinOnly;
}

void CSignalPickerDlg::Add() {
    FollowSelection();
    // In the order of selection, at most kMaxMoved.
    std::vector<int> picked;
    for (const std::string& name : selectionOrder_) {
        if (picked.size() >= static_cast<size_t>(kMaxMoved)) break;
        const int at = available_.FindStringExact(name);
        if (at >= 0 && available_.IsSelected(at)) picked.push_back(at);
    }
    // Texts and numbers are copied out before anything is deleted, since picked holds positions
    // that deletion shifts.
    std::vector<CListEntry> moved;
    moved.reserve(picked.size());
    for (int i : picked) moved.push_back(CListEntry{available_.ItemText(i), available_.ItemData(i)});
    // Deletion needs descending positions, while moved must keep the order of selection, hence the
    // sorted copy. For picked 5, 2 the items are appended as 5, 2 and deleted as 5, 2; for picked
    // 2, 5, deleting 2 first would leave the other item at 4.
    std::vector<int> gone = picked;
    std::sort(gone.begin(), gone.end());
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) available_.DeleteString(*it);
    FollowSelection();
    for (CListEntry& e : moved) {
        const int at = chosen_.AddString(std::move(e.text));
        chosen_.SetItemData(at, e.data);
    }
}

void CSignalPickerDlg::Remove() {
    const std::vector<int> picked = SelectionToMove(chosen_);
    std::vector<CListEntry> moved;
    moved.reserve(picked.size());
    for (int i : picked) moved.push_back(CListEntry{chosen_.ItemText(i), chosen_.ItemData(i)});
    // SelectionToMove gives list order, so walking backwards is enough to keep the remaining
    // positions valid.
    for (auto it = picked.rbegin(); it != picked.rend(); ++it) chosen_.DeleteString(*it);
    for (CListEntry& e : moved) {
        // A name that the filter or text excludes leaves both lists for now. A later FillAvailable
        // reads the host again and shows it if it is offered and fits.
        if (!BelongsToFilter(e.text) || !MatchesText(e.text)) continue;
        const int at = available_.AddString(std::move(e.text));
        available_.SetItemData(at, e.data);
    }
}

// Does nothing when no item is current or the step would leave the list, such as moving the first
// item up.
void CSignalPickerDlg::Move(int step) {
    const int from = chosen_.CurSel();
    const int to = from + step;
    if (from < 0 || to < 0 || to >= chosen_.Count()) return;
    const std::string text = chosen_.ItemText(from);
    const long data = chosen_.ItemData(from);
    chosen_.DeleteString(from);
    // The same target index serves both directions. With three items, moving item 1 down gives to
    // = 2; after the deletion two remain, so inserting at 2 puts it last. The number is set again
    // on the new item, and selecting it lets repeated clicks carry on with the same signal.
    const int at = chosen_.InsertString(to, text);
    chosen_.SetItemData(at, data);
    chosen_.SetSel(at, true);
}

// The only place that writes the caller's vector, so any other ending leaves the columns as they
// were. An empty chosen list empties it.
void CSignalPickerDlg::Ok() {
    signals_.clear();
    signals_.reserve(static_cast<size_t>(chosen_.Count()));
    for (int i = 0; i < chosen_.Count(); ++i) signals_.push_back(EntryOf(chosen_.ItemText(i), chosen_.ItemData(i)));
    End(Result::Ok);
}

// The first result stands and later calls are ignored. It is recorded before the window is hidden,
// so whoever reacts to the hiding can already read it.
void CSignalPickerDlg::End(Result result) {
    if (result_ != Result::Running) return;
    result_ = result;
    window_.Show(false);
}

}  // namespace pulsebook
