// The signal picker: opening from a sheet's columns, the filter, Add,
// Remove, reordering, the limit of one move, OK and Cancel, and the modal
// run through the component's PickSignals.
#include <gtest/gtest.h>

#include "component/signal_picker.h"
#include "host/bench/bench_host.h"
#include "platform/text.h"
#include "platform/ui/headless_ui.h"
#include "tests/support/component_fixture.h"
#include "tests/support/fixture.h"

namespace pulsebook {
namespace {

using Filter = CSignalPickerDlg::Filter;

// Texts come out in the list's own order, so a comparison with an expected vector checks the order
// of the items as well as which ones are there.
std::vector<std::string> Texts(const CListBox& list) {
    std::vector<std::string> out;
    for (const auto& e : list.Items()) out.push_back(e.text);
    return out;
}

// Drops kind and bit length. Tests in which those matter compare whole CSignalEntry vectors
// instead.
std::vector<std::string> Names(const std::vector<CSignalEntry>& signals) {
    std::vector<std::string> out;
    for (const auto& s : signals) out.push_back(s.name);
    return out;
}

// Index 0 is a valid hit and a missing name gives a negative index, hence >= 0 and not a plain
// truth test.
bool Holds(const CListBox& list, const std::string& name) { return list.FindStringExact(name) >= 0; }

// The picker over the demo device's host, worked by one scripted modal run.
struct CPickerFixture {
    // The device is moved into the host here, so a test that needs a changed device must edit its
    // copy before building the fixture. Failures can still be switched on afterwards through
    // `host`.
    explicit CPickerFixture(CDeviceDescription device = test::DemoDevice())
        : host(CBenchHost::Create(std::move(device))) {}

    // Runs the picker on `signals` with `script`; the result of the run.
    bool Run(std::function<void(CSignalPickerDlg&)> script) {
        // Each run builds a new picker, while `signals`, `host` and `ui` live on in the fixture.
        // What one run writes to `signals` is therefore the starting choice of the next.
        CSignalPickerDlg picker(signals, host->StimCtrl(), ui);
        // The script must be queued before picker.Run(), which blocks in the modal run and calls
        // it from there. Capturing by reference holds because `picker` and `script` both outlive
        // that call.
        ui.OnNextModal([&](CDialogModel&) { script(picker); });
        return picker.Run();
    }

    static CListBox& Available(CSignalPickerDlg& p) { return p.Window().Get<CListBox>(IDC_PICK_AVAILABLE); }
    static CListBox& Chosen(CSignalPickerDlg& p) { return p.Window().Get<CListBox>(IDC_PICK_CHOSEN); }
    static CComboBox& FilterList(CSignalPickerDlg& p) { return p.Window().Get<CComboBox>(IDC_PICK_FILTER); }
    // Passes on whether the click took effect: it is false once the dialog has ended, which the
    // Cancel test relies on.
    static bool Press(CSignalPickerDlg& p, int id) { return p.Window().Get<CButton>(id).Click(); }
    // Sets the selection directly, without simulated clicks, so the order of `names` does not
    // count: Add then takes the items in list order. The names must be in the list, since the
    // index found is passed on unchecked.
    static void Select(CListBox& list, const std::vector<std::string>& names) {
        // The available list opens with its first item selected; without clearing, that item would
        // be moved along with the named ones.
        list.ClearSelection();
        for (const auto& n : names) list.SetSel(list.FindStringExact(n), true);
    }

