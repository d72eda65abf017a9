#pragma once
// The Advanced Pin / Register page's workbook section.
//
// Current layout ("## ADVPINREGACTIONS"), two parts:
//   the signal column titles, "--";
//   per trigger row: the Enable number ("1" ticked), the cells from Condition
//   to the last signal column, "--"; then "&", "--";
//   per condition row: its eight cells, "--"; then "&".
// Builds that lacked the page wrote the keyword and "&" alone; that reads as
// a section holding nothing.
//
// Older layout ("## STIMULUS", files up to v1.10.00): conditions that carried
// timed actions and a repeat period. It is read as it stands and converted
// into trigger and condition rows by ConvertAdvancedStimulus.
//
// Readers return plain records; the page applies them to its grids.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/notation.h"
#include "core/text_io.h"
#include "sheets/advanced/advanced_kdx.h"

namespace pulsebook {

inline constexpr int kAdvancedConditionCells = 8;

struct CAdvancedTriggerRecord {
    bool enabled = false;
    // From the Condition column on: Condition, Type, Re-Arm Delay, its unit,
    // then one value per signal column (a record may hold fewer or more).
    std::vector<std::string> cells;
};
// The condition grid's columns 0 to 7.
using CAdvancedConditionRecord = std::array<std::string, kAdvancedConditionCells>;

struct CAdvancedRecords {
    std::vector<std::string> signals;
    std::vector<CAdvancedTriggerRecord> triggers;
    std::vector<CAdvancedConditionRecord> conditions;
};

// Writes the section in the current layout from the page's snapshot.
void WriteAdvancedSection(const CAdvancedSnapshot& snapshot, CTextWriter& out);

// Finds "## ADVPINREGACTIONS" from the reader's position and reads it in the
// current layout, up to its end or the end of the input. False when there is
// no such section (the reader is then where it was). A section cut off after
// its triggers leaves the reader before the line that follows them.
bool ReadAdvancedCurrent(CLineReader& in, CAdvancedRecords& records);

// ---- the older layout

struct CStimulusAction {
    std::string signal;
    std::optional<std::string> value;  // none: the line only named the signal, whose column is emptied
};
struct CStimulusRecord {
    uint32_t offset = 0;
    std::vector<CStimulusAction> actions;
};
using CStimulusGroup = std::vector<CStimulusRecord>;
struct CStimulusCondition {
    std::string name, test, repeat, comment, unitIndex;
};
struct CStimulusSection {
    std::vector<std::string> signals;
    std::vector<CStimulusGroup> groups;  // the k-th belongs to the k-th condition
    std::vector<CStimulusCondition> conditions;
};

// Finds "## STIMULUS" from the reader's position and reads its three runs
// (signals, trigger groups, conditions). False when there is no such section
// (the reader is then where it was).
bool ReadAdvancedStimulus(CLineReader& in, CStimulusSection& section);

// The signal a condition's test line names ("RB0 == 1" names RB0); empty
// when the test names none.
std::string_view StimulusTestSignal(std::string_view test);

// The rows of the older section: for each action record of the k-th group,
// a trigger row and a condition row of the same number. `signalTypes` holds
// the host's type of each condition's signal, one per condition. Condition
// names are made unique as process labels are (GO, GO_2, ...).
CAdvancedRecords ConvertAdvancedStimulus(const CStimulusSection& section,
                                         const std::vector<std::optional<CSignalType>>& signalTypes);

}  // namespace pulsebook
