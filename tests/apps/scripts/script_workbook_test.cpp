// Script commands of the workbook and the host: Apply and Remove with what the
// simulator is sent, Save As and Load with their own file dialogs, the host's
// workbook modes, device changes, paths taken from the script's folder, and
// the errors a run stops with.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "component/pulsebook_dlg.h"
#include "tests/apps/scripts/script_fixture.h"

namespace pulsebook::test {
namespace {

const std::string kTimetable = R"(tab Pin / Register Actions
press 2 1
  pick RB0
  button Add        =>
  button OK
edit 2 0 5
edit 2 1 1
)";

TEST(ScriptWorkbook, ApplyAndRemoveShowWhatTheSimulatorIsSentAndTheState) {
    // The state is shown before Apply, after it and after Remove. Watch the enabled buttons:
    // Remove is listed only while the applied flag is 1, whereas Apply stays enabled throughout.
    const auto run = RunScript(kTimetable + R"(show state
button Apply
show state
button Remove
show state
)");
    ASSERT_EQ(run.status, 0) << run.err;
    // The whole transcript is compared in order, so one extra line anywhere fails the test. The
    // row typed as 5 and 1 comes back as the wait for 5 ic and the assignment of '1' to RB0.
    EXPECT_EQ(run.out, Lines({
                           "state: applied 0",
                           "state: attached none",
                           "state: enabled Advanced...|Apply|Delete Row|Save|Exit|Help",
                           "attach-buf:",
                           "",
                           "configuration for \"demo8\" is",
                           "end configuration;",
                           "",
                           "",
                           "testbench for \"demo8\" is",
                           "begin",
                           "    process is",
                           "    begin",
                           "        wait for 5 ic;",
                           "        report \"Stimulus actions after 5 ic\";",
                           "        RB0 <= '1';",
                           "        wait;",
                           "    end process;",
                           "",
                           "end testbench;",
                           "",
                           "end-attach-buf",
                           "output: Synchronous stimulus applied successfully.",
                           "state: applied 1",
                           "state: attached none",
                           "state: enabled Advanced...|Apply|Remove|Delete Row|Save|Exit|Help",
                           "detach-buf",
                           "state: applied 0",
                           "state: attached none",
                           "state: enabled Advanced...|Apply|Delete Row|Save|Exit|Help",
                       }));
}

TEST(ScriptWorkbook, SaveAndLoadAnswerTheirOwnFileDialogsOnly) {
    CScratchDir dir;
    // queued.sbs waits in the queue while save brings its own name. The first load gets cancel for
    // its overwrite question and ends before a file dialog opens. Mode 5 saves once more and takes
    // queued.sbs, which shows that neither save nor the cancelled load used up or replaced the
    // queued name. The last load is answered ok and opens its dialog.
    const auto run = RunScript(kTimetable + R"(file queued.sbs
save saved.sbs
answer cancel
load saved.sbs
mode 5
answer ok
load saved.sbs
show cells
)",
                               dir.Path().string());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string saved = (dir.Path() / "saved.sbs").string();
    // Three kinds of line are picked out and joined, so the expected list is grouped by kind and
    // does not follow the order of events: each load asks its question before its dialog, yet the
    // questions stand after all the dialogs here.
    EXPECT_EQ(run.Only("file-dialog") + run.Only("message") + run.Only("output"),
              Lines({
                  // Save As takes its own file, ahead of the one queued before it.
                  "file-dialog: save: Stimulus Workbook Files (*.sbs)|All Files (*.*) -> " + saved,
                  // Save As again: the queued answer is next; the Load that was cancelled
                  // before its dialog left nothing behind.
                  "file-dialog: save: Stimulus Workbook Files (*.sbs)|All Files (*.*) -> " +
                      (dir.Path() / "queued.sbs").string(),
                  "file-dialog: open: Stimulus Workbook Files (*.sbs)|Stimulus Scenerio Files (*.stc)|All Files "
                  "(*.*) -> " +
                      saved,
                  "message: Stimulus: question: Loading will overwrite existing workbook. OK to proceed? -> cancel",
                  "message: Stimulus: question: Loading will overwrite existing workbook. OK to proceed? -> ok",
                  "output: Workbook \"" + saved + "\" loaded successfully.",
              }));
    // Row 2 holds the typed values again after the load. The comma in the pattern keeps out a row
    // such as 20.
    EXPECT_EQ(run.Only("cell 2,"), Lines({"cell 2,0: 5", "cell 2,1: 1"}));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "queued.sbs"));
}

