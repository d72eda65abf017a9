// Dialog control models: state, the user API that raises their events, and the
// dialog model's focus and tab navigation. The focus lives in the root dialog of
// a window tree; every control finds it by walking up its parents.
#include "platform/ui/controls.h"

#include <algorithm>
#include <cctype>

namespace pulsebook {

namespace {

// One user action of a window tree, for its root's onUserAction. The hook is
// copied: a handler of the action may let go of the root's.
class CUserActionScope {
public:
    explicit CUserActionScope(CControl& control) {
        if (CDialogModel* root = control.Root()) hook_ = root->onUserAction;
        if (hook_) hook_(true);
    }
    ~CUserActionScope() {
        if (hook_) hook_(false);
    }
    CUserActionScope(const CUserActionScope&) = delete;
    CUserActionScope& operator=(const CUserActionScope&) = delete;

private:
    std::function<void(bool)> hook_;
};

}  // namespace

// ---------------------------------------------------------------- CControl

CControl::CControl(ControlKind kind, int id, std::string text) : kind_(kind), id_(id), text_(std::move(text)) {}

CControl::~CControl() {
    if (parent_) parent_->Forget(*this);
}

void CControl::SetText(std::string text) {
    if (text_ == text) return;
    text_ = std::move(text);
    NotifyChanged();
}

void CControl::Enable(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    NotifyChanged();
}

void CControl::Show(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    NotifyChanged();
}

bool CControl::IsUsable() const {
    for (const CControl* c = this; c; c = c->parent_)
        if (!c->enabled_ || !c->visible_) return false;
    return true;
}

CDialogModel* CControl::Root() {
    CControl* c = this;
    while (c->parent_) c = c->parent_;
    return c->kind_ == ControlKind::Dialog ? static_cast<CDialogModel*>(c) : nullptr;
}

const CDialogModel* CControl::Root() const { return const_cast<CControl*>(this)->Root(); }

bool CControl::HasFocus() const {
    const CDialogModel* root = Root();
    return root && root->focus_ == this;
}

bool CControl::SetFocus() {
    CDialogModel* root = Root();
    if (!root || !IsUsable()) return false;
    root->MoveFocus(this);
    return true;
}

void CControl::NotifyChanged() {
    if (onChanged) onChanged();
}

CLabel::CLabel(int id, std::string text) : CControl(ControlKind::Label, id, std::move(text)) { SetTabStop(false); }

// ---------------------------------------------------------------- buttons

CButton::CButton(int id, std::string text) : CControl(ControlKind::Button, id, std::move(text)) {}

bool CButton::Click() {
    if (!IsUsable()) return false;
    const CUserActionScope action(*this);
    if (onClicked) onClicked();
    return true;
}

CCheckBox::CCheckBox(int id, std::string text) : CControl(ControlKind::CheckBox, id, std::move(text)) {}

void CCheckBox::SetCheck(bool checked) {
    if (checked_ == checked) return;
    checked_ = checked;
    NotifyChanged();
}

bool CCheckBox::Click() {
    if (!IsUsable()) return false;
    const CUserActionScope action(*this);
    SetCheck(!checked_);
    if (onClicked) onClicked();
    return true;
}

CRadioButton::CRadioButton(int id, std::string text) : CControl(ControlKind::RadioButton, id, std::move(text)) {}

CRadioButton::~CRadioButton() {
    if (group_) group_->Forget(*this);
}

bool CRadioButton::Click() {
    if (!IsUsable()) return false;
    const CUserActionScope action(*this);
    const int id = Id();
    CRadioGroup* group = group_;
    if (group) {
        group->Check(id);
    } else if (!checked_) {
        checked_ = true;
        NotifyChanged();
    }
    if (onClicked) onClicked();
    if (group && group->onChosen) group->onChosen(id);
    return true;
}

CRadioGroup::~CRadioGroup() {
    for (CRadioButton* b : buttons_) b->group_ = nullptr;
}

void CRadioGroup::AddButton(CRadioButton& button) {
    if (button.group_) button.group_->Forget(button);
    button.group_ = this;
    buttons_.push_back(&button);
}

void CRadioGroup::Forget(CRadioButton& button) {
    std::erase(buttons_, &button);
    button.group_ = nullptr;
}

void CRadioGroup::Check(int id) {
    for (CRadioButton* b : buttons_) {
        const bool on = b->Id() == id;
        if (b->checked_ != on) {
            b->checked_ = on;
            b->NotifyChanged();
        }
    }
}

int CRadioGroup::CheckedId() const {
    for (const CRadioButton* b : buttons_)
        if (b->checked_) return b->Id();
    return 0;
}

void CRadioGroup::EnableAll(bool enabled) {
    for (CRadioButton* b : buttons_) b->Enable(enabled);
}

// ---------------------------------------------------------------- edit box

CEditBox::CEditBox(int id, std::string text) : CControl(ControlKind::Edit, id, std::move(text)) {}

bool CEditBox::UserType(const std::string& text) {
    if (!IsUsable() || readOnly_) return false;
    const CUserActionScope action(*this);
    CControl::SetText(limit_ && text.size() > limit_ ? text.substr(0, limit_) : text);
    if (onEdited) onEdited();
    return true;
}

// ---------------------------------------------------------------- item lists

namespace {
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool LessNoCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(Lower(x)) < static_cast<unsigned char>(Lower(y));
    });
}
}  // namespace

