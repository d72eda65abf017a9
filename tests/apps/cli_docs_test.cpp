// What the program says of itself and what its documents say agree: the
// commands --help lists are those of the README, the manual page and the
// completion script; the manual page names its environment; the README
// promises nothing that is already here.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "tests/apps/cli_run.h"

namespace pulsebook {
namespace {

using test::RunCli;
using test::Slurp;

const std::string kSource = PULSEBOOK_SOURCE_DIR;

std::set<std::string> HelpCommands() {
    const std::string help = RunCli({"--help"}).out;
    std::set<std::string> commands;
    std::istringstream lines(help.substr(help.find("Subcommands:\n") + 13));
    for (std::string line; std::getline(lines, line) && line.rfind("  ", 0) == 0;)
        commands.insert(line.substr(2, line.find(' ', 2) - 2));
    return commands;
}

// Every "pulsebook WORD" the README runs in its examples (code lines).
std::set<std::string> ReadmeCommands() {
    std::istringstream lines(Slurp(kSource + "/README.md"));
    static const std::regex run(R"(^build/apps/cli/pulsebook ([a-z][a-z-]*)( |$))");
    std::set<std::string> commands;
    bool code = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("```", 0) == 0) code = !code;
        if (std::smatch m; code && std::regex_search(line, m, run)) commands.insert(m[1]);
    }
    return commands;
}

std::set<std::string> CompletionCommands() {
    const std::string script = Slurp(kSource + "/apps/cli/pulsebook.bash");
    std::smatch m;
    EXPECT_TRUE(std::regex_search(script, m, std::regex("_pulsebook_commands=\"([^\"]*)\"")));
    std::set<std::string> commands;
    std::istringstream words(m[1].str());
    for (std::string w; words >> w;) commands.insert(w);
    return commands;
}

TEST(CliDocs, TheReadmeTheManualPageTheCompletionAndHelpListTheSameCommands) {
    const std::set<std::string> help = HelpCommands();
    ASSERT_GE(help.size(), 12u);
    EXPECT_TRUE(help.contains("help") && help.contains("vcd-import") && help.contains("script"));
    EXPECT_EQ(ReadmeCommands(), help);
    EXPECT_EQ(CompletionCommands(), help);
    const std::string man = PULSEBOOK_MAN_PAGE;
    if (man.empty()) GTEST_SKIP() << "no manual page in this build (help2man is not installed)";
    std::set<std::string> sections;
    std::istringstream lines(Slurp(man));
    static const std::regex section(R"(^\.SS ([a-z][a-z-]*)$)");
    for (std::string line; std::getline(lines, line);)
        if (std::smatch m; std::regex_match(line, m, section)) sections.insert(m[1]);
    EXPECT_EQ(sections, help);
}

TEST(CliDocs, TheManualPageNamesTheEnvironmentAndTheStatuses) {
    const std::string man = PULSEBOOK_MAN_PAGE;
    if (man.empty()) GTEST_SKIP() << "no manual page in this build (help2man is not installed)";
    const std::string page = Slurp(man);
    for (const char* word : {".B PULSEBOOK_THREADS", ".B SOURCE_DATE_EPOCH", "docs/scripting.md", "(script)", "(vcd)",
                             "(vcd-import)", "for check: the workbook"})
        EXPECT_NE(page.find(word), std::string::npos) << word;
}

TEST(CliDocs, TheReadmeCallsNothingThatIsHerePlanned) {
    const std::string readme = Slurp(kSource + "/README.md");
    EXPECT_EQ(readme.find("not yet here"), std::string::npos);
    EXPECT_NE(readme.find("docs/scripting.md"), std::string::npos);
    // The scripting reference lives in its document; the README points there.
    EXPECT_EQ(readme.find("| `control NAME VALUE` |"), std::string::npos);
}

}  // namespace
}  // namespace pulsebook
