// The command line's conventions. Every command accepts any word while it is
// parsed (CLI11's extras), so that a word it does not know is reported here,
// by name, with the command it was given to; the parser's own errors are
// reworded into the same one-line form. Validators check the text of a value
// before it is converted, so a range error says the range, whatever the value.
#include "apps/cli/conventions.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <filesystem>
#include <ostream>

#include <nlohmann/json.hpp>

#include "apps/cli/commands.h"
#include "files/workbook_file.h"
#include "resources/version.h"

namespace pulsebook::cli {

namespace {

std::string Quoted(const std::string& word) { return "\"" + word + "\""; }

bool IsOptionWord(const std::string& arg) {
    // "-" names standard input or output; "-3" is a value (the range check says so).
    return arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
}

// "--name=value" names the option "--name".
std::string OptionName(const std::string& arg) {
    const size_t equals = arg.find('=');
    return arg.starts_with("--") && equals != std::string::npos ? arg.substr(0, equals) : arg;
}

std::vector<CLI::App*> AllCommands(CLI::App& app) {
    return app.get_subcommands([](CLI::App*) { return true; });
}

// The command `argv` names, or null; `word` gets the first word after the
// program's own options (the command's name, or the unknown word in its place).
CLI::App* NamedCommand(CLI::App& app, int argc, const char* const* argv, std::string& word, int& at) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (IsOptionWord(arg)) {
            // An option the program has comes before the command; any other is told when parsed.
            if (app.get_option_no_throw(OptionName(arg))) continue;
            return nullptr;
        }
        word = arg;
        at = i;
        for (CLI::App* cmd : AllCommands(app))
            if (cmd->get_name() == arg) return cmd;
        return nullptr;
    }
    return nullptr;
}

// The first option word before the command that the program itself does
// not have ("--device" in "pulsebook --device FILE generate"); nothing when
// there is none.
std::optional<std::string> OptionBeforeCommand(CLI::App& app, int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--" || !IsOptionWord(arg)) return std::nullopt;
        if (!app.get_option_no_throw(OptionName(arg))) return OptionName(arg);
    }
    return std::nullopt;
}

// Every name an option of `cmd` is given by: "-o", "--output", ...
std::vector<std::string> OptionNames(const CLI::App& cmd) {
    std::vector<std::string> names;
    for (const CLI::Option* opt : cmd.get_options()) {
        for (const std::string& s : opt->get_snames()) names.push_back("-" + s);
        for (const std::string& l : opt->get_lnames()) names.push_back("--" + l);
    }
    return names;
}

// The first word after the command's name that looks like an option the
// command does not have, before "--" ends its options. The value of an
// option that takes one is no option, whatever it looks like.
struct CUnknownOption {
    std::string name;  // as the user would look it up: "--devic", "-x"
    std::string word;  // the whole word given: "--devic=FILE", "-x.sbs"
};

std::optional<CUnknownOption> UnknownOption(const CLI::App& cmd, int argc, const char* const* argv, int from) {
    for (int i = from; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") return std::nullopt;
        if (!IsOptionWord(arg)) continue;
        const std::string name = OptionName(arg);
        const CLI::Option* opt = nullptr;
        // Short options may be run together ("-qo FILE"): the first one decides.
        if (name.starts_with("--"))
            opt = cmd.get_option_no_throw(name);
        else
            opt = cmd.get_option_no_throw(name.substr(0, 2));
        if (!opt) return CUnknownOption{name.starts_with("--") ? name : name.substr(0, 2), arg};
        // "--device FILE", "-o FILE": the next word is the value; "--device=FILE", "-oFILE" hold theirs.
        const bool valueFollows = name == arg && (arg.starts_with("--") || arg.size() == 2);
        if (opt->get_items_expected_max() > 0 && valueFollows) ++i;
    }
    return std::nullopt;
}