CSharedItems MakeSharedItems(std::vector<std::string> texts, bool sorted) {
    // Stable: equal texts keep the order given, as one Add after another would.
    if (sorted) std::stable_sort(texts.begin(), texts.end(), LessNoCase);
    return std::make_shared<const std::vector<std::string>>(std::move(texts));
}

void CItemList::Own() const {
    if (source_) {
        const int count = source_->ItemCount();
        items_.clear();
        items_.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) items_.push_back(CListEntry{source_->Item(i)});
        source_ = nullptr;
        return;
    }
    if (!shared_) return;
    items_.clear();
    items_.reserve(shared_->size());
    for (const std::string& text : *shared_) items_.push_back(CListEntry{text});
    shared_.reset();
}

int CItemList::Add(std::string text) {
    Own();
    ++revision_;
    if (!sorted_) {
        items_.push_back(CListEntry{std::move(text)});
        return Count() - 1;
    }
    auto at = std::upper_bound(items_.begin(), items_.end(), text,
                               [](const std::string& t, const CListEntry& e) { return LessNoCase(t, e.text); });
    const int index = static_cast<int>(at - items_.begin());
    items_.insert(at, CListEntry{std::move(text)});
    return index;
}

int CItemList::Insert(int index, std::string text) {
    Own();
    ++revision_;
    if (index < 0 || index > Count()) index = Count();
    items_.insert(items_.begin() + index, CListEntry{std::move(text)});
    return index;
}

bool CItemList::Delete(int index) {
    if (!Valid(index)) return false;
    Own();
    ++revision_;
    items_.erase(items_.begin() + index);
    return true;
}

void CItemList::Clear() {
    items_.clear();
    shared_.reset();
    source_ = nullptr;
    ++revision_;
}

void CItemList::Share(CSharedItems texts) {
    items_.clear();
    source_ = nullptr;
    shared_ = texts && !texts->empty() ? std::move(texts) : nullptr;
    ++revision_;
}

void CItemList::ShowSource(const IItemSource* source) {
    items_.clear();
    shared_.reset();
    source_ = source;
    ++revision_;
}

void CItemList::Assign(std::vector<std::string> texts) {
    if (sorted_) std::stable_sort(texts.begin(), texts.end(), LessNoCase);
    shared_.reset();
    source_ = nullptr;
    items_.clear();
    items_.reserve(texts.size());
    for (std::string& text : texts) items_.push_back(CListEntry{std::move(text)});
    ++revision_;
}

const std::string& CItemList::ItemText(int index) const {
    static const std::string none;
    if (!Valid(index)) return none;
    if (source_) return sourceText_ = source_->Item(index);
    return shared_ ? (*shared_)[static_cast<size_t>(index)] : items_[static_cast<size_t>(index)].text;
}

long CItemList::ItemData(int index) const {
    return Valid(index) && !IsShared() ? items_[static_cast<size_t>(index)].data : 0;
}

bool CItemList::SetItemData(int index, long data) {
    if (!Valid(index)) return false;
    Own();
    items_[static_cast<size_t>(index)].data = data;
    return true;
}

int CItemList::FindExact(const std::string& text) const {
    if (source_) return source_->FindItem(text);
    if (shared_) {
        for (size_t i = 0; i < shared_->size(); ++i)
            if ((*shared_)[i] == text) return static_cast<int>(i);
        return -1;
    }
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].text == text) return static_cast<int>(i);
    return -1;
}

std::vector<CListEntry>& CItemList::Items() {
    Own();
    return items_;
}

const std::vector<CListEntry>& CItemList::Items() const {
    Own();
    return items_;
}

// ---------------------------------------------------------------- combo box

