#pragma once
// The syntax tree of a KDX text, and after checking the program the engine
// runs.
//
// A generated testbench has one short statement a line and runs to tens of
// megabytes, so the tree is a few flat arrays of small nodes rather than
// a node per allocation:
//
//  - every node holds the byte offset where it starts; CProgram::Position()
//    turns it into a line and column (both from 1) through the table of line
//    starts, so a node pays 4 bytes for its place instead of 8;
//  - statements lie in source order (pre-order): a compound statement is
//    followed by the statements of its body, and holds the index just past
//    them, so a body is a range of indices and needs no list of its own;
//  - expressions are written children first; a binary expression's right
//    operand is the node just before it;
//  - names are interned once (a name id); the checker rewrites a name's
//    reference to what it resolved to and sets every expression's type.
//
// The tree is data. The parser builds it, the checker completes it, and the
// engine only reads it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pulsebook::kdx {

inline constexpr uint32_t kNone = 0xFFFFFFFFu;

// The types of variables and expressions. Bit, Bits and Value are the types
// of the device's signals and of the literals written for them.
enum class EType : uint8_t {
    Unknown,         // not checked yet, or in error (no further errors follow from it)
    None,            // a procedure call has no value
    Bit,             // a pin or one-bit field; '0', '1'
    Bits,            // a bit field; B"0101" (width in CExpr::aux for literals)
    Value,           // a register's value; 16#3F#, and decimal numbers written for registers
    Integer,         // "integer"
    Boolean,         // "boolean"; true, false, comparisons
    Time,            // "time"; 50 us, 4 ic
    Cycle,           // "cycle"; now(); a time counted in instruction cycles
    String,          // "string"; "text"
    Line,            // "line": one line read from a file
    Text,            // "text": an open file (declared with "file")
    FileOpenStatus,  // "file_open_status"; open_ok
    Mode,            // hex_mode, dec_mode, binary_mode, formatted_mode, read_mode
    Label,           // a code address: a shared label or a number in a PC position
};

const char* TypeName(EType type);

enum class ETimeUnit : uint8_t { Ic, Fs, Ps, Ns, Us, Ms, Sec, Min, Hr };
const char* UnitWord(ETimeUnit unit);

enum class EExprKind : uint8_t {
    Name,         // a signal, variable, label, constant word; see ERef
    BitLiteral,   // '0' / '1'; a = the bit
    BitString,    // B"0101"; aux = width (1 to 64); the value's bits (see CProgram::Value)
    Based,        // 16#3F#; the value
    Integer,      // 42; the value
    TimeLiteral,  // 50 us; the count, aux = ETimeUnit
    String,       // "text"; a = string id (quotes undoubled)
    True,
    False,
    Call,        // now(), endfile(f), match(l, "s"); op = EBuiltin, a = first argument in CProgram::args, aux = count
    Unary,       // op applied to the node just before it
    Binary,      // a = left operand; the right one is the node just before it
    PacketDone,  // REG_packet_done; op = ERef, a = the register's name id, its signal index once checked
};
// A literal's value: its low 32 bits in `a`, the high ones (when not zero) in
// CProgram::wide.

enum class EOp : uint8_t {
    None,
    Not,
    Negate,
    And,
    Or,
    Eq,  // ==
    Ne,  // !=
    Lt,
    Le,
    Gt,
    Ge,
    Add,
    Sub,
};
const char* OpText(EOp op);

// What a Name expression (or a statement's target) refers to, set by the
// checker; `a` then holds the index into the table named here.
enum class ERef : uint8_t {
    Unresolved,      // a = name id
    Signal,          // a = index into CDeviceFacts::signals
    ProgramCounter,  // PC
    Variable,        // a = index into CProgram::decls (a process's variable or file)
    SharedVariable,  // a = index into CProgram::decls (declared in the configuration)
    SharedLabel,     // a = index into CProgram::decls (declared in the configuration)
    Mode,            // a = EMode
    OpenOk,          // the file_open_status "open_ok"
};

enum class EMode : uint8_t { Hex, Dec, Binary, Formatted, Read };

// The built-in procedures (statements) and functions (in expressions).
enum class EBuiltin : uint8_t {
    FileOpen,       // file_open(status, file, "name", read_mode)
    FileClose,      // file_close(file)
    Readline,       // readline(file, line)
    Read,           // read(line, variable)
    Packetin,       // packetin(packet, REGISTER, append)
    RandomTime,     // random_time(lower, upper, unit, seed1, seed2, result)
    Triggerin,      // triggerin("file", mode, REGISTER, pc, wrap)
    TriggerinGpr,   // triggerin_gpr("file", mode, register, pc, wrap, width)
    Accessin,       // accessin("file", mode, register, wrap [, width])
    Triggerout,     // triggerout("file", mode, REGISTER, pc)
    TriggeroutGpr,  // triggerout_gpr("file", mode, register, pc, width)
    Accessout,      // accessout("file", mode, register [, width])
    Now,            // now()
    Endfile,        // endfile(file)
    Match,          // match(line, "prefix")
};
const char* BuiltinName(EBuiltin builtin);

struct CExpr {  // 12 bytes
    uint32_t offset = 0;
    EExprKind kind = EExprKind::Name;
    EType type = EType::Unknown;  // set by the checker
    uint8_t op = 0;               // EOp for Unary/Binary; ERef for Name and PacketDone; EBuiltin for Call
    uint8_t aux = 0;              // width, unit or argument count, by kind
    uint32_t a = 0;

