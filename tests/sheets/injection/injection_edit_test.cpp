// The Register Injection page as the user works it: rows made by moving
// below the table, each cell's editor, the label, register, trigger, PC value
// and width rules, the register conflict, the file dialog, and what Apply
// sends to the simulator.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sheets/register/register_texts.h"
#include "tests/sheets/injection/injection_fixture.h"

namespace pulsebook {
namespace {

using test::CInjectionFixture;
using test::Lines;
using P = CRegInjectionPage;

// These are the formats a row is offered when its register is not RCREG. The order is that of the
// Format column's own list, and each entry is the short key before the tab, since the editor items
// are compared with these four strings one for one.
const std::vector<std::string> kFormats = {"Hex", "Raw", "KDX", "Dec"};

TEST(InjectionSheet, ColumnsListsAndTipsAsBuilt) {
    CInjectionFixture f;
    CGrid& g = f.Grid();
    ASSERT_EQ(g.Cols(), 9);
    EXPECT_EQ(g.Rows(), 14);
    EXPECT_EQ(g.FixedRows(), 1);
    // Row 0 is the one fixed row and holds the column titles, so data rows run from 1 to 13 in a
    // new grid of 14 rows.
    EXPECT_EQ(f.RowTexts(0), (std::vector<std::string>{"Label", "Reg / Var", "Trigger", "PC Value", "Width",
                                                       "Data Filename", "Wrap", "Format", "Comments"}));
    const int widths[] = {800, 900, 800, 800, 550, 1550, 620, 650, 1000};
    for (int c = 0; c < 9; ++c) EXPECT_EQ(g.ColumnWidth(c), widths[c]) << c;
    // The injection registers come first, then a line of dashes, then the program's variables,
    // with a bar closing the list. The dashes are an item like the others and can be chosen or
    // typed, so the page has to turn them into a real entry.
    EXPECT_EQ(g.ColumnList(1), "RCREG|ADRESH|ADRESL|PORTB|TMR1L|SSPBUF|---------|count|rx_buffer|adc_value|tick_flag|");
    EXPECT_EQ(g.ColumnList(2), "Demand|PC = |Message");
    EXPECT_EQ(g.ColumnList(5), "...");
    EXPECT_EQ(g.ColumnList(6), "No|Yes");
    // An item may carry a description after a tab. The cell stores the part before it: a new row
    // reads "Hex", not "ASCII Hex", and a test that chooses a value passes the short key.
    EXPECT_EQ(g.ColumnList(7), "Hex\tASCII Hex|Raw\tRaw Image|KDX\tKDX format|Dec\tASCII Decimal");
    for (int c = 0; c < 9; ++c) EXPECT_EQ(f.page->Sheet().ToolTipOf(c), c == 3 ? "hex" : "") << c;
    EXPECT_FALSE(f.page->HasData());
    EXPECT_EQ(f.page->Caption(), "Register Injection");
    EXPECT_EQ(f.page->HelpTopic(), 1305);
    EXPECT_EQ(f.page->Window()->Id(), 1108);
    EXPECT_EQ(g.Id(), 506);
}

TEST(InjectionSheet, ANewRowTakesTwoClicksAndStartsWithTheDefaults) {
    CInjectionFixture f;
    CGrid& g = f.Grid();
    // The return value is not asserted on this first click, because it goes to making the row. The
    // same click further down lands on a row that exists and must return true.
    g.UserClick(1, P::kColRegister);  // makes the row; the cursor lands on it, in the column clicked
    EXPECT_EQ(g.CurrentRow(), 1);
    EXPECT_EQ(g.CurrentCol(), P::kColRegister);
    EXPECT_EQ(f.page->LastDefinedRow(), 1);
    EXPECT_EQ(f.RowTexts(1), (std::vector<std::string>{"(optional)", "RCREG", "Demand", "", "1", "Browse for Filename",
                                                       "Yes", "Hex", "(optional)"}));
    EXPECT_EQ(f.page->TriggerCode(1), regsheet::kCodeDemand);
    EXPECT_TRUE(g.UserClick(1, P::kColRegister));
    EXPECT_EQ(g.CurrentRow(), 1);

    // A row still browsing for its file is a row of the page, but neither
    // generated nor saved.
    EXPECT_TRUE(f.page->HasData());
    // HasData answers for the rows on the page, not for what they produce. One row still showing
    // "Browse for Filename" makes it true while the generated text is empty and the section holds
    // just its keyword and closing "&".
    EXPECT_EQ(f.Generate(), "");
    EXPECT_EQ(f.Section(), "## STIMULUSFILE\n&\n");
    EXPECT_TRUE(f.ui.Boxes().empty());
}

TEST(InjectionSheet, RowsComeOneAtATimeBelowTheLastOne) {
    CInjectionFixture f;
    CGrid& g = f.Grid();
    f.NewRow();
    // The row above still browses for its file: no new row, and no way past it.
    g.UserClick(5, P::kColRegister);
    EXPECT_EQ(g.CurrentRow(), 1);
    EXPECT_EQ(f.page->LastDefinedRow(), 1);
    EXPECT_TRUE(f.Text(2, P::kColRegister).empty());

    // Giving the last row a file is what opens the way to the next one. The same click on row 5
    // that was held back at row 1 now makes row 2.
    ASSERT_TRUE(g.UserEdit(1, P::kColFile, "a.txt"));
    g.UserClick(5, P::kColRegister);
    EXPECT_EQ(f.page->LastDefinedRow(), 2);  // the next row, not the one clicked
    EXPECT_EQ(f.Text(2, P::kColRegister), "RCREG");
    EXPECT_TRUE(f.Text(5, P::kColRegister).empty());
    EXPECT_EQ(g.CurrentRow(), 2);  // on the row made, never on the row clicked
    EXPECT_EQ(g.CurrentCol(), P::kColRegister);
}

TEST(InjectionSheet, WhatIsTypedAfterTheRowMakingClickGoesToTheRowMade) {
    CInjectionFixture f;
    CGrid& g = f.Grid();
    f.AddRow("ADRESH", "", "a.txt");
    ASSERT_TRUE(g.UserEdit(1, P::kColLabel, "first"));
    // The click is on row 4, the row made is 2, and the cursor came from row 1, so three rows
    // could wrongly receive the typing. Row 1 has a label of its own beforehand so that an
    // overwrite would show.
    g.UserClick(4, P::kColLabel);
    ASSERT_EQ(f.page->LastDefinedRow(), 2);
    ASSERT_TRUE(g.UserType("second\r"));
    EXPECT_EQ(f.Text(1, P::kColLabel), "first") << "the row above keeps its label";
    EXPECT_EQ(f.Text(2, P::kColLabel), "second");
    EXPECT_TRUE(f.ui.Boxes().empty());
}

TEST(InjectionSheet, TabAtTheEndOfARowEntersTheNextOrLeavesTheSheet) {
    CInjectionFixture f;
    CGrid& g = f.Grid();
    f.AddRow("ADRESH", "", "a.txt");
    ASSERT_TRUE(g.UserClick(1, P::kColComment));
    // Row 1 has its file, so Tab in its last column makes row 2 and enters it at the first column.
    // The same key at the end of row 2 makes nothing, and focus leaves the grid while the current
    // cell stays put.
    ASSERT_TRUE(g.UserPressKey(kKeyTab));
    EXPECT_EQ(g.CurrentRow(), 2);
    EXPECT_EQ(g.CurrentCol(), P::kColLabel);
    EXPECT_EQ(f.Text(2, P::kColFile), "Browse for Filename");

    // The new row has no file yet: Tab at its end goes on to "Advanced...".
    ASSERT_TRUE(g.UserClick(2, P::kColComment));
    ASSERT_TRUE(g.UserPressKey(kKeyTab));
    EXPECT_EQ(g.CurrentRow(), 2);
    EXPECT_EQ(g.CurrentCol(), P::kColComment);
    EXPECT_TRUE(f.component->Dialog().Window().Get<CButton>(IDC_ADVANCED).HasFocus());
    EXPECT_EQ(f.page->LastDefinedRow(), 2);
}

TEST(InjectionSheet, PlaceholdersGiveWayToTypingAndComeBackWhenLeftEmpty) {
    CInjectionFixture f;
    CGrid& g = f.Grid();
    const int row = f.NewRow();
    for (int col : {int(P::kColLabel), int(P::kColComment)}) {
        // The editor opens empty, not with "(optional)" in it, so typing does not have to remove
        // the placeholder first. Return commits the empty text and the cell really is empty for a
        // while; the placeholder is put back when the cursor leaves the cell. Code that reads
        // these two columns must accept both forms as "nothing given".
        ASSERT_TRUE(g.UserBeginEdit(row, col));
        EXPECT_EQ(g.EditText(), "");
        EXPECT_EQ(g.EditList(), "");
        EXPECT_TRUE(g.UserPressKey(kKeyReturn));
        EXPECT_EQ(f.Text(row, col), "");
        ASSERT_TRUE(g.UserMoveTo(row, P::kColRegister));
        EXPECT_EQ(f.Text(row, col), "(optional)");
    }
    ASSERT_TRUE(g.UserEdit(row, P::kColComment, "ADC samples"));
    ASSERT_TRUE(g.UserMoveTo(row, P::kColRegister));
    EXPECT_EQ(f.Text(row, P::kColComment), "ADC samples");
    EXPECT_TRUE(f.ui.Boxes().empty());  // no label is no error
}

TEST(InjectionSheet, LabelsAreCheckedAndUniqueAcrossTheLabelPages) {
    CInjectionFixture f;
    CGrid& g = f.Grid();
    // This label belongs to another page. Typing it below is refused like a duplicate on this
    // page, but the message box then names no row.
    f.Clock().usedLabels = {"clk1"};
    f.AddRow("ADRESH", "", "a.txt");
    f.AddRow("ADRESL", "", "b.txt");
    ASSERT_TRUE(g.UserEdit(1, P::kColLabel, "inj1"));
    EXPECT_EQ(f.Text(1, P::kColLabel), "inj1");
    ASSERT_TRUE(g.UserEdit(1, P::kColLabel, "inj1"));  // its own row does not count
    EXPECT_EQ(f.Text(1, P::kColLabel), "inj1");
    // Row -1 leaves no row out of the search, so the label in row 1 is found. Passing 1 leaves out
    // that row itself, which is why retyping a row's own label is accepted.
    EXPECT_TRUE(f.page->IsLabelUsed("inj1", -1));
    EXPECT_FALSE(f.page->IsLabelUsed("inj1", 1));
    EXPECT_TRUE(f.ui.Boxes().empty());

    struct Case {
        const char* typed;
        const char* cell;
        std::vector<std::string> boxes;
    };
    // A label in use stays in the cell and is marked as refused, while one that breaks the
    // spelling rules is emptied. Text is cut at the first character that is not allowed: "ab$cd"
    // leaves "ab" without a box, but "$a" leaves nothing and gets two boxes, one for the character
    // and one for the missing first letter. "inj2" comes last to show that a good label still goes
    // through after the refusals.
    const Case cases[] = {
        {"inj1", "inj1", {"This label is already being used. It is the label of row 1 of Register Injection."}},
        {"clk1", "clk1", {"This label is already being used."}},
        {"ab$cd", "ab", {}},
        {"_a", "", {"A label must start with an alphabetic character."}},
        {"$a",
         "",
         {"A label can use only letters, digits, and underline characters.",
          "A label must start with an alphabetic character."}},
        {"a__b", "", {"A label may not include two successive underline characters."}},
        {"inj2", "inj2", {}},
    };
    for (const Case& c : cases) {
        // The cases share one row and one record of boxes. Without this the boxes of earlier cases
        // would be counted again.
        f.ui.ClearRecords();
        ASSERT_TRUE(g.UserEdit(2, P::kColLabel, c.typed));
        EXPECT_EQ(f.Text(2, P::kColLabel), c.cell) << c.typed;
        EXPECT_EQ(f.BoxTexts(), c.boxes) << c.typed;
        // The emptiness test must come first, since boxes[0] does not exist for a case that
        // expects no box.
        const bool taken = !c.boxes.empty() && c.boxes[0].starts_with("This label is already");
        EXPECT_EQ(IsCellMarkedRefused(g, 2, P::kColLabel), taken) << c.typed;
        for (const auto& box : f.ui.Boxes()) EXPECT_EQ(box.title, "Stimulus");
    }
    f.ui.ClearRecords();
    ASSERT_TRUE(g.UserEdit(2, P::kColLabel, "inj1"));
    ASSERT_EQ(f.ui.Boxes().size(), 1u);
    EXPECT_EQ(f.ui.Boxes()[0].icon, MsgIcon::Error);
}

TEST(InjectionSheet, TypedRegistersBecomeNamesOrAddresses) {
    struct Case {
        const char* typed;
        const char* cell;
    };
    const Case cases[] = {
        {"PORTB", "PORTB"},      // an injection register
        {"count", "count"},      // a program variable
        {"", "RCREG"},           // emptied: the default register
        {"6", "PORTB"},          // the injection register at that address
        {"5", "RCREG"},          // PORTA is there, but takes no injection
        {"20", "020"},           // no SFR there: the address, three digits
        {"FF0", "1FF"},          // beyond the data range: its top
        {" 1e ", "ADRESH"},      // blanks trimmed
        {"zz", "RCREG"},         // no digits: address 0 (INDF), no injection register
        {"---------", "count"},  // the separator: the item after it
        {"portb", "RCREG"},      // names match exactly, or are read as addresses (0 here)
        {"b0rt", "0B0"},         // hex digits up to the first other character
    };
    // All cases are typed into the same row, so their order matters. Each input that falls back to
    // RCREG follows a case that left another register in the cell, for example "5" after PORTB and
    // "zz" after ADRESH. A page that merely kept the old value would therefore fail.
    CInjectionFixture f;
    const int row = f.NewRow();
    for (const Case& c : cases) {
        ASSERT_TRUE(f.Grid().UserEdit(row, P::kColRegister, c.typed));
        EXPECT_EQ(f.Text(row, P::kColRegister), c.cell) << "'" << c.typed << "'";
    }
}

TEST(InjectionSheet, ChoosingTheSeparatorTakesTheFirstVariable) {
    CInjectionFixture f;
    const int row = f.NewRow();
    ASSERT_TRUE(f.Grid().UserChooseValue(row, P::kColRegister, "---------"));
    EXPECT_EQ(f.Text(row, P::kColRegister), "count");
    // The open editor is corrected along with the cell. Otherwise the Return below would commit
    // the dashes over the variable already chosen.
    EXPECT_EQ(f.Grid().EditText(), "count");
    // A variable is no on-demand register: its row is triggered at a PC value.
    EXPECT_EQ(f.Text(row, P::kColTrigger), "PC = ");
    EXPECT_EQ(f.page->TriggerCode(row), regsheet::kCodePc);
    ASSERT_TRUE(f.Grid().UserPressKey(kKeyReturn));
    EXPECT_EQ(f.Text(row, P::kColRegister), "count");
}

TEST(InjectionSheet, TheTriggerChoicesFollowTheRegister) {
    struct Case {
        const char* reg;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"RCREG", {"Demand", "Message"}},  // on demand and message
        {"ADRESH", {"Demand", "PC = "}},   // on demand and PC trigger
        {"PORTB", {"PC = "}},              // PC trigger only
        {"count", {"PC = "}},              // a variable
        {"20", {}},                        // an address: typed, not chosen
    };
    CInjectionFixture f;
    const int row = f.NewRow();
    for (const Case& c : cases) {
        ASSERT_TRUE(f.Grid().UserEdit(row, P::kColRegister, c.reg));
        EXPECT_EQ(f.EditorItems(row, P::kColTrigger), c.items) << c.reg;
        // The packet format goes with the register here, not with the trigger: no trigger is set
        // in this loop, and still RCREG alone is offered "Pkt". A plain address such as "20" has
        // no trigger choices but keeps the four usual formats.
        EXPECT_EQ(f.EditorItems(row, P::kColFormat),
                  std::string(c.reg) == "RCREG" ? std::vector<std::string>{"Pkt"} : kFormats)
            << c.reg;
    }
}

TEST(InjectionSheet, ChangingTheRegisterCorrectsTheTrigger) {
    struct Case {
        const char* trigger;  // the row's trigger before
        const char* reg;      // typed
        const char* corrected;
        long code;
        const char* format;
    };
    const Case cases[] = {
        {"Demand", "PORTB", "PC = ", 1, "Hex"},
        {"Demand", "count", "PC = ", 1, "Hex"},
        {"Demand", "SSPBUF", "Demand", 0, "Hex"},
        {"Message", "PORTB", "PC = ", 1, "Hex"},
        {"Message", "RCREG", "Message", 3, "Hex"},
        // A message register that takes no PC trigger becomes a message row
        // first; being an on-demand register it then ends as a Demand row,
        // keeping the packet format.
        {"PC = ", "RCREG", "Demand", 0, "Pkt"},
        {"Message", "ADRESH", "Demand", 0, "Hex"},
        {"PC = ", "20", "PC = ", 1, "Hex"},
    };
    // Each case gets its own fixture because the outcome depends on the trigger the row had
    // before. Reusing a row would carry over the trigger, PC value and format left by the case
    // before.
    for (const Case& c : cases) {
        CInjectionFixture f;
        CGrid& g = f.Grid();
        const int row = f.NewRow();
        // The row is still on its default register RCREG, whose list does not offer "PC = ". The
        // trigger is therefore typed, which the page accepts, instead of chosen from the list.
        ASSERT_TRUE(g.UserEdit(row, P::kColTrigger, c.trigger));
        if (std::string(c.trigger) == "PC = ") {
            ASSERT_TRUE(g.UserEdit(row, P::kColPcValue, "10"));
        }
        ASSERT_TRUE(g.UserEdit(row, P::kColRegister, c.reg));
        EXPECT_EQ(f.Text(row, P::kColTrigger), c.corrected) << c.trigger << " " << c.reg;
        EXPECT_EQ(f.page->TriggerCode(row), c.code) << c.trigger << " " << c.reg;
        EXPECT_EQ(f.Text(row, P::kColFormat), c.format) << c.trigger << " " << c.reg;
        // The PC value survives only when the row was a PC row before and still is one. Of the
        // cases above that is "PC = " with "20", where the typed "10" stands as "0010". A row that
        // becomes a PC row starts with an empty value, and one that stops being a PC row loses its
        // value.
        EXPECT_EQ(f.Text(row, P::kColPcValue), c.code == 1 && std::string(c.trigger) == "PC = " ? "0010" : "")
            << c.trigger << " " << c.reg;
    }
}

TEST(InjectionSheet, ChoosingATriggerSetsItsCodeAndClearsAnUnusedPcValue) {
    CInjectionFixture f;
    CGrid& g = f.Grid();
    const int row = f.AddRow("ADRESH", "PC = ", "a.txt", "1a");
    EXPECT_EQ(f.Text(row, P::kColPcValue), "001A");
    EXPECT_EQ(f.page->TriggerCode(row), 1);
    ASSERT_TRUE(g.UserChooseValue(row, P::kColTrigger, "Demand"));
    EXPECT_EQ(f.page->TriggerCode(row), 0);
    EXPECT_EQ(f.Text(row, P::kColPcValue), "");
    // ADRESH offers Demand and "PC = " but not Message, so the register has to change before
    // Message can be chosen.
    ASSERT_TRUE(g.UserEdit(row, P::kColRegister, "RCREG"));
    ASSERT_TRUE(g.UserChooseValue(row, P::kColTrigger, "Message"));
    EXPECT_EQ(f.page->TriggerCode(row), 3);
    // Only a PC row's PC value is edited.
    EXPECT_FALSE(g.UserBeginEdit(row, P::kColPcValue));
    ASSERT_TRUE(g.UserChooseValue(row, P::kColTrigger, "Demand"));
    EXPECT_FALSE(g.UserBeginEdit(row, P::kColPcValue));
}

TEST(InjectionSheet, PcValuesAreCodeLabelsOrAddressesInTheProgramRange) {
    struct Case {
        const char* typed;
        const char* cell;
    };
    // A code label must match exactly, case included; other text is read as up to four hex digits,
    // with each character that is not a digit counting as 0 in its place. "Main" gives 0, A, 0, 0
    // and so 0A00, and "12zz" gives 1200. Short input is padded on the left, so "1g" is 10 and
    // then 0010. Values past the end of the program are lowered to 1FFF, as with 2ABC. Register
    // addresses differ here: they stop at the first character that is no digit.
    const Case cases[] = {{"1a", "001A"},   {"2abc", "1FFF"}, {"main", "main"}, {" 12 ", "0012"}, {"", ""},
                          {"12zz", "1200"}, {"1g", "0010"},   {"x1", "0001"},   {"Main", "0A00"}};
    CInjectionFixture f;
    const int row = f.AddRow("PORTB", "PC = ", "a.txt");
    EXPECT_EQ(f.EditorItems(row, P::kColPcValue), (std::vector<std::string>{"main", "isr", "read_adc", "uart_rx"}));
    for (const Case& c : cases) {
        ASSERT_TRUE(f.Grid().UserEdit(row, P::kColPcValue, c.typed));
        EXPECT_EQ(f.Text(row, P::kColPcValue), c.cell) << c.typed;
    }
}

TEST(InjectionSheet, WidthBelongsToRowsWithoutAnInjectionRegister) {
    struct Case {
        const char* typed;
        const char* cell;
    };
    // Leading digits count and the rest is dropped, so "12abc" is 12. Anything that gives no
    // number or one below 1 becomes 1, including empty text, and leading zeros go.
    const Case cases[] = {{"8", "8"}, {"08", "8"}, {"-5", "1"}, {"0", "1"}, {"12abc", "12"}, {"abc", "1"}, {"", "1"}};
    CInjectionFixture f;
    const int reg = f.AddRow("ADRESH", "", "a.txt");
    EXPECT_FALSE(f.Grid().UserBeginEdit(reg, P::kColWidth));
    const int address = f.AddRow("20", "", "b.txt");
    for (const Case& c : cases) {
        ASSERT_TRUE(f.Grid().UserEdit(address, P::kColWidth, c.typed));
        EXPECT_EQ(f.Text(address, P::kColWidth), c.cell) << c.typed;
    }
}

TEST(InjectionSheet, OneRegisterTakesOneRowUnlessEveryRowHasItsOwnPcValue) {
    CInjectionFixture f;
    CGrid& g = f.Grid();
    f.AddRow("ADRESH", "Demand", "a.txt");
    const int second = f.NewRow();
    ASSERT_TRUE(g.UserEdit(second, P::kColRegister, "ADRESH"));
    // Committing the edit raises no message even though the register is already taken. The check
    // comes when the cursor tries to leave, so the user can still correct the cell in place.
    ASSERT_TRUE(f.ui.Boxes().empty());
    // The second row has no file yet and is still told that the register is in use. It is the
    // other row's file that counts, and row 1 has one.
    EXPECT_TRUE(f.page->RegisterInUse("ADRESH", second));

    // Leaving the register cell (to any column but Reg / Var) is refused with the message.
    EXPECT_FALSE(g.UserMoveTo(second, P::kColFile));
    EXPECT_EQ(g.CurrentRow(), second);
    EXPECT_EQ(g.CurrentCol(), P::kColRegister);
    EXPECT_TRUE(g.HasFocus());
    ASSERT_EQ(f.ui.Boxes().size(), 1u);
    EXPECT_EQ(f.ui.Boxes()[0].text, "ADRESH is being used already.");
    EXPECT_EQ(f.ui.Boxes()[0].icon, MsgIcon::Error);
    EXPECT_EQ(f.ui.Boxes()[0].title, "Stimulus");
    // A click into another row is held back just like a move within the row, and shows the box a
    // second time. The counts that follow rely on exactly two boxes so far.
    g.UserClick(1, P::kColLabel);
    EXPECT_EQ(g.CurrentRow(), second);
    EXPECT_EQ(f.ui.Boxes().size(), 2u);
    EXPECT_TRUE(g.UserMoveTo(1, P::kColRegister));  // the Reg / Var column is always open
    EXPECT_EQ(f.ui.Boxes().size(), 2u);
    ASSERT_TRUE(g.UserEdit(second, P::kColRegister, "ADRESL"));
    ASSERT_TRUE(g.UserEdit(second, P::kColFile, "b.txt"));
    EXPECT_EQ(f.ui.Boxes().size(), 2u);

    // Two "PC = " rows on one register at different PC values are fine; at
    // the same PC value they clash.
    ASSERT_TRUE(g.UserChooseValue(1, P::kColTrigger, "PC = "));
    ASSERT_TRUE(g.UserEdit(1, P::kColPcValue, "10"));
    // Row 1 must be a PC row with its value set before this edit. While it was a Demand row it
    // would clash with any row on ADRESH, and the cursor could not leave this cell to reach the
    // trigger.
    ASSERT_TRUE(g.UserEdit(second, P::kColRegister, "ADRESH"));
    ASSERT_TRUE(g.UserChooseValue(second, P::kColTrigger, "PC = "));
    ASSERT_TRUE(g.UserEdit(second, P::kColPcValue, "20"));
    ASSERT_TRUE(g.UserMoveTo(1, P::kColComment));
    EXPECT_EQ(f.ui.Boxes().size(), 2u);
    EXPECT_FALSE(f.page->RegisterInUse("ADRESH", second));
    EXPECT_FALSE(f.page->RegisterInUse("ADRESH", 1));
    ASSERT_TRUE(g.UserEdit(second, P::kColPcValue, "10"));
    EXPECT_TRUE(f.page->RegisterInUse("ADRESH", second));
    // This time the cursor leaves from the PC Value cell. The check therefore belongs to the row
    // as a whole, since a changed PC value can cause a clash as much as a changed register.
    EXPECT_FALSE(g.UserMoveTo(second, P::kColComment));
    EXPECT_EQ(f.BoxTexts().back(), "ADRESH is being used already.");

    // A row without its file clashes with nothing.
    ASSERT_TRUE(g.UserEdit(second, P::kColRegister, "ADRESL"));
    // Typing the placeholder text itself puts the row back into the state of having no file.
    ASSERT_TRUE(g.UserEdit(1, P::kColFile, "Browse for Filename"));
    ASSERT_TRUE(g.UserEdit(second, P::kColRegister, "ADRESH"));
    EXPECT_FALSE(f.page->RegisterInUse("ADRESH", second));
}

TEST(InjectionSheet, ADemandRowClashesWithAnyOtherRowOnItsRegister) {
    CInjectionFixture f;
    // The check looks at the other row's trigger and not at that of the row asked about. Another
    // PC row clashes when both PC values are equal, here "0010" against an empty cell, so it does
    // not. Another row with any other trigger clashes whatever the values, which makes the answer
    // depend on which of the two rows is asked.
    const int pc = f.AddRow("ADRESH", "PC = ", "a.txt", "10");
    const int demand = f.AddRow("ADRESL", "Demand", "b.txt");
    ASSERT_TRUE(f.Grid().UserEdit(demand, P::kColRegister, "ADRESH"));
    // The PC row's PC value differs from the Demand row's none...
    EXPECT_FALSE(f.page->RegisterInUse("ADRESH", demand));
    // ...but the Demand row takes every access, so the PC row may not stay.
    EXPECT_TRUE(f.page->RegisterInUse("ADRESH", pc));
}

// The register and label checks keep what they check against in indexes of
// the rows; after every kind of change they must answer as reading every
// row would.
TEST(InjectionSheet, RegisterAndLabelChecksAnswerAsAReadOfEveryRowWould) {
    CInjectionFixture f;
    CGrid& g = f.Grid();
    // This is the plain form of the rule that the page's index must agree with. It skips the row
    // asked about, rows on other registers and rows still browsing for a file; of the rest, a row
    // clashes if it is no PC row or has the same PC value text. A change to the rule in the page
    // has to be made here too.
    auto inUseByReading = [&](const std::string& reg, int row) {
        const std::string pc(g.TextView(row, P::kColPcValue));
        for (int r = P::kFirstDataRow; r <= f.page->LastUsedRow(); ++r) {
            if (r == row || g.TextView(r, P::kColRegister) != reg ||
                g.TextView(r, P::kColFile) == "Browse for Filename")
                continue;
            if (g.TextView(r, P::kColTrigger) != "PC = " || g.TextView(r, P::kColPcValue) == pc) return true;
        }
        return false;
    };
    // Unlike the register search this one runs to the last row of the grid, so the empty label is
    // found in the unused rows. An index that left out empty cells would give a different answer
    // for "".
    auto labelByReading = [&](const std::string& label, int row) {
        for (int r = P::kFirstDataRow; r < g.Rows(); ++r)
            if (r != row && g.TextView(r, P::kColLabel) == label) return true;
        return false;
    };
    auto check = [&](const char* step) {
        // The trace names the step in a failure message. A failed ASSERT inside the lambda returns
        // from the lambda alone, so the later steps still run and report on their own.
        SCOPED_TRACE(step);
        for (const std::string reg : {"ADRESH", "ADRESL", "TMR1L", ""})
            for (int row = P::kFirstDataRow; row < g.Rows(); ++row)
                ASSERT_EQ(f.page->RegisterInUse(reg, row), inUseByReading(reg, row)) << reg << " at " << row;
        for (const std::string label : {"a", "b", "", "Optional"})
            for (int row = -1; row < g.Rows(); ++row)
                ASSERT_EQ(f.page->IsLabelUsed(label, row), labelByReading(label, row)) << label << " at " << row;
    };
    const int one = f.AddRow("ADRESH", "PC = ", "a.txt", "10");
    const int two = f.AddRow("ADRESH", "PC = ", "b.txt", "20");
    const int three = f.AddRow("ADRESL", "Demand", "c.txt");
    check("rows added");
    // SetText writes the cell without opening an editor. The indexes must follow such writes as
    // well, not just committed edits.
    g.SetText(two, P::kColPcValue, "10");
    g.SetText(one, P::kColLabel, "a");
    g.SetText(three, P::kColLabel, "a");
    check("written without edits");
    g.SetText(three, P::kColRegister, "ADRESH");
    g.SetText(two, P::kColFile, "Browse for Filename");
    check("a register taken, a file given up");
    // An empty file cell is not the placeholder. By the rule above the row still counts and can
    // clash, unlike row two, which was set back to "Browse for Filename".
    g.SetText(one, P::kColFile, "");
    check("a used row left without a file");
    g.SetText(one, P::kColFile, "a.txt");
    // DeleteRow takes the current row, so the cursor is put on row two first. The rows below move
    // up, and whatever the indexes hold by row number has to move with them.
    g.SetCurrentCell(two, P::kColLabel);
    f.page->DeleteRow();
    check("a row deleted");
    // Inserting at row 1 shifts the rows in the other direction and brings in a new label, "b", in
    // the same step.
    g.InsertRow("b", 1);
    check("a row inserted with a label");
    g.SelectRange(1, P::kColLabel, g.Rows() - 1, P::kColFile);
    g.ClearSelection();
    check("a block cleared");
    ASSERT_TRUE(f.Load(f.Section(), kWorkbookFormat));
    check("loaded");
}

TEST(InjectionSheet, TheBrowseButtonChoosesAnExistingDataFile) {
    test::CScratchDir project;
    test::CRegisterFixtureOptions options;
    options.project = project.Path().string();
    CInjectionFixture f(options);
    CGrid& g = f.Grid();
    const int row = f.NewRow();
    // The answer is queued before the button is pressed, because the dialog takes it during the
    // press.
    f.ui.ChooseFileNext(project.File("in.txt"));
    ASSERT_TRUE(g.UserPressCellButton(row, P::kColFile));
    EXPECT_EQ(f.Text(row, P::kColFile), "in.txt");  // inside the project: relative to it
    ASSERT_EQ(f.ui.FileDialogs().size(), 1u);
    const FileDialogRequest& first = f.ui.FileDialogs()[0].request;
    EXPECT_FALSE(first.save);
    EXPECT_TRUE(first.mustExist);
    EXPECT_EQ(first.defaultSuffix, "txt");
    ASSERT_EQ(first.filters.size(), 2u);
    EXPECT_EQ(first.filters[0].description, "Text Files (*.txt)");
    EXPECT_EQ(first.filters[0].pattern, "*.txt");
    EXPECT_EQ(first.filters[1].description, "All Files (*.*)");
    EXPECT_EQ(first.filters[1].pattern, "*.*");
    EXPECT_EQ(first.initialFolder, project.Path().string());
    // The cell showed "Browse for Filename" when the dialog opened. That text is not a file name
    // and must not be offered as one; the next dialog starts from "in.txt", the name then in the
    // cell.
    EXPECT_EQ(first.initialFile, "");

    f.ui.ChooseFileNext("/elsewhere/data.txt");
    ASSERT_TRUE(g.UserPressCellButton(row, P::kColFile));
    EXPECT_EQ(f.Text(row, P::kColFile), "/elsewhere/data.txt");
    EXPECT_EQ(f.ui.FileDialogs()[1].request.initialFile, "in.txt");

    f.ui.CancelNextFileDialog();
    ASSERT_TRUE(g.UserPressCellButton(row, P::kColFile));
    EXPECT_EQ(f.Text(row, P::kColFile), "/elsewhere/data.txt");

    // The name may be typed as well.
    ASSERT_TRUE(g.UserBeginEdit(row, P::kColFile));
    EXPECT_EQ(g.EditList(), "");
}

TEST(InjectionSheet, DeleteRowAndClearPage) {
    CInjectionFixture f;
    CGrid& g = f.Grid();
    f.AddRow("ADRESH", "", "a.txt");
    f.AddRow("ADRESL", "", "b.txt");
    f.AddRow("PORTB", "", "c.txt");
    // The command deletes the current row, so the click chooses which one goes. PORTB then moves
    // from row 3 to row 2, and the grid keeps its 14 rows.
    ASSERT_TRUE(g.UserClick(2, P::kColLabel));
    f.component->Dialog().DeleteRowCommand();
    EXPECT_EQ(f.page->LastDefinedRow(), 2);
    EXPECT_EQ(f.Text(2, P::kColRegister), "PORTB");
    EXPECT_EQ(g.Rows(), 14);
    EXPECT_TRUE(g.HasFocus());

    // While a KDX file is attached the page takes no edits.
    f.page->SetEnabled(false);
    f.component->Dialog().DeleteRowCommand();
    EXPECT_EQ(f.Text(2, P::kColRegister), "PORTB");
    EXPECT_FALSE(g.IsEnabled());
    EXPECT_EQ(g.BackColor(), CColor::System(kSysColorButtonFace));
    f.page->SetEnabled(true);
    EXPECT_TRUE(g.IsEnabled());
    EXPECT_TRUE(g.BackColor().IsDefault());

    f.page->ClearPage();
    EXPECT_FALSE(f.page->HasData());
    EXPECT_EQ(f.page->LastDefinedRow(), 0);
    EXPECT_EQ(g.Rows(), 14);
    EXPECT_EQ(f.Text(1, P::kColRegister), "");
}

TEST(InjectionSheet, NewProgramSymbolsRefreshPcValuesAndTheRegisterList) {
    CInjectionFixture f;
    const int row = f.AddRow("PORTB", "PC = ", "a.txt", "main");
    // The new symbols must be in place before the event is raised, since the event is what makes
    // the page read them again. The registers in front of the dashes stay; the variables behind
    // them and the code labels are replaced.
    f.host->SetSymbols({{"loop", 6, 0}, {"total", 1, 0}});
    f.host->RaiseHostEvent(4);
    // "main" is no code label any more: it is read as an address, its one hex digit in its place.
    EXPECT_EQ(f.Text(row, P::kColPcValue), "0A00");
    EXPECT_EQ(f.Grid().ColumnList(P::kColRegister), "RCREG|ADRESH|ADRESL|PORTB|TMR1L|SSPBUF|---------|total|");
    EXPECT_EQ(f.EditorItems(row, P::kColPcValue), std::vector<std::string>{"loop"});
}

TEST(InjectionSheet, ApplySendsTheProcessesWithTheLabelsAndVariablesTheyShare) {
    CInjectionFixture f;
    CGrid& g = f.Grid();
    f.AddRow("PORTB", "PC = ", "a.txt", "main");
    const int variable = f.AddRow("count", "PC = ", "b.txt", "isr");
    ASSERT_TRUE(g.UserEdit(variable, P::kColWidth, "16"));
    ASSERT_TRUE(g.UserChooseValue(variable, P::kColFormat, "Dec"));
    ASSERT_TRUE(g.UserChooseValue(variable, P::kColWrap, "No"));
    const int message = f.AddRow("RCREG", "Message", "frames.txt");
    ASSERT_TRUE(g.UserEdit(message, P::kColLabel, "uart"));
    f.NewRow();  // still browsing: left out

    f.component->Dialog().ApplyCommand();
    ASSERT_TRUE(f.host->AttachedBuffer());
    const std::string& text = *f.host->AttachedBuffer();
    // The shared names are declared once before the testbench. "isr" stands before "main" although
    // row 1 uses "main", so they do not follow the order of the rows. PORTB is a register and
    // needs no declaration, while the variable count does, and its process also carries the width,
    // 16. Wrap becomes the true or false argument.
    const std::string head = Lines({"",
                                    "configuration for \"demo8\" is",
                                    "    shared label isr;",
                                    "    shared label main;",
                                    "    shared variable count;",
                                    "end configuration;",
                                    "",
                                    "",
                                    "testbench for \"demo8\" is",
                                    "begin",
                                    "    // Register Injection",
                                    "    process is",
                                    "    begin",
                                    "        triggerin(\"a.txt\", hex_mode, PORTB, main, true);",
                                    "        wait;",
                                    "    end process;",
                                    "",
                                    "    // Register Injection",
                                    "    process is",
                                    "    begin",
                                    "        triggerin_gpr(\"b.txt\", dec_mode, count, isr, false, 16);",
                                    "        wait;",
                                    "    end process;",
                                    "",
                                    "    // Register Injection (message-based)",
                                    "    uart: process is",
                                    "        file     data_file_RCREG  : text;"});
    EXPECT_EQ(text.substr(0, head.size()), head);
    // The text between the head and the tail is checked only for the two seeds. They are fixed
    // numbers here because the fixture gives the page its random source; the next test takes it
    // away.
    EXPECT_NE(text.find("        variable rand_seed1_RCREG : integer := 100;\n"
                        "        variable rand_seed2_RCREG : integer := 101;\n"),
              std::string::npos);
    const std::string tail =
        Lines({"        file_close(data_file_RCREG);", "    end process uart;", "", "end testbench;", ""});
    // Without this check a shorter text would make the subtraction below wrap around, and substr
    // would throw instead of the test failing with both sizes.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(InjectionSheet, WithoutAGivenSourceTheSeedsFollowTheTimeThePageWasMade) {
    const LocalTime made{2009, 7, 3, 9, 5, 3};
    LocalTime later = made;
    later.second = 4;
    auto messageProcess = [](const LocalTime& created, const LocalTime& generated) {
        test::CRegisterFixtureOptions options;
        options.now = created;
        CInjectionFixture f(options);
        // Taking the source away makes the page fall back on the time it was created. The clock is
        // then moved before generating, so the two times can be varied separately: a different
        // time of generating must change nothing, while a page made one second later must give
        // other text.
        f.page->SetRandomSource(nullptr);
        f.AddRow("RCREG", "Message", "frames.txt");
        f.ui.SetNow(generated);
        return f.Generate();
    };
    const std::string text = messageProcess(made, made);
    EXPECT_NE(text.find("rand_seed1_RCREG : integer := "), std::string::npos);
    EXPECT_EQ(messageProcess(made, later), text);
    EXPECT_NE(messageProcess(later, later), text);
}

// ---- the check

TEST(InjectionFindings, RowsWithoutAFileAndFilesThatCannotBeOpened) {
    test::CScratchDir project;
    project.Write("data.txt", "01\n");
    // A folder exists under its name, so a check for existence alone would accept it. The finding
    // expects the file to be one that can be opened.
    std::filesystem::create_directory(project.Path() / "folder");
    struct {
        const char* what;
        std::string reg, trigger, file;  // file empty: the new row's "Browse for Filename" stays
        std::vector<std::string> findings;
    } cases[] = {
        {"a data file in the project, named relative to it", "ADRESH", "", "data.txt", {}},
        {"a data file by its full path", "ADRESH", "", project.File("data.txt"), {}},
        {"no file chosen",
         "ADRESH",
         "",
         "",
         {"STIMULUSFILE row 1 not-ready: not ready: no file is chosen; the testbench leaves the row out"}},
        {"a data file that is not there",
         "ADRESH",
         "",
         "missing.txt",
         {"STIMULUSFILE row 1 file-not-found: the data file \"missing.txt\" cannot be opened"}},
        {"a folder in place of the file",
         "ADRESH",
         "",
         "folder",
         {"STIMULUSFILE row 1 file-not-found: the data file \"folder\" cannot be opened"}},
        {"a packet file that is not there",
         "RCREG",
         "Message",
         "missing.pkt",
         {"STIMULUSFILE row 1 file-not-found: the packet file \"missing.pkt\" cannot be opened"}},
    };
    for (const auto& c : cases) {
        test::CRegisterFixtureOptions options;
        options.project = project.Path().string();
        CInjectionFixture f(options);
        // AddRow enters a file name, so a row that is to keep its placeholder is made by NewRow
        // and given its register alone.
        if (c.file.empty()) {
            const int row = f.NewRow();
            EXPECT_TRUE(f.Grid().UserEdit(row, P::kColRegister, c.reg));
        } else {
            f.AddRow(c.reg, c.trigger, c.file);
        }
        EXPECT_EQ(f.Findings(), c.findings) << c.what;
    }
}

TEST(InjectionFindings, ProcessNamesAreTheLabelsOfRowsWithAFile) {
    CInjectionFixture f;
    const int named = f.AddRow("ADRESH", "", "a.txt");
    ASSERT_TRUE(f.Grid().UserEdit(named, P::kColLabel, "feed"));
    f.AddRow("ADRESL", "", "b.txt");  // the label left at its placeholder: no name
    const int browsing = f.NewRow();  // no file: no process
    ASSERT_TRUE(f.Grid().UserEdit(browsing, P::kColLabel, "later"));
    EXPECT_EQ(f.ProcessNames(), std::vector<std::string>{"STIMULUSFILE row 1 feed"});
}

// A typed PC value, width, format or wrap that the page rewrites tells the
// status line why.
TEST(InjectionSheet, ARewrittenCellTellsTheStatusLineWhy) {
    CInjectionFixture f;
    const int row = f.AddRow("count", "PC = ", "a.txt", "main");
    // Building the row may itself have written to the status line. Clearing here leaves the five
    // edits below as the sole source of the messages compared.
    f.ui.ClearRecords();
    CGrid& g = f.Grid();
    EXPECT_TRUE(g.UserEdit(row, P::kColPcValue, "zz"));
    EXPECT_TRUE(g.UserEdit(row, P::kColWidth, "eight"));
    EXPECT_TRUE(g.UserEdit(row, P::kColFormat, "Octal"));
    EXPECT_TRUE(g.UserEdit(row, P::kColWrap, "Maybe"));
    // Five edits give four messages. "dec" differs from a listed format only in case, so it is put
    // right silently. The unknown "Octal" and "Maybe" fall back to Hex and Yes, the values a new
    // row starts with; Yes is not the first item of its list.
    EXPECT_TRUE(g.UserEdit(row, P::kColFormat, "dec"));
    EXPECT_EQ(f.Text(row, P::kColFormat), "Dec");
    EXPECT_EQ(f.ui.Statuses(),
              (std::vector<std::string>{
                  "PC Value row 1: \"zz\" is neither a program symbol nor a hex address; 0000 was written",
                  "Width row 1: \"eight\" is not a width; 1 was written",
                  "Format row 1: \"Octal\" is not a format; Hex was written",
                  "Wrap row 1: \"Maybe\" is not Yes or No; Yes was written",
              }));
}

}  // namespace
// A defined row dragged by its row number moves among the defined rows with
// its cells and trigger; the row made last, still without a file, and the
// empty rows below stay where they are. The move is one undo step.
TEST(InjectionEdit, DefinedRowsMoveByTheirRowNumberAndTheRowBeingMadeStays) {
    CInjectionFixture f;
    CGrid& g = f.Grid();
    CUndoStack undo;
    g.SetUndoStack(&undo);
    const int a = f.AddRow("ADRESH", "", "a.txt");
    const int b = f.AddRow("ADRESL", "", "b.txt");
    const int c = f.AddRow("TXREG", "", "c.txt");
    const long trigger = g.RowData(c);
    // The cell is read back instead of expecting "TXREG", because the page may rewrite a typed
    // register. That name is not in the register list checked in the first test.
    const std::string third = f.Text(c, P::kColRegister);
    // Row 3 is dropped on row 1 and the two rows between move down by one, so the order 1, 2, 3
    // becomes 3, 1, 2. It is a move and not a swap: ADRESH ends in row 2, not in row 3.
    ASSERT_TRUE(g.UserDragRow(c, a));
    EXPECT_EQ(f.Text(a, P::kColRegister), third);
    EXPECT_EQ(f.Text(b, P::kColRegister), "ADRESH");
    EXPECT_EQ(f.Text(c, P::kColRegister), "ADRESL");
    EXPECT_EQ(f.Text(a, P::kColFile), "c.txt");
    EXPECT_EQ(g.RowData(a), trigger);
    // The count is taken after the drag and must fall by exactly one with a single Undo that
    // restores all three rows. A move recorded cell by cell would leave the rows half moved at
    // this point.
    const size_t steps = undo.UndoCount();
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(f.Text(a, P::kColRegister), "ADRESH");
    EXPECT_EQ(f.Text(c, P::kColRegister), third);
    EXPECT_EQ(undo.UndoCount(), steps - 1);
    // Beyond the defined rows nothing moves, in either direction.
    EXPECT_FALSE(g.UserDragRow(a, c + 1));
    EXPECT_FALSE(g.UserDragRow(c + 2, a));
    // From here the last defined row is one without a file. It can be neither dragged nor used as
    // a target, even though it lies directly below the rows that do move.
    const int made = f.NewRow();  // made, its file not yet given
    EXPECT_FALSE(g.UserDragRow(made, a));
    EXPECT_FALSE(g.UserDragRow(a, made));
    EXPECT_EQ(f.Text(a, P::kColRegister), "ADRESH");
    // The stack is declared after the fixture and so is destroyed before it. Detaching it here
    // keeps the grid from holding a pointer to a stack that is already gone while the fixture is
    // torn down.
    g.SetUndoStack(nullptr);
}

}  // namespace pulsebook
