// Script commands on the Clock Stimulus page: the Begin and End groups worked
// by their controls' ids (radio buttons, the cycle count's edit box, the
// drop-down lists and the editable address box), the cells they write, the
// focus the controls hand back to the grid, and the groups following the row.
#include <gtest/gtest.h>

#include "tests/apps/scripts/script_fixture.h"

namespace pulsebook::test {
namespace {

// Row 1: RB0, low for 2 cycles and high for 3; Begin and End still empty.
const std::string kClock = R"(tab Clock Stimulus
choose 1 1 RB0
choose 1 2 Low
edit 1 3 2
edit 1 4 3
)";

TEST(ScriptClock, TheGroupsWriteTheBeginAndEndCellsThroughTheirControls) {
    const auto run = RunScript(kClock + R"(show control 481
press 1 5
show control 481
show control 255
control 483 on
show control 255
control 255 12x
show control 255
show cells
control 255 40
control 545 after last clock
show focus
press 1 6
control 489 on
control 523 1f4
show control 523
show focus
show cells
)");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.Only("control") + run.Only("focus"),
              Lines({
                  // Disabled until a click takes the Begin cell up, then "At Start".
                  "control 481: disabled",
                  "control 481: on",
                  "control 255: disabled",
                  // "Cycle" enables the count; a count that is no number stays in the box.
                  "control 255: ",
                  "control 255: 12x",
                  // The address typed is normalised when the box loses the focus.
                  "control 523: 01F4",
                  // Each box hands the focus back to the grid.
                  "focus: grid 0 1,5",
                  "focus: grid 0 1,6",
              }));
    EXPECT_EQ(run.Only("cell 1,5") + run.Only("cell 1,6"),
              Lines({"cell 1,5: 0 cyc", "cell 1,5: 40 cyc+", "cell 1,6: PC = 01F4"}));
}

TEST(ScriptClock, TheGroupsShowTheConditionsOfTheRowEntered) {
    const auto run = RunScript(kClock + R"(press 1 5
control 484 on
control 485 RA4
control 532 High
press 1 6
control 490 on
control 256 50
move 2 1
show control 484
show control 490
edit 1 5 x
show control 484
show control 485
show control 532
show control 490
show control 256
show control 544
show cells
control 484 off
)");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.Only("control"), Lines({
                                       // Row 2 has no conditions: both groups are off.
                                       "control 484: disabled",
                                       "control 490: disabled",
                                       // Back on row 1 (the Begin cell takes no typing): its conditions.
                                       "control 484: on",
                                       "control 485: RA4",
                                       "control 532: High",
                                       "control 490: on",
                                       "control 256: 50",
                                       "control 544: absolute time",
                                   }));
    EXPECT_EQ(run.Only("cell 1,5") + run.Only("cell 1,6"), Lines({"cell 1,5: RA4 is High", "cell 1,6: 50 cyc"}));
    EXPECT_EQ(run.err, "error: 25: control: control 484 is a radio button: on, not \"off\"\n");
}

TEST(ScriptClock, AGroupsControlsAreDisabledUntilItsCellIsTakenUp) {
    const auto run = RunScript(kClock + R"(press 1 5
control 483 on
control 545 never
)");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "error: 9: control: no item \"never\" in control 545 (items: absolute time|after last clock)\n");
    const auto off = RunScript(kClock + "control 488 on\n");
    EXPECT_EQ(off.status, 2);
    EXPECT_EQ(off.err, "error: 7: control: control 488 is disabled\n");
}

}  // namespace
}  // namespace pulsebook::test