// "NAME: must be ..." (a validator's text after the option's name) reads
// "NAME must be ..."; a value that is missing reads "NAME needs a value"; an
// option given twice, "NAME is given more than once". What the parser says in
// its own words otherwise is put in ours.
std::string Reworded(const CLI::Error& e) {
    std::string text = e.what();
    const size_t colon = text.find(": ");
    const std::string name = colon == std::string::npos ? std::string() : text.substr(0, colon);
    if (dynamic_cast<const CLI::ValidationError*>(&e) && colon != std::string::npos &&
        text.compare(colon + 2, 5, "must ") == 0)
        return name + " " + text.substr(colon + 2);
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) && colon != std::string::npos) {
        if (text.find(" missing", colon) != std::string::npos ||
            text.find("Expected at least", colon) != std::string::npos)
            return name + " needs a value";
        if (text.find("At Most", colon) != std::string::npos) return name + " is given more than once";
        return name + " takes a different number of values";
    }
    if (dynamic_cast<const CLI::ExcludesError*>(&e)) {
        const size_t excludes = text.find(" excludes ");
        if (excludes != std::string::npos)
            return text.substr(0, excludes) + " and " + text.substr(excludes + 10) + " cannot be given together";
    }
    if (dynamic_cast<const CLI::ConversionError*>(&e) || dynamic_cast<const CLI::ValidationError*>(&e))
        return (name.empty() ? std::string("a value") : name) + " has a value it cannot take";
    if (dynamic_cast<const CLI::ExtrasError*>(&e)) return "unexpected arguments";
    return text;
}

}  // namespace

size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::optional<std::string> Nearest(const std::string& word, const std::vector<std::string>& candidates) {
    // Two edits at most, and fewer than half the word's letters: "genrate",
    // "--devic", "chek"; not "x" for "-o".
    const size_t letters = word.size() - std::min(word.find_first_not_of('-'), word.size());
    const size_t most = std::min<size_t>(2, (letters - 1) / 2);
    std::optional<std::string> best;
    size_t bestDistance = most + 1;
    for (const std::string& c : candidates)
        if (const size_t d = EditDistance(word, c); d < bestDistance) {
            best = c;
            bestDistance = d;
        }
    return best;
}

std::string UnknownText(const char* what, const std::string& word, const std::vector<std::string>& candidates) {
    std::string text = std::string("unknown ") + what + " " + Quoted(word);
    if (const auto near = Nearest(word, candidates)) text += " (did you mean " + Quoted(*near) + "?)";
    return text;
}

std::vector<std::string> CommandNames(CLI::App& app) {
    std::vector<std::string> names;
    for (CLI::App* cmd : AllCommands(app)) names.push_back(cmd->get_name());
    return names;
}

std::string FailureLine(const CLI::App* app, const CLI::Error& e) {
    std::string name = app ? app->get_name() : std::string();
    for (const CLI::App* p = app ? app->get_parent() : nullptr; p; p = p->get_parent())
        name = p->get_name() + " " + name;
    return name + ": " + Reworded(e) + "; see " + name + " --help\n";
}
CLI::Validator WholeNumberFromOne(unsigned long long most) {
    return CLI::Validator(
        [most](std::string& text) -> std::string {
            const bool negative = !text.empty() && text[0] == '-';
            const std::string_view digits = std::string_view(text).substr(negative ? 1 : 0);
            unsigned long long value = 0;
            const char* end = digits.data() + digits.size();
            const auto [stop, error] = std::from_chars(digits.data(), end, value);
            if (digits.empty() || stop != end || (error != std::errc() && error != std::errc::result_out_of_range))
                return "must be a whole number, 1 or more, not " + Quoted(text);
            if (negative || (error == std::errc() && value < 1)) return "must be 1 or more";
            if (error == std::errc::result_out_of_range || value > most)
                return "must be at most " + std::to_string(most);
            return {};
        },
        "");
}

CLI::Validator ExistingFileArgument() {
    return CLI::Validator(
        [](std::string& path) -> std::string {
            std::error_code ec;
            // Something that is there and no folder passes: the reader says
            // why a FIFO or a device is no file it reads.
            if (std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec)) return {};
            return "must name a file that exists, not " + Quoted(path);
        },
        "");
}

CLI::Validator ExistingFolderArgument() {
    return CLI::Validator(
        [](std::string& path) -> std::string {
            std::error_code ec;
            if (std::filesystem::is_directory(path, ec)) return {};
            return "must name a folder that exists, not " + Quoted(path);
        },
        "");
}

