#pragma once
// Models of the dialog controls the pages and dialogs use, and a dialog model
// that holds them by id and knows which control has the keyboard focus.
//
// Each model is plain data plus the operations a dialog calls on it
// (programmatic: no events) and a user API (`Click`, `UserType`, `UserChoose`,
// ...) that does what a user's action does and raises the control's events.
// The user API does nothing on a control that the user cannot reach (disabled
// or hidden, itself or a dialog around it).
//
// Focus. One focus per window tree: the root dialog remembers the focused
// control, which may be any control of the tree or a dialog itself. Moving the
// focus runs the old control's focus-lost handler, then the new one's
// focus-gained handler; a handler may move the focus again.
//
// Tab order is the order in which controls were added. A child dialog added as
// a "control parent" contributes its own tab stops in place; otherwise tab
// navigation stays inside each dialog, as the component's keyboard handling
// expects. Of a radio group only the checked button (or the first one when none
// is checked) is a tab stop.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace pulsebook {

// Key codes of key-down events; letters and digits are their upper-case ASCII codes.
enum Key : int {
    kKeyBack = 8,
    kKeyTab = 9,
    kKeyReturn = 13,
    kKeyEscape = 27,
    kKeySpace = 32,
    kKeyPageUp = 33,
    kKeyPageDown = 34,
    kKeyEnd = 35,
    kKeyHome = 36,
    kKeyLeft = 37,
    kKeyUp = 38,
    kKeyRight = 39,
    kKeyDown = 40,
    kKeyInsert = 45,
    kKeyDelete = 46,
    kKeyF1 = 112,
    kKeyF2 = 113,
};

// Shift-state bits of key and mouse events.
enum ShiftState : int { kShiftNone = 0, kShift = 1, kCtrl = 2, kAlt = 4 };

// Character codes of key presses that editors treat specially.
inline constexpr int kCharBackspace = 8;
inline constexpr int kCharTab = 9;
inline constexpr int kCharLineFeed = 10;  // Ctrl+Enter
inline constexpr int kCharReturn = 13;
inline constexpr int kCharEscape = 27;

// Mouse button bits.
enum MouseButton : int { kMouseNone = 0, kMouseLeft = 1, kMouseRight = 2, kMouseMiddle = 4 };

enum class ControlKind { Label, Button, CheckBox, RadioButton, Edit, ComboBox, ListBox, TabControl, Grid, Dialog };

class CDialogModel;
class CRadioGroup;

class CControl {
public:
    CControl(ControlKind kind, int id, std::string text = {});
    virtual ~CControl();
    CControl(const CControl&) = delete;
    CControl& operator=(const CControl&) = delete;

    ControlKind Kind() const { return kind_; }
    int Id() const { return id_; }

    const std::string& Text() const { return text_; }
    virtual void SetText(std::string text);

    bool IsEnabled() const { return enabled_; }
    void Enable(bool enabled);
    bool IsVisible() const { return visible_; }
    void Show(bool visible);
    // Enabled and visible, and so is every dialog around it: the user can reach it.
    bool IsUsable() const;

    bool IsTabStop() const { return tabStop_; }
    void SetTabStop(bool tabStop) { tabStop_ = tabStop; }

    CDialogModel* Parent() const { return parent_; }
    // The outermost dialog of the window tree; a dialog without a parent is its own
    // root; null for a control that is in no dialog.
    CDialogModel* Root();
    const CDialogModel* Root() const;

    bool HasFocus() const;
    // False when the control is not usable or in no window tree.
    bool SetFocus();

    std::function<void()> onFocusGained;
    std::function<void()> onFocusLost;
    // Something a view shows has changed.
    std::function<void()> onChanged;

protected:
    // Hooks of the subclasses, run before the handlers above.
    virtual void FocusGained() {}
    virtual void FocusLost() {}
    void NotifyChanged();

private:
    friend class CDialogModel;
    ControlKind kind_;
    int id_;
    std::string text_;
    bool enabled_ = true;
    bool visible_ = true;
    bool tabStop_ = true;
    CDialogModel* parent_ = nullptr;
};

class CLabel : public CControl {
public:
    explicit CLabel(int id, std::string text = {});
};

class CButton : public CControl {
public:
    explicit CButton(int id, std::string text = {});
    // The user presses the button: `onClicked` runs. False when it cannot be reached.
    bool Click();
    std::function<void()> onClicked;
};

class CCheckBox : public CControl {
public:
    explicit CCheckBox(int id, std::string text = {});
    bool IsChecked() const { return checked_; }
    void SetCheck(bool checked);
    // The user clicks the box: it flips, then `onClicked` runs.
    bool Click();
    std::function<void()> onClicked;

private:
    bool checked_ = false;
};

