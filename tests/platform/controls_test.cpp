// Dialog control models: focus and tab navigation, the user API's reach,
// radio groups, sorted item lists and multiple selection.
#include "platform/ui/controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pulsebook {
namespace {

// A workbook-like window: buttons, a tab control and a page with its own controls.
struct Window {
    // The two dialogs are separate objects joined by Attach in the constructor. Focus is asked for
    // at the root, also when the focused control belongs to the page.
    CDialogModel root{1211};
    CDialogModel page{1217};
    std::vector<std::string> log;

    Window() {
        root.Add<CTabControl>(356);
        root.Add<CButton>(559, "Advanced...");
        // This button, the hidden one and the label after it each give a different reason for not
        // being a tab stop: disabled, not visible, and a kind of control that takes no focus.
        root.Add<CButton>(557, "Apply").Enable(false);
        root.Add<CButton>(558, "Remove").Show(false);
        root.Add<CLabel>(9, "label");
        root.Add<CButton>(2, "Exit");
        page.Add<CCheckBox>(547, "Repeat");
        page.Add<CEditBox>(243);
        root.Attach(page);
        // Just these three controls write to the log, so moving focus to the tab control 356 adds
        // no "gained" line.
        for (CControl* c : {root.Find(559), root.Find(2), page.Find(243)}) {
            // The id is copied into the handlers because the loop variable is gone by the time
            // they run.
            const int id = c->Id();
            c->onFocusLost = [this, id] { log.push_back("lost " + std::to_string(id)); };
            c->onFocusGained = [this, id] { log.push_back("gained " + std::to_string(id)); };
        }
    }
    // Returns -1 when nothing has the focus, so tests can compare ids without checking for null.
    int FocusId() const {
        const CControl* f = root.FocusedControl();
        return f ? f->Id() : -1;
    }
};

TEST(DialogModel, TabOrderSkipsWhatTheUserCannotReachAndWraps) {
    Window w;
    std::vector<int> ids;
    for (CControl* c : w.root.TabStops()) ids.push_back(c->Id());
    // Disabled, hidden and label controls are no stops; a page that is not a
    // control parent is navigated on its own.
    EXPECT_EQ(ids, (std::vector<int>{356, 559, 2}));
    // The second argument selects backwards. Going forwards from the last stop, 2, wraps to 356,
    // and going backwards from 356 wraps to 2. With no starting control, backwards begins at the
    // last stop.
    EXPECT_EQ(w.root.NextTabStop(w.root.Find(2), false)->Id(), 356);
    EXPECT_EQ(w.root.NextTabStop(w.root.Find(356), true)->Id(), 2);
    EXPECT_EQ(w.root.NextTabStop(nullptr, true)->Id(), 2);
    EXPECT_TRUE(w.root.IsLastTabStop(*w.root.Find(2)));

    // Once the page is a control parent, its own stops join the root's order, after those of the
    // root.
    w.page.SetControlParent(true);
    ids.clear();
    for (CControl* c : w.root.TabStops()) ids.push_back(c->Id());
    EXPECT_EQ(ids, (std::vector<int>{356, 559, 2, 547, 243}));
}

TEST(DialogModel, FocusMovesWithLostBeforeGainedAcrossTheTree) {
    Window w;
    ASSERT_TRUE(w.root.Find(559)->SetFocus());
    ASSERT_TRUE(w.page.Find(243)->SetFocus());  // a control of the child page
    // The first move logs no "lost" line because nothing had the focus before it.
    EXPECT_EQ(w.log, (std::vector<std::string>{"gained 559", "lost 559", "gained 243"}));
    EXPECT_TRUE(w.page.ContainsFocus());
    EXPECT_EQ(w.FocusId(), 243);

    ASSERT_TRUE(w.root.FocusNextTabStop(false));  // focus outside the root's stops: the first
    EXPECT_EQ(w.FocusId(), 356);
    EXPECT_TRUE(w.root.FocusNextTabStop(true));
    EXPECT_EQ(w.FocusId(), 2);

    EXPECT_FALSE(w.root.Find(557)->SetFocus());  // disabled
    w.page.Enable(false);
    // The edit box itself is still enabled, so SetFocus has to look at the dialogs around it too.
    // The refusal must leave the focus where it was, on 2.
    EXPECT_FALSE(w.page.Find(243)->SetFocus());  // inside a disabled page
    EXPECT_EQ(w.FocusId(), 2);
}

// The handler calls SetFocus while the outer SetFocus for 559 is still running. The outer call
// must not set the focus again after the handler returns, or 559 would win over 2.
TEST(DialogModel, AFocusHandlerMayMoveTheFocusOn) {
    Window w;
    w.root.Find(559)->onFocusGained = [&] { w.root.Find(2)->SetFocus(); };
    w.root.Find(559)->SetFocus();
    EXPECT_EQ(w.FocusId(), 2);
}

TEST(DialogModel, DestroyingTheFocusedControlOrItsDialogLeavesNoFocus) {
    Window w;
    {
        // The edit box lives on the stack and dies at the end of this block while it is attached
        // and focused. Its destructor has to remove it from the page and clear the focus,
        // otherwise both would keep a dangling pointer.
        CEditBox edit(77);
        w.page.Attach(edit);
        edit.SetFocus();
        EXPECT_EQ(w.FocusId(), 77);
    }
    EXPECT_EQ(w.root.FocusedControl(), nullptr);
    EXPECT_EQ(w.page.Find(77), nullptr);

    auto child = std::make_unique<CDialogModel>(1300);
    CButton& inner = child->Add<CButton>(5);
    w.root.Attach(*child);
    inner.SetFocus();
    // This destroys the button together with its dialog, so the reference to it must not be used
    // from here on. The root has to forget the focus although the focused control belonged to
    // another dialog.
    child.reset();
    EXPECT_EQ(w.root.FocusedControl(), nullptr);
}

TEST(DialogModel, CommandsGoToTheDialogHandlerElseToTheButtonEvenWhenDisabled) {
    Window w;
    int applied = 0;
    auto& apply = w.root.Get<CButton>(557);
    apply.onClicked = [&] { ++applied; };
    EXPECT_FALSE(apply.Click());  // a disabled button does not take a user's click
    // A command goes past the enabled check that stopped the click above, so the handler of the
    // disabled button runs.
    w.root.SendCommand(557);
    EXPECT_EQ(applied, 1);
    std::vector<int> commands;
    // With a dialog handler set, the button's own handler is no longer called: the count stays at
    // 1 and the id arrives here instead.
    w.root.onCommand = [&](int id) { commands.push_back(id); };
    w.root.SendCommand(557);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(commands, std::vector<int>{557});
    EXPECT_THROW(w.root.Get<CEditBox>(557), std::logic_error);
}

TEST(RadioGroup, ClickChecksOneAndOnlyTheCheckedOneIsATabStop) {
    CDialogModel d(1214);
    CRadioGroup& g = d.AddRadioGroup({{481, "At Start"}, {482, "PC"}, {483, "Cycle"}, {484, "Pin"}});
    std::vector<std::string> log;
    d.Get<CRadioButton>(483).onClicked = [&] { log.push_back("clicked"); };
    g.onChosen = [&](int id) {
        log.push_back("chosen " + std::to_string(id) + " checked " + std::to_string(g.CheckedId()));
    };

    EXPECT_EQ(d.TabStops(), std::vector<CControl*>{d.Find(481)});  // none checked: the first
    EXPECT_TRUE(d.Get<CRadioButton>(483).Click());
    EXPECT_EQ(log, (std::vector<std::string>{"clicked", "chosen 483 checked 483"}));
    EXPECT_EQ(d.TabStops(), std::vector<CControl*>{d.Find(483)});

    g.Check(481);
    EXPECT_FALSE(d.Get<CRadioButton>(483).IsChecked());
    g.EnableAll(false);
    EXPECT_FALSE(d.Get<CRadioButton>(484).Click());
    EXPECT_EQ(g.CheckedId(), 481);

    {
        CRadioButton passing(485);
        g.AddButton(passing);
    }
    g.Check(482);  // the group no longer holds the button that went
    EXPECT_EQ(g.Buttons().size(), 4u);
}

// Sorting ignores case: "p0" stands between "A7" and "P1", whereas plain byte order would put it
// last.
TEST(ComboBox, SortedItemsAndSelectionFollowInsertsAndDeletes) {
    CComboBox pins(485, ComboStyle::DropDownList, true);
    for (const char* name : {"P1", "p0", "P3", "A7"}) pins.AddString(name);
    std::vector<std::string> texts;
    for (const auto& e : pins.Items()) texts.push_back(e.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"A7", "p0", "P1", "P3"}));

    pins.SetText("P1");
    EXPECT_EQ(pins.CurSel(), 2);
    // The list becomes A7, B0, p0, P1, P3, so the selected index has to go from 2 to 3 to stay on
    // "P1".
    pins.AddString("B0");  // before the selection: the selection moves with its item
    EXPECT_EQ(pins.ItemText(pins.CurSel()), "P1");
    pins.SetText("nope");  // a list without edit field selects nothing for an unknown text
    EXPECT_EQ(pins.CurSel(), -1);
    EXPECT_EQ(pins.Text(), "");
    EXPECT_FALSE(pins.UserType("P9"));

    int chosen = 0;
    pins.onSelChosen = [&] { ++chosen; };
    EXPECT_TRUE(pins.UserChoose(3));
    EXPECT_EQ(pins.Text(), "P1");
    // Deleting the selected item clears the selection instead of passing it to the neighbour that
    // moves into index 3.
    EXPECT_TRUE(pins.DeleteString(3));
    EXPECT_EQ(pins.CurSel(), -1);
    EXPECT_EQ(pins.Text(), "");
    EXPECT_FALSE(pins.UserChoose(99));
    EXPECT_EQ(chosen, 1);

    // This style has an edit field, so any text can be typed. Text that equals an item selects
    // that item; other text is kept with no selection.
    CComboBox pc(515, ComboStyle::DropDown, true);
    pc.AddString("main");
    EXPECT_TRUE(pc.UserType("1F4"));
    EXPECT_EQ(pc.Text(), "1F4");
    EXPECT_EQ(pc.CurSel(), -1);
    EXPECT_TRUE(pc.UserType("main"));
    EXPECT_EQ(pc.CurSel(), 0);
}

