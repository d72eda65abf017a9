// The Advanced Pin / Register processes: for every enabled trigger, wait for
// its condition (signal test, then delay), report the comment, assign the
// trigger's values, then stop ("1x") or wait the re-arm delay and start over
// ("Cont").
//
// Condition names are indexed once per generation (the first row of a name
// wins), so the whole run is linear in rows x signal columns. The only thing
// a process takes from the triggers before it is the number of its label:
// the labels are counted first, in order, and the processes are then written
// in parts that the writer may make side by side.
#include "sheets/advanced/advanced_kdx.h"

#include "core/labels.h"
#include "core/text_parts.h"

namespace pulsebook {

namespace {

using namespace advanced;

// A delay cell as a count of its unit's KDX word: seconds for h:m:s (a colon
// time that does not convert counts for its leading number, as every count
// does), otherwise the canonical decimal of the text.
uint32_t TimeCount(std::string_view text, std::string_view unit) {
    std::string count(text);
    if (IsHmsUnit(unit))
        HmsToSeconds(count);
    else
        NormalizeDecimal(count);
    return ParseCount(count);
}

bool IsDontCare(std::string_view value) { return value == "X" || value == "x"; }

// The literal of `value` for the signal `name`, both rewritten as KDX writes
// them (a whole port register becomes its field).
std::string Literal(std::string& name, std::string& value, const CAdvancedSignal& facts) {
    value = std::string(TrimBlanks(value));
    if (facts.portField) RewritePortRegister(name, value);
    std::string literal = ValueLiteral(facts.type, facts.codeSymbol, value);
    // A register that shares its name with a code symbol is still a register:
    // its value is written as any register value is, not left out.
    if (literal.empty() && facts.type) literal = ValueLiteral(facts.type->kind, facts.type->width, value);
    return literal;
}

// The report text: the comment on one line, its quotes doubled.
std::string ReportLine(std::string_view comment) {
    return "report " + KdxStringLiteral(WithoutLineEnds(comment)) + ";";
}

// A condition on no signal (or on a signal left empty) waits only for its delay.
bool TestsASignal(const CAdvancedCondition& condition) {
    return !condition.type.empty() && condition.type != kAny && !condition.signal.empty();
}

// The delay after the test, in its unit's count; 0 writes no wait.
uint32_t DelayCount(const CAdvancedCondition& condition) {
    if (condition.wait.empty() || condition.waitUnit.empty()) return 0;
    return TimeCount(condition.wait, condition.waitUnit);
}

uint32_t RearmCount(const CAdvancedTrigger& trigger) {
    return TimeCount(trigger.rearmDelay.empty() ? std::string_view("0") : trigger.rearmDelay, trigger.rearmUnit);
}

// The condition rows by name; the first row of a name wins.
std::unordered_map<std::string_view, size_t> ConditionRows(const CAdvancedSnapshot& snapshot) {
    std::unordered_map<std::string_view, size_t> rows;
    rows.reserve(snapshot.conditions.size());
    for (size_t i = 0; i < snapshot.conditions.size(); ++i)
        if (!snapshot.conditions[i].name.empty()) rows.emplace(snapshot.conditions[i].name, i);
    return rows;
}

void WriteConditionLines(const CAdvancedCondition& condition, CLineBuffer& out, int level) {
    if (TestsASignal(condition)) {
        std::string name(condition.signal), value(condition.value);
        const std::string literal = Literal(name, value, condition.signalFacts);
        const std::string_view op = condition.comparison == "=" ? std::string_view("==") : condition.comparison;
        std::string line = "wait until ";
        line += name;
        line += ' ';
        line += op;
        line += ' ';
        line += literal;
        line += ';';
        out.Line(level, line);
    }
    if (const uint32_t count = DelayCount(condition); count > 0)
        out.Line(level, WaitForStatement(count, KdxUnitWord(condition.waitUnit)));
    if (!condition.comment.empty()) out.Line(level, ReportLine(condition.comment));
}

}  // namespace

int CLabelCounts::NextNumber(std::string_view name) {
    auto it = counts_.find(name);
    if (it == counts_.end()) {
        counts_.emplace(std::string(name), 1);
        return 1;
    }
    return ++it->second;
}

std::string CLabelCounts::Label(std::string_view name, int number) {
    std::string label(name);
    if (number > 1) label.append("_").append(std::to_string(number));
    return label;
}

std::vector<size_t> TriggersLoopingWithoutWait(const CAdvancedSnapshot& snapshot) {
    const auto conditionRow = ConditionRows(snapshot);
    std::vector<size_t> found;
    for (size_t t = 0; t < snapshot.triggers.size(); ++t) {
        const CAdvancedTrigger& trigger = snapshot.triggers[t];
        if (trigger.condition.empty() || !trigger.enabled || trigger.type != kCont || RearmCount(trigger) != 0)
            continue;
        const auto row = conditionRow.find(trigger.condition);
        if (row != conditionRow.end()) {
            const CAdvancedCondition& condition = snapshot.conditions[row->second];
            if (TestsASignal(condition) || DelayCount(condition) > 0) continue;
        }
        found.push_back(t);
    }
    return found;
}

std::vector<CTriggerProcess> TriggerProcesses(const CAdvancedSnapshot& snapshot) {
    std::vector<CTriggerProcess> processes;
    CLabelCounts labels;
    for (size_t t = 0; t < snapshot.triggers.size(); ++t) {
        const CAdvancedTrigger& trigger = snapshot.triggers[t];
        if (trigger.condition.empty() || !trigger.enabled) continue;
        processes.push_back({t, labels.NextNumber(trigger.condition)});
    }
    return processes;
}

void GenerateAdvancedKdx(const CAdvancedSnapshot& snapshot, CTextWriter& out, int level) {
    const auto conditionRow = ConditionRows(snapshot);

    const std::vector<CTriggerProcess> items = TriggerProcesses(snapshot);

    const int inner = level + 1;
    WriteItemsInParts(out, items.size(), [&](size_t first, size_t last, CLineBuffer& lines) {
        std::string line, name, value;
        for (size_t i = first; i < last; ++i) {
            const size_t t = items[i].trigger;
            const CAdvancedTrigger& trigger = snapshot.triggers[t];
            const std::string label = CLabelCounts::Label(trigger.condition, items[i].labelNumber);
            const auto found = conditionRow.find(trigger.condition);
            const CAdvancedCondition* condition =
                found == conditionRow.end() ? nullptr : &snapshot.conditions[found->second];

            if (condition && !condition->comment.empty()) lines.Line(level, "// " + std::string(condition->comment));
            lines.Line(level, label + ": process is");
            lines.Line(level, "begin");
            if (condition) WriteConditionLines(*condition, lines, inner);

            for (size_t c = 0; c < snapshot.signalNames.size(); ++c) {
                const std::string_view cell = TrimBlanks(snapshot.Value(t, c));
                if (cell.empty() || IsDontCare(cell)) continue;
                name.assign(snapshot.signalNames[c]);
                value.assign(cell);
                const std::string literal = Literal(name, value, snapshot.signalFacts[c]);
                line = name;
                line += " <= ";
                line += literal;
                line += ';';
                lines.Line(inner, line);
            }

            if (trigger.type != kCont) {
                lines.Line(inner, "wait;");
            } else {
                const uint32_t count = RearmCount(trigger);
                const std::string unit = trigger.rearmUnit.empty() ? std::string("ic") : KdxUnitWord(trigger.rearmUnit);
                if (count != 0) lines.Line(inner, WaitForStatement(count, unit));
            }
            lines.Line(level, "end process " + label + ";");
            lines.Line(0, "");
        }
    });
}

}  // namespace pulsebook