class CRadioButton : public CControl {
public:
    CRadioButton(int id, std::string text = {});
    ~CRadioButton() override;
    bool IsChecked() const { return checked_; }
    CRadioGroup* Group() const { return group_; }
    // The user clicks the button: it becomes the group's checked button, then the
    // button's `onClicked` and the group's `onChosen` run.
    bool Click();
    std::function<void()> onClicked;

private:
    friend class CRadioGroup;
    bool checked_ = false;
    CRadioGroup* group_ = nullptr;
};

// Radio buttons of which at most one is checked. The buttons belong to the
// dialog; the group only links them.
class CRadioGroup {
public:
    CRadioGroup() = default;
    CRadioGroup(const CRadioGroup&) = delete;
    CRadioGroup& operator=(const CRadioGroup&) = delete;
    ~CRadioGroup();

    void AddButton(CRadioButton& button);
    const std::vector<CRadioButton*>& Buttons() const { return buttons_; }
    // Checks the button with that id and clears the others; an unknown id clears all.
    void Check(int id);
    // Id of the checked button, 0 when none is.
    int CheckedId() const;
    void EnableAll(bool enabled);
    std::function<void(int id)> onChosen;

private:
    friend class CRadioButton;
    friend class CDialogModel;
    void Forget(CRadioButton& button);
    std::vector<CRadioButton*> buttons_;
};

class CEditBox : public CControl {
public:
    explicit CEditBox(int id, std::string text = {});
    bool IsReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    // Most characters the user may type; 0: no limit. Programmatic texts are not cut.
    void SetLimitText(size_t limit) { limit_ = limit; }
    size_t LimitText() const { return limit_; }
    // The user replaces the text (cut to the limit); `onEdited` runs. False when
    // the box is read-only or cannot be reached.
    bool UserType(const std::string& text);
    std::function<void()> onEdited;

private:
    bool readOnly_ = false;
    size_t limit_ = 0;
};

// Items of combo boxes and list boxes: a text and a number the dialog keeps with it.
struct CListEntry {
    std::string text;
    long data = 0;
    bool selected = false;  // list boxes only
};

// Texts that several boxes show at once (a program's symbols, a device's pins):
// built and ordered once, held by every box that shows them, copied by none.
using CSharedItems = std::shared_ptr<const std::vector<std::string>>;
// `texts` in the order a box of that kind keeps them: a sorted box's order
// (ascending, ASCII case ignored, equal texts in the order given), else as given.
CSharedItems MakeSharedItems(std::vector<std::string> texts, bool sorted);

// Items that a box reads where their owner keeps them, made into texts only
// when read: a list too long to hold as texts (a page's row times). The owner
// outlives every box that shows it and tells the box when the items changed
// (CComboBox::SourceChanged).
class IItemSource {
public:
    virtual ~IItemSource() = default;
    virtual int ItemCount() const = 0;
    // 0 <= index < ItemCount().
    virtual std::string Item(int index) const = 0;
    // The item whose text is exactly `text`, or -1.
    virtual int FindItem(const std::string& text) const = 0;
};

// Shared item store of combo and list boxes. Sorted stores keep the items in
// ascending order ignoring ASCII case; an item goes after those equal to it.
//
// A store may be a view over shared texts (Share) or over an item source
// (ShowSource): it reads them where they are, and only a change of one item
// (Add, Insert, Delete, item data, a list box's selection) makes it a copy of
// its own first. The revision counts every
// change of the items, so that a view of the store can tell whether to read
// them again.
class CItemList {
public:
    explicit CItemList(bool sorted) : sorted_(sorted) {}
    bool IsSorted() const { return sorted_; }
    // Index of the new item: at its sorted place, or at the end.
    int Add(std::string text);
    // At `index` (-1 or past the end: at the end), even in a sorted list.
    int Insert(int index, std::string text);
    bool Delete(int index);
    void Clear();
    // The items become `texts`, in the order given (a sorted store takes them
    // as MakeSharedItems ordered them), none copied.
    void Share(CSharedItems texts);
    // The items become `texts`, kept in the store's order.
    void Assign(std::vector<std::string> texts);
    // The items become those of `source`, in its order (nullptr: none).
    void ShowSource(const IItemSource* source);
    // The source's items changed: views of the store read them again.
    void SourceChanged() { ++revision_; }
    const IItemSource* Source() const { return source_; }
    // Shared texts or a source: the store holds no entries of its own.
    bool IsShared() const { return shared_ != nullptr || source_ != nullptr; }
    int Count() const {
        if (source_) return source_->ItemCount();
        return shared_ ? static_cast<int>(shared_->size()) : static_cast<int>(items_.size());
    }
    bool Valid(int index) const { return index >= 0 && index < Count(); }
    // Empty for an index out of range. An item of a source is written into
    // one text the store keeps for it: that reference holds until the next
    // ItemText of the store.
    const std::string& ItemText(int index) const;
    long ItemData(int index) const;
    bool SetItemData(int index, long data);
    // The first item whose text is exactly `text` (case-sensitive), or -1.
    int FindExact(const std::string& text) const;
    // The entries as a vector of their own: a shared view is copied here first.
    std::vector<CListEntry>& Items();
    const std::vector<CListEntry>& Items() const;
    uint64_t Revision() const { return revision_; }

private:
    // A shared view becomes the store's own copy.
    void Own() const;