TEST(ListBox, ClicksWithCtrlAndShiftBuildAMultipleSelection) {
    CListBox list(258, false, true);
    for (const char* s : {"a", "b", "c", "d", "e"}) list.AddString(s);
    struct Step {
        int index, shift;
        std::vector<int> selected;
    };
    const Step steps[] = {
        {1, kShiftNone, {1}}, {3, kCtrl, {1, 3}},
        {1, kCtrl, {3}},      {4, kShift, {1, 2, 3, 4}},  // from the last clicked item
        {0, kShiftNone, {0}},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(list.UserSelect(s.index, s.shift));
        EXPECT_EQ(list.SelectedIndices(), s.selected) << "click " << s.index;
    }
    int doubled = 0;
    list.onDoubleClick = [&] { doubled += list.CurSel(); };
    list.UserDoubleClick(2);
    EXPECT_EQ(doubled, 2);
    EXPECT_EQ(list.SelectedIndices(), std::vector<int>{2});

    CListBox single(259);
    single.AddString("x");
    single.AddString("y");
    single.SetSel(0, true);
    single.SetSel(1, true);
    EXPECT_EQ(single.SelectedIndices(), std::vector<int>{1});
}

// Text set by the program keeps all 12 characters despite the limit of 10; the same text typed by
// the user is cut to its first 10.
TEST(EditBox, TheLimitCutsTypingOnly) {
    CEditBox cycles(255);
    cycles.SetLimitText(10);
    cycles.SetText("123456789012");
    EXPECT_EQ(cycles.Text(), "123456789012");
    cycles.UserType("123456789012");
    EXPECT_EQ(cycles.Text(), "1234567890");
    cycles.SetReadOnly(true);
    EXPECT_FALSE(cycles.UserType("1"));
}