    CHeadlessUi ui;
    std::shared_ptr<CBenchHost> host;
    std::vector<CSignalEntry> signals;
};

// Uses UserSelect, which acts as a mouse click and so gives the items a selection order. Each case
// starts from an empty sheet list, so the result is exactly what was added.
TEST(SignalPicker, AddTakesTheItemsInTheOrderTheyWereSelected) {
    struct Case {
        const char* name;
        std::function<void(CListBox&)> select;
        std::vector<std::string> added;
    };
    const Case cases[] = {
        {"Ctrl+clicks, last first in the list",
         [](CListBox& l) {
             // A plain click replaces the selection, the item preselected at opening included, so
             // RB7 is first. The Ctrl+clicks then append RB2 and RA0, although both sort before
             // RB7.
             l.UserSelect(l.FindStringExact("RB7"));
             l.UserSelect(l.FindStringExact("RB2"), kCtrl);
             l.UserSelect(l.FindStringExact("RA0"), kCtrl);
         },
         {"RB7", "RB2", "RA0"}},
        {"a Ctrl+click taken back and given again goes last",
         [](CListBox& l) {
             // The selection goes RB2; RB2, RB1; RB1; RB1, RB2. Deselecting gives up the item's
             // place, so the last Ctrl+click puts RB2 at the end.
             l.UserSelect(l.FindStringExact("RB2"));
             l.UserSelect(l.FindStringExact("RB1"), kCtrl);
             l.UserSelect(l.FindStringExact("RB2"), kCtrl);
             l.UserSelect(l.FindStringExact("RB2"), kCtrl);
         },
         {"RB1", "RB2"}},
        {"a Shift range in list order after the first click",
         [](CListBox& l) {
             // The range runs from RB3 back to RB1. RB3 keeps its place from the first click, and
             // the newly covered RB1 and RB2 follow in list order.
             l.UserSelect(l.FindStringExact("RB3"));
             l.UserSelect(l.FindStringExact("RB1"), kShift);
         },
         {"RB3", "RB1", "RB2"}},
        {"type-ahead selects what it finds",
         [](CListBox& l) {
             // RB2 is selected first to show that type-ahead replaces the selection: it is missing
             // from the result. The lower-case "tmr" finds TMR0.
             l.UserSelect(l.FindStringExact("RB2"));
             EXPECT_TRUE(l.UserTypeAhead("tmr"));
         },
         {"TMR0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPickerFixture f;
        ASSERT_TRUE(f.Run([&](CSignalPickerDlg& p) {
            c.select(CPickerFixture::Available(p));
            CPickerFixture::Press(p, IDC_PICK_ADD);
            CPickerFixture::Press(p, IDC_PICK_OK);
        }));
        EXPECT_EQ(Names(f.signals), c.added);
    }
}

TEST(SignalPicker, TheTextBoxShowsOnlyTheNamesThatContainItAndKeepsTheSelectionShown) {
    CPickerFixture f;
    f.signals = {{"RB0", CSignalEntry::kPin, 1}};
    ASSERT_TRUE(f.Run([](CSignalPickerDlg& p) {
        CListBox& avail = CPickerFixture::Available(p);
        auto& text = p.Window().Get<CEditBox>(IDC_PICK_TEXT);
        // Of these two, RB5 will match the typed text and RA1 will not, so the filter must keep
        // one selection and drop the other.
        avail.UserSelect(avail.FindStringExact("RB5"));
        avail.UserSelect(avail.FindStringExact("RA1"), kCtrl);
        // The text matches anywhere in a name, which is why PORTB.RB stays in the list.
        text.UserType("rb");
        // Letter case aside; the chosen RB0 is not offered again.
        EXPECT_EQ(Texts(avail),
                  (std::vector<std::string>{"PORTB.RB", "RB1", "RB2", "RB3", "RB4", "RB5", "RB6", "RB7"}));
        // The index is looked up again because hiding items shifts the positions; the selection
        // follows the name, not the old index.
        EXPECT_EQ(avail.SelectedIndices(), std::vector<int>{avail.FindStringExact("RB5")});
        avail.UserSelect(avail.FindStringExact("RB2"), kCtrl);
        // Adds RB5 and RB2, making the chosen list RB0, RB5, RB2. RB5 is removed again below,
        // which leaves RB0 and RB2 for OK.
        CPickerFixture::Press(p, IDC_PICK_ADD);  // what is hidden is not added
        text.UserType("zz");
        EXPECT_EQ(avail.Count(), 0);
        // UserType replaces the whole text, so an empty string lifts the restriction. RA1 is
        // offered again, as it was never added; RB5 is not, being chosen.
        text.UserType("");
        EXPECT_TRUE(Holds(avail, "RA1"));
        EXPECT_FALSE(Holds(avail, "RB5"));
        CPickerFixture::Select(CPickerFixture::Chosen(p), {"RB5"});
        CPickerFixture::Press(p, IDC_PICK_REMOVE);
        EXPECT_TRUE(Holds(avail, "RB5"));
        CPickerFixture::Press(p, IDC_PICK_OK);
    }));
    EXPECT_EQ(Names(f.signals), (std::vector<std::string>{"RB0", "RB2"}));
}

TEST(SignalPicker, OpensWithTheSheetColumnsChosenAndKindsFromTheHost) {
    CPickerFixture f;
    // The sheet's kinds are stale; the host's answer replaces them.
    f.signals = {{"TMR0", CSignalEntry::kPin, 1}, {"RA0", CSignalEntry::kRegister, 8}, {"GONE", 1, 3}};
    const bool ok = f.Run([](CSignalPickerDlg& p) {
        EXPECT_EQ(CPickerFixture::FilterList(p).CurSel(), 2);
        EXPECT_EQ(CPickerFixture::FilterList(p).Text(), "All Signals");
        EXPECT_EQ(Texts(CPickerFixture::Chosen(p)), (std::vector<std::string>{"TMR0", "RA0", "GONE"}));
        CListBox& avail = CPickerFixture::Available(p);
        EXPECT_FALSE(Holds(avail, "TMR0"));
        EXPECT_FALSE(Holds(avail, "RA0"));
        EXPECT_TRUE(Holds(avail, "STATUS.Z"));
        EXPECT_TRUE(Holds(avail, "RB7"));
        // 26 registers + 16 fields + 23 pins, two of them chosen.
        EXPECT_EQ(avail.Count(), 26 + 16 + 23 - 2);
        EXPECT_EQ(avail.SelectedIndices(), std::vector<int>{0});
        // Sorted, ignoring case.
        std::vector<std::string> texts = Texts(avail);
        EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
            return AsciiLower(a) < AsciiLower(b);
        }));
        CPickerFixture::Press(p, IDC_PICK_OK);
    });
    ASSERT_TRUE(ok);
    const std::vector<CSignalEntry> want = {
        {"TMR0", CSignalEntry::kRegister, 8}, {"RA0", CSignalEntry::kPin, 1}, {"GONE", 1, 3}};
    EXPECT_EQ(f.signals, want);
}

// Run's result is not checked here; the final comparison of `signals` would fail if OK had not
// written the list back.
TEST(SignalPicker, AddAndRemoveMoveSelectedItemsAndRemoveObeysTheFilter) {
    CPickerFixture f;
    f.signals = {{"TMR0", CSignalEntry::kRegister, 8}, {"RA0", CSignalEntry::kPin, 1}};
    f.Run([](CSignalPickerDlg& p) {
        CListBox& avail = CPickerFixture::Available(p);
        CListBox& chosen = CPickerFixture::Chosen(p);
        CPickerFixture::Select(avail, {"STATUS.C", "PORTB", "RB1"});
        CPickerFixture::Press(p, IDC_PICK_ADD);
        // Appended in the available list's (sorted) order.
        EXPECT_EQ(Texts(chosen), (std::vector<std::string>{"TMR0", "RA0", "PORTB", "RB1", "STATUS.C"}));
        EXPECT_FALSE(Holds(avail, "PORTB"));

        // Under "Pin Only" a removed register leaves both lists; a removed pin comes back.
        ASSERT_TRUE(CPickerFixture::FilterList(p).UserChoose(Filter::kFilterPinOnly));
        EXPECT_EQ(p.FilterIndex(), Filter::kFilterPinOnly);
        EXPECT_FALSE(Holds(avail, "STATUS.Z"));
        EXPECT_FALSE(Holds(avail, "RA0"));  // chosen, so not offered
        CPickerFixture::Select(chosen, {"TMR0", "RA0"});
        // The chosen list is not filtered, so both can be selected there. Where they reappear
        // depends on the filter: RA0 is a pin and is offered, TMR0 is not.
        CPickerFixture::Press(p, IDC_PICK_REMOVE);
        EXPECT_EQ(Texts(chosen), (std::vector<std::string>{"PORTB", "RB1", "STATUS.C"}));
        EXPECT_FALSE(Holds(avail, "TMR0"));
        EXPECT_TRUE(Holds(avail, "RA0"));

        // Back under "SFR and Bitfield" the register is offered again, the pins are not.
        ASSERT_TRUE(CPickerFixture::FilterList(p).UserChoose(Filter::kFilterSfrAndBitfield));
        // TMR0 was out of sight, not lost: changing the filter offers all matching signals that
        // are not chosen. PORTB matches too, but is still chosen.
        EXPECT_TRUE(Holds(avail, "TMR0"));
        EXPECT_FALSE(Holds(avail, "RA0"));
        EXPECT_FALSE(Holds(avail, "PORTB"));

        // A double click adds (or removes) just the clicked item.
        ASSERT_TRUE(avail.UserDoubleClick(avail.FindStringExact("TMR0")));
        EXPECT_EQ(chosen.ItemText(chosen.Count() - 1), "TMR0");
        ASSERT_TRUE(chosen.UserDoubleClick(chosen.FindStringExact("STATUS.C")));
        EXPECT_TRUE(Holds(avail, "STATUS.C"));
        CPickerFixture::Press(p, IDC_PICK_OK);
    });
    // PORTB, RB1 and STATUS.C were left after the removal; the double clicks appended TMR0 and
    // took out STATUS.C.
    const std::vector<CSignalEntry> want = {
        {"PORTB", CSignalEntry::kRegister, 8}, {"RB1", CSignalEntry::kPin, 1}, {"TMR0", CSignalEntry::kRegister, 8}};
    EXPECT_EQ(f.signals, want);
}

// The first two cases push an item against its end of the list, where nothing may change. The
// other two move the middle item B from index 1 to 0 and to 2.
TEST(SignalPicker, MoveUpAndDownSwapTheFirstSelectedItemWithinTheEnds) {
    CPickerFixture f;
    f.signals = {{"A", 0, 8}, {"B", 1, 3}, {"C", 2, 1}};
    struct Case {
        std::string selected;
        int button;
        std::vector<std::string> order;
        int selectedAfter;
    } cases[] = {
        {"A", IDC_PICK_UP, {"A", "B", "C"}, 0},
        {"C", IDC_PICK_DOWN, {"A", "B", "C"}, 2},
        {"B", IDC_PICK_UP, {"B", "A", "C"}, 0},
        {"B", IDC_PICK_DOWN, {"A", "C", "B"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected + (c.button == IDC_PICK_UP ? " up" : " down"));
        f.Run([&](CSignalPickerDlg& p) {
            CListBox& chosen = CPickerFixture::Chosen(p);
            CPickerFixture::Select(chosen, {c.selected});
            CPickerFixture::Press(p, c.button);
            EXPECT_EQ(Texts(chosen), c.order);
            // The selection travels with the moved item, so a repeated press goes on moving the
            // same one.
            EXPECT_EQ(chosen.SelectedIndices(), std::vector<int>{c.selectedAfter});
            CPickerFixture::Press(p, IDC_PICK_OK);
        });
        // Each item keeps its kind and bit length through the move.
        for (const CSignalEntry& s : f.signals) {
            if (s.name == "A") {
                EXPECT_EQ(s, (CSignalEntry{"A", 0, 8}));
            } else if (s.name == "B") {
                EXPECT_EQ(s, (CSignalEntry{"B", 1, 3}));
            }
        }
        // OK wrote the new order back; without this reset the case after "B up" would start from
        // B, A, C.
        f.signals = {{"A", 0, 8}, {"B", 1, 3}, {"C", 2, 1}};
    }
}

TEST(SignalPicker, CancelOrClosingLeavesTheSheetListAsItWas) {
    CPickerFixture f;
    // Kind and length of TMR0 differ on purpose from the host's register of 8 bits. The comparison
    // with `before` thus also shows that the kinds refreshed at opening are not written back on
    // Cancel.
    f.signals = {{"TMR0", CSignalEntry::kPin, 5}, {"RA0", CSignalEntry::kPin, 1}};
    const auto before = f.signals;
    EXPECT_FALSE(f.Run([](CSignalPickerDlg& p) {
        CPickerFixture::Select(CPickerFixture::Chosen(p), {"TMR0"});
        CPickerFixture::Press(p, IDC_PICK_REMOVE);
        CPickerFixture::Press(p, IDC_PICK_ADD);
        CPickerFixture::Press(p, IDC_PICK_CANCEL);
        // The dialog is over: OK can no longer be reached.
        EXPECT_FALSE(CPickerFixture::Press(p, IDC_PICK_OK));
        EXPECT_EQ(p.GetResult(), CSignalPickerDlg::Result::Cancel);
    }));
    EXPECT_EQ(f.signals, before);
    // Escape sends the Cancel command.
    EXPECT_FALSE(f.Run([](CSignalPickerDlg& p) {
        // The item preselected at opening is moved, so there is a change for the cancelled run to
        // discard.
        CPickerFixture::Press(p, IDC_PICK_ADD);
        p.Window().SendCommand(IDC_PICK_CANCEL);
    }));
    EXPECT_EQ(f.signals, before);
    // A run that the user ends without either button.
    EXPECT_FALSE(f.Run([](CSignalPickerDlg& p) { CPickerFixture::Press(p, IDC_PICK_ADD); }));
    EXPECT_EQ(f.signals, before);
}

TEST(SignalPicker, OneAddOrRemoveMovesAtMostOneHundredItems) {
    auto device = test::DemoDevice();
    auto& pins = device.stimNames[8];
    // Names P1000 to P1149 have equal length, so their text order is also their numeric order.
    for (int i = 0; i < 150; ++i) pins.push_back("P" + std::to_string(1000 + i));
    CPickerFixture f(device);
    f.Run([](CSignalPickerDlg& p) {
        CListBox& avail = CPickerFixture::Available(p);
        CListBox& chosen = CPickerFixture::Chosen(p);
        // 65 signals of the demo device and 150 extra pins make 215, enough for two full moves of
        // 100 with 15 left over.
        const int offered = avail.Count();
        for (int i = 0; i < offered; ++i) avail.SetSel(i, true);
        CPickerFixture::Press(p, IDC_PICK_ADD);
        // A failing ASSERT leaves just this lambda, not the test. OK is then never pressed, and
        // the size check after the run fails as well.
        ASSERT_EQ(chosen.Count(), 100);
        // The first hundred in list order, and those only.
        EXPECT_EQ(chosen.ItemText(0), "ADCON0");
        EXPECT_EQ(avail.Count(), offered - 100);
        EXPECT_EQ(avail.SelCount(), offered - 100);  // the rest stay selected

        CPickerFixture::Press(p, IDC_PICK_ADD);  // the next hundred of those still selected
        ASSERT_EQ(chosen.Count(), 200);
        EXPECT_EQ(avail.Count(), offered - 200);
        for (int i = 0; i < chosen.Count(); ++i) chosen.SetSel(i, true);
        // All 200 are selected but one press takes 100, so 100 stay chosen, still selected, and
        // the available list grows from 15 to 115.
        CPickerFixture::Press(p, IDC_PICK_REMOVE);
        EXPECT_EQ(chosen.Count(), 100);
        EXPECT_EQ(avail.Count(), offered - 100);
        EXPECT_EQ(chosen.SelCount(), 100);
        CPickerFixture::Press(p, IDC_PICK_OK);
    });
    EXPECT_EQ(f.signals.size(), 100u);
}

TEST(SignalPicker, HostWithoutSignalsLeavesTheListsEmptyAndHelpOpensItsTopic) {
    CPickerFixture f;
    // Must be set before Run, which creates the picker that asks the host for its names.
    f.host->SetFailing("GetStimNames", true);
    f.signals = {{"RA0", CSignalEntry::kPin, 1}};
    EXPECT_TRUE(f.Run([](CSignalPickerDlg& p) {
        EXPECT_EQ(CPickerFixture::Available(p).Count(), 0);
        EXPECT_EQ(Texts(CPickerFixture::Chosen(p)), std::vector<std::string>{"RA0"});
        CPickerFixture::Press(p, IDC_PICK_HELP);
        EXPECT_TRUE(p.Window().UserRequestHelp());  // F1
        CPickerFixture::Press(p, IDC_PICK_ADD);     // nothing selected: nothing happens
        CPickerFixture::Press(p, IDC_PICK_OK);
    }));
    // One entry from the Help button and one from F1: both lead to the same topic.
    EXPECT_EQ(f.ui.HelpTopics(), (std::vector<int>{1303, 1303}));
    EXPECT_EQ(Names(f.signals), std::vector<std::string>{"RA0"});
}

TEST(SignalPicker, ComponentRunsThePickerForAPage) {
    test::CComponentFixture f;
    std::vector<CSignalEntry> signals = {{"RA0", CSignalEntry::kPin, 1}};
    // Queued on the component's own UI, since PickSignals creates the picker itself. The script
    // gets a plain CDialogModel, so it reaches the controls by their ids and not through the
    // CPickerFixture helpers.
    f.ui.OnNextModal([](CDialogModel& dialog) {
        EXPECT_EQ(dialog.Id(), IDD_SIGNAL_PICKER);
        EXPECT_EQ(dialog.Text(), "Add/Remove Pin/Registers");
        CListBox& avail = dialog.Get<CListBox>(IDC_PICK_AVAILABLE);
        // Drops the preselected first item; otherwise it would be added together with RB0.
        avail.ClearSelection();
        avail.SetSel(avail.FindStringExact("RB0"), true);
        dialog.Get<CButton>(IDC_PICK_ADD).Click();
        dialog.Get<CButton>(IDC_PICK_OK).Click();
    });
    ASSERT_TRUE(f.component->PickSignals(signals));
    EXPECT_EQ(Names(signals), (std::vector<std::string>{"RA0", "RB0"}));
    EXPECT_EQ(f.ui.ModalCount(), 1);
}

}  // namespace
}  // namespace pulsebook
