// Buttons by the words they show and controls by their names: `button Add`
// presses "Add        =>", `control repeat on` is `control 547 on`, and
// docs/scripting.md lists the very names the runner takes.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "tests/apps/scripts/script_fixture.h"

namespace pulsebook::test {
namespace {

// The same script with each `{A|B}` taken as A, then as B.
std::pair<std::string, std::string> Both(const std::string& text) {
    static const std::regex choice(R"(\{([^|}]*)\|([^}]*)\})");
    return {std::regex_replace(text, choice, "$1"), std::regex_replace(text, choice, "$2")};
}

TEST(ScriptNames, AButtonIsPressedByItsWordsWithBlanksAsOneAndArrowsLeftOut) {
    const auto [exact, words] = Both(R"(tab Pin / Register Actions
press 2 1
  pick RB0 RB1 RB2
  button {Add        =>|Add}
  pick RB1
  button {Remove <=|Remove}
  pick RB2
  button {Move Up|Move   Up}
  show control 261
  key Enter
show cells
button {Delete Row|Delete  Row}
)");
    const auto a = RunScript(exact), b = RunScript(words);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(b.out, a.out);
    // RB1 went back, RB2 moved up before RB0.
    EXPECT_NE(a.out.find("control 261: RB2\ncell 0,0: Time\ncell 0,1: RB2\ncell 0,2: RB0\ncell 0,3: Click"),
              std::string::npos)
        << a.out;
    // A word that is no button's is still refused, with the buttons there are.
    const auto none = RunScript("button Add\n");
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("error: 2: button: no button \"Add\" in the workbook dialog (buttons: "), std::string::npos)
        << none.err;
}

TEST(ScriptNames, AControlIsTakenByItsNameAsByItsId) {
    const auto [byId, byName] = Both(R"(tab Pin / Register Actions
control {547|repeat} on
control {243|repeat-delay} 5
show control 547
show control 243
tab Clock Stimulus
choose 1 1 RB0
press 1 5
control {483|begin-cycle} on
control {255|begin-cycles} 40
show control 255
show cells
)");
    const auto a = RunScript(byId), b = RunScript(byName);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(b.out, a.out);
    EXPECT_NE(a.out.find("control 547: on\ncontrol 243: 5\n"), std::string::npos) << a.out;
    const auto unknown = RunScript("control repaet on\n");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "error: 2: control: no control named \"repaet\" (docs/scripting.md lists them)\n");
}

// Where a script finds the window each name is in.
std::string OpenWindow(const std::string& window) {
    if (window == cli::kWorkbookWindow) return "";
    if (window == cli::kPickerWindow) return "tab Pin / Register Actions\npress 0 1\n";
    if (window == cli::kOpsWindow) return "button Advanced...\n";
    return "tab " + window + "\n";
}

TEST(ScriptNames, EveryNamedControlIsInItsWindow) {
    std::set<std::string> names;
    for (const cli::CScriptControlName& c : cli::ScriptControlNames()) {
        EXPECT_TRUE(names.insert(c.name).second) << "named twice: " << c.name;
        const auto run = RunScript(OpenWindow(c.window) + "show control " + std::to_string(c.id) + "\n");
        EXPECT_EQ(run.status, 0) << c.name << " in " << c.window << ": " << run.err;
        EXPECT_NE(run.out.find("control " + std::to_string(c.id) + ": "), std::string::npos) << c.name;
    }
}

TEST(ScriptNames, TheScriptingDocumentListsEveryNameTheRunnerTakes) {
    std::ifstream in(std::string(PULSEBOOK_SOURCE_DIR) + "/docs/scripting.md");
    ASSERT_TRUE(in) << "docs/scripting.md";
    static const std::regex row(R"(^\| `([a-z-]+)` \| (\d+) \| ([^|]+) \|$)");
    std::set<std::string> documented, named;
    for (std::string line; std::getline(in, line);)
        if (std::smatch m; std::regex_match(line, m, row))
            documented.insert(m[1].str() + " " + m[2].str() + " " + m[3].str());
    for (const cli::CScriptControlName& c : cli::ScriptControlNames())
        named.insert(std::string(c.name) + " " + std::to_string(c.id) + " " + c.window);
    EXPECT_EQ(documented, named);
}

}  // namespace
}  // namespace pulsebook::test
