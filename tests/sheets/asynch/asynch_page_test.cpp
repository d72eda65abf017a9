// The Asynch page driven as a user drives it: through the grid's user API and
// the headless UI services, inside the component on the bench host.
#include "sheets/asynch/asynch_page.h"

#include <gtest/gtest.h>

#include "component/pulsebook_dlg.h"
#include "component/workbook_dlg.h"
#include "core/notation.h"
#include "files/workbook_file.h"
#include "host/bench/bench_host.h"
#include "platform/file_io.h"
#include "platform/ui/headless_ui.h"
#include "sheet/undo_stack.h"
#include "tests/support/fixture.h"
#include "tests/support/page_fixture.h"

namespace pulsebook {
namespace {

using namespace asynch;
using P = CAsynchPage;

// Puts the page into a whole component on the bench host and adds helpers that act through the
// grid's user calls. Going that way matters: the page's rules run on cell events, and some tests
// below use SetText or ClearSelection for the very reason that these leave such rules out.
class CAsynchFixture : public test::CPageFixture<CAsynchPage, PageId::Asynch> {
public:
    // Remembers the working folder at the start of the test, so the destructor can go back to it.
    CAsynchFixture() : cwd(CurrentDirectory()) {}
    ~CAsynchFixture() {
        // The component goes first, while the working folder is still the one a fire left behind;
        // with it go the page and the packet files it holds open. Only then is the folder set
        // back, so that later tests do not start in this test's project folder.
        component.reset();
        SetCurrentDirectory(cwd);  // a fire moves into the project folder
    }

    const std::string& Text(int r, int c) { return Grid().Text(r, c); }
    // A row filled the way a user fills it; empty arguments are skipped.
    void Fill(int r, const std::string& pin, const std::string& action, const std::string& width = "",
              const std::string& units = "", const std::string& comment = "") {
        // The order of the cells is needed. An action cannot be edited before the row has a pin,
        // width and units can be edited only after a pulse was chosen, and choosing the action may
        // rewrite the cells to its right, so a comment entered earlier could be lost.
        EXPECT_TRUE(Grid().UserEdit(r, P::kColPin, pin));
        if (!action.empty()) {
            EXPECT_TRUE(Grid().UserChooseValue(r, P::kColAction, action));
        }
        if (!width.empty()) {
            EXPECT_TRUE(Grid().UserEdit(r, P::kColWidth, width));
        }
        if (!units.empty()) {
            EXPECT_TRUE(Grid().UserChooseValue(r, P::kColUnits, units));
        }
        if (!comment.empty()) {
            EXPECT_TRUE(Grid().UserEdit(r, P::kColComment, comment));
        }
    }
    // A File Message row whose packet file is chosen with the browse button.
    void FillFileRow(int r, const std::string& reg, const std::string& path) {
        Fill(r, reg, kFileMessage);
        // The answer is queued before the button is pressed, because the dialog opens and returns
        // within the press. The action is chosen first, since the browse button belongs to the
        // comment cell of a File Message row.
        ui.ChooseFileNext(path);
        EXPECT_TRUE(Grid().UserBeginEdit(r, P::kColComment));
        EXPECT_TRUE(Grid().UserPressCellButton(r, P::kColComment));
    }
    // Every text the page sent to the host, oldest first. An empty list is the proof that a press
    // on Fire sent nothing.
    std::vector<std::string> Appended() const { return host->CallsOf("AppendKDX"); }
    std::string LastAppended() const {
        auto all = Appended();
        // Gives an empty string if nothing was sent, so a search in the result simply finds
        // nothing and the test fails on its own message.
        return all.empty() ? std::string() : all.back();
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : ui.Boxes()) out.push_back(b.text);
        return out;
    }
    std::string Saved() {
        CStringWriter out;
        page->SaveSection(out);
        return out.Take();
    }
    // Loads as a workbook file of `version` would: with the layout the
    // format table gives that version, and not at all without one.
    bool Load(const std::string& section, const std::string& version = format::kCurrent) {
        // The reader lives only for this call. Tests that check where reading stopped make their
        // own reader and call LoadSection or ReadSection directly.
        CLineReader in(section);
        const auto layout = PageLayout(FileSection::Asynch, version);
        // The format table is asked first: for a version without the section `layout` is empty and
        // the page is not touched, not even cleared.
        return layout && page->LoadSection(in, *layout);
    }
    // Expects the cell to have a look and reads it without a check, which holds for the Fire
    // column, header row included.
    CCellLook FireLook(int r) { return *Grid().CellLook(r, P::kColFire); }

    std::string cwd;
};

std::string Testbench(const std::string& body) {
    // "demo8" is the device the bench host reports, in small letters. The body must end with a
    // line feed; pin actions end with one, messages with two.
    return "testbench for\"demo8\" is\nbegin\n" + body + "end testbench;\n";
}

// ---------------------------------------------------------------- the sheet

TEST(AsynchPage, ClearedSheetHasItsColumnsListsAndTips) {
    CAsynchFixture f;
    CGrid& g = f.Grid();
    // The title row counts, so an empty sheet offers 13 rows for input.
    EXPECT_EQ(g.Rows(), 14);
    ASSERT_EQ(g.Cols(), 6);
    const char* titles[] = {"Fire", "Pin / SFR", "Action", "Width", "Units", "Comments / Message"};
    const int widths[] = {2 * CGrid::kDefaultColumnWidthTwips, 900, 1200, 700, 600, 1600};
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(g.Text(0, c), titles[c]);
        EXPECT_EQ(g.ColumnWidth(c), widths[c]);
    }
    EXPECT_EQ(g.ColumnAlignment(P::kColFire), Align::Center);
    EXPECT_EQ(
        g.ColumnList(P::kColPin),
        "RA0|RA1|RA2|RA3|RA4|RA5|RB0|RB1|RB2|RB3|RB4|RB5|RB6|RB7|RC0|RC1|RC2|RC3|RC4|RC5|RC6|RC7|MCLR|RCREG|SSPBUF|");
    // Without any name entered the column offers the pin actions; the list changes to the message
    // actions when a message register is chosen.
    EXPECT_EQ(g.ColumnList(P::kColAction), "Set High|Set Low|Toggle|Pulse High|Pulse Low");
    EXPECT_EQ(g.ColumnList(P::kColUnits),
              "cyc\tinstruction cycle|ns\tnanosecond|us\tmicrosecond|ms\tmillisecond|sec\tsecond|");
    EXPECT_EQ(f.page->Sheet().ToolTipOf(0), "Fire Button");
    EXPECT_EQ(f.page->Sheet().ToolTipOf(3), "decimal");
    // Only Fire and Width have a tip; the others must return an empty text and not the tip of a
    // neighbour.
    for (int c : {1, 2, 4, 5}) EXPECT_EQ(f.page->Sheet().ToolTipOf(c), "") << c;
    EXPECT_EQ(f.component->Dialog().TabCaption(0), "Asynch");
    EXPECT_FALSE(f.page->HasData());
}

TEST(AsynchPage, BeforeEditDecidesWhatMayBeEdited) {
    CAsynchFixture f;
    CGrid& g = f.Grid();
    EXPECT_FALSE(g.UserBeginEdit(1, P::kColFire));
    EXPECT_FALSE(g.UserBeginEdit(1, P::kColAction)) << "no pin yet";
    // A complete row without a pulse: Width and Units are closed to editing, while the comment
    // stays open for any action.
    f.Fill(1, "RA0", kSetHigh);
    EXPECT_FALSE(g.UserBeginEdit(1, P::kColWidth)) << "not a pulse";
    EXPECT_FALSE(g.UserBeginEdit(1, P::kColUnits));
    EXPECT_TRUE(g.UserBeginEdit(1, P::kColComment));
    EXPECT_EQ(g.EditList(), "");

    // A message register offers the message actions.
    ASSERT_TRUE(g.UserBeginEdit(1, P::kColAction));
    EXPECT_EQ(g.EditList(), "Set High|Set Low|Toggle|Pulse High|Pulse Low");
    // The register is entered without an action, so the list offered next depends on the name
    // alone.
    f.Fill(2, "RCREG", "");
    ASSERT_TRUE(g.UserBeginEdit(2, P::kColAction));
    EXPECT_EQ(g.EditList(), "File Message|Direct Message");
    ASSERT_TRUE(g.UserChooseValue(2, P::kColAction, kDirectMessage));
    // Completes row 2. Without a text the row would hold back the cursor, and the input into row 3
    // below would fail.
    ASSERT_TRUE(g.UserEdit(2, P::kColComment, "01"));

    // Entering the width of a pulse whose cells were emptied refills them.
    f.Fill(3, "RB0", kPulseHigh);
    g.SelectRange(3, P::kColWidth, 3, P::kColUnits);
    g.ClearSelection();  // a bulk clear raises no cell events
    // Opening the Width editor is what brings back "1" and "cyc". The clear itself told the page
    // nothing, so until now the pulse stood there without its cells.
    ASSERT_TRUE(g.UserBeginEdit(3, P::kColWidth));
    EXPECT_EQ(f.Text(3, P::kColWidth), "1");
    EXPECT_EQ(f.Text(3, P::kColUnits), "cyc");

    // A row whose pin was cleared keeps its action; the pin editor starts
    // with the first asynchronous signal.
    g.SelectRange(1, P::kColPin, 1, P::kColPin);
    g.ClearSelection();
    ASSERT_TRUE(g.UserBeginEdit(1, P::kColPin));
    // The editor proposes a name while the cell itself is still empty; the kept action shows that
    // opening it does not count as a change of pin.
    EXPECT_EQ(g.EditText(), "RA0");
    EXPECT_EQ(f.Text(1, P::kColAction), kSetHigh);
}

