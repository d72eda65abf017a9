#pragma once
// What every pulsebook command shares with the command-line tools people know:
// validators whose texts say what a value must be, errors that name the word
// that was not understood, and the version text.
#include <climits>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

namespace pulsebook::cli {

// Validators. Their texts follow the option's name: "--row must be 1 or more".
// A whole number from 1 to `most`.
CLI::Validator WholeNumberFromOne(unsigned long long most = INT_MAX);
CLI::Validator ExistingFileArgument();
CLI::Validator ExistingFolderArgument();
CLI::Validator OneOf(std::vector<std::string> words);

// Parses the command line into `app` and its commands. Nothing when the
// chosen command is to run; otherwise the exit status, with the help or the
// version printed on `out`, or the error on `err`:
//   pulsebook: unknown command "genrate" (did you mean "generate"?); see pulsebook --help
//   pulsebook fire: --row must be 1 or more; see pulsebook fire --help
std::optional<int> ParseCommandLine(CLI::App& app, int argc, const char* const* argv, std::ostream& out,
                                    std::ostream& err);

// Gives every command's help its examples and exit statuses, and the
// program's help one placeholder style (FILE, DIR, N) and its own words.
// After the commands are added, before the command line is parsed.
void UseHelpConventions(CLI::App& app);
// The examples and exit statuses of `command`'s help.
std::string HelpFooter(const std::string& command);

// Did you mean: the letters changed, added or left out between `a` and `b`,
// and the candidate nearest to `word`, when it is near enough to be meant.
size_t EditDistance(std::string_view a, std::string_view b);
std::optional<std::string> Nearest(const std::string& word, const std::vector<std::string>& candidates);
// unknown WHAT "WORD" (did you mean "NEAREST"?)
std::string UnknownText(const char* what, const std::string& word, const std::vector<std::string>& candidates);
std::vector<std::string> CommandNames(CLI::App& app);

// "pulsebook 1.0.0.1", the workbook format it writes and the libraries it
// was built with, one per line.
std::string VersionText();

}  // namespace pulsebook::cli
