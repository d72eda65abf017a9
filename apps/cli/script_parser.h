#pragma once
// The lines of a pulsebook script: one command a line, its arguments read
// against the command's syntax, which also names them in error messages.
//
// A syntax is a row of argument words, e.g. "ROW COL TEXT":
//  ROW COL ROW1 COL1 ROW2 COL2 N CODE ID   a whole number from 0
//  NAME                                    one word
//  NAME...                                 one word or more (last)
//  TEXT VALUE FILE PATH DIR CAPTION        the rest of the line after one blank,
//                                          kept exactly; "" stands for empty (last)
//  a|b|c                                   one of these words
//  [X]                                     X may be left out (last, or before flags)
//  [flag]                                  a lower-case word that may follow, in any
//                                          order with the other flags, once each
// Words are separated by blanks (spaces or tabs).
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pulsebook::cli {

// One command line, its arguments in the order of its syntax.
struct CScriptLine {
    int number = 0;  // the script's line, from 1
    std::string command;
    std::vector<int> numbers;         // the number arguments given
    std::vector<std::string> words;   // the word arguments given (NAME, NAME..., a|b|c)
    std::optional<std::string> text;  // the rest of the line, when given
    std::vector<std::string> flags;   // the flags given, in script order

    bool HasFlag(std::string_view flag) const;
};

struct CScriptError {
    int line = 0;
    std::string what;
};

// A line that holds a command: its number, the command word and what follows
// it (starting with the blank after the command word, or empty).
struct CCommandText {
    int number = 0;
    std::string command;
    std::string rest;
};

// The command lines of a script. Blank lines and comment lines (their first
// non-blank character is '#') hold none; a line may be indented, and a
// carriage return ending it is not part of it.
std::vector<CCommandText> SplitScript(std::string_view script);

// Reads the arguments of a command line against `syntax`.
std::variant<CScriptLine, CScriptError> ParseArguments(const CCommandText& line, std::string_view syntax);

}  // namespace pulsebook::cli