TEST(AsynchPage, APinStartNameCountsOnlyWhenCommitted) {
    // A message row whose pin was cleared behind the grid's back (as a paste
    // would), its pin editor open with the first asynchronous name.
    auto startEditing = [](CAsynchFixture& f) {
        // A row that was complete before its name went: the action and "7F" must survive until a
        // new name is really taken.
        f.Fill(1, "RCREG", kDirectMessage, "", "", "7F");
        f.Grid().SelectRange(1, P::kColPin, 1, P::kColPin);
        f.Grid().ClearSelection();
        ASSERT_TRUE(f.Grid().UserBeginEdit(1, P::kColPin));
        EXPECT_EQ(f.Grid().EditText(), "RA0");
        EXPECT_EQ(f.Text(1, P::kColAction), kDirectMessage) << "opening the editor changes nothing";
        EXPECT_EQ(f.Text(1, P::kColComment), "7F");
    };
    // What is committed into the open editor and what the row looks like afterwards. The kind is
    // checked as well, since it decides whether the row can be fired.
    struct Case {
        const char* committed;
        const char* pin;
        const char* action;
        const char* comment;
        long kind;
    } cases[] = {
        {"SSPBUF", "SSPBUF", "", "7F", kAsynchNotReady},       // another register keeps the message
        {"RA0", "RA0", "", "", kAsynchNotReady},               // the start name taken: a pin now
        {"", "", kDirectMessage, "7F", kAsynchDirectMessage},  // nothing taken: nothing changed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.committed);
        CAsynchFixture f;
        startEditing(f);
        // Committing the proposed "RA0" leaves the editor's text as it was, yet it must act like
        // any other new name. A page that only compared the text before and after the edit would
        // leave a message action on a pin.
        ASSERT_TRUE(f.Grid().UserEdit(1, P::kColPin, c.committed));
        EXPECT_EQ(f.Text(1, P::kColPin), c.pin);
        EXPECT_EQ(f.Text(1, P::kColAction), c.action);
        EXPECT_EQ(f.Text(1, P::kColComment), c.comment);
        EXPECT_EQ(f.page->RowKind(1), c.kind);
    }
    {
        // Until the commit the row has no name: nothing saves or fires it.
        CAsynchFixture f;
        startEditing(f);
        EXPECT_FALSE(f.page->HasData());
        // The name ends the saved rows, so an uncommitted one in row 1 gives a section without
        // records, although action and message are still in the grid.
        EXPECT_EQ(f.Saved(), "## ASYNCH\n&\n");
        // The press itself succeeds. Its result tells that the button was pressed, not that
        // something was sent; only the host's calls tell that.
        ASSERT_TRUE(f.page->PressFire(1));
        EXPECT_TRUE(f.Appended().empty());
    }
    // An editor closed without a commit leaves the cell as it found it.
    CAsynchFixture f;
    startEditing(f);
    f.Grid().CancelEdit();
    ASSERT_TRUE(f.Grid().UserMoveTo(1, P::kColAction));
    EXPECT_EQ(f.Text(1, P::kColPin), "");
    EXPECT_EQ(f.Text(1, P::kColAction), kDirectMessage);
    EXPECT_EQ(f.Text(1, P::kColComment), "7F");
}

TEST(AsynchPage, CellChangesKeepActionsAndKindsConsistent) {
    // Choosing a message register empties Action, Width and Units, keeps the comment.
    for (auto action : {kToggle, kPulseLow}) {
        CAsynchFixture f;
        // Width and unit are given for the pulse only. For Toggle those cells cannot be edited,
        // and the helper skips empty arguments.
        f.Fill(1, "RB1", action, action == kPulseLow ? "5" : "", action == kPulseLow ? "us" : "", "keep me");
        EXPECT_EQ(f.page->RowKind(1), kAsynchPinAction);
        ASSERT_TRUE(f.Grid().UserChooseValue(1, P::kColPin, "RCREG"));
        for (int c : {P::kColAction, P::kColWidth, P::kColUnits}) EXPECT_EQ(f.Text(1, c), "") << action << c;
        EXPECT_EQ(f.Text(1, P::kColComment), "keep me");
        // The name is new and the action empty, so the row is not ready until one of the message
        // actions is chosen.
        EXPECT_EQ(f.page->RowKind(1), kAsynchNotReady);
        // The list of the whole column follows the name chosen last, not only the editor of this
        // row.
        EXPECT_EQ(f.Grid().ColumnList(P::kColAction), kMessageActions);
    }

    CAsynchFixture f;
    CGrid& g = f.Grid();
    f.Fill(1, "RA0", kToggle);
    f.Fill(2, "RA1", kToggle);
    // A pulse gets one instruction cycle; other actions lose width and units.
    f.Fill(3, "RC0", kPulseHigh);
    EXPECT_EQ(f.Text(3, P::kColWidth), "1");
    EXPECT_EQ(f.Text(3, P::kColUnits), "cyc");
    EXPECT_EQ(f.page->RowKind(3), kAsynchPinAction);
    // Emptying the width of a pulse takes its readiness away at once and a number gives it back,
    // without the action being chosen again.
    ASSERT_TRUE(g.UserEdit(3, P::kColWidth, ""));
    EXPECT_EQ(f.page->RowKind(3), kAsynchNotReady);
    ASSERT_TRUE(g.UserEdit(3, P::kColWidth, "7"));
    EXPECT_EQ(f.page->RowKind(3), kAsynchPinAction);
    // From a pulse to a plain action: width 7 and its unit no longer mean anything and are
    // emptied, and the row is ready without them.
    ASSERT_TRUE(g.UserChooseValue(3, P::kColAction, kSetLow));
    EXPECT_EQ(f.Text(3, P::kColWidth), "");
    EXPECT_EQ(f.Text(3, P::kColUnits), "");
    EXPECT_EQ(f.page->RowKind(3), kAsynchPinAction);

    // Another pin on a complete row keeps the row; an incomplete row is emptied.
    ASSERT_TRUE(g.UserEdit(3, P::kColPin, "RC1"));
    EXPECT_EQ(f.Text(3, P::kColAction), kSetLow);
    // No message text yet, so the cell shows the hint and the row is not ready. This is the
    // incomplete row whose name is changed next.
    f.Fill(4, "SSPBUF", kDirectMessage);
    EXPECT_EQ(f.Text(4, P::kColComment), kDirectMessageHint);
    // Nothing of the unfinished message is carried over to the pin, the hint included; otherwise
    // the hint would stay behind as an ordinary comment of RC2.
    ASSERT_TRUE(g.UserEdit(4, P::kColPin, "RC2"));
    for (int c : {2, 3, 4, 5}) EXPECT_EQ(f.Text(4, c), "") << c;
}

TEST(AsynchPage, DirectMessageCellClearsAndRestoresItsHint) {
    CAsynchFixture f;
    CGrid& g = f.Grid();
    f.Fill(1, "RCREG", kDirectMessage);
    EXPECT_EQ(f.page->RowKind(1), kAsynchNotReady);
    ASSERT_TRUE(g.UserBeginEdit(1, P::kColComment));
    EXPECT_EQ(g.EditText(), "") << "the hint makes way for typing";
    // The move stays within the row, which is allowed while the row is incomplete. It closes the
    // editor and so makes the page look at the empty cell again.
    ASSERT_TRUE(g.UserMoveTo(1, P::kColPin));
    EXPECT_EQ(f.Text(1, P::kColComment), kDirectMessageHint) << "left empty: the hint comes back";
    ASSERT_TRUE(g.UserEdit(1, P::kColComment, "1FF 8E"));
    EXPECT_EQ(f.page->RowKind(1), kAsynchDirectMessage);
    // A message emptied by a commit loses its readiness straight away, so Fire cannot send the
    // previous text.
    ASSERT_TRUE(g.UserEdit(1, P::kColComment, ""));
    EXPECT_EQ(f.page->RowKind(1), kAsynchNotReady);
}