// The applied line of a workbook saved applied: a load sets the flag (Remove
// follows it) and a save writes it back.
TEST(ScriptWorkbook, AWorkbookSavedAppliedLoadsApplied) {
    CScratchDir dir;
    const auto made = RunScript(kTimetable + "button Apply\nsave w.sbs\n", dir.Path().string());
    ASSERT_EQ(made.status, 0) << made.err;
    // The section's first line, for the path of a file to attach, is empty; the next is the
    // applied flag and & ends the section. It is checked in the file before anything is loaded, so
    // a later failure points to the load and not to the save.
    ASSERT_NE(dir.Read("w.sbs").find("## ADVANCEDKDX\r\n\r\n1\r\n&\r\n"), std::string::npos);
    // Nothing presses Apply in this run, so an applied state can only come from the file.
    const auto run = RunScript("load w.sbs\nshow state\nsave again.sbs\n", dir.Path().string());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.Only("state"), Lines({"state: applied 1", "state: attached none",
                                        "state: enabled Advanced...|Apply|Remove|Delete Row|Save|Exit|Help"}));
    // Both files must agree byte for byte, so a load followed by a save may change neither the
    // flag nor any other section.
    EXPECT_EQ(dir.Read("again.sbs"), dir.Read("w.sbs"));
}

// A name typed without a suffix gets the save dialog's default suffix, as in
// the desktop's dialog.
TEST(ScriptWorkbook, ASaveDialogAddsItsDefaultSuffix) {
    CScratchDir dir;
    // The name goes through the queue and the dialog's own Save button, not through the save
    // command with a name.
    const auto run = RunScript(kTimetable + "file out\nbutton Save\n", dir.Path().string());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string saved = (dir.Path() / "out.sbs").string();
    EXPECT_EQ(run.Only("file-dialog"),
              Lines({"file-dialog: save: Stimulus Workbook Files (*.sbs)|All Files (*.*) -> " + saved}));
    EXPECT_TRUE(std::filesystem::exists(saved));
    // The bare name is checked too, because a file written under both names would pass the line
    // above.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out"));
}

TEST(ScriptWorkbook, HostModesOpenAGivenWorkbookStartANewOneAndExit) {
    CScratchDir dir;
    const auto made = RunScript(kTimetable + "save w.sbs\n", dir.Path().string());
    ASSERT_EQ(made.status, 0) << made.err;
    // Mode 2 opens w.sbs, mode 0 starts a new workbook and mode 3 exits. The edit in row 9 makes
    // the workbook differ from its file, so mode 0 asks and gets the queued no. By then the
    // workbook is cleared, so mode 3 closes without a question and needs no answer.
    const auto run = RunScript(R"(mode 2 w.sbs
tab Pin / Register Actions
show cells
edit 9 0 90
answer no
mode 0
show cells
mode 3
)",
                               dir.Path().string());
    ASSERT_EQ(run.status, 0) << run.err;
    // Titles, questions and the close are grouped by kind. The second title is built with the
    // dialog's own PanelTitleOf, since the scratch folder's path is not known beforehand.
    EXPECT_EQ(run.Only("title") + run.Only("message") + run.Only("close"),
              Lines({// Open clears first; Exit clears too. The workbook was changed
                     // after it was read: New offers to save it.
                     "title: [Untitled]", "title: " + CPulsebookDlg::PanelTitleOf((dir.Path() / "w.sbs").string()),
                     "title: [Untitled]", "title: [Untitled]",
                     "message: Stimulus: question: Do you want to save the current stimulus workbook " +
                         (dir.Path() / "w.sbs").string() + "? -> no",
                     "close-panel"}));
    // The cells are shown twice, after the open and after New, but row 2 is listed once: the
    // second listing has no such cells.
    EXPECT_EQ(run.Only("cell 2,"), Lines({"cell 2,0: 5", "cell 2,1: 1"})) << "loaded once, then cleared";
}

