// Script commands on the Advanced Pin / Register page: its two grids (0 the
// triggers, 1 the conditions) addressed by `grid`, the focus told among them,
// new rows entered on the second attempt, the trigger grid's condition list,
// and the Enable check box pressed.
#include <gtest/gtest.h>

#include "tests/apps/scripts/script_fixture.h"

namespace pulsebook::test {
namespace {

const std::string kHeader = "tab Advanced Pin / Register\n";

TEST(ScriptAdvanced, GridOneIsTheConditionsAndItsNamesAreTheTriggersChoices) {
    const auto run = RunScript(kHeader + R"(grid 1
choose 1 1 Bit
show cells
move 2 1
show focus
move 2 1
show focus
choose 2 1 Any
grid 0
show focus
move 1 2
show focus
choose 1 1 COND3
)");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.Only("cell 1,"),
              Lines({"cell 1,0: COND1", "cell 1,1: Bit", "cell 1,2: PORTA.RA", "cell 1,3: =", "cell 1,4: 00000000"}));
    EXPECT_EQ(run.Only("focus"), Lines({
                                     // The first move into a new row is refused: "Advanced..." has the focus.
                                     "focus: 559",
                                     "focus: grid 1 2,1",
                                     // Told among the page's grids, whichever the script addresses.
                                     "focus: grid 1 2,1",
                                     "focus: grid 0 1,2",
                                 }));
    EXPECT_EQ(run.err, "error: 15: choose: no item \"COND3\" in the list of cell 1,1 (items: COND1|COND2)\n");
}

TEST(ScriptAdvanced, APressOnTheEnableCellTicksAndClearsTheTrigger) {
    const auto run = RunScript(kHeader + R"(grid 1
edit 1 5 10
grid 0
choose 1 1 COND1
button Apply
press 1 0
button Apply
press 1 0
button Apply
)");
    ASSERT_EQ(run.status, 0) << run.err;
    // Choosing the condition ticks the box; each press flips it.
    EXPECT_EQ(run.Only("    COND1: process is") + run.Only("        wait for 10 ic;") + run.Only("attach-buf"),
              Lines({"    COND1: process is", "    COND1: process is", "        wait for 10 ic;",
                     "        wait for 10 ic;", "attach-buf:", "attach-buf:", "attach-buf:"}));
}

TEST(ScriptAdvanced, ThePickerOpensFromAnySignalTitleAndItsColumnsStayBeforeTheAddSignalsColumn) {
    const auto run = RunScript(kHeader + R"(press 0 5
  control 259 Pin Only
  pick RB0 RB1
  button Add        =>
  button OK
show cells
press 0 6
  pick RB1
  button Remove <=
  button OK
show cells
edit 1 7 0
)");
    EXPECT_EQ(run.status, 2);
    const std::string fixed = Lines({"cell 0,0: Enable", "cell 0,1: Condition", "cell 0,2: Type",
                                     "cell 0,3: Re-Arm Delay", "cell 0,4: Re-Arm Delay"});
    EXPECT_EQ(run.out, fixed + Lines({"cell 0,5: RB0", "cell 0,6: RB1", "cell 0,7: Click here to Add Signals"}) +
                           fixed + Lines({"cell 0,5: RB0", "cell 0,6: Click here to Add Signals"}));
    EXPECT_EQ(run.err,
              "error: 14: edit: cell 1,7 is outside grid 0 of \"Advanced Pin / Register\" (13 rows, 7 "
              "columns)\n");
}

}  // namespace
}  // namespace pulsebook::test