TEST(AsynchPage, CommittedWidthIsDigitsOnly) {
    CAsynchFixture f;
    f.Fill(1, "RA0", kPulseHigh);
    // Anything that is not made of digits alone becomes "0", a minus sign included; nothing is cut
    // down to its leading digits, so "3x" does not become 3. An empty entry stays empty, which
    // lets the check on leaving the row tell a zero width from no width.
    for (auto [typed, kept] : {std::pair{"abc", "0"}, {"12", "12"}, {"3x", "0"}, {"-4", "0"}, {"", ""}}) {
        ASSERT_TRUE(f.Grid().UserEdit(1, P::kColWidth, typed));
        EXPECT_EQ(f.Text(1, P::kColWidth), kept) << typed;
    }
}

TEST(AsynchPage, CommitsGrowTheRowsAndCtrlEnterCommits) {
    CAsynchFixture f;
    CGrid& g = f.Grid();
    for (int r = 1; r <= 11; ++r) f.Fill(r, "RA1", kSetHigh);
    // The sheet grew from 14 rows to 24, so empty rows for further input remain below the eleven
    // in use.
    EXPECT_EQ(g.Rows(), 24);
    ASSERT_TRUE(g.UserMoveTo(12, P::kColPin));
    // Typing alone only fills the editor. The key below has to commit it, and the cell's text
    // afterwards shows that it did.
    ASSERT_TRUE(g.UserType("RA2"));
    ASSERT_TRUE(g.UserPressKey(kKeyReturn, kCtrl));
    EXPECT_FALSE(g.IsEditing());
    EXPECT_EQ(f.Text(12, P::kColPin), "RA2");
}

// ---------------------------------------------------------------- leaving a row

