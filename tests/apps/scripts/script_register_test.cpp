// Script commands on the Register Injection and Register Trace pages: rows made
// by two clicks, the browse button of the file column answered by `file` (the
// answer a full path, as a dialog gives it, shown relative to the project),
// and where the focus is after a refused move and Tab at the end of a row.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/apps/scripts/script_fixture.h"

namespace pulsebook::test {
namespace {

namespace fs = std::filesystem;

const std::string kFileDialog = "file-dialog: open: Text Files (*.txt)|All Files (*.*) -> ";

struct CRegisterPageCase {
    const char* caption;
    const char* call;  // what the default row sends for the file data/in.txt
};

const CRegisterPageCase kRegisterPages[] = {
    {"Register Injection", "        accessin(\"data/in.txt\", hex_mode, RCREG, true);"},
    {"Register Trace", "        accessout(\"data/in.txt\", hex_mode, TXREG);"},
};

TEST(ScriptRegisterPages, TheBrowseButtonTakesAFullPathAndShowsAFileInTheProjectRelativeToIt) {
    for (const CRegisterPageCase& page : kRegisterPages) {
        CScratchDir dir;
        fs::create_directories(dir.Path() / "project" / "data");
        dir.Write("project/data/in.txt", "01\n");
        // The script's folder relative to the current one, as `pulsebook script
        // sub/x.script` gives it: a dialog still answers with a full path.
        const std::string folder = fs::relative(dir.Path(), CurrentDirectory()).string();
        const fs::path real = fs::weakly_canonical(dir.Path());
        const auto run = RunProjectScript("project", std::string("tab ") + page.caption + R"(
press 1 1
press 1 1
file project/data/in.txt
press 1 5
show cells
file cancel
press 1 5
show cells
button Apply
file out.txt
press 1 5
show cells
)",
                                          folder);
        ASSERT_EQ(run.status, 0) << page.caption << ": " << run.err;
        const std::string outside = (real / "out.txt").string();
        EXPECT_EQ(run.Only("file-dialog"),
                  Lines({kFileDialog + (real / "project" / "data" / "in.txt").string(), kFileDialog + "cancel",
                         // After Apply moved into the project, still from the script's folder.
                         kFileDialog + outside}))
            << page.caption;
        // Cancel keeps the file; one outside the project is shown in full.
        EXPECT_EQ(run.Only("cell 1,5"),
                  Lines({"cell 1,5: data/in.txt", "cell 1,5: data/in.txt", "cell 1,5: " + outside}))
            << page.caption;
        // The testbench names the file as the cell does: Apply runs it from the project.
        EXPECT_EQ(run.Only(page.call), std::string(page.call) + "\n") << page.caption << "\n" << run.out;
    }
}

TEST(ScriptRegisterPages, ARowIsMadeByTheFirstClickBelowTheRowsAndEnteredByTheSecond) {
    for (const CRegisterPageCase& page : kRegisterPages) {
        const auto run = RunScript(std::string("tab ") + page.caption + R"(
show page
show focus
press 1 1
show focus
press 1 1
show focus
press 2 1
show focus
show cells
)");
        ASSERT_EQ(run.status, 0) << page.caption << ": " << run.err;
        // The tabs have the focus after the tab is chosen; the click that makes
        // the row puts the cursor on it; a row still browsing for its file lets
        // no new row be made below it.
        EXPECT_EQ(run.Only("page") + run.Only("focus"),
                  Lines({std::string("page: ") + page.caption, "focus: 356", "focus: grid 0 1,1", "focus: grid 0 1,1",
                         "focus: grid 0 1,1"}))
            << page.caption;
        EXPECT_EQ(run.Only("cell 1,5") + run.Only("cell 2,"), "cell 1,5: Browse for Filename\n") << page.caption;
    }
}

TEST(ScriptInjection, ARegisterConflictKeepsTheFocusInTheRowAndTabAtARowsEndGoesOn) {
    const auto run = RunScript(R"(tab Register Injection
press 1 1
press 1 1
choose 1 1 ADRESH
edit 1 5 a.txt
press 2 1
press 2 1
choose 2 1 ADRESH
move 2 5
show focus
edit 2 1 ADRESL
edit 2 5 b.txt
move 2 8
key Tab
show focus
move 3 8
key Tab
show focus
)");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, Lines({
                           "message: Stimulus: error: ADRESH is being used already. -> ok",
                           "focus: grid 0 2,1",
                           // Tab from a row with its file enters a new row...
                           "focus: grid 0 3,0",
                           // ...and from one still browsing for it, the workbook's "Advanced...".
                           "focus: 559",
                       }));
}

}  // namespace
}  // namespace pulsebook::test
