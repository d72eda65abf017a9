// Script commands on the Pin / Register Actions page: the signal picker worked
// from inside, the clipboard keys over a selection, the unit strip as grid 1,
// and the repeat controls by their ids.
#include <gtest/gtest.h>

#include "tests/apps/scripts/script_fixture.h"

namespace pulsebook::test {
namespace {

const std::string kHeader = "tab Pin / Register Actions\n";

// The picker is opened twice, once cancelled and once accepted, to show that after either end the
// next `show cells` acts on the page again. Indenting the inner commands is for the reader;
// leading blanks are skipped. Move Up takes RB1 past RB0, so the added order RB0, RB1, RB2 becomes
// RB1, RB0, RB2, and the moved item stays selected.
TEST(ScriptPinReg, CommandsAfterTheOneThatOpensThePickerActInsideItUntilItEnds) {
    const auto run = RunScript(kHeader + R"(press 0 1
  show control 258
  key Escape
show cells
press 2 1
  pick RB0 RB1 RB2
  show control 258
  button Add        =>
  pick RB1
  button Move Up
  show control 261
  key Enter
show cells
)");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, Lines({
                           // The first available item starts selected; Escape cancels: no columns.
                           "control 258: ADCON0",
                           "cell 0,0: Time",
                           "cell 0,1: Click here to Add Signals",
                           "cell 1,0: (dec)",
                           "control 258: RB0|RB1|RB2",
                           "control 261: RB1",
                           // Enter is OK: the columns in the chosen order.
                           "cell 0,0: Time",
                           "cell 0,1: RB1",
                           "cell 0,2: RB0",
                           "cell 0,3: RB2",
                           "cell 0,4: Click here to Add Signals",
                           "cell 1,0: (dec)",
                           "cell 1,1: (bin)",
                           "cell 1,2: (bin)",
                           "cell 1,3: (bin)",
                       }));
}

// A second `pick` replaces the selection: after RB2 the list no longer shows RB0 and RB1.
TEST(ScriptPinReg, PickNamesItemsOfOneListAndNothingElseStaysSelected) {
    const auto run = RunScript(kHeader + R"(press 2 1
  pick RB0 RB1
  show control 258
  pick RB2
  show control 258
  control 259 Pin Only
  show control 259
  pick RB3
  button Add        =>
  pick RB3 RB4
)");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, Lines({"control 258: RB0|RB1", "control 258: RB2", "control 259: Pin Only"}));
    // Add moved RB3 to the other list while RB4 stayed behind, so one `pick` can't name both. The
    // list is settled by the first name, and the error blames the second.
    EXPECT_EQ(run.err, "error: 12: pick: \"RB4\" is not in the list that holds \"RB3\"\n");
}

// The output ends with the `show control` before the bad `pick`. Had the run gone on, `show cells`
// would have printed the columns. The empty value there says that an item just added is not
// selected in its new list.
TEST(ScriptPinReg, AnErrorInsideTheDialogEndsTheRunThereAndPrintsNothingMore) {
    const auto run = RunScript(kHeader + R"(press 2 1
  pick RB0
  button Add        =>
  show control 261
  pick NOPE
  button OK
show cells
)");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "control 261: \n");
    EXPECT_EQ(run.err, "error: 7: pick: no item \"NOPE\" in the lists of \"Add/Remove Pin/Registers\"\n");
}

// The block pasted at 5,0 fills rows 5 and 6. Delete then clears column 1 in rows 2 to 5, which
// takes the pasted 0 at 5,1 but leaves the 1 at 6,1, one row below the selection.
TEST(ScriptPinReg, ClipboardKeysCopyPasteAndClearTheSelectedCells) {
    const auto run = RunScript(kHeader + R"(press 2 1
  pick RB0 RB1
  button Add        =>
  button OK
edit 2 0 1
edit 2 1 1
edit 2 2 0
edit 3 0 2
edit 3 2 1
select 2 0 3 2
key C ctrl
show clipboard
show focus
clipboard 7\t0\n9\t1
move 5 0
key V ctrl
select 2 1 5 1
key Delete
show cells
)");
    ASSERT_EQ(run.status, 0) << run.err;
    // Tabs and line feeds are printed as escapes, which keeps the clipboard on one transcript
    // line. The empty cell 3,1 gives the two tabs in a row.
    EXPECT_EQ(run.Only("clipboard"), "clipboard: 1\\t1\\t0\\n2\\t\\t1\\n\n");
    // The drag ends with the current cell where it began.
    EXPECT_EQ(run.Only("focus"), "focus: grid 0 2,0\n");
    // Empty cells are not printed, so the missing 2,1 and 5,1 are the proof that Delete worked.
    EXPECT_EQ(run.Only("cell 2,") + run.Only("cell 3,") + run.Only("cell 5,") + run.Only("cell 6,"),
              Lines({"cell 2,0: 1", "cell 2,2: 0", "cell 3,0: 2", "cell 3,2: 1", "cell 5,0: 7", "cell 6,0: 9",
                     "cell 6,1: 1"}));
}

// Commands go to the grid chosen last: `choose` changes the strip, and the time is read after
// `grid 0`. The typed 90 becomes 1:30 once the unit is h:m:s. All three listings have a cell 0,1,
// hence three lines for it.
TEST(ScriptPinReg, TheUnitStripIsGridOneAndItsUnitRenormalisesTheTimes) {
    const auto run = RunScript(kHeader + R"(edit 2 0 90
grid 1
show cells
choose 0 1 h:m:s
show cells
grid 0
show cells
grid 2
)");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.Only("cell 0,1") + run.Only("cell 2,0"),
              Lines({"cell 0,1: cyc", "cell 0,1: h:m:s", "cell 0,1: Click here to Add Signals", "cell 2,0: 1:30"}));
    EXPECT_EQ(run.err, "error: 10: grid: \"Pin / Register Actions\" has no grid 2 (it has 2)\n");
}

TEST(ScriptPinReg, ControlsAreWorkedByIdAndShownWithTheirState) {
    const auto run = RunScript(kHeader + R"(show control 243
edit 2 0 4
show focus
control 547 on
show control 547
control 243 7.5
show control 243
show focus
control 243 0
show control 243
show control 544
control 544 4
show control 544
control 547 off
show control 544
control 544 0
)");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, Lines({
                           "control 243: disabled",
                           "focus: grid 0 2,0",
                           "control 547: on",
                           // Typed, then normalised when the field loses the focus back to the grid.
                           "control 243: 7",
                           "focus: grid 0 2,0",
                           "control 243: 1",
                           "control 544: 0",
                           "control 544: 4",
                           "control 544: disabled",
                       }));
    EXPECT_EQ(run.err, "error: 18: control: control 544 is disabled\n");
}

}  // namespace
}  // namespace pulsebook::test