    bool sorted_;
    // Either the store's own entries or, while shared_ is set, none.
    mutable std::vector<CListEntry> items_;
    mutable CSharedItems shared_;
    mutable const IItemSource* source_ = nullptr;
    mutable std::string sourceText_;  // the source's item ItemText read last
    uint64_t revision_ = 0;
};

// What combo boxes and list boxes share: their items and the read access to them.
class CItemControl : public CControl {
public:
    CItemControl(ControlKind kind, int id, bool sorted) : CControl(kind, id), items_(sorted) {}
    int Count() const { return items_.Count(); }
    const std::string& ItemText(int index) const { return items_.ItemText(index); }
    long ItemData(int index) const { return items_.ItemData(index); }
    bool SetItemData(int index, long data) { return items_.SetItemData(index, data); }
    int FindStringExact(const std::string& text) const { return items_.FindExact(text); }
    const std::vector<CListEntry>& Items() const { return items_.Items(); }
    // Counts every change of the items (not of the selection or the text).
    uint64_t ItemsRevision() const { return items_.Revision(); }

protected:
    CItemList items_;
};

enum class ComboStyle {
    DropDown,      // an edit field with a list: the user may type
    DropDownList,  // a list only: the text is the chosen item's
};

class CComboBox : public CItemControl {
public:
    CComboBox(int id, ComboStyle style = ComboStyle::DropDownList, bool sorted = false);
    ComboStyle Style() const { return style_; }

    int AddString(std::string text);
    int InsertString(int index, std::string text);
    bool DeleteString(int index);
    void ResetContent();
    // All items at once, with one change notice; nothing is selected then
    // (a drop-down keeps its typed text). ShareItems shows shared texts (see
    // CItemList::Share), AssignItems texts of its own.
    void ShareItems(CSharedItems texts);
    void AssignItems(std::vector<std::string> texts);
    // The items become those of `source` (see IItemSource), read when asked
    // for; nothing is selected then, as with AssignItems. Showing the source
    // the box shows already is SourceChanged.
    void ShowSource(const IItemSource* source);
    // The source's items changed: the selection is kept if it is still an item
    // (else none), the text stays, and one change notice goes out.
    void SourceChanged();
    const IItemSource* Source() const { return items_.Source(); }

    int CurSel() const { return sel_; }
    // Selects an item (-1: none); the text becomes the item's. False for an index out of range.
    bool SetCurSel(int index);
    // Drop-down: the edit field's text; the selection follows an exactly matching
    // item. Drop-down list: selects the exactly matching item, or none.
    void SetText(std::string text) override;

    // The user picks item `index`: selection and text follow, `onSelChosen` runs.
    bool UserChoose(int index);
    // The user types into the edit field (drop-down style only); `onEdited` runs.
    bool UserType(const std::string& text);
    std::function<void()> onSelChosen;
    std::function<void()> onEdited;

private:
    ComboStyle style_;
    int sel_ = -1;
};

class CListBox : public CItemControl {
public:
    CListBox(int id, bool sorted = false, bool multipleSelection = false);
    bool IsMultipleSelection() const { return multiple_; }

    int AddString(std::string text);
    int InsertString(int index, std::string text);
    bool DeleteString(int index);
    void ResetContent();

    // Multiple selection: selects or clears one item. Single selection: selecting
    // an item clears the others.
    bool SetSel(int index, bool selected);
    void ClearSelection();
    bool IsSelected(int index) const;
    std::vector<int> SelectedIndices() const;
    int SelCount() const;
    // The first selected item, or -1.
    int CurSel() const;