CLI::Validator OneOf(std::vector<std::string> words) {
    return CLI::Validator(
        [words = std::move(words)](std::string& text) -> std::string {
            for (const auto& w : words)
                if (text == w) return {};
            std::string spoken;
            for (size_t i = 0; i < words.size(); ++i)
                spoken += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
            return "must be " + spoken + ", not " + Quoted(text);
        },
        "");
}

std::string HelpFooter(const std::string& command) {
    struct CHelpText {
        const char* command;
        const char* examples;  // one or two command lines
        const char* status;    // what each exit status means for the command
    };
    static constexpr const char* kUsual =
        "0 done; 1 the operation failed or produced nothing (the reason on standard error); 2 bad usage or a device "
        "file that cannot be read";
    static const CHelpText texts[] = {
        {"generate",
         "pulsebook generate demo.sbs --device demo8.json\n"
         "pulsebook generate demo.sbs --device demo8.json -o - --quiet > demo.kdx",
         kUsual},
        {"fire", "pulsebook fire demo.sbs --row 3 --row 4 --times 2 --device demo8.json", kUsual},
        {"resave",
         "pulsebook resave old.sbs new.sbs --device demo8.json\npulsebook resave old.sbs - --device demo8.json",
         kUsual},
        {"import",
         "pulsebook import pins.sti --device demo8.json\n"
         "pulsebook import regs.ssti --into run.kdx --save run.sbs --device demo8.json",
         kUsual},
        {"script", "pulsebook script pinreg.script\npulsebook script - < pinreg.script",
         "0 the script ran to its end (whatever the component said); 2 a script error, its line on standard error"},
        {"signals", "pulsebook signals --device demo8.json --kind pin", kUsual},
        {"new", "pulsebook new empty.sbs --device demo8.json --force", kUsual},
        {"check",
         "pulsebook check demo.sbs --device demo8.json\npulsebook check run.kdx --device demo8.json --format json",
         "0 nothing found; 1 findings; 2 the workbook could not be loaded, bad usage or a device file that cannot "
         "be read"},
        {"vcd",
         "pulsebook vcd demo.sbs --device demo8.json -o demo.vcd\npulsebook vcd demo.sbs --device demo8.json --cycles 5000",
         kUsual},
        {"vcd-import", "pulsebook vcd-import capture.vcd demo.sbs --device demo8.json --map CH0=RB0", kUsual},
        {"run",
         "pulsebook run demo.sbs --device demo8.json --cycles 500\n"
         "pulsebook run demo.sbs --device demo8.json --time '2 ms' --vcd run.vcd",
         "0 done; 1 the testbench was refused or an error stopped the run; 2 bad usage or a device file that "
         "cannot be read"},
        {"help", "pulsebook help\npulsebook help generate", "0 done; 2 no such command"},
    };
    for (const CHelpText& t : texts)
        if (command == t.command) {
            std::string examples;
            for (std::string_view rest = t.examples; !rest.empty();) {
                const size_t end = std::min(rest.find('\n'), rest.size());
                examples += "  " + std::string(rest.substr(0, end)) + "\n";
                rest.remove_prefix(std::min(end + 1, rest.size()));
            }
            return "Examples:\n" + examples + "\nExit status: " + t.status + ".";
        }
    return "Exit status: " + std::string(kUsual) + ".";
}

