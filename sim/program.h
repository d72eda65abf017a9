#pragma once
// The compiled form of a testbench: every process as a run of compact
// instructions over one code array, expressions as a small stack code, and
// the signals as numbers into the engine's signal table. The engine runs
// this form only; it never looks at the text or the syntax tree again.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/data_file.h"
#include "sim/target.h"

namespace pulsebook::sim {

// Expression code: each op pushes or combines int64 values; an expression
// ends with End. Signals, PC and packet-done flags are read when evaluated.
enum class EExpr : uint8_t {
    End,
    Const,       // consts[a]
    Imm,         // a itself
    Var,         // scalar variable a
    Signal,      // signal a
    Now,
    BitNot,      // the complement within a bits
    BoolNot,
    Neg,
    Add,
    Sub,
    Mul,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    And,
    Or,
    EndFile,     // file variable a has no line left
    Match,       // line variable a begins with strings[b of the next op's a]
};
struct CExprOp {
    EExpr op = EExpr::End;
    uint32_t a = 0;
};

enum class EInstr : uint8_t {
    AssignImm,    // signal a <- b
    Assign,       // signal a <- expr b
    SetVar,       // scalar a <- expr b
    SetString,    // string a <- strings[b]
    ReportConst,  // report strings[b]
    WaitForConst, // wait for consts[b] cycles
    WaitFor,      // wait for expr b
    WaitUntil,    // waits[b]
    WaitForever,
    Jump,         // to a
    JumpIfNot,    // to a when expr b is 0
    LoopBack,     // to a: a turn of a loop (counted by the zero-time guard)
    Restart,      // end process: back to the process's entry
    Builtin,      // builtin x, arguments aux[a ...]
};

enum class EBuiltin : uint16_t {
    FileOpen,    // status var, file var, name string, mode (0 read, 1 write, 2 append)
    FileClose,   // file var
    ReadLine,    // file var, line var
    ReadInt,     // line var, scalar var
    ReadTime,    // line var, scalar var
    ReadBool,    // line var, scalar var
    ReadString,  // line var, string var
    PacketIn,    // text kind (0 string var, 1 line var, 2 string const), index, signal (message register), append expr
    RandomTime,  // lower expr, upper expr, unit string var, seed1 var, seed2 var, result var
    InjectPc,    // file string, mode, signal, pc expr, wrap expr
    InjectAccess,// file string, mode, signal, wrap expr
    TracePc,     // file string, mode, signal, pc expr
    TraceAccess, // file string, mode, signal
};

// Builtin x of a report of a string or line variable (aux: the variable).
inline constexpr uint16_t kReportVar = 0x100;

struct CInstr {
    EInstr op = EInstr::WaitForever;
    uint8_t flags = 0;
    uint16_t x = 0;
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t line = 0;
};

inline constexpr uint32_t kNoExpr = 0xFFFFFFFFu;

struct CWaitUntil {
    uint32_t condition = kNoExpr;
    uint32_t timeout = kNoExpr;   // expression of the `for` time, or none
    uint32_t firstSignal = 0;     // sensitivity: aux[firstSignal .. +signalCount]
    uint32_t signalCount = 0;
};

struct CProcessCode {
    std::string name;  // label, or "process at line N"
    uint32_t line = 0;
    uint32_t entry = 0;
    uint32_t scalars = 0;
    uint32_t strings = 0;
    uint32_t files = 0;
    std::vector<std::pair<uint32_t, int64_t>> scalarInit;     // variable, value
    std::vector<std::pair<uint32_t, uint32_t>> stringInit;    // variable, strings index
};

struct CProgram {
    std::string fileName;
    std::vector<CInstr> code;
    std::vector<CExprOp> expr;
    std::vector<int64_t> consts;
    std::string stringArena;
    std::vector<std::pair<uint32_t, uint32_t>> strings;  // offset, length into the arena
    std::vector<CWaitUntil> waits;
    std::vector<uint32_t> aux;
    std::vector<CProcessCode> processes;
    struct CNote {
        uint32_t process;  // into processes
        uint32_t line;
        std::string text;
    };
    std::vector<CNote> notices;  // what compiling found the run cannot do

    std::string_view String(uint32_t i) const {
        return std::string_view(stringArena).substr(strings[i].first, strings[i].second);
    }
    uint32_t AddString(std::string_view s) {
        strings.emplace_back(static_cast<uint32_t>(stringArena.size()), static_cast<uint32_t>(s.size()));
        stringArena += s;
        return static_cast<uint32_t>(strings.size() - 1);
    }
};

// A signal of the engine's table.
struct CSignal {
    enum class EKind : uint8_t { Pin, Data, ProgramCounter, PacketDone };
    std::string name;
    EKind kind = EKind::Pin;
    uint8_t width = 1;
    uint32_t pin = 0;          // Pin
    CDataRef data;             // Data; PacketDone: data.address is the message register's
    bool hasAddress = true;    // Data: false for a program variable the device gives no address
};

}  // namespace pulsebook::sim
