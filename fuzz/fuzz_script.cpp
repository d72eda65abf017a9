// The script parser on arbitrary text: every line is split and read against
// each command's syntax and against every shape of argument a syntax has,
// and what a successful read gives is held to what the syntax promises
// (numbers from 0, the rest of a line without a line end, flags once each).
// Nothing is run.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "apps/cli/script_parser.h"
#include "apps/cli/script_runner.h"
#include "fuzz/fuzz_session.h"

using namespace pulsebook;
using namespace pulsebook::cli;

namespace {

constexpr std::string_view kSyntaxes[] = {
    "FILE",
    "DIR",
    "N [PATH]",
    "CAPTION",
    "N",
    "ROW COL TEXT",
    "ROW COL VALUE",
    "ROW COL",
    "NAME [shift] [ctrl]",
    "ROW1 COL1 ROW2 COL2",
    "CODE",
    "TEXT",
    "ID VALUE",
    "NAME...",
    "yes|no|cancel|ok",
    "PATH",
    "cells|page|focus|state|clipboard|control [ID]",
    "[N]",
    "NAME NAME...",
};

void CheckLine(const CScriptLine& line, const CCommandText& text) {
    if (line.number != text.number || line.command != text.command) fuzz::Broken("the line's number or command");
    for (const int n : line.numbers)
        if (n < 0) fuzz::Broken("a negative number argument");
    for (const std::string& w : line.words)
        if (w.empty() || w.find_first_of(" \t\n") != std::string::npos) fuzz::Broken("a word with a blank");
    if (line.text && line.text->find('\n') != std::string::npos) fuzz::Broken("a text with a line end");
    const std::set<std::string> flags(line.flags.begin(), line.flags.end());
    if (flags.size() != line.flags.size()) fuzz::Broken("a flag given twice");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    int last = 0;
    for (const CCommandText& text : SplitScript(script)) {
        if (text.number <= last) fuzz::Broken("line numbers out of order");
        last = text.number;
        if (text.command.empty() || text.command.front() == '#') fuzz::Broken("a blank or comment line as a command");
        if (text.rest.find('\n') != std::string::npos) fuzz::Broken("a command line with a line end");
        for (const std::string_view syntax : kSyntaxes) {
            const auto parsed = ParseArguments(text, syntax);
            if (const auto* line = std::get_if<CScriptLine>(&parsed))
                CheckLine(*line, text);
            else if (std::get<CScriptError>(parsed).line != text.number)
                fuzz::Broken("an error of another line");
        }
    }
    const auto whole = CScriptRunner::Parse(script);
    if (const auto* error = std::get_if<CScriptError>(&whole))
        if (error->what.empty()) fuzz::Broken("an error without a reason");
    return 0;
}
