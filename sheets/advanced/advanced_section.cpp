// The Advanced Pin / Register section: written from the page's snapshot,
// read in the current layout and in the older "## STIMULUS" layout, whose
// timed actions are converted into trigger and condition rows.
//
// Every reader walks its lines once and stops at the end of the input,
// keeping what it read; none reads past the line that ends its section.
#include "sheets/advanced/advanced_section.h"

#include <algorithm>
#include <unordered_map>

#include "files/workbook_file.h"

namespace pulsebook {

namespace {

using namespace advanced;

constexpr const char* kStimulusKeyword = "## STIMULUS";
constexpr const char* kRecordEnd = "--";
constexpr const char* kSectionEnd = "&";

// A cell as one line of the section: a cell that reads as a record's or the
// section's end, or that holds a line break, would end its record early when
// read back; a trailing blank (or blanks for the breaks) keeps it apart.
std::string_view AsRecordLine(std::string_view text, std::string& scratch) {
    if (text == kRecordEnd || text == kSectionEnd) {
        scratch.assign(text);
        scratch += ' ';
        return scratch;
    }
    if (text.find_first_of("\r\n") == std::string_view::npos) return text;
    scratch.assign(text);
    std::replace(scratch.begin(), scratch.end(), '\r', ' ');
    std::replace(scratch.begin(), scratch.end(), '\n', ' ');
    return scratch;
}

bool FindLine(CLineReader& in, std::string_view wanted) {
    const size_t start = in.Position();
    std::string line;
    while (in.ReadLine(line))
        if (line == wanted) return true;
    in.Seek(start);
    return false;
}

// The value of an action line: blanks and quotes of both kinds off both ends.
std::string StripValue(std::string_view text) { return std::string(TrimBlanks(text, " \t\"'")); }

// ---- the older layout, run by run

// The lines of the older section. Where a line starts a record (a name, an
// offset, an action), a section keyword ends the section early: it belongs
// to the section after this one, which is left for its own reader.
class CStimulusLines {
public:
    explicit CStimulusLines(CLineReader& in) : in_(in) {}
    // The next line; false at the end of the input or of the section.
    bool Record(std::string& line) {
        if (ended_) return false;
        const size_t before = in_.Position();
        if (!in_.ReadLine(line)) return End();
        if (line.rfind("## ", 0) == 0) {
            in_.Seek(before);
            return End();
        }
        return true;
    }
    // A line inside a record, taken as it stands.
    bool Field(std::string& line) { return !ended_ && (in_.ReadLine(line) || End()); }

private:
    bool End() {
        ended_ = true;
        return false;
    }
    CLineReader& in_;
    bool ended_ = false;
};

// Pairs of a name and an unused line, "--" between pairs allowed, up to "&".
bool ReadStimulusSignals(CStimulusLines& in, std::vector<std::string>& signals) {
    std::string line, unused;
    while (in.Record(line)) {
        if (line == kSectionEnd) return true;
        if (line == kRecordEnd) continue;
        signals.push_back(line);
        if (!in.Field(unused)) return false;
    }
    return false;
}

CStimulusAction ParseAction(const std::string& line) {
    const size_t arrow = line.find("<=");
    if (arrow == std::string::npos) return {std::string(TrimBlanks(line)), std::nullopt};
    return {std::string(TrimBlanks(std::string_view(line).substr(0, arrow))),
            StripValue(std::string_view(line).substr(arrow + 2))};
}

// Groups of action records, each group ended by "&"; a "--" after that "&"
// ends the run. False when the section ended first.
bool ReadStimulusGroups(CStimulusLines& in, std::vector<CStimulusGroup>& groups) {
    CStimulusGroup group;
    std::string line;
    bool pending = false;  // `line` already holds the next line
    for (;;) {
        if (!pending && !in.Record(line)) break;
        pending = false;
        if (line == kSectionEnd) {
            groups.push_back(std::move(group));
            group.clear();
            if (!in.Record(line)) return false;
            if (line == kRecordEnd) return true;
            pending = true;  // the first line of the next group
            continue;
        }
        if (line == kRecordEnd) continue;
        CStimulusRecord record;
        record.offset = ParseCount(line);
        bool closed = false;
        while (in.Record(line)) {
            if (line == kRecordEnd) {
                closed = true;
                break;
            }
            if (line == kSectionEnd) {  // a record the group's end cut short
                closed = pending = true;
                break;
            }
            record.actions.push_back(ParseAction(line));
        }
        group.push_back(std::move(record));
        if (!closed) break;
    }
    if (!group.empty()) groups.push_back(std::move(group));
    return false;
}

// Condition records of five lines, "--" after a record allowed, up to "&".
void ReadStimulusConditions(CStimulusLines& in, std::vector<CStimulusCondition>& conditions) {
    std::string line;
    while (in.Record(line)) {
        if (line == kSectionEnd) return;
        if (line == kRecordEnd) continue;
        CStimulusCondition& c = conditions.emplace_back();
        c.name = line;
        // Only the comment is free text; a keyword on any other line is the next section.
        if (!in.Record(c.test) || !in.Record(c.repeat) || !in.Field(c.comment) || !in.Record(c.unitIndex)) return;
    }
}

// A condition's test as the condition grid holds it.
struct CParsedTest {
    std::string type = kAny;
    std::string signal, comparison, value;
};

CParsedTest ParseTest(std::string_view test, const std::optional<CSignalType>& signalType) {
    CParsedTest parsed;
    const size_t blank = test.find(' ');
    if (blank == std::string_view::npos || !signalType) return parsed;
    const unsigned kind = signalType->kind;
    if (kind == kSignalPin)
        parsed.type = kPin;
    else if (kind >= 100 && kind <= 102)
        parsed.type = kBit;
    else if (kind == 120 || kind == 121)
        parsed.type = kSfr;
    else
        return parsed;
    parsed.signal = std::string(test.substr(0, blank));
    parsed.comparison = std::string(TrimBlanks(test.substr(blank + 1, 2)));
    if (parsed.comparison == "==") parsed.comparison = "=";
    if (blank + 4 <= test.size()) parsed.value = std::string(test.substr(blank + 4));
    return parsed;
}

// The repeat line "No", or a period followed by a blank and more text.
std::optional<uint32_t> RepeatPeriod(const std::string& repeat) {
    if (repeat == "No" || repeat.find(' ') == std::string::npos) return std::nullopt;
    return ParseCount(repeat);
}

std::string UnitOfIndexLine(const std::string& line) {
    const uint32_t index = ParseCount(line);
    // An index outside the table names no unit; the page's default unit stands in.
    std::string unit = index < kLegacyUnitWords.size() ? UnitOfLegacyIndex(static_cast<int>(index)) : std::string();
    return unit.empty() ? std::string("cyc") : unit;
}

}  // namespace

// ---------------------------------------------------------------- writing

void WriteAdvancedSection(const CAdvancedSnapshot& s, CTextWriter& out) {
    std::string scratch;
    out.Line(SectionKeyword(PageId::Advanced));
    for (std::string_view name : s.signalNames) out.Line(AsRecordLine(name, scratch));
    out.Line(kRecordEnd);
    for (size_t t = 0; t < s.triggers.size(); ++t) {
        const CAdvancedTrigger& trigger = s.triggers[t];
        // A clear box is written as the grid's own value for one.
        out.Line(trigger.enabled ? "1" : "2");
        for (std::string_view cell : {trigger.condition, trigger.type, trigger.rearmDelay, trigger.rearmUnit})
            out.Line(AsRecordLine(cell, scratch));
        for (size_t c = 0; c < s.signalNames.size(); ++c) out.Line(AsRecordLine(s.Value(t, c), scratch));
        out.Line(kRecordEnd);
    }
    out.Line(kSectionEnd);
    out.Line(kRecordEnd);
    for (const CAdvancedCondition& c : s.conditions) {
        for (std::string_view cell : {c.name, c.type, c.signal, c.comparison, c.value, c.wait, c.waitUnit, c.comment})
            out.Line(AsRecordLine(cell, scratch));
        out.Line(kRecordEnd);
    }
    out.Line(kSectionEnd);
}

// ---------------------------------------------------------------- the current layout

bool ReadAdvancedCurrent(CLineReader& in, CAdvancedRecords& records) {
    if (!FindSection(in, PageId::Advanced)) return false;
    std::string line;

    // Signal titles up to "--". A "&" here is the whole section of a build
    // that lacked the page (or one cut short): nothing more belongs to it.
    for (;;) {
        if (!in.ReadLine(line) || line == kSectionEnd) return true;
        if (line == kRecordEnd) break;
        records.signals.push_back(line);
    }

    // Trigger records up to "&": the Enable number, then the cells.
    CAdvancedTriggerRecord* open = nullptr;
    for (;;) {
        if (!in.ReadLine(line)) return true;
        if (line == kSectionEnd) break;
        if (line == kRecordEnd) {
            open = nullptr;
            continue;
        }
        if (!open) {
            open = &records.triggers.emplace_back();
            open->enabled = ParseCount(line) == 1;
        } else {
            open->cells.push_back(std::move(line));
        }
    }

    // The conditions follow a "--"; a section cut off before them ends here,
    // and whatever line stands there belongs to what comes next.
    const size_t afterTriggers = in.Position();
    if (!in.ReadLine(line)) return true;
    if (line != kRecordEnd) {
        in.Seek(afterTriggers);
        return true;
    }
    CAdvancedConditionRecord* condition = nullptr;
    size_t cell = 0;
    while (in.ReadLine(line) && line != kSectionEnd) {
        if (line == kRecordEnd) {
            condition = nullptr;
            continue;
        }
        if (!condition) {
            condition = &records.conditions.emplace_back();
            cell = 0;
        }
        // Lines beyond the eight columns belong to no cell.
        if (cell < condition->size()) (*condition)[cell] = std::move(line);
        ++cell;
    }
    return true;
}

// ---------------------------------------------------------------- the older layout

bool ReadAdvancedStimulus(CLineReader& in, CStimulusSection& section) {
    if (!FindLine(in, kStimulusKeyword)) return false;
    CStimulusLines lines(in);
    if (ReadStimulusSignals(lines, section.signals) && ReadStimulusGroups(lines, section.groups))
        ReadStimulusConditions(lines, section.conditions);
    return true;
}

std::string_view StimulusTestSignal(std::string_view test) {
    const size_t blank = test.find(' ');
    return blank == std::string_view::npos ? std::string_view() : test.substr(0, blank);
}

CAdvancedRecords ConvertAdvancedStimulus(const CStimulusSection& section,
                                         const std::vector<std::optional<CSignalType>>& signalTypes) {
    CAdvancedRecords out;
    // The signal columns: the declared signals, then any signal an action
    // names without declaring it, so that no action is lost.
    std::unordered_map<std::string_view, size_t> column;  // views into `section`
    const auto addSignal = [&](const std::string& name) {
        if (column.emplace(name, out.signals.size()).second) out.signals.push_back(name);
    };
    for (const std::string& name : section.signals) addSignal(name);
    for (const CStimulusGroup& group : section.groups)
        for (const CStimulusRecord& record : group)
            for (const CStimulusAction& action : record.actions)
                if (action.value) addSignal(action.signal);

    CLabelCounts labels;
    const size_t cells = 4 + out.signals.size();
    for (size_t k = 0; k < section.groups.size(); ++k) {
        const CStimulusGroup& group = section.groups[k];
        const CStimulusCondition* condition = k < section.conditions.size() ? &section.conditions[k] : nullptr;
        const uint32_t last = group.empty() ? 0 : group.back().offset;
        CParsedTest test;
        std::optional<uint32_t> period;
        std::string unit;
        if (condition) {
            test = ParseTest(condition->test, k < signalTypes.size() ? signalTypes[k] : std::nullopt);
            period = RepeatPeriod(condition->repeat);
            unit = UnitOfIndexLine(condition->unitIndex);
        }
        for (const CStimulusRecord& record : group) {
            CAdvancedTriggerRecord& trigger = out.triggers.emplace_back();
            trigger.enabled = true;
            trigger.cells.resize(cells);
            for (const CStimulusAction& action : record.actions) {
                const auto c = column.find(action.signal);
                if (c == column.end()) continue;  // an emptied column that was never declared
                trigger.cells[4 + c->second] = action.value ? *action.value : std::string();
            }
            if (!condition) {
                // No condition of its own: the row keeps its number.
                trigger.cells[0] = std::to_string(out.triggers.size());
                continue;
            }
            const std::string name = labels.Next(condition->name);
            trigger.cells[0] = name;
            if (period) {
                // Re-arm after the rest of the period, counted from the group's
                // last offset; offsets out of order cannot make it negative.
                const int64_t rearm = static_cast<int64_t>(*period) + last - record.offset;
                trigger.cells[1] = kCont;
                trigger.cells[2] = std::to_string(std::max<int64_t>(rearm, 0));
                trigger.cells[3] = unit;
            } else {
                trigger.cells[1] = kOnce;
            }
            out.conditions.push_back({name, test.type, test.signal, test.comparison, test.value,
                                      std::to_string(record.offset), unit, condition->comment});
        }
    }
    return out;
}

}  // namespace pulsebook