TEST(AsynchPage, LeavingAnIncompleteRowStopsInTheFaultyCell) {
    struct Case {
        const char* what;
        std::string pin, action, width, units;
        int column;
        // A fault can come without a message: the cursor is then put into the faulty cell
        // silently.
        const char* message;  // null: none
    } cases[] = {
        {"no action", "RA0", "", "", "", P::kColAction, nullptr},
        {"direct message without text", "RCREG", kDirectMessage, "", "", P::kColComment,
         "Message must be defined in the Comments column for \"Direct Message\" Action."},
        {"file message without file", "RCREG", kFileMessage, "", "", P::kColComment,
         "Data file must be specified in the Comments column for \"File Message\" Action."},
        {"width abc", "RA0", kPulseHigh, "abc", "", P::kColWidth, "Width cannot be 0."},
        {"width empty", "RA0", kPulseLow, "", "", P::kColWidth, "Width cannot be null."},
        {"units empty", "RA0", kPulseLow, "3", "", P::kColUnits, "Unit must be selected."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CAsynchFixture f;
        CGrid& g = f.Grid();
        // A complete row above gives the cursor a place to go, so a refused move can only be due
        // to the fault in row 2.
        f.Fill(1, "RB0", kSetHigh);
        f.Fill(2, c.pin, c.action, c.width);
        if (c.action == kPulseLow || c.action == kPulseHigh) {
            // Enters the width once more, since the helper skips an empty one and the pulse would
            // keep the "1" it was given. "abc" is stored as "0" by the commit, which is why its
            // message speaks of 0.
            ASSERT_TRUE(g.UserEdit(2, P::kColWidth, c.width));
            if (c.column == P::kColUnits) {  // emptied behind the grid's back, as a paste would
                g.SelectRange(2, P::kColUnits, 2, P::kColUnits);
                g.ClearSelection();
            }
        }
        // Drops the messages from filling the row, so that the boxes counted below come from the
        // question and from the attempt to leave alone.
        f.ui.ClearRecords();
        // Asked beforehand, the row tells the same fault and shows nothing.
        const P::CValidation fault = f.Page().RowFault(2);
        // The fault names the same column and message the user gets on leaving, so both answers
        // have to come from the same rules.
        EXPECT_FALSE(fault.valid);
        EXPECT_EQ(fault.faultyColumn, c.column);
        EXPECT_STREQ(fault.message ? fault.message : "(none)", c.message ? c.message : "(none)");
        EXPECT_TRUE(f.Page().RowFault(1).valid);
        EXPECT_TRUE(f.Page().RowFault(3).valid) << "an empty row";
        EXPECT_TRUE(f.ui.Boxes().empty());
        // The move is refused as a whole: the cursor does not go to row 1 and come back, it goes
        // to the faulty cell of row 2 and opens its editor.
        EXPECT_FALSE(g.UserMoveTo(1, P::kColPin));
        EXPECT_EQ(g.CurrentRow(), 2);
        EXPECT_EQ(g.CurrentCol(), c.column);
        EXPECT_EQ(g.EditRow(), 2) << "ready for editing";
        if (c.message) {
            ASSERT_EQ(f.ui.Boxes().size(), 1u);
            EXPECT_EQ(f.ui.Boxes()[0].text, c.message);
            EXPECT_EQ(f.ui.Boxes()[0].title, "Stimulus");
            EXPECT_EQ(f.ui.Boxes()[0].icon, MsgIcon::Error);
        } else {
            EXPECT_TRUE(f.ui.Boxes().empty());
        }
    }
}

TEST(AsynchPage, AnEmptyRowKeepsTheCursorNearTheRowsInUse) {
    CAsynchFixture f;
    CGrid& g = f.Grid();
    f.Fill(1, "RA0", kSetHigh);
    f.Fill(2, "RA1", kSetLow);
    ASSERT_TRUE(g.UserMoveTo(3, P::kColPin));  // the first empty row

    EXPECT_FALSE(g.UserMoveTo(8, P::kColAction)) << "far below the rows in use";
    // The column of the target is taken over although its row is not: from row 3 to (8, Action)
    // leads to (3, Action).
    EXPECT_EQ(g.CurrentRow(), 3);
    EXPECT_EQ(g.CurrentCol(), P::kColAction);

    EXPECT_FALSE(g.UserMoveTo(2, P::kColUnits)) << "a row in use is entered at its pin";
    // The reverse of the case above: the row is taken over and the column is not. The move to (2,
    // Units) counts as refused because the cursor ends elsewhere, at the pin of row 2.
    EXPECT_EQ(g.CurrentRow(), 2);
    EXPECT_EQ(g.CurrentCol(), P::kColPin);

    ASSERT_TRUE(g.UserMoveTo(3, P::kColComment));
    // The row count stays as it is and the focus goes on to the next control, so Tab does not trap
    // the user in rows that are still empty.
    ASSERT_TRUE(g.UserKeyDown(kKeyTab));
    EXPECT_EQ(g.CurrentRow(), 3) << "Tab out of the empty row's last cell";
    EXPECT_TRUE(f.component->Dialog().Window().Get<CButton>(IDC_ADVANCED).HasFocus());

    ASSERT_TRUE(g.SetFocus());
    ASSERT_TRUE(g.UserMoveTo(1, P::kColPin));
    // Backwards out of the first cell of the first row the focus leaves the grid as well, here to
    // the dialog's own window.
    ASSERT_TRUE(g.UserKeyDown(kKeyTab, kShift));
    EXPECT_EQ(f.component->Dialog().Window().FocusedControl(), &f.component->Dialog().Window());
}

// ---------------------------------------------------------------- firing

TEST(AsynchPage, FiringSetHighAppendsASixLineBody) {
    CAsynchFixture f;
    f.Fill(1, "RA0", kSetHigh);
    ASSERT_TRUE(f.page->PressFire(1));
    // Compares the complete list, so a second call to the host for one press would fail too.
    EXPECT_EQ(f.Appended(), std::vector<std::string>{Testbench("process is\n"
                                                               "begin\n"
                                                               "report \"Asynchronous Stimulus Set High RA0 fired.\";\n"
                                                               "RA0 <= '1';\n"
                                                               "wait;\n"
                                                               "end process;\n")});
    EXPECT_EQ(f.page->PressedRow(), -1) << "released again";
}

TEST(AsynchPage, PinActionsAndPulses) {
    struct Case {
        // The report and the statements are given apart because a comment changes only the report:
        // in the toggle case the pin's statement is the same as without one.
        std::string action, width, units, comment, report, lines;
    } cases[] = {
        {kSetLow, "", "", "", "Set Low RB2", "RB2 <= '0';\n"},
        {kToggle, "", "", "say \"hi\"\r\nnow", "RB2: say \"\"hi\"\"now", "RB2 <= not RB2;\n"},
        {kPulseHigh, "10", "cyc", "", "Pulse High RB2",
         "if RB2 == '0' then\nRB2 <= '1';\nwait for 10 ic;\nRB2 <= '0';\nend if;\n"},
        {kPulseLow, "10", "ms", "", "Pulse Low RB2",
         "if RB2 == '1' then\nRB2 <= '0';\nwait for 10 ms;\nRB2 <= '1';\nend if;\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        CAsynchFixture f;
        f.Fill(1, "RB2", c.action, c.width, c.units);
        // Set after the row was filled and without a cell event. The text sent must therefore come
        // from the cell as it is when Fire is pressed, not from something noted at an earlier
        // edit.
        if (!c.comment.empty())
            f.Grid().SetText(1, P::kColComment, c.comment);  // a pasted comment may hold line breaks
        ASSERT_TRUE(f.page->PressFire(1));
        EXPECT_EQ(f.LastAppended(), Testbench("process is\nbegin\nreport \"Asynchronous Stimulus " + c.report +
                                              " fired.\";\n" + c.lines + "wait;\nend process;\n"));
    }
}

TEST(AsynchPage, FireButtonLooksAndOnlyCompleteRowsFire) {
    CAsynchFixture f;
    CGrid& g = f.Grid();
    f.Fill(1, "RA1", kSetHigh);
    f.Fill(2, "RA0", kPulseHigh);
    // Takes the width the pulse was given on choosing the action, so the row has a button without
    // being ready.
    ASSERT_TRUE(g.UserEdit(2, P::kColWidth, ""));  // kind 0: no label, no fire
    EXPECT_EQ(f.FireLook(2).label, "");
    EXPECT_TRUE(f.FireLook(2).button);
    EXPECT_EQ(f.FireLook(1).label, ">");
    EXPECT_EQ(f.FireLook(0).label, "Fire");
    EXPECT_FALSE(f.FireLook(0).button);

    // The click goes through real coordinates, two units inside the cell's corner, so that finding
    // the cell under the mouse is tested along with the button.
    const auto rect = *g.CellRect(2, P::kColFire);
    ASSERT_TRUE(g.UserMouseDown(rect.x + 2, rect.y + 2));
    EXPECT_TRUE(f.FireLook(2).pushed);
    EXPECT_EQ(f.FireLook(2).label, ">") << "a pressed button shows its label";
    // Released over the same cell, which would fire a ready row. Here the button only comes up
    // again and nothing reaches the host.
    ASSERT_TRUE(g.UserMouseUp(rect.x + 2, rect.y + 2));
    EXPECT_FALSE(f.FireLook(2).pushed);
    EXPECT_EQ(f.FireLook(2).label, "");
    EXPECT_TRUE(f.Appended().empty());

    ASSERT_TRUE(g.UserMouseDown(rect.x + 2, rect.y + 2, kMouseRight));
    EXPECT_FALSE(f.FireLook(2).pushed) << "only the left button presses";
}

TEST(AsynchPage, MessageNumbersAreSharedAndLiveWithTheComponent) {
    CAsynchFixture f;
    test::CScratchDir dir;
    dir.Write("p.txt", "\"AB\" 0D\n");
    // Two direct messages to different registers and one file message: enough to show that numbers
    // go by message kind and not by register.
    f.Fill(1, "RCREG", kDirectMessage, "", "", "\"hi\" 0A");
    f.Fill(2, "SSPBUF", kDirectMessage, "", "", "7F");
    f.FillFileRow(3, "SSPBUF", dir.File("p.txt"));

    ASSERT_TRUE(f.page->PressFire(1));
    EXPECT_EQ(f.LastAppended(), Testbench("process is\n"
                                          "variable packet_RCREG_async__md_1 : string := \"\"\"hi\"\" 0A\";\n"
                                          "begin\n"
                                          "packetin(packet_RCREG_async__md_1, RCREG, false); // new packet\n"
                                          "report \"Asynchronous Stimulus to RCREG fired : \"\"hi\"\" 0A\";\n"
                                          "wait;\n"
                                          "end process;\n"
                                          "\n"));
    // Fired between the two direct messages on purpose. It gets "mf_1", and the direct message
    // after it still gets "md_2".
    ASSERT_TRUE(f.page->PressFire(3));
    // The report repeats the name as the cell shows it, so the expected text takes it from there
    // and does not have to know how much of the path is shown.
    const std::string shown = f.Text(3, P::kColComment);
    EXPECT_EQ(f.LastAppended(), Testbench("process is\n"
                                          "variable packet_SSPBUF_async__mf_1 : string;\n"
                                          "begin\n"
                                          "packet_SSPBUF_async__mf_1 := \"\"\"AB\"\" 0D\";\n"
                                          "packetin(packet_SSPBUF_async__mf_1, SSPBUF, false); // new packet\n"
                                          "report \"Asynchronous Stimulus to SSPBUF fired : " +
                                          shown +
                                          "\";\n"
                                          "wait;\n"
                                          "end process;\n"
                                          "\n"));
    ASSERT_TRUE(f.page->PressFire(2));
    // The blank behind the name belongs to the search: without it "md_2" would also be found in
    // "md_20".
    EXPECT_NE(f.LastAppended().find("packet_SSPBUF_async__md_2 "), std::string::npos);

    // A refused send still uses its number; clearing the workbook keeps the count.
    f.host->SetFailing("AppendKDX", true);
    f.ui.ClearRecords();
    // This send takes number 3 although the host refuses it. The row stays ready, so the user can
    // fire again without entering anything anew.
    ASSERT_TRUE(f.page->PressFire(1));
    EXPECT_EQ(f.BoxTexts(), std::vector<std::string>{"Failed to send asynchronous stimulus to simulator."});
    EXPECT_EQ(f.page->RowKind(1), kAsynchDirectMessage);
    f.host->SetFailing("AppendKDX", false);
    f.page->ClearPage();
    f.Fill(1, "RCREG", kDirectMessage, "", "", "01");
    f.FillFileRow(2, "RCREG", dir.File("p.txt"));
    // Number 4 after 1, 2 and the refused 3. The numbers must go on after the page was cleared,
    // because the simulator may still hold packets with the earlier names.
    ASSERT_TRUE(f.page->PressFire(1));
    EXPECT_NE(f.LastAppended().find("packet_RCREG_async__md_4 "), std::string::npos);
    // The second file message since the component was made, although its row and its packet file
    // are new.
    ASSERT_TRUE(f.page->PressFire(2));
    EXPECT_NE(f.LastAppended().find("packet_RCREG_async__mf_2 "), std::string::npos);
}

TEST(AsynchPage, FileMessagesWalkThePacketsOfTheFile) {
    CAsynchFixture f;
    test::CScratchDir dir;
    // The wait and rand lines part the file into three packets of two, one and three lines. They
    // only separate and never reach the simulator.
    dir.Write("walk.txt", "A1\nA2\nwait 5 ms\nB1\nrand 1 9 us\nC1\nC2\nC3\n");
    f.FillFileRow(1, "RCREG", dir.File("walk.txt"));
    std::vector<std::string> packets;
    // One press more than there are packets, so the last one shows that the file starts again from
    // its first packet.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(f.page->PressFire(1));
        const std::string text = f.LastAppended();
        std::string lines;
        // Collects what stands between the quotes of each assignment. This works because the data
        // lines hold no quotes themselves; a doubled quote would end the piece early.
        for (size_t at = text.find(":= \""); at != std::string::npos; at = text.find(":= \"", at + 1))
            lines += text.substr(at + 4, text.find('"', at + 4) - at - 4) + " ";
        packets.push_back(lines);
        // The blank in the search matters: the process ends with "wait;", which must not be taken
        // for a separator line.
        EXPECT_EQ(text.find("wait "), std::string::npos) << "separators are not sent";
    }
    EXPECT_EQ(packets, (std::vector<std::string>{"A1 A2 ", "B1 ", "C1 C2 C3 ", "A1 A2 "}));
    // Every line after the first of a packet is appended to it.
    const std::string text = f.LastAppended();
    // The fourth press is message 4 although it sends the first packet again: the number counts
    // messages, the packet position belongs to the file.
    EXPECT_NE(text.find("packet_RCREG_async__mf_4 := \"A2\";\npacketin(packet_RCREG_async__mf_4, RCREG, true); "
                        "// append packet\n"),
              std::string::npos);
}

// ---------------------------------------------------------------- packet files

TEST(AsynchPage, BrowsingPicksAPacketFileInsideTheProject) {
    CAsynchFixture f;
    test::CScratchDir dir;
    dir.Write("p.txt", "01\n");
    // Set before browsing, for it decides both the folder the dialog opens in and how the chosen
    // file is shown: a file inside it appears as "p.txt" without its path.
    f.host->SetProjectFolder(dir.Path().string());
    f.FillFileRow(1, "RCREG", dir.File("p.txt"));
    ASSERT_EQ(f.ui.FileDialogs().size(), 1u);
    const FileDialogRequest& r = f.ui.FileDialogs()[0].request;
    EXPECT_FALSE(r.save);
    ASSERT_EQ(r.filters.size(), 2u);
    EXPECT_EQ(r.filters[0].description, "Text Files (*.txt)");
    EXPECT_EQ(r.filters[0].pattern, "*.txt");
    EXPECT_EQ(r.filters[1].description, "All Files (*.*)");
    EXPECT_EQ(r.filters[1].pattern, "*.*");
    EXPECT_EQ(r.defaultSuffix, "txt");
    EXPECT_TRUE(r.mustExist);
    EXPECT_EQ(r.initialFolder, dir.Path().string());
    // At this moment the cell still holds the hint for the user, which must not be handed to the
    // dialog as a name to start with.
    EXPECT_EQ(r.initialFile, "") << "the hint is not a file name";
    EXPECT_EQ(f.Text(1, P::kColComment), "p.txt");
    EXPECT_EQ(f.page->RowKind(1), kAsynchFileMessage);
    EXPECT_FALSE(f.Grid().UserEdit(1, P::kColComment, "typed")) << "a button cell takes no typing";

    // Browsing again starts from the shown name; a cancel keeps the file.
    f.ui.CancelNextFileDialog();
    ASSERT_TRUE(f.Grid().UserBeginEdit(1, P::kColComment));
    ASSERT_TRUE(f.Grid().UserPressCellButton(1, P::kColComment));
    EXPECT_EQ(f.ui.FileDialogs()[1].request.initialFile, "p.txt");
    // The open file has to survive the cancelled dialog; closing it before the user has chosen
    // another would leave a row that shows a name but cannot fire.
    EXPECT_NE(f.page->PacketFileOf(1), nullptr);
}

TEST(AsynchPage, PacketFilesCloseWithTheirRows) {
    CAsynchFixture f;
    test::CScratchDir dir;
    dir.Write("p.txt", "01\n");
    // Returns a weak pointer, so the test itself keeps no file open. Once the grid drops the
    // cell's object, expired() turns true. A cell without a packet file gives an empty pointer,
    // which counts as expired as well.
    auto fileOf = [&](int r) -> std::weak_ptr<CPacketFile> {
        const auto* held = std::any_cast<std::shared_ptr<CPacketFile>>(&f.Grid().CellObject(r, P::kColComment));
        return held ? *held : nullptr;
    };
    for (int r = 1; r <= 4; ++r) f.FillFileRow(r, "RCREG", dir.File("p.txt"));
    // All four rows name the same file on disk, but each holds its own object; this is why closing
    // one below leaves the others open.
    const auto first = fileOf(1), second = fileOf(2), third = fileOf(3), fourth = fileOf(4);
    ASSERT_FALSE(first.expired());

    ASSERT_TRUE(f.Grid().UserChooseValue(1, P::kColAction, kDirectMessage));  // a new kind
    EXPECT_TRUE(first.expired());
    // Row 1 became a direct message without text and would keep the cursor. With a text it is
    // complete, and the move to row 2 is allowed.
    ASSERT_TRUE(f.Grid().UserEdit(1, P::kColComment, "01"));

    ASSERT_TRUE(f.Grid().UserMoveTo(2, P::kColPin));
    const int rows = f.Grid().Rows();
    f.page->DeleteRow();
    EXPECT_TRUE(second.expired());
    // The row count does not shrink with the deleted row, so the sheet keeps its empty rows for
    // further input.
    EXPECT_EQ(f.Grid().Rows(), rows);
    EXPECT_EQ(f.Text(2, P::kColComment), dir.File("p.txt")) << "the row below moved up with its file";
    // The object of the old third row moved up together with its text. Had the file been opened
    // anew, the old one would be gone and the place in its packets lost.
    EXPECT_FALSE(third.expired());

    // Two rows with open files are left at this point; clearing has to drop the cell objects and
    // not only the texts.
    f.page->ClearPage();
    EXPECT_TRUE(third.expired());
    EXPECT_TRUE(fourth.expired());
    EXPECT_EQ(f.Grid().Rows(), 14);

    f.FillFileRow(1, "RCREG", dir.File("p.txt"));
    const auto last = fileOf(1);
    f.component.reset();  // the page goes with the component
    EXPECT_TRUE(last.expired());
}

TEST(AsynchPage, AFailedOpenLeavesTheRowUnready) {
    CAsynchFixture f;
    test::CScratchDir dir;
    f.FillFileRow(1, "RCREG", dir.File("gone.txt"));
    EXPECT_EQ(f.BoxTexts(), std::vector<std::string>{"Failed to open file " + dir.File("gone.txt")});
    EXPECT_EQ(f.page->RowKind(1), kAsynchNotReady);
    EXPECT_EQ(f.FireLook(1).label, "");
    // Pressing a button is possible on a row that is not ready; the empty list below shows that it
    // had no effect.
    EXPECT_TRUE(f.page->PressFire(1));
    EXPECT_TRUE(f.Appended().empty());
    EXPECT_FALSE(f.page->SetRowKind(1, kAsynchFileMessage, kPacketFileHint));
    // Still the one box from the failed open above, so the refused kind was not announced to the
    // user.
    EXPECT_EQ(f.ui.Boxes().size(), 1u) << "the hint is no file name and shows no message";
}

// ---------------------------------------------------------------- the section

TEST(AsynchPage, SavesRowsUpToTheFirstWithoutAName) {
    CAsynchFixture f;
    f.Fill(1, "RA0", kPulseLow, "10", "ms", "slow");
    f.Fill(2, "RA1", kPulseHigh, "3", "cyc");
    f.Fill(3, "RA2", kSetHigh);
    // An unready row is saved like any other as long as it has a name, with the hint as its
    // comment. Loading treats the hint as no text again.
    f.Fill(4, "RCREG", kDirectMessage);
    f.Grid().SetText(6, P::kColPin, "RB0");  // behind an empty row: not saved
    EXPECT_EQ(f.page->FilledRowCount(), 4);
    // A record is the word "Pin", the name, the action, width and unit on one line, the comment,
    // the unit's position in the list and "--". "ms" is at position 3 counted from 0; the cycle
    // pulse has -1, as rows without a unit do.
    EXPECT_EQ(f.Saved(),
              "## ASYNCH\n"
              "Pin\nRA0\nPulse Low\n10 ms\nslow\n3\n--\n"
              "Pin\nRA1\nPulse High\n3 cyc\n\n-1\n--\n"
              "Pin\nRA2\nSet High\n\n\n-1\n--\n"
              "Pin\nRCREG\nDirect Message\n\n(Type here: e.g. \"a string\" or 1FF 8E)\n-1\n--\n"
              "&\n");
}

// The count is kept between questions: every way the names or the rows can
// change must be seen, a write the grid tells no cell event of and a start name
// that comes to count without its cell changing included.
TEST(AsynchPage, FilledRowCountFollowsEveryChangeOfTheNames) {
    CAsynchFixture f;
    CGrid& g = f.Grid();
    f.Fill(1, "RA0", kSetHigh);
    f.Fill(2, "RA1", kToggle);
    f.Fill(3, "RA2", kSetLow);
    EXPECT_EQ(f.page->FilledRowCount(), 3);
    g.SetText(5, P::kColPin, "RB0");
    EXPECT_EQ(f.page->FilledRowCount(), 3) << "behind an empty row";
    // Row 4 closes the gap, so the count jumps from 3 to 5: the name waiting in row 5 comes to
    // count without being touched itself.
    f.Fill(4, "RA3", kSetHigh);
    EXPECT_EQ(f.page->FilledRowCount(), 5);

    g.SelectRange(2, P::kColPin, 2, P::kColPin);
    g.ClearSelection();  // no cell event
    // The loss of the name in row 2 cuts the count to 1 at once, though rows 3 to 5 still have
    // theirs.
    EXPECT_EQ(f.page->FilledRowCount(), 1);
    ASSERT_TRUE(g.UserBeginEdit(2, P::kColPin));
    ASSERT_EQ(g.EditText(), "RA0");
    EXPECT_EQ(f.page->FilledRowCount(), 1) << "a start name is no name until committed";
    ASSERT_TRUE(g.UserEdit(2, P::kColPin, "RA0"));  // the cell keeps its text
    EXPECT_EQ(f.page->FilledRowCount(), 5);

    g.SetCurrentCell(1, P::kColPin);
    // Takes out the first of five named rows; the others move up and leave four without a gap.
    f.page->DeleteRow();
    EXPECT_EQ(f.page->FilledRowCount(), 4);
    {
        CGridBulkUpdate quiet(g, true);  // views are told nothing until the end
        g.SetText(2, P::kColPin, "");
        // Asked inside the bulk update, when no view has been told of the write yet. A count that
        // waited for that notice would still answer 4.
        EXPECT_EQ(f.page->FilledRowCount(), 1);
    }
    EXPECT_EQ(f.page->FilledRowCount(), 1);
    // An empty row at the top pushes the names down, and as row 1 has none the count is 0 although
    // the names are all still there.
    g.InsertRow("", 1);
    EXPECT_EQ(f.page->FilledRowCount(), 0);
    ASSERT_TRUE(f.Load("## ASYNCH\nPin\nRA0\nSet Low\n\n\n-1\n--\n&\n"));
    EXPECT_EQ(f.page->FilledRowCount(), 1);
    f.page->ClearPage();
    EXPECT_EQ(f.page->FilledRowCount(), 0);
}

TEST(AsynchPage, LoadedRowsAreReadyToFire) {
    CAsynchFixture f;
    test::CScratchDir dir;
    dir.Write("pk.txt", "11 22\n");
    // The records name their packet files without a path, so the folder must be known before the
    // section is loaded.
    f.host->SetProjectFolder(dir.Path().string());
    const std::string section =
        "## PINREGACTIONS\n&\n"
        "## ASYNCH\n"
        "Pin\nRA0\nPulse Low\n10 ms\nslow\n3\n--\n"
        "Pin\nRA1\nSet High\n\n\n-1\n--\n"
        "Pin\nRCREG\nDirect Message\n\n7F\n-1\n--\n"
        "Pin\nSSPBUF\nFile Message\n\npk.txt\n-1\n--\n"
        "Pin\nSSPBUF\nFile Message\n\n(Click to browse for the Packet File)\n-1\n--\n"
        "Pin\nRCREG\nFile Message\n\ngone.txt\n-1\n--\n"
        "&\n"
        "## ADVANCEDKDX\n";
    CLineReader in(section);
    // The section in front is passed over together with its "&". The keyword decides where reading
    // begins, not the place of the section in the text.
    ASSERT_TRUE(f.page->LoadSection(in, SectionLayout::AsynchCurrent));
    std::string next;
    ASSERT_TRUE(in.ReadLine(next));
    EXPECT_EQ(next, "## ADVANCEDKDX") << "the reader stops after the section";

    // Rows 4 to 6 are all file messages and differ only in the file: one that opens, the hint in
    // place of a name, and one that is not there. Only the first becomes ready.
    const long kinds[] = {kAsynchPinAction,   kAsynchPinAction, kAsynchDirectMessage,
                          kAsynchFileMessage, kAsynchNotReady,  kAsynchNotReady};
    for (int r = 1; r <= 6; ++r) EXPECT_EQ(f.page->RowKind(r), kinds[r - 1]) << r;
    EXPECT_EQ(f.Text(1, P::kColWidth), "10");
    EXPECT_EQ(f.Text(1, P::kColUnits), "ms");
    EXPECT_EQ(f.Text(4, P::kColComment), "pk.txt");
    EXPECT_EQ(f.Text(5, P::kColComment), kPacketFileHint);
    EXPECT_EQ(f.Text(6, P::kColComment), "gone.txt");
    // A single box for six rows. The row with the hint never had a file, so loading does not
    // complain about it.
    EXPECT_EQ(f.BoxTexts(), std::vector<std::string>{"Failed to open file " + (dir.Path() / "gone.txt").string()});
    EXPECT_EQ(f.FireLook(6).label, "");

    // No cell has been edited since the load: the kinds and the open packet file must come from
    // loading alone.
    for (int r = 1; r <= 4; ++r) EXPECT_TRUE(f.page->PressFire(r));
    ASSERT_EQ(f.Appended().size(), 4u);
    EXPECT_NE(f.Appended()[0].find("wait for 10 ms;"), std::string::npos);
    EXPECT_NE(f.Appended()[3].find(":= \"11 22\";"), std::string::npos);

    // What was loaded saves back as it was read.
    EXPECT_EQ(f.Saved(),
              section.substr(section.find("## ASYNCH"), section.find("&\n## ADV") + 2 - section.find("## ASYNCH")));
}

// Records another tool or a hand edit may leave: each row loads with the
// cells and kind the cell rules give it, and the Action list is the one the
// last name read asks for.
TEST(AsynchPage, OddRecordsLoadAsTheCellRulesMakeThem) {
    struct Case {
        const char* record;  // pin, action, width line, comment
        // Pin, action, width, unit and comment, in the order of the grid's columns after Fire.
        const char* cells[5];
        long kind;
        const char* actionList;
    } cases[] = {
        {"RA0\nSet High\n4 us\nnote", {"RA0", kSetHigh, "4", "us", "note"}, kAsynchPinAction, kPinActions},
        {"RA0\nPulse High\n3 cyc\n", {"RA0", kPulseHigh, "3", "cyc", ""}, kAsynchPinAction, kPinActions},
        {"RA0\nPulse Low\n1\n", {"RA0", kPulseLow, "1", "", ""}, kAsynchNotReady, kPinActions},
        {"RA0\nJump\n\nnote", {"RA0", "Jump", "", "", "note"}, kAsynchNotReady, kPinActions},
        {"RA0\n\n2 ms\nnote", {"RA0", "", "2", "ms", "note"}, kAsynchNotReady, kPinActions},
        {"\nToggle\n\nnote", {"", kToggle, "", "", "note"}, kAsynchPinAction, kMessageActions},
        {"RCREG\nSet Low\n\n", {"RCREG", kSetLow, "", "", ""}, kAsynchPinAction, kMessageActions},
        {"RCREG\nDirect Message\n\n",
         {"RCREG", kDirectMessage, "", "", kDirectMessageHint},
         kAsynchNotReady,
         kMessageActions},
        {"RCREG\nDirect Message\n5 us\n(Type here: e.g. \"a string\" or 1FF 8E)",
         {"RCREG", kDirectMessage, "5", "us", kDirectMessageHint},
         kAsynchNotReady,
         kMessageActions},
        {"RA1\nDirect Message\n\n01", {"RA1", kDirectMessage, "", "", "01"}, kAsynchDirectMessage, kPinActions},
        {"SSPBUF\nFile Message\n\n",
         {"SSPBUF", kFileMessage, "", "", kPacketFileHint},
         kAsynchNotReady,
         kMessageActions},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        CAsynchFixture f;
        // The record follows a message register row, so a row without a name
        // shows which list the last name left.
        ASSERT_TRUE(f.Load(std::string("## ASYNCH\nPin\nSSPBUF\nDirect Message\n\n7F\n-1\n--\nPin\n") + c.record +
                           "\n-1\n--\n&\n"));
        // Width and unit are kept even for actions that do not use them, as with Set High and "4
        // us". The cells show what the record held, and only the kind says whether it can be
        // fired.
        for (int col = P::kColPin; col <= P::kColComment; ++col)
            EXPECT_EQ(f.Text(2, col), c.cells[col - P::kColPin]) << col;
        // The kind follows from action, width, unit and comment, not from the name: "RA1" with a
        // direct message is ready, and so is Toggle without any name.
        EXPECT_EQ(f.page->RowKind(2), c.kind);
        EXPECT_EQ(f.page->RowKind(1), kAsynchDirectMessage);
        // The record without a name leaves the list of the row before it, the message actions of
        // SSPBUF.
        EXPECT_EQ(f.Grid().ColumnList(P::kColAction), c.actionList);
        EXPECT_EQ(f.Grid().Rows(), 14);
        EXPECT_TRUE(f.ui.Boxes().empty());
    }
}

// A pulse's width line as another tool or a hand edit may leave it: the row
// shows the width and unit it holds, fires them, and saves them so that the
// saved file loads into the same row again.
TEST(AsynchPage, APulseWidthLineLoadsAsTheWidthAndUnitItHolds) {
    struct Case {
        const char* line;
        const char* width;
        const char* units;
        long kind;
        const char* wait;  // in the fired text; null: nothing fires
    } cases[] = {
        {"5 us", "5", "us", kAsynchPinAction, "wait for 5 us;"},
        {" 5 us", "5", "us", kAsynchPinAction, "wait for 5 us;"},
        {"\t 5  us \t", "5", "us", kAsynchPinAction, "wait for 5 us;"},
        {"5\tms", "5", "ms", kAsynchPinAction, "wait for 5 ms;"},
        {" 7", "7", "", kAsynchNotReady, nullptr},
        // A line without a width gives the pulse its action's width, as no line does.
        {" ", "1", "cyc", kAsynchPinAction, "wait for 1 ic;"},
        {"", "1", "cyc", kAsynchPinAction, "wait for 1 ic;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.line + "\"");
        // The unit position is -1 in every case, so the unit can only come from the width line
        // itself.
        std::string section = std::string("## ASYNCH\nPin\nRB3\nPulse High\n") + c.line + "\n\n-1\n--\n&\n";
        std::string fired;
        // The first round loads the line as given and the second loads what the first one saved.
        // This shows that a save brings odd blanks into a form that then no longer changes.
        for (int load = 0; load < 2; ++load) {
            SCOPED_TRACE(load == 0 ? "as given" : "as saved");
            CAsynchFixture f;
            ASSERT_TRUE(f.Load(section));
            EXPECT_EQ(f.Text(1, P::kColWidth), c.width);
            EXPECT_EQ(f.Text(1, P::kColUnits), c.units);
            EXPECT_EQ(f.page->RowKind(1), c.kind);
            ASSERT_TRUE(f.page->PressFire(1));
            // Without an expected wait the row is not ready. The press still succeeds, and nothing
            // may reach the host.
            if (c.wait) {
                EXPECT_NE(f.LastAppended().find(c.wait), std::string::npos) << f.LastAppended();
            } else {
                EXPECT_TRUE(f.Appended().empty());
            }
            if (load == 1) {
                EXPECT_EQ(f.LastAppended(), fired) << "the saved row fires what the read one did";
                // Compared in the second round only. The given text may differ from the saved one
                // in its blanks and its unit position, for " 5 us" with -1 is saved as "5 us" with
                // 2.
                EXPECT_EQ(f.Saved(), section) << "a saved section saves again as it was";
            }
            // Both are carried over into the next round, where the text is the input and the fired
            // process the yardstick.
            fired = f.LastAppended();
            section = f.Saved();
        }
    }
}

// A width line that holds only a unit: the unit goes to Units and Width stays
// empty, so the pulse is not ready; a save writes the unit back, not as a
// width, and the row loads again as it was.
TEST(AsynchPage, AUnitWithoutAWidthStaysTheUnit) {
    struct Case {
        const char* action;
        const char* line;
        long kind;
        // A unit alone is written with a blank in front, as if an empty width stood before it. The
        // numbers are positions in the units list counted from 0: us is 2 and sec is 4.
        const char* saved;  // the record's width line and unit position
    } cases[] = {
        {"Pulse High", " us", kAsynchNotReady, " us\n\n2\n"},
        {"Pulse Low", "sec", kAsynchNotReady, " sec\n\n4\n"},
        {"Set High", " ms", kAsynchPinAction, "\n\n-1\n"},  // no pulse: neither width nor unit is saved
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " \"" + c.line + "\"");
        CAsynchFixture f;
        ASSERT_TRUE(f.Load(std::string("## ASYNCH\nPin\nRB3\n") + c.action + "\n" + c.line + "\n\n-1\n--\n&\n"));
        EXPECT_EQ(f.Text(1, P::kColWidth), "");
        // The unit is shown without the blank that stood before it in the line; Width stays empty
        // and does not receive the unit's name.
        EXPECT_EQ(f.Text(1, P::kColUnits), TrimBlanks(c.line));
        EXPECT_EQ(f.page->RowKind(1), c.kind);
        const std::string saved = std::string("## ASYNCH\nPin\nRB3\n") + c.action + "\n" + c.saved + "--\n&\n";
        EXPECT_EQ(f.Saved(), saved);
        // A fresh page, so nothing of the first load can help the second one to the same result.
        CAsynchFixture again;
        ASSERT_TRUE(again.Load(saved));
        EXPECT_EQ(again.Saved(), saved) << "saved again as it was";
    }
}

