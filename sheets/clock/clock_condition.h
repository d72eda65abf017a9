#pragma once
// The start and stop conditions of a clock as its Begin and End cells hold
// them, and the one reader of that notation: the groups that edit a
// condition, the generator that writes its process and the section that
// stores it all take a text apart here, so they can never disagree on what
// a text means.
//
// The forms, as the sheet writes them:
//   "At Start" (Begin) or "Never" (End)   no condition;
//   "PC = " and an address or a symbol    the program counter reaches it;
//   a count and " cyc"                    that many cycles of absolute time;
//   a count, " cyc" and "+"               counted from an earlier moment;
//   a pin, " is " and "Low" or "High"     the pin has that level.
// Workbook files write the unit "ic" and a start "At Start" as "Always".
#include <optional>
#include <string>
#include <string_view>

namespace pulsebook {

// The condition texts of the Begin and End cells and their groups, as users
// see them and files hold them.
namespace clock_text {
inline constexpr const char* kAtStart = "At Start";
inline constexpr const char* kNever = "Never";
inline constexpr const char* kPcPrefix = "PC = ";
inline constexpr const char* kCycles = " cyc";
inline constexpr const char* kRelative = "+";
inline constexpr const char* kIs = " is ";
inline constexpr const char* kLow = "Low";
inline constexpr const char* kHigh = "High";
inline constexpr const char* kAbsoluteTime = "absolute time";
inline constexpr const char* kAfterLastClock = "after last clock";
inline constexpr const char* kFromClockStart = "from clock start";
// In the workbook file.
inline constexpr const char* kAtStartInFile = "Always";
}  // namespace clock_text

// A Begin or End text taken apart. Anything that is no program counter, pin
// level or cycle count reads as no condition ("At Start", "Never").
struct CClockCondition {
    enum Kind { None, ProgramCounter, Cycle, PinLevel } kind = None;
    // ProgramCounter: the address or symbol. Cycle: the count, as KDX counts
    // it ("cyc" written "ic"). PinLevel: the pin; empty when the text names
    // none.
    std::string value;
    bool high = false;      // PinLevel: the level is "High"
    bool relative = false;  // Cycle: counted from an earlier moment ("cyc+")

    bool IsAbsoluteCycle() const { return kind == Cycle && !relative; }
};

// Reads a Begin or End text. A program-counter text is that whatever follows
// its prefix; a text that ends in a level is a pin level, its pin the text
// before the last " is " (the level is always last, the pin is the host's
// and may hold anything); a cycle count is a text that ends in its unit once
// "cyc+" (or, without one, "cyc") is read as "ic". Names are never rewritten.
CClockCondition ParseClockCondition(std::string_view text);

// The value of a "PC = " text; none for any other text. Cheaper than the
// whole reading where only program-counter conditions matter.
std::optional<std::string_view> ProgramCounterValue(std::string_view text);

// The value of a "PC = " condition that is an address rather than a name:
// hexadecimal digits only (as the address rule writes it, or a file holds it).
bool IsProgramAddress(std::string_view value);

// A Begin or End line of the workbook file as the sheet shows it: a
// program-counter and a pin condition stay as they are (their names are the
// program's and the host's); in any other, "ic" becomes "cyc" and "Always"
// becomes "At Start".
std::string ClockConditionFromFile(std::string line);

}  // namespace pulsebook