TEST(ScriptWorkbook, AWorkbookThatNamesAKdxFileAttachesItUntilNewDetachesIt) {
    CScratchDir dir;
    const auto made = RunScript(kTimetable + "save w.sbs\n", dir.Path().string());
    ASSERT_EQ(made.status, 0) << made.err;
    std::string workbook = dir.Read("w.sbs");
    // The keyword line with an empty line after it: the saved workbook names no file yet.
    const std::string section = "## ADVANCEDKDX\r\n\r\n";
    ASSERT_NE(workbook.find(section), std::string::npos);
    const std::string kdx = (dir.Path() / "run.kdx").string();
    // The path takes the place of the empty line only, so the lines that follow it in the section
    // keep their positions.
    workbook.replace(workbook.find(section), section.size(), "## ADVANCEDKDX\r\n" + kdx + "\r\n");
    dir.Write("w.sbs", workbook);
    dir.Write("run.kdx", "testbench for \"demo8\" is\nbegin\nend testbench;\n");

    // Mode 2 attaches the named file by itself, without Apply, and mode 0 detaches it. The state
    // is shown after each.
    const auto run = RunScript(R"(mode 2 w.sbs
show state
answer no
mode 0
show state
)",
                               dir.Path().string());
    ASSERT_EQ(run.status, 0) << run.err;
    // Attached and applied are separate states: the flag stays 0 while the file is attached. Once
    // it is detached Apply is enabled again, but Remove is not, as nothing is applied.
    EXPECT_EQ(run.Only("attach") + run.Only("detach") + run.Only("state"),
              Lines({"attach: " + kdx, "detach", "state: applied 0", "state: attached " + kdx,
                     // Apply and Remove are off while the file runs in place of the workbook.
                     "state: enabled Advanced...|Delete Row|Save|Exit|Help", "state: applied 0", "state: attached none",
                     "state: enabled Advanced...|Apply|Delete Row|Save|Exit|Help"}));
}

TEST(ScriptWorkbook, EveryTabIsChosenByItsCaptionAndItsGridsAreNumberedInTabOrder) {
    struct Case {
        std::string caption;
        std::vector<std::string> titles;  // the first title of each grid, by number
    } cases[] = {
        {"Asynch", {"Fire"}},
        {"Pin / Register Actions", {"Time", "Time Units"}},
        {"Advanced Pin / Register", {"Enable", "Condition"}},
        {"Clock Stimulus", {"Label"}},
        {"Register Injection", {"Label"}},
        {"Register Trace", {"Label"}},
    };
    // Each caption gets a script of its own, which ends in an error on purpose so that the number
    // of grids is tested as well.
    for (const Case& c : cases) {
        std::string body = "tab " + c.caption + "\nshow page\n";
        std::vector<std::string> titles;
        // Grid numbers start at 0. For Pin / Register Actions the loop asks for grids 0 and 1,
        // whose first titles are Time and Time Units.
        for (size_t n = 0; n < c.titles.size(); ++n) {
            body += "grid " + std::to_string(n) + "\nshow cells\n";
            titles.push_back("cell 0,0: " + c.titles[n]);
        }
        const size_t count = c.titles.size();
        // The number one past the last grid must be refused; the error text then tells how many
        // grids the tab has.
        body += "grid " + std::to_string(count) + "\n";
        const auto run = RunScript(body);
        // Status 2 marks a run stopped by an error. What was printed before the stop stays in the
        // output, so the checks on it below still work.
        EXPECT_EQ(run.status, 2) << c.caption;
        EXPECT_EQ(run.Only("page"), "page: " + c.caption + "\n");
        EXPECT_EQ(run.Only("cell 0,0"), Lines(titles)) << c.caption;
        EXPECT_EQ(run.err, "error: " + std::to_string(4 + 2 * count) + ": grid: \"" + c.caption + "\" has no grid " +
                               std::to_string(count) + " (it has " + std::to_string(count) + ")\n");
    }
}