CComboBox::CComboBox(int id, ComboStyle style, bool sorted)
    : CItemControl(ControlKind::ComboBox, id, sorted), style_(style) {}

int CComboBox::AddString(std::string text) {
    const int index = items_.Add(std::move(text));
    if (sel_ >= index) ++sel_;
    NotifyChanged();
    return index;
}

int CComboBox::InsertString(int index, std::string text) {
    const int at = items_.Insert(index, std::move(text));
    if (sel_ >= at) ++sel_;
    NotifyChanged();
    return at;
}

bool CComboBox::DeleteString(int index) {
    if (!items_.Delete(index)) return false;
    if (sel_ == index) {
        sel_ = -1;
        if (style_ == ComboStyle::DropDownList) CControl::SetText({});
    } else if (sel_ > index) {
        --sel_;
    }
    NotifyChanged();
    return true;
}

void CComboBox::ResetContent() {
    items_.Clear();
    sel_ = -1;
    CControl::SetText({});
    NotifyChanged();
}

void CComboBox::ShareItems(CSharedItems texts) {
    items_.Share(std::move(texts));
    sel_ = -1;
    if (style_ == ComboStyle::DropDownList) CControl::SetText({});
    NotifyChanged();
}

void CComboBox::AssignItems(std::vector<std::string> texts) {
    items_.Assign(std::move(texts));
    sel_ = -1;
    if (style_ == ComboStyle::DropDownList) CControl::SetText({});
    NotifyChanged();
}

void CComboBox::ShowSource(const IItemSource* source) {
    if (source && items_.Source() == source) {
        SourceChanged();
        return;
    }
    items_.ShowSource(source);
    sel_ = -1;
    if (style_ == ComboStyle::DropDownList) CControl::SetText({});
    NotifyChanged();
}

void CComboBox::SourceChanged() {
    items_.SourceChanged();
    if (!items_.Valid(sel_)) {
        sel_ = -1;
        if (style_ == ComboStyle::DropDownList) CControl::SetText({});
    }
    NotifyChanged();
}

bool CComboBox::SetCurSel(int index) {
    if (index != -1 && !items_.Valid(index)) return false;
    sel_ = index;
    CControl::SetText(index == -1 ? std::string() : items_.ItemText(index));
    NotifyChanged();
    return true;
}

void CComboBox::SetText(std::string text) {
    const int match = items_.FindExact(text);
    if (style_ == ComboStyle::DropDownList) {
        SetCurSel(match);
        return;
    }
    sel_ = match;
    CControl::SetText(std::move(text));
    NotifyChanged();
}

bool CComboBox::UserChoose(int index) {
    if (!IsUsable() || !items_.Valid(index)) return false;
    const CUserActionScope action(*this);
    SetCurSel(index);
    if (onSelChosen) onSelChosen();
    return true;
}

bool CComboBox::UserType(const std::string& text) {
    if (!IsUsable() || style_ != ComboStyle::DropDown) return false;
    const CUserActionScope action(*this);
    SetText(text);
    if (onEdited) onEdited();
    return true;
}

// ---------------------------------------------------------------- list box

CListBox::CListBox(int id, bool sorted, bool multipleSelection)
    : CItemControl(ControlKind::ListBox, id, sorted), multiple_(multipleSelection) {}

int CListBox::AddString(std::string text) {
    const int index = items_.Add(std::move(text));
    if (anchor_ >= index) ++anchor_;
    NotifyChanged();
    return index;
}

int CListBox::InsertString(int index, std::string text) {
    const int at = items_.Insert(index, std::move(text));
    if (anchor_ >= at) ++anchor_;
    NotifyChanged();
    return at;
}

bool CListBox::DeleteString(int index) {
    if (!items_.Delete(index)) return false;
    if (anchor_ == index)
        anchor_ = -1;
    else if (anchor_ > index)
        --anchor_;
    NotifyChanged();
    return true;
}

void CListBox::ResetContent() {
    items_.Clear();
    anchor_ = -1;
    NotifyChanged();
}

bool CListBox::SetSel(int index, bool selected) {
    if (!items_.Valid(index)) return false;
    if (!multiple_ && selected) ClearSelection();
    items_.Items()[static_cast<size_t>(index)].selected = selected;
    NotifyChanged();
    return true;
}

void CListBox::ClearSelection() {
    for (CListEntry& e : items_.Items()) e.selected = false;
    NotifyChanged();
}

bool CListBox::IsSelected(int index) const {
    return items_.Valid(index) && !items_.IsShared() && items_.Items()[static_cast<size_t>(index)].selected;
}