TEST(TabControl, ChangingSeesTheOldTabChangedTheNewOne) {
    CTabControl tabs(356);
    tabs.InsertItem(0, "Asynch");
    tabs.InsertItem(1, "Pin / Register Actions");
    std::vector<int> seen;
    tabs.onSelChanging = [&] { seen.push_back(tabs.CurSel()); };
    tabs.onSelChanged = [&] { seen.push_back(tabs.CurSel()); };
    // The changing handler runs while tab 0 is still current and the changed handler when tab 1
    // is. Choosing the current tab succeeds silently, while index 2, past the two tabs, is refused
    // without any event.
    EXPECT_TRUE(tabs.UserSelect(1));
    EXPECT_TRUE(tabs.UserSelect(1));  // already there: no events
    EXPECT_FALSE(tabs.UserSelect(2));
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
}

// Boxes that offer one list hold it once: they read the shared texts where
// they are, a box that changes an item makes a copy of its own first, and a
// sorted box's order is the one its Adds would have given.
TEST(ComboBox, SharedItemsAreOneListUntilABoxChangesIt) {
    const std::vector<std::string> names{"loop", "Main", "isr", "main", "ISR", "b"};
    CComboBox added(515, ComboStyle::DropDown, true);
    for (const std::string& n : names) added.AddString(n);
    const CSharedItems shared = MakeSharedItems(names, true);
    CComboBox begin(516, ComboStyle::DropDown, true), end(517, ComboStyle::DropDownList, true);
    end.SetText("x");
    const uint64_t before = begin.ItemsRevision();
    begin.ShareItems(shared);
    end.ShareItems(shared);
    EXPECT_NE(begin.ItemsRevision(), before);
    ASSERT_EQ(begin.Count(), added.Count());
    for (int i = 0; i < added.Count(); ++i) EXPECT_EQ(begin.ItemText(i), added.ItemText(i)) << i;
    // The same storage, not equal copies.
    EXPECT_EQ(&begin.ItemText(3), &(*shared)[3]);
    EXPECT_EQ(&end.ItemText(3), &(*shared)[3]);
    EXPECT_EQ(end.CurSel(), -1);
    EXPECT_EQ(end.Text(), "");

    begin.SetText("main");  // found in the view, nothing copied
    EXPECT_EQ(begin.ItemText(begin.CurSel()), "main");
    EXPECT_EQ(&begin.ItemText(0), &(*shared)[0]);

    begin.AddString("c");  // a change of its own: the other box still shows the list
    EXPECT_EQ(begin.Count(), 7);
    EXPECT_EQ(begin.ItemText(begin.CurSel()), "main");
    EXPECT_NE(&begin.ItemText(0), &(*shared)[0]);
    EXPECT_EQ(end.Count(), 6);
    EXPECT_EQ(shared->size(), 6u);
    EXPECT_TRUE(end.UserChoose(5));
    EXPECT_EQ(end.Text(), (*shared)[5]);
    EXPECT_TRUE(end.DeleteString(0));
    EXPECT_EQ(end.Count(), 5);
    EXPECT_EQ(shared->size(), 6u);

    CComboBox restart(518, ComboStyle::DropDownList, false);
    int notices = 0;
    restart.onChanged = [&] { ++notices; };
    restart.AssignItems({"0", "20", "10"});
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(restart.ItemText(2), "10");  // an unsorted box keeps the order given
    restart.ShareItems(nullptr);
    EXPECT_EQ(restart.Count(), 0);
}

