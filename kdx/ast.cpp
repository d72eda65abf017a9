/*
 * Turns the tree's compact codes and offsets back into what messages and a walk over the program
 * need: words, line and column, full literal values, the next statement at a level. The word
 * functions depend on their argument alone, and the CProgram queries read its arrays without
 * changing them. Position and Value search by halves, so lineStarts must be ascending and wide
 * sorted by expression before they are called. ProcessName relies on Position for unlabelled
 * processes.
 */
#include "kdx/ast.h"

#include <algorithm>

namespace pulsebook::kdx {

const char* TypeName(EType type) {
    switch (type) {
        case EType::Unknown: return "unknown";
        case EType::None: return "no value";
        case EType::Bit: return "bit";
        case EType::Bits: return "bit string";
        case EType::Value: return "register value";
        case EType::Integer: return "integer";
        case EType::Boolean: return "boolean";
        case EType::Time: return "time";
        case EType::Cycle: return "cycle";
        case EType::String: return "string";
        case EType::Line: return "line";
        case EType::Text: return "text";
        case EType::FileOpenStatus: return "file_open_status";
        case EType::Mode: return "mode word";
        case EType::Label: return "code address";
    }
    // Reached only by a value outside the enumeration, such as one cast from a stray byte. Having
    // no default case lets a compiler warn when a new enumerator lacks its word.
    return "?";
}

const char* UnitWord(ETimeUnit unit) {
    switch (unit) {
        case ETimeUnit::Ic: return "ic";
        case ETimeUnit::Fs: return "fs";
        case ETimeUnit::Ps: return "ps";
        case ETimeUnit::Ns: return "ns";
        case ETimeUnit::Us: return "us";
        case ETimeUnit::Ms: return "ms";
        case ETimeUnit::Sec: return "sec";
        case ETimeUnit::Min: return "min";
        case ETimeUnit::Hr: return "hr";
    }
    return "?";
}

// Negate and Sub share "-", so the text alone does not identify the operator.
const char* OpText(EOp op) {
    switch (op) {
        case EOp::None: return "";
        case EOp::Not: return "not";
        case EOp::Negate: return "-";
        case EOp::And: return "and";
        case EOp::Or: return "or";
        case EOp::Eq: return "==";
        case EOp::Ne: return "!=";
        case EOp::Lt: return "<";
        case EOp::Le: return "<=";
        case EOp::Gt: return ">";
        case EOp::Ge: return ">=";
        case EOp::Add: return "+";
        case EOp::Sub: return "-";
    }
    return "?";
}

const char* BuiltinName(EBuiltin builtin) {
    switch (builtin) {
        case EBuiltin::FileOpen: return "file_open";
        case EBuiltin::FileClose: return "file_close";
        case EBuiltin::Readline: return "readline";
        case EBuiltin::Read: return "read";
        case EBuiltin::Packetin: return "packetin";
        case EBuiltin::RandomTime: return "random_time";
        case EBuiltin::Triggerin: return "triggerin";
        case EBuiltin::TriggerinGpr: return "triggerin_gpr";
        case EBuiltin::Accessin: return "accessin";
        case EBuiltin::Triggerout: return "triggerout";
        case EBuiltin::TriggeroutGpr: return "triggerout_gpr";
        case EBuiltin::Accessout: return "accessout";
        case EBuiltin::Now: return "now";
        case EBuiltin::Endfile: return "endfile";
        case EBuiltin::Match: return "match";
    }
    return "?";
}

CPosition CProgram::Position(uint32_t offset) const {
    if (lineStarts.empty()) return {1, offset + 1};
    auto it = std::upper_bound(lineStarts.begin(), lineStarts.end(), offset);
    const size_t line = static_cast<size_t>(it - lineStarts.begin());  // >= 1: lineStarts[0] == 0
    return {static_cast<uint32_t>(line), offset - lineStarts[line - 1] + 1};
}

uint64_t CProgram::Value(uint32_t expr) const {
    uint64_t value = exprs[expr].a;
    // lower_bound may stop at a later expression's entry, hence the check for equality. With a = 5
    // and a high half of 1 the value is 4294967301; without an entry it is 5.
    auto it = std::lower_bound(wide.begin(), wide.end(), expr, [](const CWide& w, uint32_t e) { return w.expr < e; });
    if (it != wide.end() && it->expr == expr) value |= static_cast<uint64_t>(it->high) << 32;
    return value;
}

uint32_t CProgram::Next(uint32_t stmt) const {
    switch (stmts[stmt].kind) {
        case EStmtKind::If:
        case EStmtKind::Elsif:
        case EStmtKind::Else:
        case EStmtKind::Loop:
        // A loop at 4 with two simple statements in its body holds b = 7, so the walk goes from 4
        // to 7. To enter the body, a caller takes stmt + 1 instead.
        case EStmtKind::While: return stmts[stmt].b;
        default: return stmt + 1;
    }
}

const CUnit* CProgram::Configuration() const {
    // The first configuration wins. The pointer leads into units and is valid only until that
    // vector changes.
    for (const CUnit& unit : units)
        if (unit.kind == EUnitKind::Configuration) return &unit;
    return nullptr;
}

std::string CProgram::ProcessName(uint32_t process) const {
    const CProcess& p = processes[process];
    if (p.label != kNone) return std::string(Name(p.label));
    return "process at line " + std::to_string(Position(p.offset).line);
}

}  // namespace pulsebook::kdx