    EOp Op() const { return static_cast<EOp>(op); }
    ERef Ref() const { return static_cast<ERef>(op); }
    EBuiltin Builtin() const { return static_cast<EBuiltin>(op); }
};

// Literal values wider than 32 bits keep their high half here, by the
// expression's index; almost every literal has none.
struct CWide {
    uint32_t expr = 0;
    uint32_t high = 0;
};

enum class EStmtKind : uint8_t {
    Wait,          // wait;
    WaitFor,       // wait for a;
    WaitUntil,     // wait until a [for b];  b = the time limit, kNone without one
    SignalAssign,  // target <= a;  b = the target: its name id, or (ref Signal) its signal index
    VarAssign,     // target := a;  b = the target: its name id, or (ref Variable / SharedVariable) its decl index
    If,            // if a then ...; b = the index past the whole statement, "end if;" included
    Elsif,         // elsif a then ...; b = the index past its branch (a marker inside its If)
    Else,          // else ...; b = the index past its branch (a marker inside its If)
    Loop,          // loop ... end loop;  b = the index past it
    While,         // while a loop ... end loop;  b = the index past it
    Exit,          // exit;  exit when a;  (a = kNone without "when")
    Report,        // report a;
    Call,          // builtin(args);  ref = EBuiltin, a = first argument in CProgram::args, b = count
};
// An If's branches: the statements after it up to its first Elsif or Else
// marker (or its end) are the "then" branch; each marker's branch runs from
// the statement after it to the marker's `b`. An assignment's target starts
// the statement, so its place is the statement's.

struct CStmt {  // 16 bytes
    uint32_t offset = 0;
    EStmtKind kind = EStmtKind::Wait;
    uint8_t ref = 0;  // ERef of an assignment's target; EBuiltin of a Call
    uint16_t spare = 0;
    uint32_t a = kNone;
    uint32_t b = kNone;

    ERef Ref() const { return static_cast<ERef>(ref); }
    EBuiltin Builtin() const { return static_cast<EBuiltin>(ref); }
};

enum class EDeclKind : uint8_t {
    Variable,        // variable name : type [:= init];
    File,            // file name : text;
    SharedVariable,  // shared variable name;  (a data symbol of the program)
    SharedLabel,     // shared label name;     (a code symbol of the program)
};

struct CDecl {  // 16 bytes
    uint32_t offset = 0;
    uint32_t name = 0;  // name id
    EDeclKind kind = EDeclKind::Variable;
    EType type = EType::Unknown;
    uint16_t spare = 0;
    uint32_t init = kNone;  // the initial value's expression, or kNone
};

struct CRange {
    uint32_t first = 0;
    uint32_t end = 0;  // one past the last
    uint32_t Size() const { return end - first; }
    bool Empty() const { return first == end; }
};

struct CProcess {
    uint32_t offset = 0;     // the label, or "process"
    uint32_t label = kNone;  // name id, or kNone for an unlabelled process
    uint32_t endOffset = 0;  // "end process"
    CRange decls;            // into CProgram::decls
    CRange body;             // into CProgram::stmts
};

enum class EUnitKind : uint8_t { Configuration, Testbench };

struct CUnit {
    uint32_t offset = 0;
    EUnitKind kind = EUnitKind::Testbench;
    uint32_t device = 0;  // string id: the device named after "for"
    CRange decls;         // configuration: its shared declarations
    CRange processes;     // testbench: into CProgram::processes
};

struct CPosition {
    uint32_t line = 0;    // from 1
    uint32_t column = 0;  // from 1, in bytes
};

struct CProgram {
    std::string file;  // the name diagnostics and run-time errors give

    std::vector<CUnit> units;
    std::vector<CProcess> processes;
    std::vector<CDecl> decls;
    std::vector<CStmt> stmts;
    std::vector<CExpr> exprs;
    std::vector<uint32_t> args;  // the argument expressions of calls, each call's together
    std::vector<CWide> wide;     // high halves of literals, sorted by expression

    // Interned names and strings.
    std::string namePool;
    std::vector<CRange> names;  // name id -> bytes of namePool
    std::string stringPool;
    std::vector<CRange> strings;  // string id -> bytes of stringPool

    std::vector<uint32_t> lineStarts;  // byte offset of each line's first byte

    std::string_view Name(uint32_t id) const {
        return std::string_view(namePool).substr(names[id].first, names[id].Size());
    }
    std::string_view String(uint32_t id) const {
        return std::string_view(stringPool).substr(strings[id].first, strings[id].Size());
    }
    CPosition Position(uint32_t offset) const;

    // The 64-bit value of a literal (BitLiteral, BitString up to 64 bits,
    // Based, Integer, TimeLiteral).
    uint64_t Value(uint32_t expr) const;

    // The statement after `stmt` at the same level: past its body for a
    // compound statement or a branch marker.
    uint32_t Next(uint32_t stmt) const;

    // The configuration unit, or nullptr.
    const CUnit* Configuration() const;
    // A process's name for messages: its label, or "process at line N".
    std::string ProcessName(uint32_t process) const;
};

}  // namespace pulsebook::kdx