// A device file's warnings go into the transcript, for the first device and
// for one switched to.
TEST(ScriptWorkbook, ADeviceFilesWarningsAreInTheTranscript) {
    CScratchDir dir;
    std::string device = dir.Read(DevicePath("demo8"));
    // The text holds the line breaks and indentation of the device file. If that layout changes,
    // the assertion below stops the test before replace is called with a position that was not
    // found.
    const std::string wide = "\"name\": \"PORTB.RB\",\n      \"type\": 101,\n      \"width\": 8";
    ASSERT_NE(device.find(wide), std::string::npos);
    device.replace(device.find(wide), wide.size(), "\"name\": \"PORTB.RB\", \"type\": 101, \"width\": 4");
    dir.Write("narrow.json", device);
    // The same narrowed file is the run's first device and the one switched to, so one script
    // covers both ways a device is loaded.
    const auto run =
        RunScript("switch-device " + dir.File("narrow.json") + "\n", dir.Path().string(), dir.File("narrow.json"));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string line = "warning: " + dir.File("narrow.json") + ": key \"fields[3].width\": the field PORTB.RB " +
                             "has 4 bits, fewer than the 8 of its register PORTB: the register's values lose their " +
                             "upper bits";
    // One line for each of the two loads. The status above is still 0, since a warning does not
    // stop a run.
    EXPECT_EQ(run.Only("warning"), Lines({line, line}));
}

TEST(ScriptWorkbook, ADeviceSwitchWithStimulusAsksToSaveAndClears) {
    // The device path stands between two raw strings. The first ends with the blank after
    // switch-device and the second begins with the line break, so command and path form one script
    // line.
    const auto run = RunScript(kTimetable + R"(answer no
switch-device )" + DevicePath("demo16") +
                               R"(
show cells
event 4
switch-device none.json
)");
    EXPECT_EQ(run.status, 2);
    // There is one question for two switches: the second fails on its file without asking.
    EXPECT_EQ(run.Only("message") + run.Only("title"),
              Lines({"message: Stimulus: question: Device has changed and Stimulus will be reset. Do you want to "
                     "save the current Stimulus workbook? -> no",
                     "title: [Untitled]"}));
    // Row 0 is back to the titles of an empty table; the RB0 column went with the old device's
    // stimulus.
    EXPECT_EQ(run.Only("cell 0,"), Lines({"cell 0,0: Time", "cell 0,1: Click here to Add Signals"}));
    EXPECT_EQ(run.err, "error: 13: switch-device: none.json: No such file or directory\n");
}

