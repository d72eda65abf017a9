#pragma once
// The tokens of a KDX text. Internal to the kdx layer.
#include <cstdint>
#include <string_view>
#include <vector>

#include "kdx/ast.h"
#include "kdx/diagnostics.h"

namespace pulsebook::kdx {

enum class ETok : uint8_t {
    End,        // end of the text
    Name,       // a name, dots allowed inside (PORTC.RC); keywords are names with an id below kKeywordCount
    Number,     // 42
    Based,      // 16#3F#
    Bit,        // '0' / '1'
    BitString,  // B"0101"
    String,     // "text"
    Semicolon,
    Colon,
    Comma,
    LParen,
    RParen,
    Arrow,   // <=
    Assign,  // :=
    Eq,      // ==
    Ne,      // !=
    Lt,
    Gt,
    Ge,
    Plus,
    Minus,
    Bad,  // a character no token begins with (already reported)
};

// The keywords, in the order of their name ids (the parser seeds its name
// table with them, so a keyword is recognised by its id).
enum EKeyword : uint32_t {
    kwAnd,
    kwBegin,
    kwConfiguration,
    kwElse,
    kwElsif,
    kwEnd,
    kwExit,
    kwFalse,
    kwFile,
    kwFor,
    kwIf,
    kwIs,
    kwLabel,
    kwLoop,
    kwNot,
    kwOr,
    kwProcess,
    kwReport,
    kwShared,
    kwTestbench,
    kwThen,
    kwTrue,
    kwUntil,
    kwVariable,
    kwWait,
    kwWhen,
    kwWhile,
    // types
    kwBoolean,
    kwCycle,
    kwFileOpenStatus,
    kwInteger,
    kwLine,
    kwString,
    kwText,
    kwTime,
    // units
    kwIc,
    kwFs,
    kwPs,
    kwNs,
    kwUs,
    kwMs,
    kwSec,
    kwMin,
    kwHr,
    // mode words, open status, PC
    kwHexMode,
    kwDecMode,
    kwBinaryMode,
    kwFormattedMode,
    kwReadMode,
    kwOpenOk,
    kwPC,
    // built-ins
    kwFileOpen,
    kwFileClose,
    kwReadline,
    kwRead,
    kwPacketin,
    kwRandomTime,
    kwTriggerin,
    kwTriggerinGpr,
    kwAccessin,
    kwTriggerout,
    kwTriggeroutGpr,
    kwAccessout,
    kwNow,
    kwEndfile,
    kwMatch,
    // reserved, not used by the language
    kwClose,
    kwOn,
    kwOpen,
    kwPacket,
    kwTrace,
    kwWrite,
    kKeywordCount
};
extern const std::string_view kKeywordTexts[kKeywordCount];

struct CToken {
    ETok kind = ETok::End;
    uint32_t offset = 0;
    uint32_t length = 0;
    uint32_t id = 0;     // Name: name id; String: string id
    uint64_t value = 0;  // Number / Based / Bit / BitString: the value
    uint32_t width = 0;  // BitString: its width
    bool bad = false;    // a number already reported (too big, bad digits): read as a placeholder
};

}  // namespace pulsebook::kdx
