#pragma once
// What every pulsebook command shares with the command-line tools people know:
// validators whose texts say what a value must be, errors that name the word
// that was not understood, and the version text.
#include <climits>
#include <iosfwd>
#include <optional>
#include <string>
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
//   pulsebook: unknown command "explode"; see pulsebook --help
//   pulsebook fire: --row must be 1 or more; see pulsebook fire --help
std::optional<int> ParseCommandLine(CLI::App& app, int argc, const char* const* argv, std::ostream& out,
                                    std::ostream& err);

// "pulsebook 1.0.0.1", the workbook format it writes and the libraries it
// was built with, one per line.
std::string VersionText();

}  // namespace pulsebook::cli