// Items made when read, from numbers the owner keeps: what a box of a very
// long list is shown. Reading, finding and choosing go through the source;
// the owner's change is read at once; a box's own change takes a copy.
class CSquares : public IItemSource {
public:
    int n = 4;
    int ItemCount() const override { return n; }
    std::string Item(int index) const override { return std::to_string(index * index); }
    int FindItem(const std::string& text) const override {
        for (int i = 0; i < n; ++i)
            if (Item(i) == text) return i;
        return -1;
    }
};

TEST(ComboBox, AnItemSourceIsReadWhereItsOwnerKeepsIt) {
    CSquares squares;
    CComboBox box(1);
    ASSERT_TRUE(box.SetCurSel(-1));
    box.ShowSource(&squares);
    EXPECT_EQ(box.Count(), 4);
    EXPECT_EQ(box.ItemText(3), "9");
    EXPECT_EQ(box.ItemText(4), "");
    EXPECT_EQ(box.FindStringExact("4"), 2);
    EXPECT_EQ(box.FindStringExact("5"), -1);
    ASSERT_TRUE(box.UserChoose(3));
    EXPECT_EQ(box.Text(), "9");
    const uint64_t revision = box.ItemsRevision();
    // The owner's changes, each followed by its notice (showing the same source again is one).
    const struct {
        int n;
        bool again;
        int count, sel;
        const char* text;
    } cases[] = {
        {6, false, 6, 3, "9"},  // grown: the selection stays
        {6, true, 6, 3, "9"},   // shown again: as it was
        {2, false, 2, -1, ""},  // shrunk past the selection: none selected
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        squares.n = c.n;
        if (c.again)
            box.ShowSource(&squares);
        else
            box.SourceChanged();
        EXPECT_EQ(box.Count(), c.count);
        EXPECT_EQ(box.CurSel(), c.sel);
        EXPECT_EQ(box.Text(), c.text);
    }
    EXPECT_EQ(box.ItemsRevision(), revision + 3);
    // A change of the box's own: it holds the items from then on, the source no more.
    box.AddString("x");
    EXPECT_EQ(box.Source(), nullptr);
    squares.n = 5;
    EXPECT_EQ(box.Count(), 3);
    EXPECT_EQ(box.ItemText(1), "1");
    EXPECT_EQ(box.ItemText(2), "x");
}
}  // namespace
}  // namespace pulsebook
