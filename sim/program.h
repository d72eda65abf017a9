#pragma once
// The compiled form of a testbench: every process as a run of compact
// instructions over one code array, expressions as a small stack code, and
// the signals as numbers into the engine's signal table. The engine runs
// this form only; it never looks at the text or the syntax tree again.
#include <algorithm>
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
    Const,   // consts[a]
    Imm,     // a itself
    Var,     // scalar variable a
    Signal,  // signal a
    Now,
    BitNot,  // the complement within a bits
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
    EndFile,  // file variable a has no line left
    Match,    // line variable a begins with strings[b of the next op's a]
};
struct CExprOp {
    EExpr op = EExpr::End;
    uint32_t a = 0;
};

enum class EInstr : uint8_t {
    AssignImm,     // signal a <- b
    Assign,        // signal a <- expr b
    SetVar,        // scalar a <- expr b
    SetString,     // string a <- strings[b]
    ReportConst,   // report strings[b]
    WaitForImm,    // wait for b cycles
    WaitForConst,  // wait for consts[b] cycles
    WaitFor,       // wait for expr b
    WaitUntil,     // waits[b]
    WaitForever,
    Jump,       // to a
    JumpIfNot,  // to a when expr b is 0
    LoopBack,   // to a: a turn of a loop (counted by the zero-time guard)
    Restart,    // end process: back to the process's entry
    Builtin,    // builtin x, arguments aux[a ...]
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
    InjectAccess,  // file string, mode, signal, wrap expr
    TracePc,       // file string, mode, signal, pc expr
    TraceAccess,   // file string, mode, signal
};

// Builtin x of a report of a string or line variable (aux: the variable).
inline constexpr uint16_t kReportVar = 0x100;

// Eight bytes: a testbench of a million rows is tens of millions of these.
// Operands by op: signal, variable or expression in A, the other in b; jumps
// keep their target in b (JumpIfNot its condition in A); Builtin its id in A
// and its arguments' place in aux in b.
struct CInstr {
    uint32_t head = 0;  // the op in the low 8 bits, A above them
    uint32_t b = 0;
    EInstr Op() const { return static_cast<EInstr>(head & 0xFF); }
    uint32_t A() const { return head >> 8; }
    static constexpr uint32_t kMaxA = 0xFFFFFF;
};

// The source line of each instruction, one byte each: lines move by little
// from one instruction to the next, so a delta mostly fits; a line every 64
// instructions is kept whole, and deltas that do not fit aside.
class CLineTable {
public:
    void Reserve(size_t n) {
        deltas_.reserve(n);
        anchors_.reserve(n / kStride + 1);
    }
    void Push(uint32_t line) {
        if (count_ % kStride == 0) {
            anchors_.push_back(line);
            deltas_.push_back(0);
        } else {
            const int64_t d = static_cast<int64_t>(line) - static_cast<int64_t>(last_);
            if (d > -128 && d < 128) {
                deltas_.push_back(static_cast<int8_t>(d));
            } else {
                deltas_.push_back(-128);
                wide_.emplace_back(count_, line);
            }
        }
        last_ = line;
        ++count_;
    }
    uint32_t At(uint32_t instr) const {
        if (instr >= count_) return last_;
        const uint32_t k = instr / kStride;
        uint32_t line = anchors_[k];
        for (uint32_t j = k * kStride + 1; j <= instr; ++j) {
            if (deltas_[j] == -128) {
                const auto it = std::lower_bound(wide_.begin(), wide_.end(), std::make_pair(j, 0u));
                line = it->second;
            } else {
                line = static_cast<uint32_t>(static_cast<int64_t>(line) + deltas_[j]);
            }
        }
        return line;
    }

private:
    static constexpr uint32_t kStride = 64;
    std::vector<uint32_t> anchors_;
    std::vector<int8_t> deltas_;
    std::vector<std::pair<uint32_t, uint32_t>> wide_;  // instruction, line
    uint32_t last_ = 0;
    uint32_t count_ = 0;
};

inline constexpr uint32_t kNoExpr = 0xFFFFFFFFu;

struct CWaitUntil {
    uint32_t condition = kNoExpr;
    uint32_t timeout = kNoExpr;  // expression of the `for` time, or none
    uint32_t firstSignal = 0;    // sensitivity: aux[firstSignal .. +signalCount]
    uint32_t signalCount = 0;
};

struct CProcessCode {
    std::string name;  // label, or "process at line N"
    uint32_t line = 0;
    uint32_t entry = 0;
    uint32_t scalars = 0;
    uint32_t strings = 0;
    uint32_t files = 0;
    std::vector<std::pair<uint32_t, int64_t>> scalarInit;   // variable, value
    std::vector<std::pair<uint32_t, uint32_t>> stringInit;  // variable, strings index
};

struct CProgram {
    std::string fileName;
    std::vector<CInstr> code;
    CLineTable lines;  // of `code`
    std::vector<CExprOp> expr;
    std::vector<int64_t> consts;
    std::string stringArena;
    std::vector<std::pair<uint32_t, uint32_t>> strings;  // offset, length into the arena; the tree's string ids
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
    uint32_t pin = 0;        // Pin
    CDataRef data;           // Data; PacketDone: data.address is the message register's
    bool hasAddress = true;  // Data: false for a program variable the device gives no address
};

}  // namespace pulsebook::sim
