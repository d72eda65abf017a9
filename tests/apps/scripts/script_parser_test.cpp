// Reading scripts: which lines hold commands, what each argument is, and the
// error a malformed line stops the script with, before anything runs.
#include <gtest/gtest.h>

#include "apps/cli/script_runner.h"

namespace pulsebook::cli {
namespace {

// The script's lines after a comment, a blank line and the device (lines 1-3).
std::variant<std::vector<CScriptLine>, CScriptError> ParseAfterDevice(const std::string& line) {
    // The three lines put in front make the line under test number 4. A line that parses therefore
    // gives two commands, the device's and its own.
    return CScriptRunner::Parse("# a script\n\ndevice d.json\n" + line);
}

// The messages are compared whole, usage text included. A number over 2147483647 is refused with
// that limit in the message, whether it is one too high or has twenty digits, so it never wraps
// round to some other row. In "edit 1 2 " the blank after the 2 is only the separator, so TEXT
// counts as missing; an empty text has to be written as "".
TEST(ScriptParser, MalformedLinesStopTheScriptWithTheLineAndWhatIsWrong) {
    // Shared by the three unknown-key cases. Names are matched with their case, so "tab" is
    // refused where "Tab" is a key, and A-Z stands for a single letter, so "AB" is none.
    const std::string keys = " (Tab, Escape, Delete, Insert, Enter, F1, F2, Up, Down, Left, Right, A-Z)";
    // The error is a std::string, not a const char*, because some cases join the key list to it at
    // run time.
    struct Case {
        const char* line;
        std::string error;
    } cases[] = {
        {"frobnicate 1", "unknown command \"frobnicate\""},
        {"Edit 1 2 x", "unknown command \"Edit\""},
        {"edit 1", "edit: COL is missing (edit ROW COL TEXT)"},
        {"edit 1 2", "edit: TEXT is missing (edit ROW COL TEXT)"},
        {"edit 1 2 ", "edit: TEXT is missing (edit ROW COL TEXT)"},
        {"edit -1 2 x", "edit: ROW must be a whole number from 0, not \"-1\" (edit ROW COL TEXT)"},
        {"move 1 2x", "move: COL must be a whole number from 0, not \"2x\" (move ROW COL)"},
        {"grid 2147483648", "grid: N must be at most 2147483647, not \"2147483648\" (grid N)"},
        {"edit 99999999999999999999 0 x",
         "edit: ROW must be at most 2147483647, not \"99999999999999999999\" (edit ROW COL TEXT)"},
        {"move 1 2 3", "move: unexpected \"3\" (move ROW COL)"},
        {"select 0 0 1", "select: COL2 is missing (select ROW1 COL1 ROW2 COL2)"},
        {"key", "key: NAME is missing (key NAME [shift] [ctrl])"},
        {"key Space", "key: unknown key \"Space\"" + keys},
        {"key tab", "key: unknown key \"tab\"" + keys},
        {"key AB", "key: unknown key \"AB\"" + keys},
        {"key Tab alt", "key: unexpected \"alt\" (key NAME [shift] [ctrl])"},
        {"key Tab shift shift", "key: \"shift\" is given twice (key NAME [shift] [ctrl])"},
        {"answer maybe", "answer: \"maybe\" is none of yes|no|cancel|ok (answer yes|no|cancel|ok)"},
        {"answer yes no", "answer: unexpected \"no\" (answer yes|no|cancel|ok)"},
        {"pick", "pick: NAME... is missing (pick NAME...)"},
        {"show",
         "show: one of cells|page|focus|state|clipboard|control is missing "
         "(show cells|page|focus|state|clipboard|control [ID])"},
        {"show control", "show control: ID is missing (show control ID)"},
        {"show control x",
         "show: ID must be a whole number from 0, not \"x\" "
         "(show cells|page|focus|state|clipboard|control [ID])"},
        {"show cells 2", "show cells: unexpected \"2\""},
        {"char", "char: CODE is missing (char CODE)"},
        {"tab", "tab: CAPTION is missing (tab CAPTION)"},
        {"clipboard", "clipboard: TEXT is missing (clipboard TEXT)"},
        {"mode", "mode: N is missing (mode N [PATH])"},
        {"mode new.sbs", "mode: N must be a whole number from 0, not \"new.sbs\" (mode N [PATH])"},
        {"control 243", "control: VALUE is missing (control NAME VALUE)"},
        {"device other.json", "device is given twice (switch-device changes it)"},
        {"project p", "project must come before device"},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseAfterDevice(c.line);
        // Null when the line was accepted. The ASSERT then ends the test before the pointer is
        // used, while a wrong line number or text only fails its own case and lets the loop go on.
        const auto* error = std::get_if<CScriptError>(&parsed);
        ASSERT_NE(error, nullptr) << c.line;
        EXPECT_EQ(error->line, 4) << c.line;
        EXPECT_EQ(error->what, c.error) << c.line;
    }
}

TEST(ScriptParser, TheDeviceComesFirstAfterAtMostOneProject) {
    struct Case {
        const char* script;
        int line;
        const char* error;
    } cases[] = {
        {"edit 1 1 x\ndevice d.json", 1, "there is no device yet: a script begins with device FILE"},
        {"project p\n# the device\nshow page\ndevice d.json", 3,
         "there is no device yet: a script begins with device FILE"},
        {"project p\nproject q\ndevice d.json", 2, "project is given twice"},
    };
    for (const Case& c : cases) {
        const auto parsed = CScriptRunner::Parse(c.script);
        const auto* error = std::get_if<CScriptError>(&parsed);
        ASSERT_NE(error, nullptr) << c.script;
        EXPECT_EQ(error->line, c.line) << c.script;
        EXPECT_EQ(error->what, c.error) << c.script;
    }
    EXPECT_TRUE(std::holds_alternative<std::vector<CScriptLine>>(CScriptRunner::Parse("project p\ndevice d.json")));
    // A script without commands needs no device: the rule only bites once there is a command to
    // run.
    EXPECT_TRUE(std::holds_alternative<std::vector<CScriptLine>>(CScriptRunner::Parse("# nothing to do\n\n")));
}

// A run of blanks or tabs separates words and numbers, but just one blank is dropped before the
// text, so "edit 1 2  lead" gives " lead" and trailing blanks stay. A carriage return at the end
// of the line is dropped. Only a bare "" means empty text; "x" keeps its quotes. A # inside the
// text is plain text, and \t after clipboard is still a backslash and a t here.
TEST(ScriptParser, ArgumentsAreWordsNumbersFlagsAndTheRestOfTheLineKeptExactly) {
    // In `text`, nullopt means that no text was given, as in "mode 2", which differs from the
    // empty string that "" gives. Flags are expected in the order written, not sorted.
    struct Case {
        const char* line;
        std::vector<int> numbers;
        std::vector<std::string> words;
        std::optional<std::string> text;
        std::vector<std::string> flags;
    } cases[] = {
        {"edit 1 2 a  b ", {1, 2}, {}, "a  b ", {}},
        {"edit 1 2  lead", {1, 2}, {}, " lead", {}},
        {"edit 1 2 \"\"", {1, 2}, {}, "", {}},
        {"edit 1 2 \"x\"", {1, 2}, {}, "\"x\"", {}},
        {"edit 1 2 #not a comment", {1, 2}, {}, "#not a comment", {}},
        {"   edit\t3\t 4\tx", {3, 4}, {}, "x", {}},
        {"edit 0 0 crlf\r", {0, 0}, {}, "crlf", {}},
        {"tab Pin / Register Actions", {}, {}, "Pin / Register Actions", {}},
        {"button Add        =>", {}, {}, "Add        =>", {}},
        {"key C ctrl shift", {}, {"C"}, std::nullopt, {"ctrl", "shift"}},
        {"key F1", {}, {"F1"}, std::nullopt, {}},
        {"mode 2", {2}, {}, std::nullopt, {}},
        {"mode 2 my work.sbs", {2}, {}, "my work.sbs", {}},
        {"pick RB0   RB1", {}, {"RB0", "RB1"}, std::nullopt, {}},
        {"show control 544", {544}, {"control"}, std::nullopt, {}},
        {"clipboard 1\\t2", {}, {}, "1\\t2", {}},
        {"file cancel", {}, {}, "cancel", {}},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseAfterDevice(c.line);
        const auto* lines = std::get_if<std::vector<CScriptLine>>(&parsed);
        // The message after << is evaluated only when the assertion fails, which is when the
        // variant does hold an error. Taken out of the ASSERT, std::get would throw for each line
        // that parses.
        ASSERT_NE(lines, nullptr) << c.line << ": " << std::get<CScriptError>(parsed).what;
        // Two commands, the device and the line under test. This has to hold before back() can be
        // taken as the tested line.
        ASSERT_EQ(lines->size(), 2u) << c.line;
        const CScriptLine& line = lines->back();
        EXPECT_EQ(line.number, 4) << c.line;
        EXPECT_EQ(line.numbers, c.numbers) << c.line;
        EXPECT_EQ(line.words, c.words) << c.line;
        EXPECT_EQ(line.text, c.text) << c.line;
        EXPECT_EQ(line.flags, c.flags) << c.line;
    }
}

TEST(ScriptParser, CommentAndBlankLinesHoldNoCommandButCountAsLines) {
    const auto lines = SplitScript("# one\n\n  \t\n   # indented comment\ndevice d.json\r\n  show page\nshow cells");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].number, 5);
    EXPECT_EQ(lines[0].command, "device");
    // The blank before the argument stays in `rest`, while the carriage return of the \r\n ending
    // is gone.
    EXPECT_EQ(lines[0].rest, " d.json");
    EXPECT_EQ(lines[1].number, 6);
    EXPECT_EQ(lines[1].command, "show");
    EXPECT_EQ(lines[2].number, 7);
    // The last line has no line feed and is still taken whole.
    EXPECT_EQ(lines[2].rest, " cells");
}

}  // namespace
}  // namespace pulsebook::cli
