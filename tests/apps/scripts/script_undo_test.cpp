// Undo and redo of what a user does on every page, driven as a user drives
// the window: each case makes a workbook, saves it, acts, saves, undoes the
// action's steps, saves, redoes them and saves again. The workbook after the
// undo is byte for byte the one before the action, and after the redo the one
// after it.
#include <gtest/gtest.h>

#include <string>

#include "platform/file_io.h"
#include "tests/apps/scripts/script_fixture.h"

namespace pulsebook::test {
namespace {

// Gives the sheet a column for RB0 through the picker, then two rows: time 5 with value 1 and time
// 8 with value 0. The actions count on rows 2 and 3 being filled and row 4 being free.
const std::string kTimetable = R"(tab Pin / Register Actions
press 2 1
  pick RB0
  button Add        =>
  button OK
edit 2 0 5
edit 2 1 1
edit 3 0 8
edit 3 1 0
)";

// Begin is left empty, so that the Begin group's action has something to change.
const std::string kClock = R"(tab Clock Stimulus
choose 1 1 RB0
choose 1 2 Low
edit 1 3 2
edit 1 4 3
)";

// Ends on grid 0. The trigger's check is pressed there without a grid command, while the
// condition's action goes to grid 1 itself.
const std::string kAdvanced = R"(tab Advanced Pin / Register
grid 1
edit 1 5 10
grid 0
choose 1 1 COND1
)";

// Needs no tab command, since a new script starts on the Asynch page.
const std::string kAsynch = R"(edit 1 1 RA0
choose 1 2 Pulse High
edit 1 3 5
)";

// The first click makes the row and the second enters it. The file must be filled in, because a
// row still browsing for its file lets no row be made below it.
const std::string kInjection = R"(tab Register Injection
press 1 1
press 1 1
choose 1 1 ADRESH
edit 1 5 a.txt
)";

const std::string kTrace = R"(tab Register Trace
press 1 1
press 1 1
choose 1 1 PORTB
edit 1 5 t.txt
)";

// Must stay below kInjection: strings at namespace scope in one source file are initialised from
// top to bottom.
const std::string kTwoInjections = kInjection + R"(press 2 1
press 2 1
choose 2 1 ADRESL
edit 2 5 b.txt
)";

// `steps` is how many undos take the whole action back. With another count the undo would stop
// inside the action or run on into the setup's own edits.
struct Case {
    const char* name;
    const std::string& setup;
    const char* action;
    int steps = 1;
};