std::optional<int> ParseCommandLine(CLI::App& app, int argc, const char* const* argv, std::ostream& out,
                                    std::ostream& err) {
    const std::string program = app.get_name();
    app.allow_extras();
    app.failure_message(FailureLine);
    for (CLI::App* cmd : AllCommands(app)) cmd->allow_extras();

    std::string word;
    int at = 0;
    CLI::App* named = NamedCommand(app, argc, argv, word, at);
    auto fail = [&](const CLI::App* where, const std::string& text) -> int {
        const std::string name = where ? program + " " + where->get_name() : program;
        err << name << ": " << text << "; see " << name << " --help\n";
        return kExitUsage;
    };
    if (!named && !word.empty()) return fail(nullptr, UnknownText("command", word, CommandNames(app)));
    // A command's option given before the command is told as such, not as
    // the option the command then lacks.
    if (const auto early = OptionBeforeCommand(app, argc, argv)) {
        bool commandsHaveIt = false;
        for (CLI::App* cmd : AllCommands(app)) commandsHaveIt = commandsHaveIt || cmd->get_option_no_throw(*early);
        return fail(nullptr, commandsHaveIt ? *early + " goes after the command (pulsebook COMMAND " + *early + " ...)"
                                            : UnknownText("option", *early, OptionNames(app)));
    }
    // An option the command does not know is the first thing wrong, before
    // what it then lacks ("--devic FILE" leaves --device missing).
    if (named)
        if (const auto unknown = UnknownOption(*named, argc, argv, at + 1)) {
            std::string text = UnknownText("option", unknown->name, OptionNames(*named));
            std::error_code ec;
            if (std::filesystem::exists(unknown->word, ec))
                text += " (the file " + Quoted(unknown->word) + " goes after --)";
            return fail(named, text);
        }

    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {  // --help, --version
        app.exit(e, out, err);
        return kExitOk;
    } catch (const CLI::ParseError& e) {
        err << FailureLine(named ? named : &app, e);
        return kExitUsage;
    }

    // "--" ends the options: what follows it is taken as arguments, and it is no word of its own.
    auto extras = [](const CLI::App& from) {
        std::vector<std::string> words;
        for (const std::string& w : from.remaining())
            if (w != "--") words.push_back(w);
        return words;
    };
    if (const auto extra = extras(app); !extra.empty())
        return fail(nullptr, IsOptionWord(extra[0]) ? UnknownText("option", extra[0], OptionNames(app))
                                                    : UnknownText("command", extra[0], CommandNames(app)));
    const auto chosen = app.get_subcommands();
    if (chosen.empty()) return fail(nullptr, "a command is required");
    if (const auto extra = extras(*chosen[0]); !extra.empty())
        return fail(chosen[0], IsOptionWord(extra[0]) ? UnknownText("option", extra[0], OptionNames(*chosen[0]))
                                                      : "unexpected argument " + Quoted(extra[0]));
    return std::nullopt;
}

void UseHelpConventions(CLI::App& app) {
    // One placeholder style: FILE, DIR, N, and words for the rest.
    auto formatter = app.get_formatter();
    for (const char* number : {"INT", "UINT", "UINT:POSITIVE", "INT:POSITIVE", "FLOAT"}) formatter->label(number, "N");
    formatter->label("TEXT:FILE", "FILE");
    formatter->label("TEXT:DIR", "DIR");
    formatter->label("Subcommands", "Commands");
    formatter->label("SUBCOMMAND", "COMMAND");
    formatter->label("Positionals", "Arguments");
    formatter->label("Excludes", "not with");
    formatter->label("Needs", "needs");
    for (CLI::App* cmd : AllCommands(app)) {
        // The arguments of every command are files; a command's own options say theirs.
        for (CLI::Option* opt : cmd->get_options())
            if (opt->get_positional() && opt->get_type_name() == "TEXT") opt->type_name("FILE");
        const std::string footer = cmd->get_footer();
        cmd->footer((footer.empty() ? "" : footer + "\n") + HelpFooter(cmd->get_name()));
    }
    app.footer(
        "pulsebook help COMMAND (or pulsebook COMMAND --help) says what a command takes, with examples.\n"
        "Exit status: 0 done; 1 the operation failed or produced nothing; 2 bad usage or a device file that "
        "cannot be read.");
}

std::string VersionText() {
#if defined(__clang__)
    const std::string compiler = "clang " __clang_version__;
#elif defined(__GNUC__)
    const std::string compiler = "GCC " __VERSION__;
#else
    const std::string compiler = "an unknown compiler";
#endif
    return "pulsebook " + ComponentVersionText() + "\n" +  //
           "workbook format " + kWorkbookFormat + "\n" +   //
           "built with CLI11 " CLI11_VERSION ", nlohmann-json " + std::to_string(NLOHMANN_JSON_VERSION_MAJOR) + "." +
           std::to_string(NLOHMANN_JSON_VERSION_MINOR) + "." + std::to_string(NLOHMANN_JSON_VERSION_PATCH) + ", " +
           compiler;
}

}  // namespace pulsebook::cli
