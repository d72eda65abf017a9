// The bash completion script: it offers what the binary's help lists, and
// completes words the way a user at a prompt sees it (run in a real bash).
#include <gtest/gtest.h>

#include <set>

#include "tests/apps/cli_run.h"

namespace pulsebook {
namespace {

using test::Quote;
using test::RunCli;

// Taken from the source tree by its full path, so the folder the tests start in does not matter.
const std::string kScript = std::string(PULSEBOOK_SOURCE_DIR) + "/apps/cli/pulsebook.bash";

// Runs `body` in bash after sourcing the script; its standard output.
std::string InBash(const std::string& body) {
    test::CScratchDir dir;
    dir.Write("run.sh", "source " + Quote(kScript) + "\n" + body + "\n");
    // Standard error joins the output, so a complaint from bash turns up among the words compared
    // instead of being lost. The exit status tested below is that of the last command in `body`.
    const std::string cmd = "bash " + Quote(dir.File("run.sh")) + " >" + Quote(dir.File("out")) + " 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << test::Slurp(dir.File("out"));
    return test::Slurp(dir.File("out"));
}

// Splits at white space and drops order and repeats; a candidate with a blank in it would count as
// several words. The lone empty line printf writes for an empty COMPREPLY gives an empty set.
std::set<std::string> Words(const std::string& text) {
    std::set<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.insert(w);
    return words;
}

// What completing the last of `words` offers.
std::set<std::string> Complete(const std::vector<std::string>& words, const std::string& cwd = ".") {
    std::string array;
    for (const auto& w : words) array += " " + Quote(w);
    // COMP_CWORD counts from 0, so {"pulsebook", "ch"} gives 1, the index of "ch". `words` must
    // not be empty, or size() - 1 wraps round.
    return Words(InBash("cd " + Quote(cwd) + "\nCOMP_WORDS=(" + array + ")\nCOMP_CWORD=" +
                        std::to_string(words.size() - 1) + "\n_pulsebook\nprintf '%s\\n' \"${COMPREPLY[@]}\""));
}

// The commands and each command's options, as --help lists them.
std::map<std::string, std::set<std::string>> HelpOptions() {
    std::map<std::string, std::set<std::string>> options;
    const auto top = RunCli({"--help"});
    std::istringstream lines(top.out.substr(top.out.find("Subcommands:")));
    std::string line;
    std::getline(lines, line);
    // A name stands after exactly two blanks; deeper lines are wrapped descriptions. Indexing the
    // map is enough to enter the command with an empty set, which the second pass fills.
    while (std::getline(lines, line))
        if (line.rfind("  ", 0) == 0 && line.size() > 2 && line[2] != ' ')
            options[line.substr(2, line.find(' ', 2) - 2)];
    for (auto& [command, names] : options) {
        std::istringstream help(RunCli({command, "--help"}).out);
        while (std::getline(help, line)) {
            if (line.rfind("  -", 0) != 0) continue;
            std::string flags = line.substr(2, line.find(' ', 2) - 2);
            // For "-o,--output" the first round inserts "-o" and moves `at` to 3; the second finds
            // no comma, inserts the rest and ends the loop by setting `at` to npos.
            for (size_t at = 0; at != std::string::npos;) {
                const size_t comma = flags.find(',', at);
                names.insert(flags.substr(at, comma == std::string::npos ? comma : comma - at));
                at = comma == std::string::npos ? comma : comma + 1;
            }
        }
    }
    return options;
}

TEST(CliCompletion, OffersEveryCommandAndOptionTheHelpLists) {
    const auto help = HelpOptions();
    // Without a least count, help text that no longer parses would leave the loop below with
    // little or nothing to compare.
    ASSERT_GE(help.size(), 7u);
    std::set<std::string> commands;
    for (const auto& [command, names] : help) {
        commands.insert(command);
        EXPECT_EQ(Words(InBash("_pulsebook_options " + command)), names) << command;
    }
    std::set<std::string> first = commands;
    // HelpOptions reads only the options of the subcommands, so those of the program itself are
    // added by hand.
    first.insert({"-h", "--help", "-V", "--version"});
    EXPECT_EQ(Complete({"pulsebook", ""}), first);
}

TEST(CliCompletion, CompletesWordsAndTheValuesOfOptions) {
    test::CScratchDir dir;
    dir.Write("dev.json", "{}");
    // The upper-case extension must be offered for --device too, while notes.txt appears in no
    // expected set.
    dir.Write("DEV2.JSON", "{}");
    dir.Write("demo.sbs", "");
    dir.Write("notes.txt", "");
    dir.Write("run.vcd", "");
    dir.Write("run.kdx", "");
    std::filesystem::create_directory(dir.File("devices"));
    const std::string d = dir.Path().string();
    struct Case {
        std::vector<std::string> words;
        std::set<std::string> offered;
    } cases[] = {
        {{"pulsebook", "ch"}, {"check"}},
        {{"pulsebook", "check", "--fo"}, {"--format"}},
        {{"pulsebook", "--quiet", "check", "w.sbs", "--format", ""}, {"text", "json"}},
        {{"pulsebook", "generate", "--answer", "n"}, {"no"}},
        {{"pulsebook", "signals", "--kind", "pi"}, {"picker-bit-field", "picker-register", "pin"}},
        {{"pulsebook", "fire", "w.sbs", "--row", ""}, {}},
        {{"pulsebook", "generate", "--device", d + "/"}, {d + "/dev.json", d + "/DEV2.JSON", d + "/devices"}},
        {{"pulsebook", "check", d + "/"}, {d + "/demo.sbs", d + "/run.kdx", d + "/devices"}},
        {{"pulsebook", "new", "--project", d + "/"}, {d + "/devices"}},
        // What each command writes: a dump for vcd, a testbench for generate.
        {{"pulsebook", "vcd", "w.sbs", "-o", d + "/"}, {d + "/run.vcd", d + "/devices"}},
        {{"pulsebook", "vcd", "w.sbs", "--output", d + "/"}, {d + "/run.vcd", d + "/devices"}},
        {{"pulsebook", "generate", "w.sbs", "-o", d + "/"}, {d + "/run.kdx", d + "/devices"}},
        {{"pulsebook", "help", "vc"}, {"vcd", "vcd-import"}},
    };
    // Completion runs inside the scratch folder, so a fallback to file names would show in the
    // --row case, which must offer nothing.
    for (const auto& c : cases) {
        std::string said;
        for (const auto& w : c.words) said += w + " ";
        EXPECT_EQ(Complete(c.words, d), c.offered) << said;
    }
}

}  // namespace
}  // namespace pulsebook