// Several commands can be one step: a paste over two cells, a clear of four or a whole visit to
// the picker. Sort by Time takes two, because 30 is first typed above the 8 to give the sort
// something to move. The injection row also takes two, the click that makes it and the file's
// edit.
TEST(ScriptUndo, EveryUserActionUndoesToTheWorkbookBeforeAndRedoesToTheOneAfter) {
    const Case cases[] = {
        {"a typed cell", kTimetable, "edit 4 0 12\n"},
        {"a cell typed over", kTimetable, "edit 2 0 7\n"},
        {"a drop-down choice of the unit", kTimetable, "grid 1\nchoose 0 1 us\n"},
        {"Delete Row", kTimetable, "move 2 1\nbutton Delete Row\n"},
        {"Sort by Time", kTimetable, "edit 2 0 30\nsort-by-time\n", 2},
        {"a row dragged by its number", kTimetable, "drag-row 3 2\n"},
        {"a register row dragged", kTwoInjections, "drag-row 2 1\n"},
        {"a paste", kTimetable, "clipboard 9\t1\nselect 4 0 4 1\nkey V ctrl\n"},
        {"a clear", kTimetable, "select 2 0 3 1\nkey Delete\n"},
        {"the picker adds a column", kTimetable, "press 2 2\n  pick RB1\n  button Add        =>\n  button OK\n"},
        {"the picker removes a column", kTimetable, "press 0 1\n  control 261 RB0\n  button Remove <=\n  button OK\n"},
        {"the Repeat box", kTimetable, "control 547 on\n"},
        {"a clock row", kClock, "choose 2 1 RB1\n"},
        {"the Begin group", kClock, "press 1 5\ncontrol 483 on\n"},
        {"an Advanced condition", kAdvanced, "grid 1\nchoose 1 1 Bit\n"},
        {"an Advanced trigger's check", kAdvanced, "press 1 0\n"},
        {"an Asynch row", kAsynch, "edit 2 1 RA1\n"},
        {"an Asynch row deleted", kAsynch, "move 1 1\nbutton Delete Row\n"},
        {"the injection row-making click and its file", kInjection, "press 2 1\nedit 2 5 b.txt\n", 2},
        {"an injection file", kInjection, "edit 1 5 b.txt\n"},
        {"a trace register", kTrace, "choose 1 1 PORTC\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so a save that fails can't be hidden by the file of the case
        // before.
        CScratchDir dir;
        std::string undo, redo;
        for (int i = 0; i < c.steps; ++i) {
            undo += "undo\n";
            redo += "redo\n";
        }
        // All of it is one script, since the undo history lasts only as long as its run. This also
        // relies on save leaving that history in place.
        const auto run = RunScript(c.setup + "save before.sbs\n" + c.action + "save after.sbs\n" + undo +
                                       "save undone.sbs\n" + redo + "save redone.sbs\n",
                                   dir.Path().string());
        ASSERT_EQ(run.status, 0) << run.err;
        // An undo with nothing to take back only prints a line and leaves the status at 0, so the
        // check above would not notice it.
        EXPECT_EQ(run.Only("undo") + run.Only("redo"), "");  // every step was there to take back
        // A missing file reads as a text that no workbook equals, so it shows up as a failed
        // comparison.
        const auto read = [&](const char* name) {
            auto text = ReadWholeFile((dir.Path() / name).string());
            return text ? *text : std::string("(not written)");
        };
        const std::string before = read("before.sbs"), after = read("after.sbs");
        // Without a change the two comparisons below would hold even if undo and redo did nothing.
        ASSERT_NE(before, after) << "the action changed nothing";
        EXPECT_EQ(read("undone.sbs"), before);
        EXPECT_EQ(read("redone.sbs"), after);
    }
}

// Of the three undos after the typing, the last two empty both cells, so the second `show cells`
// prints neither. Two redos bring back the 5 and the 0; the cancelled 7 is no step to redo, so the
// third finds nothing.
TEST(ScriptUndo, NothingToUndoOrRedoSaysSoAndAnOpenEditIsTakenBackFirst) {
    const auto run = RunScript(R"(undo
redo
tab Pin / Register Actions
edit 2 0 5
move 3 0
char 55
undo
show state
show cells
undo
undo
show cells
redo
redo
redo
)");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.Only("undo") + run.Only("redo"),
              Lines({"undo: nothing to undo", "redo: nothing to redo", "redo: nothing to redo"}));
    // The typed 7 goes first (the editor is cancelled, the page's 0 stays),
    // then the 0 the page wrote when the editing began, then the 5.
    EXPECT_EQ(run.Only("cell 2,0") + run.Only("cell 3,0"), Lines({"cell 2,0: 5", "cell 3,0: 0"}));
}

// The edit before load and the one before mode 0 each leave a step that undo would take back if
// the history were kept. An answer stands before the command whose message it is for.
TEST(ScriptUndo, LoadAndNewLeaveNothingToUndo) {
    CScratchDir dir;
    const auto run = RunScript(kTimetable + R"(save w.sbs
edit 4 0 12
answer ok
load w.sbs
undo
edit 4 0 12
answer no
mode 0
undo
)",
                               dir.Path().string());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.Only("undo"), Lines({"undo: nothing to undo", "undo: nothing to undo"}));
}

}  // namespace
}  // namespace pulsebook::test
