#include "kdx/reserved_words.h"

#include <algorithm>
#include <vector>

namespace pulsebook::kdx {

namespace {

const std::vector<std::string_view>& Table() {
    static const std::vector<std::string_view> words = [] {
        std::vector<std::string_view> w = {
            // keywords
            "and", "begin", "configuration", "else", "elsif", "end", "exit", "false", "file", "for", "if", "is",
            "label", "loop", "not", "or", "process", "report", "shared", "testbench", "then", "true", "until",
            "variable", "wait", "when", "while",
            // types
            "boolean", "cycle", "file_open_status", "integer", "line", "string", "text", "time",
            // time units
            "fs", "hr", "ic", "min", "ms", "ns", "ps", "sec", "us",
            // mode words and the open status
            "binary_mode", "dec_mode", "formatted_mode", "hex_mode", "open_ok", "read_mode",
            // the program counter, the built-in procedures and functions
            "PC", "accessin", "accessout", "endfile", "file_close", "file_open", "match", "now", "packetin",
            "random_time", "read", "readline", "triggerin", "triggerin_gpr", "triggerout", "triggerout_gpr",
            // words the language does not use that a label has never been
            // allowed to be: a workbook refused before is not accepted now
            "close", "on", "open", "packet", "trace", "write"};
        std::sort(w.begin(), w.end());
        return w;
    }();
    return words;
}

}  // namespace

bool IsReservedWord(std::string_view word) {
    const auto& words = Table();
    return std::binary_search(words.begin(), words.end(), word);
}

std::span<const std::string_view> ReservedWords() { return Table(); }

}  // namespace pulsebook::kdx