    // A click on an item: alone it selects just that item; with Ctrl it flips the
    // item (multiple selection); with Shift it selects from the last clicked item
    // to this one. `onSelChanged` runs.
    bool UserSelect(int index, int shift = kShiftNone);
    // A double click selects the item as a plain click does, then `onDoubleClick` runs.
    bool UserDoubleClick(int index);
    // Type-ahead: the first item whose text begins with `prefix` (letter case
    // aside) is selected as a plain click selects it, so what the list
    // highlights is what is selected. False when no item begins so.
    bool UserTypeAhead(const std::string& prefix);
    std::function<void()> onSelChanged;
    std::function<void()> onDoubleClick;

private:
    bool multiple_;
    int anchor_ = -1;
};

class CTabControl : public CControl {
public:
    explicit CTabControl(int id);
    int InsertItem(int index, std::string text);
    void DeleteAllItems();
    int Count() const { return static_cast<int>(tabs_.size()); }
    const std::string& ItemText(int index) const;
    int CurSel() const { return sel_; }
    bool SetCurSel(int index);
    // The user selects another tab: `onSelChanging` runs while the old tab is
    // still current, then the tab changes and `onSelChanged` runs.
    bool UserSelect(int index);
    std::function<void()> onSelChanging;
    std::function<void()> onSelChanged;

private:
    std::vector<std::string> tabs_;
    int sel_ = -1;
};

class CDialogModel : public CControl {
public:
    explicit CDialogModel(int id = 0, std::string caption = {});
    ~CDialogModel() override;

    // Makes a control owned by the dialog, placed last in the tab order.
    template <class T, class... Args>
    T& Add(Args&&... args) {
        auto control = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *control;
        Own(std::move(control));
        return ref;
    }
    // Places a control owned elsewhere (a page's grid, a child dialog) last in the
    // tab order. It leaves the dialog when it is destroyed.
    void Attach(CControl& control);
    void Detach(CControl& control);
    // Radio buttons (id, text), added in order and linked into one group.
    CRadioGroup& AddRadioGroup(const std::vector<std::pair<int, std::string>>& buttons);

    // The direct child with that id, or null.
    CControl* Find(int id) const;
    template <class T>
    T* FindAs(int id) const {
        return dynamic_cast<T*>(Find(id));
    }
    // The child with that id and type; a missing one is a programming error.
    template <class T>
    T& Get(int id) const {
        if (T* c = FindAs<T>(id)) return *c;
        throw std::logic_error("dialog " + std::to_string(Id()) + " has no control " + std::to_string(id));
    }
    const std::vector<CControl*>& Children() const { return children_; }

    // The focused control of the whole window tree, or null.
    CControl* FocusedControl() const;
    // True when this dialog or a control inside it has the focus.
    bool ContainsFocus() const;

    // Tab navigation enters this dialog's controls when it is a child of another.
    void SetControlParent(bool controlParent) { controlParent_ = controlParent; }
    bool IsControlParent() const { return controlParent_; }
    std::vector<CControl*> TabStops() const;
    // The tab stop after (or before) `from`, wrapping; the first (or last) one
    // when `from` is not a tab stop of this dialog; null when there is none.
    CControl* NextTabStop(const CControl* from, bool backward) const;
    // Moves the focus to the next (previous) tab stop of this dialog.
    bool FocusNextTabStop(bool backward);
    bool IsLastTabStop(const CControl& control) const;

    // The command of a control (a button's, or one the dialog defines): `onCommand`
    // when set, else the `onClicked` of the button with that id. Delivered whether
    // or not the button is enabled, as a command sent by code is.
    void SendCommand(int id);
    std::function<void(int id)> onCommand;

    // F1 in the dialog or any control inside it: the help request goes to the
    // innermost dialog around the focus that handles it. False when none does.
    bool UserRequestHelp();
    std::function<void()> onHelpRequest;

    // Around every user action in the root's window tree (a click, a choice,
    // typing, a focus move, a command): called with true before the action's
    // handlers run and with false after. Set on the root; an undo stack makes
    // one step of each action.
    std::function<void(bool begin)> onUserAction;

private:
    friend class CControl;
    void Own(std::unique_ptr<CControl> control);
    void Forget(CControl& control);
    void MoveFocus(CControl* to);
    bool Contains(const CControl& control) const;

    std::vector<CControl*> children_;
    std::vector<std::unique_ptr<CControl>> owned_;
    std::vector<std::unique_ptr<CRadioGroup>> groups_;
    bool controlParent_ = false;
    CControl* focus_ = nullptr;  // kept by the root only
};

}  // namespace pulsebook