TEST(AsynchPage, OnlyFormatsWithTheSectionAreRead) {
    const std::string section = "## ASYNCH\nPin\nRA3\nToggle\n\n\n-1\n--\n&\n";
    struct Case {
        const char* version;
        // True from v1.40.01 up to v2.00.01 among the versions tried; the neighbours v1.40.00 and
        // v2.00.02 mark both ends of the range.
        bool read;
    } cases[] = {{"v1.40.00", false}, {"v1.30.00", false}, {"v1.40.01", true},
                 {"v2.00.01", true},  {"v2.00.02", false}, {"v3.00.00", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        CAsynchFixture f;
        // A row to tell the two outcomes apart: it must stay if the section is not read and be
        // replaced if it is.
        f.Fill(1, "RB7", kSetLow);
        EXPECT_EQ(f.Load(section, c.version), c.read);
        EXPECT_EQ(f.Text(1, P::kColPin), c.read ? "RA3" : "RB7");
    }
    // The scenario reader takes no version and clears the page first.
    CAsynchFixture f;
    f.Fill(1, "RB7", kSetLow);
    // The section has only one record, so this second row disappears only if the page was cleared
    // before reading.
    f.Fill(2, "RB6", kSetLow);
    CLineReader in(section);
    ASSERT_TRUE(f.page->ReadSection(in));
    EXPECT_EQ(f.Text(1, P::kColPin), "RA3");
    EXPECT_EQ(f.Text(2, P::kColPin), "");
}

TEST(AsynchPage, TruncatedAndLongSectionsAreReadAsFarAsTheyGo) {
    CAsynchFixture f;
    std::string big = "## ASYNCH\n";
    // Far more records than the sheet has rows, so loading has to add rows as it goes.
    for (int i = 0; i < 500; ++i) big += "Pin\nRA" + std::to_string(i % 6) + "\nToggle\n\n\n-1\n--\n";
    big += "&\n";
    ASSERT_TRUE(f.Load(big));
    EXPECT_EQ(f.page->FilledRowCount(), 500);
    EXPECT_GE(f.Grid().Rows(), 504);
    EXPECT_EQ(f.page->RowKind(500), kAsynchPinAction);

    // A record cut short: its fields so far are kept, nothing past the end is read.
    ASSERT_TRUE(f.Load("## ASYNCH\nPin\nRA0\nSet Low\n2"));
    // The width line is cut as well, yet the row counts: its name, action and the piece of the
    // width were there, and the end of the input closes the record.
    EXPECT_EQ(f.page->FilledRowCount(), 1);
    EXPECT_EQ(f.Text(1, P::kColAction), kSetLow);
    // A record without its "--" does not swallow the section's end.
    CLineReader in("## ASYNCH\nPin\nRA0\nSet Low\n\n\n-1\n&\n## ADVANCEDKDX\n");
    // The "&" arrives where "--" is expected. It has to end the record and the section at once, or
    // the reader would go on into "## ADVANCEDKDX".
    ASSERT_TRUE(f.page->ReadSection(in));
    std::string next;
    ASSERT_TRUE(in.ReadLine(next));
    EXPECT_EQ(next, "## ADVANCEDKDX");
    // No section at all: the page is cleared and the reader stays put.
    CLineReader none("## ADVANCEDKDX\n");
    // Fails after clearing, so the row of the previous read is gone. A caller that wants to keep
    // the page's content must not try this call on a text without the section.
    EXPECT_FALSE(f.page->ReadSection(none));
    EXPECT_FALSE(f.page->HasData());
    ASSERT_TRUE(none.ReadLine(next));
    EXPECT_EQ(next, "## ADVANCEDKDX");
}

TEST(AsynchPage, WorkbookRoundTrip) {
    test::CScratchDir dir;
    const std::string path = dir.File("w.sbs");
    {
        // This fixture ends with its block, before the second one is made, so the row can reach
        // the other only through the file.
        CAsynchFixture f;
        f.Fill(1, "RC3", kPulseHigh, "25", "us", "it's \"quoted\"");
        ASSERT_TRUE(SaveWorkbook(f.component->Module(), path));
    }
    CAsynchFixture f;
    ASSERT_TRUE(LoadWorkbook(f.component->Module(), path));
    EXPECT_TRUE(f.page->HasData());
    // The quotes are kept as typed through saving and loading. They are doubled only in the fired
    // text, where they stand inside a string literal.
    EXPECT_EQ(f.Text(1, P::kColComment), "it's \"quoted\"");
    ASSERT_TRUE(f.page->PressFire(1));
    EXPECT_NE(f.LastAppended().find("report \"Asynchronous Stimulus RC3: it's \"\"quoted\"\" fired.\";\n"
                                    "if RC3 == '0' then\nRC3 <= '1';\nwait for 25 us;\n"),
              std::string::npos);
}

// ---------------------------------------------------------------- the check

TEST(AsynchFindings, RowsThatCannotBeFiredAndWhy) {
    // The sentence the check adds to a message the user would also see on leaving the row. Two of
    // the cases below have a wording of their own and go without it.
    const std::string cannot = " The row cannot be fired.";
    struct {
        const char* what;
        std::string record;  // name, action, width line, comments
        // Empty if the row can be fired. Every finding begins with the sheet's name, the row and a
        // short key for the sort of fault.
        std::vector<std::string> findings;
    } cases[] = {
        {"a pulse", "RB3\nPulse High\n5 us\n", {}},
        {"a direct message", "RCREG\nDirect Message\n\n7F", {}},
        {"no action", "RA0\n\n\n", {"ASYNCH row 1 not-ready: not ready: No action is chosen." + cannot}},
        {"a width without its unit",
         "RB3\nPulse High\n 7\n",
         {"ASYNCH row 1 not-ready: not ready: Unit must be selected." + cannot}},
        {"a file message without its file",
         "SSPBUF\nFile Message\n\n",
         {"ASYNCH row 1 not-ready: not ready: Data file must be specified in the Comments column for \"File "
          "Message\" Action." +
          cannot}},
        {"a packet file that is not there",
         "SSPBUF\nFile Message\n\nmissing.pkt",
         {"ASYNCH row 1 file-not-found: the packet file \"missing.pkt\" cannot be opened: the row cannot be fired"}},
        {"an action of no list",
         "RA0\nExplode\n\n",
         {"ASYNCH row 1 not-ready: not ready: \"Explode\" is no action the row can fire"}},
    };
    for (const auto& c : cases) {
        CAsynchFixture f;
        // A second row that fires: findings are per row, numbered from 1.
        ASSERT_TRUE(f.Load("## ASYNCH\nPin\n" + c.record + "\n-1\n--\nPin\nRA1\nSet High\n\n\n-1\n--\n&\n")) << c.what;
        // The whole list is compared, so the second row, which fires, must add nothing to it.
        EXPECT_EQ(f.Findings(), c.findings) << c.what;
    }
}

// A typed pulse width or unit that the page rewrites tells the status line why.
TEST(AsynchPage, ARewrittenCellTellsTheStatusLineWhy) {
    CAsynchFixture f;
    // The unit "us" is the one that comes back when a later entry is no unit at all.
    f.Fill(1, "RA0", kPulseLow, "5", "us");
    f.ui.ClearRecords();
    // The entry is accepted and then rewritten, so the call succeeds; the status line is the
    // user's only sign that 0 is not what was typed.
    EXPECT_TRUE(f.Grid().UserEdit(1, P::kColWidth, "5x"));
    EXPECT_EQ(f.Text(1, P::kColWidth), "0");
    EXPECT_TRUE(f.Grid().UserEdit(1, P::kColUnits, "fortnights"));
    EXPECT_EQ(f.Text(1, P::kColUnits), "us");
    // A unit in capitals is recognised and only written in small letters. That loses nothing the
    // user meant, and so no status line follows it.
    EXPECT_TRUE(f.Grid().UserEdit(1, P::kColUnits, "MS"));
    EXPECT_EQ(f.Text(1, P::kColUnits), "ms");
    EXPECT_EQ(f.ui.Statuses(), (std::vector<std::string>{
                                   "Width row 1: \"5x\" is not a width; 0 was written",
                                   "Units row 1: \"fortnights\" is not a time unit; us was written",
                               }));
}

// The records of a saved section, in order, each ending with its "--" line.
std::vector<std::string> SavedRecords(const std::string& section) {
    std::vector<std::string> out;
    // Begins behind the title line. Each record then runs up to and including its "--" line, three
    // characters long with the line feed. The closing "&" has no such line after it and is left
    // out, so a caller has to add it again.
    size_t at = section.find('\n') + 1;  // after the section title
    for (size_t end; (end = section.find("--\n", at)) != std::string::npos; at = end + 3)
        out.push_back(section.substr(at, end + 3 - at));
    return out;
}

// A named row dragged by its row number leaves the page as loading the rows
// saved in the new order leaves it, its open packet file going with it; the
// move is one undo step that gives back the saved text byte for byte.
TEST(AsynchPage, NamedRowsMoveByTheirRowNumberAsIfLoadedInTheNewOrder) {
    test::CScratchDir dir;
    dir.Write("p.txt", "A1\nA2\n");
    struct Case {
        int row, position;
        // Indexes into the saved records, counted from 0, while row and position count from 1.
        // Moving row 1 to position 3 gives {1, 2, 0}: the dragged row ends in the row given as
        // position, and the others close up.
        std::vector<int> order;  // the saved records, in the order the drag leaves them
    };
    const Case cases[] = {{3, 1, {2, 0, 1}}, {1, 3, {1, 2, 0}}, {2, 3, {0, 2, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " to " + std::to_string(c.position));
        CAsynchFixture f;
        CGrid& g = f.Grid();
        CUndoStack& undo = f.component->Dialog().Undo();  // the workbook's, telling the page what it gave back
        f.Fill(1, "RA0", kPulseLow, "10", "ms", "slow");
        f.Fill(2, "RA1", kToggle);
        f.FillFileRow(3, "RCREG", dir.File("p.txt"));
        // Firing first gives the open file a state that a file just opened would not have, so the
        // move is tried on a row in use.
        ASSERT_TRUE(f.page->PressFire(3));  // the file is open and past its first packet
        const std::string before = f.Saved();
        const auto records = SavedRecords(before);
        ASSERT_EQ(records.size(), 3U);
        // Builds the section a user would have saved with the rows in the new order; title and end
        // mark are added because the records come without them.
        std::string expected = "## ASYNCH\n";
        for (const int k : c.order) expected += records[static_cast<size_t>(k)];
        expected += "&\n";

        const size_t steps = undo.UndoCount();
        ASSERT_TRUE(g.UserDragRow(c.row, c.position));
        // One step for the whole drag, however many rows had to shift, so that a single undo is
        // enough.
        EXPECT_EQ(undo.UndoCount(), steps + 1);
        CAsynchFixture loaded;
        ASSERT_TRUE(loaded.Load(expected));
        // Compared with what the loaded page saves and not with the built text, which puts both
        // sides through the same writing.
        EXPECT_EQ(f.Saved(), loaded.Saved());
        for (int r = 1; r <= 3; ++r) EXPECT_EQ(f.page->RowKind(r), loaded.page->RowKind(r)) << "row " << r;

        // The file row fires where it now is, with the file it had open.
        const int fileRow = c.row == 3 ? c.position : (c.position == 3 ? 2 : 3);
        ASSERT_EQ(f.Text(fileRow, P::kColPin), "RCREG");
        ASSERT_TRUE(f.page->PressFire(fileRow));
        // The file has no separator, so its two lines form one packet and every press sends both;
        // finding "A2" shows that the whole packet went out from the new row.
        EXPECT_NE(f.LastAppended().find("A2"), std::string::npos);

        // Undo has to bring back the text of all rows together, and redo the moved order, without
        // either of them being built from a new load.
        ASSERT_TRUE(undo.Undo());
        EXPECT_EQ(f.Saved(), before);
        ASSERT_TRUE(undo.Redo());
        EXPECT_EQ(f.Saved(), loaded.Saved());
    }
}

// The first row without a name, and any row below it, neither moves nor is
// moved past: a save still ends where it did.
TEST(AsynchPage, RowsFromTheFirstWithoutANameStayWhereTheyAre) {
    CAsynchFixture f;
    CGrid& g = f.Grid();
    f.Fill(1, "RA0", kSetHigh);
    f.Fill(2, "RA1", kToggle);
    g.SetText(4, P::kColPin, "RB0");  // behind an empty row
    const std::string before = f.Saved();
    // Row 3 has no name and row 4 lies behind it. Neither may be dragged up, and no named row may
    // be dropped onto their places, since a gap moved upwards would make the next save end
    // earlier.
    EXPECT_FALSE(g.UserDragRow(3, 1));
    EXPECT_FALSE(g.UserDragRow(1, 3));
    EXPECT_FALSE(g.UserDragRow(4, 2));
    EXPECT_FALSE(g.UserDragRow(2, 4));
    EXPECT_EQ(f.Saved(), before);
    // Row 4 is not part of the saved text, so the comparison above would not notice if it had
    // moved; its cell is checked for itself.
    EXPECT_EQ(f.Text(4, P::kColPin), "RB0");
}

}  // namespace
}  // namespace pulsebook
