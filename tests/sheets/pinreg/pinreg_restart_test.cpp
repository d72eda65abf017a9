// The restart list kept current as the sheet changes: after every kind of
// change it must hold what gathering the row times afresh gives, whatever
// came before, and one edit changes the list by what the edit changed.
#include "tests/sheets/pinreg/pinreg_fixture.h"

#include <algorithm>
#include <functional>

#include "core/notation.h"

namespace pulsebook {
namespace {

using test::CPinRegFixture;
using V = std::vector<std::string>;

// The list as gathered from the time cells: 0, then each row time once, in
// order, read as the generator reads it.
V GatheredTimes(CPinRegFixture& f) {
    const bool hms = IsHmsUnit(f.Page().Unit());
    std::vector<uint32_t> times{0};
    CGrid& g = f.Grid();
    for (int r = CPinRegActionsPage::kFirstDataRow; r < g.Rows(); ++r)
        if (!g.TextView(r, 0).empty()) times.push_back(PinRegTimeCount(g.TextView(r, 0), hms));
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    V items;
    for (uint32_t t : times) {
        std::string text = std::to_string(t);
        if (hms) SecondsToHms(text);
        items.push_back(text);
    }
    return items;
}

TEST(PinRegRestart, TheListIsWhatTheRowTimesGiveAfterEveryKindOfChange) {
    CPinRegFixture f;
    CGrid& g = f.Grid();
    f.PickSignals({"RA0", "TMR0"});
    f.Fill({{"300", "1"}, {"100"}, {"100", "0"}, {"200"}, {"50"}, {"400"}});
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"a time typed over a shared one", [&] { g.UserEdit(3, 0, "250"); }},
        {"the other row of a time given the same time", [&] { g.UserEdit(4, 0, "250"); }},
        {"a unique time made another row's", [&] { g.UserEdit(7, 0, "200"); }},
        {"a time typed into an empty row far down", [&] { g.UserEdit(20, 0, "9"); }},
        {"a written cell that the page did not see edited, then an edit",
         [&] {
             g.SetText(6, 0, "77");
             g.UserEdit(2, 0, "310");
         }},
        {"a row with a unique time deleted",
         [&] {
             g.UserMoveTo(2, 0);
             ASSERT_TRUE(f.Page().DeleteCurrentRow());
         }},
        {"a row without a time deleted",
         [&] {
             g.UserMoveTo(10, 1);
             ASSERT_TRUE(f.Page().DeleteCurrentRow());
         }},
        {"times pasted over rows",
         [&] {
             f.ui.SetClipboardText("5\r\n5\r\n 60\r\n");
             g.UserMoveTo(3, 0);
             ASSERT_TRUE(g.UserPressKey('V', kCtrl));
         }},
        {"a block of times cleared",
         [&] {
             g.UserMoveTo(3, 0);
             g.SelectRange(3, 0, 4, 1);
             ASSERT_TRUE(g.UserPressKey(kKeyDelete));
         }},
        {"a colon time that does not convert", [&] { g.UserEdit(8, 0, "12:99"); }},
        {"the unit made h:m:s", [&] { f.ChooseUnit("h:m:s"); }},
        {"a time typed in h:m:s", [&] { g.UserEdit(9, 0, "1:30"); }},
        {"the unit made a count again", [&] { f.ChooseUnit("us"); }},
        {"the columns reordered by the picker",
         [&] {
             f.PickSignals({"TMR0", "RA0"});
         }},
        {"a time past the largest count, then a row inserted above it",
         [&] {
             g.UserEdit(11, 0, "99999999999");
             g.UserMoveTo(5, 0);
             ASSERT_TRUE(f.Page().InsertRow());
         }},
        {"a row removed above it",
         [&] {
             g.UserMoveTo(5, 0);
             ASSERT_TRUE(f.Page().DeleteCurrentRow());
         }},
        {"it cleared",
         [&] {
             g.UserMoveTo(11, 0);
             ASSERT_TRUE(g.UserPressKey(kKeyDelete));
         }},
        {"the section loaded again",
         [&] {
             const std::string section = f.Section();
             ASSERT_TRUE(f.Load(section, kWorkbookFormat));
         }},
        {"every time but one cleared one by one",
         [&] {
             for (int r = CPinRegActionsPage::kFirstDataRow + 1; r < g.Rows(); ++r)
                 if (!g.TextView(r, 0).empty()) {
                     g.UserMoveTo(r, 0);
                     ASSERT_TRUE(g.UserPressKey(kKeyDelete));
                 }
         }},
        {"times in order, some twice, written in one bulk change",
         [&] {
             {
                 CGridBulkUpdate quiet(g, true);
                 for (int r = CPinRegActionsPage::kFirstDataRow; r < g.Rows(); ++r) g.SetText(r, 0, "");
                 for (int k = 0; k < 6; ++k)
                     g.SetText(CPinRegActionsPage::kFirstDataRow + k, 0, std::to_string(k / 2 * 10 + 5));
             }
             g.UserEdit(CPinRegActionsPage::kFirstDataRow + 2, 0, "12");  // one of the two 15s
         }},
        {"the other row of the time given another",
         [&] { g.UserEdit(CPinRegActionsPage::kFirstDataRow + 3, 0, "12"); }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step();
        const V items = f.RestartItems();
        EXPECT_EQ(items, GatheredTimes(f));
        const CComboBox& list = f.Page().RestartList();
        EXPECT_GE(list.CurSel(), 0);
        EXPECT_EQ(list.Text(), list.ItemText(list.CurSel()));
        // Each item is found where it is listed, and by its own text only.
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(list.FindStringExact(items[i]), static_cast<int>(i)) << items[i];
        EXPECT_EQ(list.FindStringExact("0" + items.back()), -1);
        EXPECT_EQ(list.FindStringExact(""), -1);
    }
}

// One edit inserts or deletes the items it changes and selects: the list is
// not emptied and filled again.
TEST(PinRegRestart, OneEditChangesOnlyTheItemsItConcerns) {
    CPinRegFixture f;
    CGrid& g = f.Grid();
    for (int i = 0; i < 200; ++i) g.UserEdit(CPinRegActionsPage::kFirstDataRow + i, 0, std::to_string(i * 10 + 10));
    CComboBox& list = f.Page().RestartList();
    ASSERT_EQ(list.Count(), 201);
    ASSERT_TRUE(list.SetCurSel(150));
    int changes = 0;
    list.onChanged = [&] { ++changes; };
    g.UserEdit(CPinRegActionsPage::kFirstDataRow + 7, 0, "75");  // 80 goes, 75 comes
    EXPECT_EQ(f.RestartItems(), GatheredTimes(f));
    // A delete, an insert and the selection (its text with it): a few, not one per item.
    EXPECT_LE(changes, 4);
    EXPECT_EQ(list.CurSel(), 150);
    changes = 0;
    g.UserEdit(CPinRegActionsPage::kFirstDataRow + 8, 0, "75");  // a time the list has: 90 goes
    EXPECT_EQ(f.RestartItems(), GatheredTimes(f));
    EXPECT_LE(changes, 4);
    EXPECT_EQ(list.CurSel(), 150);
    list.onChanged = nullptr;
}

}  // namespace
}  // namespace pulsebook
