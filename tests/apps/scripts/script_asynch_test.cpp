// Script commands on the Asynch page: cell edits and picks through the page's
// rules, fires, refused moves with their messages, the keyboard, and the
// packet file's browse button.
#include <gtest/gtest.h>

#include "tests/apps/scripts/script_fixture.h"

namespace pulsebook::test {
namespace {

TEST(ScriptAsynch, EditsAndPicksGoThroughThePageRulesAndAPressFiresTheRow) {
    const auto run = RunScript(R"(show page
edit 1 1 RA0
choose 1 2 Pulse High
edit 1 3 12x
show cells
edit 1 3 5
choose 1 4 us
press 1 0
show cells
)");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The action fills in width and units; a width that is no number becomes 0.
    const std::string firstRow = Lines({"cell 1,1: RA0", "cell 1,2: Pulse High", "cell 1,3: 0", "cell 1,4: cyc"});
    const std::string fired = Lines({"cell 1,1: RA0", "cell 1,2: Pulse High", "cell 1,3: 5", "cell 1,4: us"});
    EXPECT_EQ(run.out, "page: Asynch\n" + AsynchTitles() + firstRow +
                           Lines({
                               "append:",
                               "testbench for\"demo8\" is",
                               "begin",
                               "process is",
                               "begin",
                               "report \"Asynchronous Stimulus Pulse High RA0 fired.\";",
                               "if RA0 == '0' then",
                               "RA0 <= '1';",
                               "wait for 5 us;",
                               "RA0 <= '0';",
                               "end if;",
                               "wait;",
                               "end process;",
                               "end testbench;",
                               "end-append",
                           }) +
                           AsynchTitles() + fired);
}

TEST(ScriptAsynch, ARefusedMoveShowsItsMessageAndEndsTheEdit) {
    const auto run = RunScript(R"(edit 1 1 RCREG
choose 1 2 Direct Message
move 2 1
show focus
edit 1 5 "hi"
move 2 1
edit 5 1 RB0
show focus
show cells
)");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, Lines({
                           "message: Stimulus: error: Message must be defined in the Comments column for \"Direct "
                           "Message\" Action. -> ok",
                           // The row's faulty cell is current again, its editor open.
                           "focus: grid 0 1,5",
                           // From an empty row the move below the rows in use goes to the first
                           // free row instead; the edit ends there.
                           "focus: grid 0 2,1",
                       }) + AsynchTitles() +
                           Lines({"cell 1,1: RCREG", "cell 1,2: Direct Message", "cell 1,5: \"hi\""}));
}

TEST(ScriptAsynch, KeysGoWhereTheKeyboardFocusIs) {
    const auto run = RunScript(R"(show focus
key Tab
show focus
key Tab
show focus
key Right
show focus
key F1
key Tab shift
show focus
key F1
edit 1 1 RB2
key Escape
)");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, Lines({
                           "focus: none",
                           // The workbook dialog's navigation: the tabs, then the page's grid.
                           "focus: 356",
                           "focus: grid 0 1,0",
                           "focus: grid 0 1,1",
                           // F1 in the grid and in the workbook dialog: the page's topic.
                           "help: 1307",
                           "focus: 1211",
                           "help: 1307",
                           // Escape in the grid is the workbook's Exit, which offers to save first.
                           "message: Stimulus: question: Do you want to save the current stimulus workbook? -> yes",
                           "file-dialog: save: Stimulus Workbook Files (*.sbs)|All Files (*.*) -> cancel",
                       }));
}

TEST(ScriptAsynch, CharactersAreTypedIntoTheCellThatHasTheFocus) {
    // "R", "X", Backspace, "A", "0", Enter: the typing begins the edit, Enter commits it.
    const auto run = RunScript(R"(move 1 1
char 82
char 88
char 8
char 65
char 48
show cells
char 13
show cells
)");
    ASSERT_EQ(run.status, 0) << run.err;
    // Until Enter the text is only in the editor; the commit runs the row's rules.
    EXPECT_EQ(run.out, AsynchTitles() + AsynchTitles() + "cell 1,1: RA0\n");
}

TEST(ScriptAsynch, ExitWithNoToSavingClearsAndClosesThePanel) {
    const auto run = RunScript(R"(edit 1 1 RB2
choose 1 2 Toggle
answer no
button Exit
show cells
)");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, Lines({"message: Stimulus: question: Do you want to save the current stimulus workbook? -> no",
                              "title: [Untitled]", "close-panel"}) +
                           AsynchTitles());
}

TEST(ScriptAsynch, TheBrowseButtonOfAFileMessageAsksForThePacketFile) {
    CScratchDir dir;
    dir.Write("packets.txt", "41 54\n\n0D 0A\n");
    const auto run = RunScript(R"(edit 1 1 RCREG
choose 1 2 File Message
move 1 5
key F2
file packets.txt
press 1 5
show cells
press 1 0
press 1 0
)",
                               dir.Path().string());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string path = (dir.Path() / "packets.txt").string();
    EXPECT_EQ(run.Only("file-dialog"), "file-dialog: open: Text Files (*.txt)|All Files (*.*) -> " + path + "\n");
    EXPECT_EQ(run.Only("cell 1,5"), "cell 1,5: " + path + "\n");
    // One packet per press, from the file chosen.
    EXPECT_EQ(run.Only("packet_RCREG_async__mf_"),
              Lines({"packet_RCREG_async__mf_1 := \"41 54\";", "packet_RCREG_async__mf_2 := \"0D 0A\";"}));
}

}  // namespace
}  // namespace pulsebook::test