std::vector<int> CListBox::SelectedIndices() const {
    std::vector<int> out;
    if (items_.IsShared()) return out;
    for (int i = 0; i < items_.Count(); ++i)
        if (items_.Items()[static_cast<size_t>(i)].selected) out.push_back(i);
    return out;
}

int CListBox::SelCount() const { return static_cast<int>(SelectedIndices().size()); }

int CListBox::CurSel() const {
    if (items_.IsShared()) return -1;
    for (int i = 0; i < items_.Count(); ++i)
        if (items_.Items()[static_cast<size_t>(i)].selected) return i;
    return -1;
}

bool CListBox::UserSelect(int index, int shift) {
    if (!IsUsable() || !items_.Valid(index)) return false;
    const CUserActionScope action(*this);
    auto& items = items_.Items();
    if (multiple_ && (shift & kCtrl)) {
        items[static_cast<size_t>(index)].selected = !items[static_cast<size_t>(index)].selected;
        anchor_ = index;
    } else if (multiple_ && (shift & kShift) && anchor_ >= 0) {
        const int lo = std::min(anchor_, index), hi = std::max(anchor_, index);
        for (int i = 0; i < items_.Count(); ++i) items[static_cast<size_t>(i)].selected = i >= lo && i <= hi;
    } else {
        for (int i = 0; i < items_.Count(); ++i) items[static_cast<size_t>(i)].selected = i == index;
        anchor_ = index;
    }
    NotifyChanged();
    if (onSelChanged) onSelChanged();
    return true;
}

bool CListBox::UserTypeAhead(const std::string& prefix) {
    if (prefix.empty()) return false;
    auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    for (int i = 0; i < Count(); ++i) {
        const std::string& text = ItemText(i);
        if (text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(),
                                                       [&](char a, char b) { return lower(a) == lower(b); }))
            return UserSelect(i);
    }
    return false;
}

bool CListBox::UserDoubleClick(int index) {
    if (!UserSelect(index)) return false;
    if (onDoubleClick) onDoubleClick();
    return true;
}

// ---------------------------------------------------------------- tab control

CTabControl::CTabControl(int id) : CControl(ControlKind::TabControl, id) {}

int CTabControl::InsertItem(int index, std::string text) {
    if (index < 0 || index > Count()) index = Count();
    tabs_.insert(tabs_.begin() + index, std::move(text));
    if (sel_ >= index) ++sel_;
    if (sel_ < 0) sel_ = 0;
    NotifyChanged();
    return index;
}

void CTabControl::DeleteAllItems() {
    tabs_.clear();
    sel_ = -1;
    NotifyChanged();
}

const std::string& CTabControl::ItemText(int index) const {
    static const std::string none;
    return index >= 0 && index < Count() ? tabs_[static_cast<size_t>(index)] : none;
}

bool CTabControl::SetCurSel(int index) {
    if (index < 0 || index >= Count()) return false;
    sel_ = index;
    NotifyChanged();
    return true;
}

bool CTabControl::UserSelect(int index) {
    if (!IsUsable() || index < 0 || index >= Count()) return false;
    if (index == sel_) return true;
    if (onSelChanging) onSelChanging();
    SetCurSel(index);
    if (onSelChanged) onSelChanged();
    return true;
}

// ---------------------------------------------------------------- dialog

CDialogModel::CDialogModel(int id, std::string caption) : CControl(ControlKind::Dialog, id, std::move(caption)) {
    SetTabStop(false);
}

CDialogModel::~CDialogModel() {
    // Leave the parent while still whole, so that it can tell whether the focus was inside.
    if (CDialogModel* parent = Parent()) parent->Forget(*this);
    focus_ = nullptr;
    for (CControl* c : children_) c->parent_ = nullptr;
    children_.clear();
    groups_.clear();  // unlinks the radio buttons before they go
    owned_.clear();
}

void CDialogModel::Own(std::unique_ptr<CControl> control) {
    Attach(*control);
    owned_.push_back(std::move(control));
}

void CDialogModel::Attach(CControl& control) {
    if (control.parent_ == this) return;
    if (control.parent_) control.parent_->Detach(control);
    if (control.kind_ == ControlKind::Dialog) static_cast<CDialogModel&>(control).focus_ = nullptr;
    control.parent_ = this;
    children_.push_back(&control);
}

void CDialogModel::Detach(CControl& control) {
    if (control.parent_ != this) return;
    for (const auto& o : owned_)
        if (o.get() == &control) return;  // owned controls stay until the dialog goes
    Forget(control);
}