TEST(ScriptWorkbook, PathsComeFromTheScriptFolderAlsoAfterApplyInAProject) {
    CScratchDir dir;
    std::filesystem::create_directories(dir.Path() / "project");
    // The script brings its own project and device commands, with project first, so it goes
    // straight to a CScriptRunner and not through RunScript, which begins with a device.
    const std::string script =
        "project project\ndevice " + DevicePath("demo8") + "\n" + kTimetable + "button Apply\nsave here.sbs\n";
    std::ostringstream out, err;
    const std::string cwd = CurrentDirectory();
    int status = -1;
    {
        // The inner block ends the runner's life before the checks, so the current directory is
        // compared after its destructor has run too.
        cli::CScriptRunner runner(dir.Path().string(), out);
        status = runner.Run(script, err);
    }
    // EXPECT and not ASSERT: on a failure the test must still reach the next line, which puts the
    // directory back for other tests in the same process.
    EXPECT_EQ(CurrentDirectory(), cwd) << "Apply moves no current directory";
    SetCurrentDirectory(cwd);
    ASSERT_EQ(status, 0) << err.str();
    // here.sbs is a relative name. It must land in the script's folder, also when a project in a
    // subfolder has been applied before the save.
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "here.sbs"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "project" / "here.sbs"));
}

TEST(ScriptWorkbook, CommandsThatCannotBeCarriedOutStopTheRunWithTheirLine) {
    struct Case {
        // One or more commands, of which the last must fail. Rows and columns count from 0, so in
        // a grid of 14 rows and 6 columns row 14 and column 6 are the first ones outside.
        std::string body;
        std::string error;
    } cases[] = {
        {"button Nope",
         "button: no button \"Nope\" in the workbook dialog (buttons: "
         "Advanced...|Apply|Remove|Delete Row|Save|Exit|Help)"},
        {"button Remove", "button: button \"Remove\" is disabled"},
        {"tab Clock",
         "tab: no tab \"Clock\" (tabs: Asynch|Pin / Register Actions|Advanced Pin / Register|"
         "Clock Stimulus|Register Injection|Register Trace)"},
        {"edit 14 0 x", "edit: cell 14,0 is outside grid 0 of \"Asynch\" (14 rows, 6 columns)"},
        // Any row a number can say is measured against the sheet's size.
        {"edit 2147483647 0 x", "edit: cell 2147483647,0 is outside grid 0 of \"Asynch\" (14 rows, 6 columns)"},
        {"move 1 1234567890", "move: cell 1,1234567890 is outside grid 0 of \"Asynch\" (14 rows, 6 columns)"},
        {"select 1 1 1 6", "select: cell 1,6 is outside grid 0 of \"Asynch\" (14 rows, 6 columns)"},
        {"choose 1 1 RZ9",
         "choose: no item \"RZ9\" in the list of cell 1,1 (items: RA0|RA1|RA2|RA3|RA4|RA5|RB0|"
         "RB1|RB2|RB3|RB4|RB5|RB6|RB7|RC0|RC1|RC2|RC3|RC4|RC5|RC6|RC7|MCLR|RCREG|SSPBUF)"},
        {"tab Pin / Register Actions\nchoose 2 0 1", "choose: cell 2,0 has no list"},
        {"pick RB0", "pick: no dialog is open"},
        {"grid 1", "grid: \"Asynch\" has no grid 1 (it has 1)"},
        {"control 9999 on", "control: no control 9999 in \"Asynch\" or the workbook dialog"},
        {"tab Pin / Register Actions\ncontrol 547 maybe",
         "control: control 547 is a check box: on or off, not "
         "\"maybe\""},
        {"control 356 Clock", "control: no tab \"Clock\" in control 356"},
        {"control 557 x", "control: control 557 takes no value (use button, or the grid's commands)"},
        {"show control 1", "show: no control 1 in \"Asynch\" or the workbook dialog"},
    };
    for (const Case& c : cases) {
        // The appended show page is a probe: it would print a line if the run went on after the
        // failing command, so the empty output proves the stop.
        const auto run = RunScript(c.body + "\nshow page\n");
        EXPECT_EQ(run.status, 2) << c.body;
        EXPECT_EQ(run.out, "") << c.body;
        const int line = 2 + static_cast<int>(std::count(c.body.begin(), c.body.end(), '\n'));
        EXPECT_EQ(run.err, "error: " + std::to_string(line) + ": " + c.error + "\n") << c.body;
    }
    const auto device = RunScript("", {}, "none.json");
    EXPECT_EQ(device.status, 2);
    EXPECT_EQ(device.err, "error: 1: device: none.json: No such file or directory\n");
}

