// The command line's conventions. Every command accepts any word while it is
// parsed (CLI11's extras), so that a word it does not know is reported here,
// by name, with the command it was given to; the parser's own errors are
// reworded into the same one-line form. Validators check the text of a value
// before it is converted, so a range error says the range, whatever the value.
#include "apps/cli/conventions.h"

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

// The command `argv` names, or null; `word` gets the first word after the
// program's own options (the command's name, or the unknown word in its place).
CLI::App* NamedCommand(CLI::App& app, int argc, const char* const* argv, std::string& word) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!arg.empty() && arg[0] == '-') {
            // An option the program has comes before the command; any other is told when parsed.
            if (app.get_option_no_throw(arg)) continue;
            return nullptr;
        }
        word = arg;
        for (CLI::App* cmd : app.get_subcommands([](CLI::App*) { return true; }))
            if (cmd->get_name() == arg) return cmd;
        return nullptr;
    }
    return nullptr;
}

// "NAME: must be ..." (a validator's text after the option's name) reads
// "NAME must be ..."; a value that is missing reads "NAME needs a value".
std::string Reworded(const CLI::ParseError& e) {
    std::string text = e.what();
    const size_t colon = text.find(": ");
    if (dynamic_cast<const CLI::ValidationError*>(&e) && colon != std::string::npos &&
        text.compare(colon + 2, 5, "must ") == 0)
        return text.substr(0, colon) + " " + text.substr(colon + 2);
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) && colon != std::string::npos &&
        text.find(" missing", colon) != std::string::npos)
        return text.substr(0, colon) + " needs a value";
    return text;
}

}  // namespace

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

std::optional<int> ParseCommandLine(CLI::App& app, int argc, const char* const* argv, std::ostream& out,
                                    std::ostream& err) {
    const std::string program = app.get_name();
    app.allow_extras();
    for (CLI::App* cmd : app.get_subcommands([](CLI::App*) { return true; })) cmd->allow_extras();

    std::string word;
    CLI::App* named = NamedCommand(app, argc, argv, word);
    auto fail = [&](const CLI::App* where, const std::string& text) -> int {
        const std::string name = where ? program + " " + where->get_name() : program;
        err << name << ": " << text << "; see " << name << " --help\n";
        return kExitUsage;
    };
    if (!named && !word.empty()) return fail(nullptr, "unknown command " + Quoted(word));

    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {  // --help, --version
        app.exit(e, out, err);
        return kExitOk;
    } catch (const CLI::ParseError& e) {
        return fail(named, Reworded(e));
    }

    if (const auto extra = app.remaining(); !extra.empty())
        return fail(nullptr, (extra[0][0] == '-' ? "unknown option " : "unknown command ") + Quoted(extra[0]));
    const auto chosen = app.get_subcommands();
    if (chosen.empty()) return fail(nullptr, "a command is required");
    if (const auto extra = chosen[0]->remaining(); !extra.empty())
        return fail(chosen[0], (extra[0][0] == '-' ? "unknown option " : "unexpected argument ") + Quoted(extra[0]));
    return std::nullopt;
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