void CDialogModel::Forget(CControl& control) {
    if (CDialogModel* root = Root();
        root && root->focus_ && Contains(*root->focus_) &&
        (root->focus_ == &control ||
         (control.kind_ == ControlKind::Dialog && static_cast<CDialogModel&>(control).Contains(*root->focus_))))
        root->focus_ = nullptr;
    std::erase(children_, &control);
    control.parent_ = nullptr;
}

CRadioGroup& CDialogModel::AddRadioGroup(const std::vector<std::pair<int, std::string>>& buttons) {
    auto group = std::make_unique<CRadioGroup>();
    for (const auto& [id, text] : buttons) group->AddButton(Add<CRadioButton>(id, text));
    groups_.push_back(std::move(group));
    return *groups_.back();
}

CControl* CDialogModel::Find(int id) const {
    for (CControl* c : children_)
        if (c->Id() == id) return c;
    return nullptr;
}

bool CDialogModel::Contains(const CControl& control) const {
    for (const CControl* c = &control; c; c = c->parent_)
        if (c == this) return true;
    return false;
}

CControl* CDialogModel::FocusedControl() const {
    const CDialogModel* root = Root();
    return root ? root->focus_ : nullptr;
}

bool CDialogModel::ContainsFocus() const {
    const CControl* f = FocusedControl();
    return f && Contains(*f);
}

void CDialogModel::MoveFocus(CControl* to) {
    CControl* old = focus_;
    if (old == to) return;
    focus_ = to;
    const CUserActionScope action(*this);
    if (old) {
        old->FocusLost();
        if (old->onFocusLost) old->onFocusLost();
        if (focus_ != to) return;  // a handler moved it on
    }
    if (to) {
        to->FocusGained();
        if (to->onFocusGained) to->onFocusGained();
    }
}

namespace {
// A radio button is a tab stop when it is its group's checked button, or the
// first usable one when none is checked.
bool RadioIsStop(const CRadioButton& b) {
    const CRadioGroup* g = b.Group();
    if (!g || b.IsChecked()) return true;
    if (g->CheckedId() != 0) return false;
    for (const CRadioButton* other : g->Buttons())
        if (other->IsEnabled() && other->IsVisible()) return other == &b;
    return false;
}
}  // namespace

std::vector<CControl*> CDialogModel::TabStops() const {
    std::vector<CControl*> stops;
    for (CControl* c : children_) {
        if (!c->IsEnabled() || !c->IsVisible()) continue;
        if (c->Kind() == ControlKind::Dialog) {
            auto* child = static_cast<CDialogModel*>(c);
            if (child->controlParent_) {
                auto inner = child->TabStops();
                stops.insert(stops.end(), inner.begin(), inner.end());
            } else if (c->IsTabStop()) {
                stops.push_back(c);
            }
            continue;
        }
        if (!c->IsTabStop()) continue;
        if (c->Kind() == ControlKind::RadioButton && !RadioIsStop(static_cast<CRadioButton&>(*c))) continue;
        stops.push_back(c);
    }
    return stops;
}

CControl* CDialogModel::NextTabStop(const CControl* from, bool backward) const {
    const auto stops = TabStops();
    if (stops.empty()) return nullptr;
    const auto n = static_cast<long>(stops.size());
    auto it = std::find(stops.begin(), stops.end(), from);
    if (it == stops.end()) return backward ? stops.back() : stops.front();
    long i = it - stops.begin();
    i = backward ? (i + n - 1) % n : (i + 1) % n;
    return stops[static_cast<size_t>(i)];
}

bool CDialogModel::FocusNextTabStop(bool backward) {
    CControl* next = NextTabStop(FocusedControl(), backward);
    return next && next->SetFocus();
}

bool CDialogModel::IsLastTabStop(const CControl& control) const {
    const auto stops = TabStops();
    return !stops.empty() && stops.back() == &control;
}

bool CDialogModel::UserRequestHelp() {
    CControl* focus = FocusedControl();
    for (CDialogModel* d =
             focus ? (focus->Kind() == ControlKind::Dialog ? static_cast<CDialogModel*>(focus) : focus->Parent())
                   : this;
         d; d = d->Parent())
        if (d->onHelpRequest) {
            d->onHelpRequest();
            return true;
        }
    return false;
}

void CDialogModel::SendCommand(int id) {
    const CUserActionScope action(*this);
    if (onCommand) {
        onCommand(id);
        return;
    }
    if (auto* b = FindAs<CButton>(id); b && b->onClicked) b->onClicked();
}

}  // namespace pulsebook