// ---------------------------------------------------------------- the command

struct CProcess {
    // An exit status is never negative, so -1 stands for a command that did not exit normally.
    int status = -1;
    std::string out, err;
};

// Runs the real binary's script command with input on its standard input and collects status,
// output and errors from files in a scratch folder. args goes into the shell line as it is: the
// caller puts the quotes around a path and passes - to have the script read from standard input.
CProcess RunCommand(const std::string& args, const std::string& input) {
    CScratchDir io;
    io.Write("in", input);
    // A command that hangs is killed after 60 seconds. It then ends with neither 0 nor 2, the
    // statuses the tests expect, so a hang shows as a failure and does not block the test run.
    const std::string cmd = std::string("timeout -s KILL 60 '") + PULSEBOOK_CLI + "' script " + args + " <'" +
                            io.File("in") + "' >'" + io.File("out") + "' 2>'" + io.File("err") + "'";
    const int raw = std::system(cmd.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, io.Read("out"), io.Read("err")};
}

TEST(ScriptCommand, ReadsAFileOrStandardInputAndStopsWithStatusTwo) {
    const std::string script = "device " + DevicePath("demo8") + "\nshow page\n";
    const auto piped = RunCommand("-", script);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, "page: Asynch\n");
    EXPECT_EQ(piped.err, "");

    // The first two lines are good and show page would print, but the whole script is checked
    // before it runs, so the output stays empty. An error met while running, such as a grid that
    // does not exist, leaves the earlier output in place.
    const auto wrong = RunCommand("-", script + "show pages\n");
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.out, "") << "a malformed line stops the script before it runs";
    EXPECT_EQ(wrong.err,
              "error: 3: show: \"pages\" is none of cells|page|focus|state|clipboard|control "
              "(show cells|page|focus|state|clipboard|control [ID])\n");

    CScratchDir dir;
    dir.Write("s.script", script);
    // Standard input is empty here, so the page line can only come from the script file.
    const auto file = RunCommand("'" + dir.File("s.script") + "'", "");
    EXPECT_EQ(file.status, 0);
    EXPECT_EQ(file.out, "page: Asynch\n");

    const auto missing = RunCommand("'" + dir.File("none.script") + "'", "");
    EXPECT_EQ(missing.status, 2);
    // A script that cannot be read has no line to name, so the message starts with the program's
    // name and not with error and a number.
    EXPECT_EQ(missing.err,
              "pulsebook: cannot read the script " + dir.File("none.script") + ": No such file or directory\n");
}

// A script is read as any input: what is no regular file is refused with the
// reason before anything is read from it, so nothing hangs or fills memory.
TEST(ScriptCommand, AScriptThatIsNoRegularFileIsRefusedWithTheReason) {
    CScratchDir dir;
    // Nothing ever writes to this FIFO, so an ordinary open for reading would wait until the time
    // limit kills the command.
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    std::filesystem::create_directories(dir.File("folder"));
    // /dev/zero never ends, so reading it whole would never finish. Each case must give its own
    // reason, which shows that the kind of file was looked at.
    const std::pair<std::string, std::string> cases[] = {
        {dir.File("fifo"), "is a FIFO, not a regular file"},
        {"/dev/zero", "is a character device, not a regular file"},
        {dir.File("folder"), "Is a directory"},
    };
    for (const auto& [path, reason] : cases) {
        const auto run = RunCommand("'" + path + "'", "");
        EXPECT_EQ(run.status, 2) << path;
        EXPECT_EQ(run.out, "") << path;
        EXPECT_EQ(run.err, "pulsebook: cannot read the script " + path + ": " + reason + "\n");
    }
}

}  // namespace
}  // namespace pulsebook::test
