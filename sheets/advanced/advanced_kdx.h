#pragma once
// The Advanced Pin / Register generator and the plain snapshot it reads.
//
// The page builds a CAdvancedSnapshot from its two grids (views into the
// cells, no copies) and resolves what the host says about each signal before
// the call; the generator then writes one labelled process per enabled
// trigger. The same snapshot, without the host's answers, is what the
// workbook section is written from.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/name_list.h"
#include "core/notation.h"
#include "core/text_io.h"

namespace pulsebook {

// Texts of the page as users see them and workbook files store them.
namespace advanced {
inline constexpr const char* kCont = "Cont";
inline constexpr const char* kOnce = "1x";
inline constexpr const char* kAny = "Any";
inline constexpr const char* kSfr = "SFR";
inline constexpr const char* kBit = "Bit";
inline constexpr const char* kPin = "Pin";
inline constexpr const char* kProgramCounter = "PC";
inline constexpr const char* kConditionPrefix = "COND";
}  // namespace advanced

// What the host says about a signal, asked once per name: the type of the
// name as KDX writes it (a whole port register rewritten into its field) and
// whether that name is one of the program's code symbols.
struct CAdvancedSignal {
    std::optional<CSignalType> type;
    bool codeSymbol = false;
    // A whole port register is written as its field (WritesPortField); false:
    // as the register itself, which the host knows without a field.
    bool portField = true;
};

// One trigger row, columns 0 to 4; its signal values are a row of
// CAdvancedSnapshot::values.
struct CAdvancedTrigger {
    bool enabled = false;
    std::string_view condition, type, rearmDelay, rearmUnit;
};

// One condition row, columns 0 to 7, and the host's answer for its signal
// (needed only where a trigger waits for it).
struct CAdvancedCondition {
    std::string_view name, type, signal, comparison, value, wait, waitUnit, comment;
    CAdvancedSignal signalFacts;
};

struct CAdvancedSnapshot {
    std::vector<std::string_view> signalNames;   // titles of the signal columns, in column order
    std::vector<CAdvancedSignal> signalFacts;    // one per signal column (generation only)
    std::vector<CAdvancedTrigger> triggers;      // trigger rows from 1, up to the last filled one
    std::vector<std::string_view> values;        // triggers x signal columns, row by row
    std::vector<CAdvancedCondition> conditions;  // condition rows from 1, up to the last filled one

    std::string_view Value(size_t trigger, size_t column) const {
        return values[trigger * signalNames.size() + column];
    }
};

// Process labels made unique: a name the first time, then name_2, name_3, ...
class CLabelCounts {
public:
    std::string Next(std::string_view name) { return Label(name, NextNumber(name)); }
    // How many times `name` has been given, this time included.
    int NextNumber(std::string_view name);
    // The label of the `number`th time a name is given.
    static std::string Label(std::string_view name, int number);
    void Clear() { counts_.clear(); }

private:
    std::unordered_map<std::string, int, StringHash, std::equal_to<>> counts_;
};

// The triggers that make a process (enabled, with a condition), in order,
// each with the number of its label: the nth trigger of a condition is its
// nth process, labelled CLabelCounts::Label(condition, n).
struct CTriggerProcess {
    size_t trigger;  // into `triggers`
    int labelNumber;
};
std::vector<CTriggerProcess> TriggerProcesses(const CAdvancedSnapshot& snapshot);

// The enabled "Cont" triggers whose process waits for nothing: no signal
// test, no delay after it, no re-arm delay. Such a process starts over at
// once, for ever, at one moment of simulated time. Indexes into `triggers`.
std::vector<size_t> TriggersLoopingWithoutWait(const CAdvancedSnapshot& snapshot);

// Writes one process per enabled trigger with a condition, at `level`. A
// trigger whose condition row is missing still gets its process, without the
// condition's lines. Linear in rows x signal columns.
void GenerateAdvancedKdx(const CAdvancedSnapshot& snapshot, CTextWriter& out, int level);

}  // namespace pulsebook
