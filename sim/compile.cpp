// Lowering a checked KDX program into the engine's compiled form. One pass
// over each process's statements (they lie in source order with their
// bodies after them) emits instructions; loops and branches are patched when
// their end is known. Expressions, stored children first, become stack code.
// Signals are interned into the run's signal table by name, times turned
// into cycles, and what the target will never let happen is noted.
#include "sim/compile.h"

#include <algorithm>

#include "kdx/compile.h"

namespace pulsebook::sim {

namespace kd = pulsebook::kdx;
using kd::kNone;

// The name alone decides identity: a signal whose name is already known gets the number it had,
// and the rest of the argument, its width and address included, is dropped. New signals get the
// next free index, so numbers run from 0 without gaps and index signals_ directly.
uint32_t CSignalTable::Intern(const CSignal& signal) {
    const auto it = byName_.find(signal.name);
    if (it != byName_.end()) return it->second;
    const auto id = static_cast<uint32_t>(signals_.size());
    signals_.push_back(signal);
    byName_.emplace(signal.name, id);
    return id;
}

// The marker keeps pedantic builds from warning about the 128-bit type, which standard C++ lacks.
// The product of a 64-bit count and a 64-bit unit does not fit any standard integer, so CyclesOf
// works in this one.
__extension__ typedef unsigned __int128 UInt128;

// Rounds to the nearest cycle, with halves going up. With a cycle of 62500000 fs, 100 ns is
// 100000000 fs; adding 31250000 and dividing gives 2 (1.6 rounded). A time below half a cycle
// becomes 0. Nothing comes back for a zero cycle length, which would be a division by zero, or for
// a result above INT64_MAX.
std::optional<int64_t> CyclesOf(uint64_t count, uint64_t unitFs, uint64_t cycleFs) {
    if (cycleFs == 0) return std::nullopt;
    // The cast has to come before the multiplication, otherwise the product would be taken in 64
    // bits and wrap. The largest unit here, an hour, times the largest count stays below 2^126, so
    // adding half a cycle cannot overflow either.
    const UInt128 total = static_cast<UInt128>(count) * unitFs;
    const UInt128 cycles = (total + cycleFs / 2) / cycleFs;
    if (cycles > static_cast<UInt128>(INT64_MAX)) return std::nullopt;
    return static_cast<int64_t>(cycles);
}

// A result of 0 marks "ic", a count that is in instruction cycles already, so a caller must test
// for it before converting; an unknown word gives nothing instead. The hour, 3.6e18 fs, still fits
// the 64 bits.
std::optional<uint64_t> UnitFs(std::string_view word) {
    static const std::pair<std::string_view, uint64_t> kUnits[] = {
        {"ic", 0},
        {"fs", 1},
        {"ps", 1000},
        {"ns", 1000000},
        {"us", 1000000000},
        {"ms", 1000000000000},
        {"sec", 1000000000000000},
        {"min", 60000000000000000},
        {"hr", 3600000000000000000},
    };
    for (const auto& [w, fs] : kUnits)
        if (w == word) return fs;
    return std::nullopt;
}

namespace {

// Shifting a 64-bit value by 64 is undefined in C++, hence the separate case for full width. A
// width of 8 gives 0xFF, a width of 0 gives 0.
uint64_t Mask(unsigned width) { return width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1; }

// The read mode belongs to opening a file and has no data format, so it yields nothing, which
// ModeArg turns into an error.
std::optional<EDataMode> DataMode(kd::EMode m) {
    switch (m) {
        case kd::EMode::Hex: return EDataMode::Hex;
        case kd::EMode::Dec: return EDataMode::Dec;
        case kd::EMode::Binary: return EDataMode::Binary;
        case kd::EMode::Formatted: return EDataMode::Formatted;
        case kd::EMode::Read: break;
    }
    return std::nullopt;
}

// Serves for one Run over one tree. It keeps references to the tree, the facts, the signal table,
// the output and the hook, so these must outlive it. After Run the caller looks at errors first:
// the program is of use only when that list is empty.
class CLowering {
public:
    CLowering(const kd::CProgram& tree, const kd::CDeviceFacts& facts, std::optional<uint64_t> cyclePs,
              const CTargetAbilities& abilities, CSignalTable& signals, CProgram& out, const CCannotHook& cannotHook)
        : t_(tree),
          facts_(facts),
          cyclePs_(cyclePs),
          abilities_(abilities),
          signals_(signals),
          out_(out),
          cannotHook_(cannotHook) {}

    // Units other than testbenches produce no code. Slots are sized for every declaration of the
    // tree before the first process, so that a declaration's index can be used on slot_ directly,
    // without a range check in most places.
    void Run() {
        out_.fileName = t_.file;
        // Most statements are one instruction: reserving that much spares the
        // copies of a growing array, which would double the peak.
        const size_t expected = t_.stmts.size() + 2 * t_.processes.size() + 16;
        // The figure is a hint and no limit: 1000 statements in 2 processes reserve 1020 entries,
        // and code with more simply grows the arrays. Code and lines get the same figure because
        // Emit appends one entry to both.
        out_.code.reserve(expected);
        out_.lines.Reserve(expected);
        slot_.assign(t_.decls.size(), 0);
        for (uint32_t unit = 0; unit < t_.units.size(); ++unit) {
            const kd::CUnit& u = t_.units[unit];
            if (u.kind != kd::EUnitKind::Testbench) continue;
            for (uint32_t p = u.processes.first; p < u.processes.end; ++p) Process(p);
        }
    }

    // Lowering goes on after an error, with harmless fillers in place of what it refused, so one
    // run can report several mistakes. One entry is enough for CompileTestbench to discard the
    // program.
    std::vector<std::string> errors;

private:
    const kd::CProgram& t_;
    const kd::CDeviceFacts& facts_;
    std::optional<uint64_t> cyclePs_;
    CTargetAbilities abilities_;
    CSignalTable& signals_;
    CProgram& out_;
    const CCannotHook& cannotHook_;
    std::vector<uint32_t> slot_;  // decl -> its slot among the process's scalars, strings or files
    // Points at the last element of out_.processes, which stays put only until another process is
    // appended. Process sets it after its own append and clears it at the end.
    CProcessCode* proc_ = nullptr;
    std::vector<std::vector<uint32_t>> exits_;  // per open loop: Jump instructions to patch to its end
    // The source line that Emit stamps on instructions and Notice on its notes. Whoever emits code
    // must set it first; Statement does so for its own, and loops and if chains set it again after
    // lowering a nested body.
    uint32_t line_ = 0;

    // Records the message with file, line and column, and returns normally, so the caller has to
    // supply a filler value or leave its statement itself.
    void Error(uint32_t offset, const std::string& message) {
        const kd::CPosition at = t_.Position(offset);
        errors.push_back(t_.file + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " + message);
    }
    // Statements come in source order, so the line is found by walking on
    // from the last one; a step back searches.
    uint32_t Line(uint32_t offset) {
        const std::vector<uint32_t>& starts = t_.lineStarts;
        if (starts.empty()) return 1;
        // The cursor is of use only when it stands at or before the offset. On a step back it
        // returns to the first line and the answer comes from the search; the next call then
        // walks, or jumps, from there.
        if (lineCursor_ >= starts.size() || starts[lineCursor_] > offset)
            return lineCursor_ = 0, t_.Position(offset).line;
        size_t steps = 0;
        while (lineCursor_ + 1 < starts.size() && starts[lineCursor_ + 1] <= offset) {
            ++lineCursor_;
            if (++steps > 64) {
                lineCursor_ = t_.Position(offset).line - 1;
                break;
            }
        }
        return static_cast<uint32_t>(lineCursor_ + 1);
    }
    size_t lineCursor_ = 0;

    // Needs a process to be open, since the note goes to the last one. The same text on the same
    // line of the same process is kept once, so lowering one name twice in a statement, say for
    // its value and for its sensitivity, does not repeat the note.
    void Notice(const std::string& what) {
        const auto process = static_cast<uint32_t>(out_.processes.size() - 1);
        for (const CProgram::CNote& n : out_.notices)
            if (n.process == process && n.line == line_ && n.text == what) return;
        out_.notices.push_back({process, line_, what});
    }

    // Emits an instruction; `a` is a jump's target and `x` a builtin's id,
    // packed into the eight bytes as CInstr says.
    uint32_t Emit(EInstr op, uint32_t a = 0, uint32_t b = 0, uint16_t x = 0) {
        uint32_t headA = a, second = b;
        // The head has 24 bits left beside the opcode, the second word has 32. Jump targets
        // therefore go into the second word, where Target can patch them. Emit(JumpIfNot, 0, 37)
        // puts expression 37 into the head and 0 into the target until it is known; a Builtin has
        // its id in the head and its argument list in the second word.
        switch (op) {
            case EInstr::Jump:
            case EInstr::LoopBack: headA = 0, second = a; break;
            case EInstr::JumpIfNot: headA = b, second = a; break;
            case EInstr::Builtin: headA = x, second = a; break;
            default: break;
        }
        // Reported once, however many operands are too big. The instruction is still appended,
        // with its top bits lost in the shift below, so that the jump indices computed later stay
        // consistent; the error keeps that code from being run.
        if (headA > CInstr::kMaxA && !tooLarge_) {
            tooLarge_ = true;
            errors.push_back(t_.file + ":" + std::to_string(line_) + ": the testbench is too large to run (more than " +
                             std::to_string(CInstr::kMaxA) + " signals, variables or expression steps)");
        }
        CInstr in;
        // The opcode takes the low 8 bits and the operand the 24 above them: opcode 5 with operand
        // 2 gives 0x205.
        in.head = static_cast<uint32_t>(op) | (headA << 8);
        in.b = second;
        out_.code.push_back(in);
        out_.lines.Push(line_);
        return static_cast<uint32_t>(out_.code.size() - 1);
    }
    // Fits the instructions that hold their target in the second word: Jump, JumpIfNot and
    // LoopBack. On another instruction it would overwrite an ordinary operand.
    void Target(uint32_t jump, uint32_t to) { out_.code[jump].b = to; }
    bool tooLarge_ = false;
    uint32_t Here() const { return static_cast<uint32_t>(out_.code.size()); }
    // Values are appended without a search for an equal one, so the same constant may occur
    // several times; the index returned is what instructions and expression steps refer to.
    uint32_t Const(int64_t v) {
        out_.consts.push_back(v);
        return static_cast<uint32_t>(out_.consts.size() - 1);
    }

    // --- signals ------------------------------------------------------------

    const kd::CSignalFact* FindFact(std::string_view name) const {
        for (const kd::CSignalFact& s : facts_.signals)
            if (s.name == name) return &s;
        return nullptr;
    }

    std::vector<uint32_t> factSignal_;  // device signal -> its number in the table, once interned

    // Remembers the number per device signal, so that a name used in thousands of statements is
    // built and looked up once. The cache gets its full size at the first miss, with kNone for the
    // entries not yet asked for.
    uint32_t DeviceSignal(uint32_t index) {
        if (index < factSignal_.size() && factSignal_[index] != kNone) return factSignal_[index];
        const uint32_t id = InternDeviceSignal(index);
        if (factSignal_.size() <= index) factSignal_.resize(facts_.signals.size(), kNone);
        factSignal_[index] = id;
        return id;
    }

    uint32_t InternDeviceSignal(uint32_t index) {
        const kd::CSignalFact& f = facts_.signals[index];
        CSignal s;
        s.name = f.name;
        // Values are held in 64 bits, so a fact with width 0 counts as 1 bit and one with 128 as
        // 64. A pin is set to 1 bit below, whatever its fact says.
        s.width = static_cast<uint8_t>(std::clamp<uint32_t>(f.width, 1, 64));
        switch (f.kind) {
            case kd::ESignalKind::Pin:
                s.kind = CSignal::EKind::Pin;
                s.pin = index;
                s.width = 1;
                break;
            case kd::ESignalKind::Register:
                s.kind = CSignal::EKind::Data;
                s.data.width = s.width;
                // A register is located by its address where the device gives one, and otherwise
                // by its index among the facts, kept in the field member. RefuseUnhookable tells
                // the two apart by whether that member is negative.
                if (f.address)
                    s.data.address = *f.address;
                else
                    s.data.field = static_cast<int32_t>(index);
                break;
            case kd::ESignalKind::Field: {
                s.kind = CSignal::EKind::Data;
                s.data.width = s.width;
                s.data.field = static_cast<int32_t>(index);
                // The part before the first dot names the register: X.Y is looked up as X. A field
                // without a dot, or whose register is unknown, keeps its own index as its place.
                const size_t dot = f.name.find('.');
                const kd::CSignalFact* reg = dot == std::string::npos ? nullptr : FindFact(f.name.substr(0, dot));
                // A field as wide as its register is the register; the
                // device gives no bit positions for narrower ones.
                if (reg && reg->kind == kd::ESignalKind::Register && reg->address && reg->width == f.width) {
                    // For an 8-bit field X.Y of an 8-bit register X at address 32, the place
                    // becomes address 32 and the field index goes back to -1, its value for "no
                    // field", so both names lead to the same data.
                    s.data.address = *reg->address;
                    s.data.field = -1;
                }
                break;
            }
        }
        return signals_.Intern(s);
    }

    // Safe to call for each use of the counter: the fixed name makes Intern return the same number
    // after the first call.
    uint32_t PcSignal() {
        CSignal s;
        s.name = "PC";
        s.kind = CSignal::EKind::ProgramCounter;
        s.width = 32;
        return signals_.Intern(s);
    }

    uint32_t PacketDoneSignal(uint32_t factIndex) {
        const kd::CSignalFact& f = facts_.signals[factIndex];
        CSignal s;
        s.name = f.name + "_packet_done";
        s.kind = CSignal::EKind::PacketDone;
        s.width = 1;
        // Registers without an address are told apart by a number made from their index, so fact 5
        // gets 0xFFFF0005. Packetin and the expression that waits for the packet both come through
        // here and so share one signal.
        s.data.address = f.address ? *f.address : 0xFFFF0000u + factIndex;
        return signals_.Intern(s);
    }

    // A program variable or a data address that an injection or trace names.
    uint32_t DataSignal(const kd::CExpr& e, uint32_t width) {
        CSignal s;
        s.kind = CSignal::EKind::Data;
        s.width = static_cast<uint8_t>(std::clamp<uint32_t>(width, 1, 64));
        s.data.width = s.width;
        // There are two ways in: a program variable is named and placed through the data symbols,
        // and a literal address is named after its own value. The caller's width counts only when
        // the name is new to the table.
        if (e.kind == kd::EExprKind::Name && e.Ref() == kd::ERef::SharedVariable) {
            const std::string name(t_.Name(t_.decls[e.a].name));
            s.name = name;
            for (size_t i = 0; i < facts_.dataSymbols.size(); ++i) {
                if (facts_.dataSymbols[i].name != name) continue;
                if (facts_.dataSymbols[i].address) {
                    s.data.address = static_cast<uint32_t>(*facts_.dataSymbols[i].address);
                } else {
                    // A symbol the device lists without an address still needs a distinct place.
                    // Symbol 3 gets 1000003, away from the small numbers that device signals use
                    // in the same member, and hasAddress is cleared so that AccessNotice can say
                    // that its access cannot fire.
                    s.data.field = static_cast<int32_t>(1000000 + i);
                    s.hasAddress = false;
                }
            }
            // Reached with both members unset when the variable is not among the data symbols at
            // all. Its number starts at 2000000 and is made from its name's number in the tree,
            // which keeps it apart from the listed symbols.
            if (s.data.field < 0 && !s.data.address && s.hasAddress) {
                s.data.field = static_cast<int32_t>(2000000 + t_.decls[e.a].name);
                s.hasAddress = false;
            }
        } else {
            const uint64_t address = t_.Value(static_cast<uint32_t>(&e - t_.exprs.data()));
            char text[32];
            // The name is made from the value and not from the spelling: 31 and 16#1F# both become
            // 16#1F# and therefore one signal.
            std::snprintf(text, sizeof text, "16#%llX#", static_cast<unsigned long long>(address));
            s.name = text;
            s.data.address = static_cast<uint32_t>(address);
        }
        return signals_.Intern(s);
    }

    // --- expressions ----------------------------------------------------------

    void Op(EExpr op, uint32_t a = 0) { out_.expr.push_back({op, a}); }

    // The number of stack places an expression needs. The left side runs first and its result
    // waits while the right side runs, hence the + 1 on the right. So a + b + c needs 2, and a +
    // (b + (c + d)) needs 4. In the tree the right or sole operand lies just before its operator,
    // and the left one is at index a. It recurses, so Bounded has to pass first.
    int ExprDepth(uint32_t e) const {
        const kd::CExpr& x = t_.exprs[e];
        switch (x.kind) {
            case kd::EExprKind::Unary: return ExprDepth(e - 1);
            case kd::EExprKind::Binary: return std::max(ExprDepth(x.a), ExprDepth(e - 1) + 1);
            default: return 1;
        }
    }

    // An expression the engine takes: at most kMaxNodes nodes (counted
    // without recursion), so walking it recursively stays shallow.
    static constexpr uint32_t kMaxNodes = 4096;
    bool Bounded(uint32_t e) const {
        // The size check comes after the pushes: a round starts with at most kMaxNodes entries,
        // takes one and adds up to two, which the two spare places cover.
        uint32_t stack[kMaxNodes + 2];
        uint32_t sp = 0, nodes = 0;
        stack[sp++] = e;
        while (sp > 0) {
            const uint32_t i = stack[--sp];
            if (++nodes > kMaxNodes) return false;
            const kd::CExpr& x = t_.exprs[i];
            if (x.kind == kd::EExprKind::Unary) stack[sp++] = i - 1;
            if (x.kind == kd::EExprKind::Binary) {
                stack[sp++] = x.a;
                stack[sp++] = i - 1;
            }
            // Entries still waiting are nodes as well, so more than kMaxNodes of them already
            // prove the expression too long.
            if (sp > kMaxNodes) return false;
        }
        return true;
    }

    // Returns the index of the first step in out_.expr; the steps run from there to the End mark.
    // The node count is checked before the depth because the depth check and the emitting both
    // recurse. On refusal the error is already recorded and kNoExpr stands for the expression.
    uint32_t Expression(uint32_t e) {
        if (!Bounded(e)) {
            Error(t_.exprs[e].offset, "this expression has more than " + std::to_string(kMaxNodes) +
                                          " terms; the engine does not run one that long");
            return kNoExpr;
        }
        if (ExprDepth(e) > 60) {
            Error(t_.exprs[e].offset, "this expression is nested too deeply to run");
            return kNoExpr;
        }
        const auto start = static_cast<uint32_t>(out_.expr.size());
        Emit(e);
        Op(EExpr::End);
        return start;
    }

    // Turns a time literal into cycles. With a cycle of 200000 ps, 5 us becomes 5000000000 /
    // 200000000 = 25. After an error it returns 0 so that lowering can go on.
    int64_t TimeCycles(uint32_t e) {
        const kd::CExpr& x = t_.exprs[e];
        const uint64_t count = t_.Value(e);
        const auto unit = static_cast<kd::ETimeUnit>(x.aux);
        const std::string shown = std::to_string(count) + " " + kd::UnitWord(unit);
        const std::optional<uint64_t> fs = UnitFs(kd::UnitWord(unit));
        // Times in ic skip the conversion and so work on a device whose cycle time is unknown;
        // they only have to fit the signed 64-bit clock.
        if (fs && *fs == 0) {
            if (count > static_cast<uint64_t>(INT64_MAX)) {
                Error(x.offset, shown + " does not fit the cycle clock");
                return 0;
            }
            return static_cast<int64_t>(count);
        }
        if (!cyclePs_ || *cyclePs_ == 0) {
            Error(x.offset, "the device has no instruction cycle time, so " + shown +
                                " cannot be turned into cycles; write the time in ic");
            return 0;
        }
        // The device gives its cycle in picoseconds while the units are in femtoseconds, hence the
        // factor 1000.
        const std::optional<int64_t> cycles = CyclesOf(count, fs.value_or(0), *cyclePs_ * 1000);
        if (!cycles) {
            Error(x.offset, shown + " does not fit the cycle clock");
            return 0;
        }
        return *cycles;
    }

    // A step's operand has 32 bits. 0xFFFFFFFF still goes into the step itself, while 0x100000000
    // goes to the constant list and the step holds its index. The cast to signed keeps the bits as
    // they are.
    void Literal(uint64_t v) {
        if (v <= 0xFFFFFFFFu)
            Op(EExpr::Imm, static_cast<uint32_t>(v));
        else
            Op(EExpr::Const, Const(static_cast<int64_t>(v)));
    }

    // The device's own symbols come first. A label listed there without an address does not end
    // the search: the target's table is asked next, and only when both fail is there no address.
    std::optional<uint32_t> LabelAddress(uint32_t declIndex) {
        const std::string_view name = t_.Name(t_.decls[declIndex].name);
        for (const kd::CSymbolFact& s : facts_.codeSymbols)
            if (s.name == name && s.address) return static_cast<uint32_t>(*s.address);
        if (const auto it = abilities_.codeAddresses.find(name); it != abilities_.codeAddresses.end())
            return it->second;
        return std::nullopt;
    }

    // Writes the steps in postfix order: x + 1 becomes Signal x, Imm 1, Add. The branches that
    // refuse an operand push a 0 in its place, so that an operator after it still finds its
    // operands. The overload that takes an EInstr writes instructions and not expression steps.
    void Emit(uint32_t e) {
        const kd::CExpr& x = t_.exprs[e];
        switch (x.kind) {
            case kd::EExprKind::Name:
                switch (x.Ref()) {
                    case kd::ERef::Signal: Op(EExpr::Signal, DeviceSignal(x.a)); return;
                    case kd::ERef::ProgramCounter: Op(EExpr::Signal, PcSignal()); return;
                    case kd::ERef::Variable: {
                        const kd::EType type = t_.decls[x.a].type;
                        if (type == kd::EType::String || type == kd::EType::Line || type == kd::EType::Text ||
                            t_.decls[x.a].kind == kd::EDeclKind::File) {
                            Error(x.offset,
                                  "the engine compares no strings, lines or files; only a statement takes one");
                            Op(EExpr::Imm, 0);
                            return;
                        }
                        Op(EExpr::Var, slot_[x.a]);
                        return;
                    }
                    case kd::ERef::SharedVariable:
                        // The width is one data word in bits: a word of 2 bytes gives 16, and a
                        // word width of 0 counts as 1 byte. Sensitivity, SignalAssign and
                        // RegisterArg use the same formula as their default.
                        Op(EExpr::Signal, DataSignal(x, 8 * std::max<uint32_t>(facts_.dataWordWidth, 1)));
                        return;
                    case kd::ERef::SharedLabel: {
                        const std::optional<uint32_t> address = LabelAddress(x.a);
                        if (!address) {
                            Notice("the device gives no address for the code label " +
                                   std::string(t_.Name(t_.decls[x.a].name)) +
                                   ", so the program counter never equals it");
                            // The -1 has to go through the constant list as a signed 64-bit value.
                            // As a 32-bit immediate it would be 0xFFFFFFFF, a value that a 32-bit
                            // program counter can hold.
                            Op(EExpr::Const, Const(-1));
                        } else {
                            Literal(*address);
                        }
                        return;
                    }
                    case kd::ERef::Mode: Op(EExpr::Imm, x.a); return;
                    case kd::ERef::OpenOk: Op(EExpr::Imm, 0); return;
                    case kd::ERef::Unresolved: break;
                }
                Error(x.offset, "a name the checker did not resolve");
                Op(EExpr::Imm, 0);
                return;
            case kd::EExprKind::BitLiteral:
            case kd::EExprKind::BitString:
            case kd::EExprKind::Based:
            case kd::EExprKind::Integer: Literal(t_.Value(e)); return;
            case kd::EExprKind::TimeLiteral: {
                const int64_t c = TimeCycles(e);
                Literal(static_cast<uint64_t>(c));
                return;
            }
            case kd::EExprKind::True: Op(EExpr::Imm, 1); return;
            case kd::EExprKind::False: Op(EExpr::Imm, 0); return;
            case kd::EExprKind::String:
                Error(x.offset, "a string can stand only where a statement takes one");
                Op(EExpr::Imm, 0);
                return;
            case kd::EExprKind::PacketDone: Op(EExpr::Signal, PacketDoneSignal(x.a)); return;
            case kd::EExprKind::Call: {
                const uint32_t* args = t_.args.data() + x.a;
                switch (x.Builtin()) {
                    case kd::EBuiltin::Now: Op(EExpr::Now); return;
                    case kd::EBuiltin::Endfile: Op(EExpr::EndFile, Slot(args[0])); return;
                    case kd::EBuiltin::Match: {
                        const kd::CExpr& pattern = t_.exprs[args[1]];
                        if (pattern.kind != kd::EExprKind::String) {
                            Error(pattern.offset, "match takes a string literal as its pattern");
                            Op(EExpr::Imm, 0);
                            return;
                        }
                        // Match takes up two entries: the first has the slot of the string, the
                        // Imm after it carries the number of the pattern in the string list and is
                        // no operand of its own.
                        Op(EExpr::Match, Slot(args[0]));
                        Op(EExpr::Imm, pattern.a);
                        return;
                    }
                    default: break;
                }
                Error(x.offset, std::string(kd::BuiltinName(x.Builtin())) + " has no value");
                Op(EExpr::Imm, 0);
                return;
            }
            case kd::EExprKind::Unary: {
                Emit(e - 1);
                const kd::CExpr& operand = t_.exprs[e - 1];
                if (x.Op() == kd::EOp::Negate) {
                    Op(EExpr::Neg);
                } else if (operand.type == kd::EType::Bit || operand.type == kd::EType::Boolean) {
                    Op(EExpr::BoolNot);
                } else {
                    // The complement within the operand's width.
                    uint32_t width = 64;
                    // The width keeps the complement from filling the upper bits: 0x0F in an 8-bit
                    // signal becomes 0xF0, and a 4-bit literal 0101 becomes 1010. Operands of
                    // other forms are complemented over 64 bits.
                    if (operand.kind == kd::EExprKind::Name && operand.Ref() == kd::ERef::Signal)
                        width = facts_.signals[operand.a].width;
                    if (operand.kind == kd::EExprKind::BitString) width = operand.aux;
                    Op(EExpr::BitNot, width);
                }
                return;
            }
            case kd::EExprKind::Binary: {
                // Left before right: subtraction and the ordering comparisons depend on which
                // operand was pushed first.
                Emit(x.a);
                Emit(e - 1);
                switch (x.Op()) {
                    case kd::EOp::And: Op(EExpr::And); return;
                    case kd::EOp::Or: Op(EExpr::Or); return;
                    case kd::EOp::Eq: Op(EExpr::Eq); return;
                    case kd::EOp::Ne: Op(EExpr::Ne); return;
                    case kd::EOp::Lt: Op(EExpr::Lt); return;
                    case kd::EOp::Le: Op(EExpr::Le); return;
                    case kd::EOp::Gt: Op(EExpr::Gt); return;
                    case kd::EOp::Ge: Op(EExpr::Ge); return;
                    case kd::EOp::Add: Op(EExpr::Add); return;
                    case kd::EOp::Sub: Op(EExpr::Sub); return;
                    default: break;
                }
                Error(x.offset, "an operator the engine does not run");
                return;
            }
        }
    }

    // The signals a condition reads: a change of any of them re-tests it.
    void Sensitivity(uint32_t e, std::vector<uint32_t>& out) {
        // Goes through the same signal functions as Emit, so the numbers listed here are those the
        // condition reads. Repeats are dropped: a condition that reads P twice lists it once.
        // Literals, process variables and calls add nothing.
        const kd::CExpr& x = t_.exprs[e];
        auto add = [&](uint32_t s) {
            if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
        };
        switch (x.kind) {
            case kd::EExprKind::Name:
                if (x.Ref() == kd::ERef::Signal) add(DeviceSignal(x.a));
                if (x.Ref() == kd::ERef::ProgramCounter) add(PcSignal());
                if (x.Ref() == kd::ERef::SharedVariable)
                    add(DataSignal(x, 8 * std::max<uint32_t>(facts_.dataWordWidth, 1)));
                return;
            case kd::EExprKind::PacketDone: add(PacketDoneSignal(x.a)); return;
            case kd::EExprKind::Unary: Sensitivity(e - 1, out); return;
            case kd::EExprKind::Binary:
                Sensitivity(x.a, out);
                Sensitivity(e - 1, out);
                return;
            default: return;
        }
    }

    // Looks at names and operators only, and tells WaitUntil whether a condition depends on the
    // program counter.
    bool ReadsPc(uint32_t e) const {
        const kd::CExpr& x = t_.exprs[e];
        if (x.kind == kd::EExprKind::Name) return x.Ref() == kd::ERef::ProgramCounter;
        if (x.kind == kd::EExprKind::Unary) return ReadsPc(e - 1);
        if (x.kind == kd::EExprKind::Binary) return ReadsPc(x.a) || ReadsPc(e - 1);
        return false;
    }

    // --- processes ----------------------------------------------------------

    void Process(uint32_t index) {
        const kd::CProcess& p = t_.processes[index];
        CProcessCode code;
        code.name = t_.ProcessName(index);
        code.line = Line(p.offset);
        code.entry = Here();
        // The record is appended before declarations and body are lowered, because Declare counts
        // slots in it and Notice takes the last process as the current one. Declarations come
        // before the body so that statements find their slots filled.
        out_.processes.push_back(std::move(code));
        proc_ = &out_.processes.back();
        line_ = proc_->line;
        for (uint32_t d = p.decls.first; d < p.decls.end; ++d) Declare(d);
        Body(p.body.first, p.body.end);
        line_ = Line(p.endOffset);
        // Ends the process's code and carries the line of the process's end, not that of the last
        // statement.
        Emit(EInstr::Restart);
        proc_ = nullptr;
    }

    // Files, strings and scalars are numbered separately, each from 0 in every process. An
    // integer, a file, a second integer and a line get 0, 0, 1 and 0. Initial values go into the
    // process's lists and produce no instructions.
    void Declare(uint32_t d) {
        const kd::CDecl& decl = t_.decls[d];
        if (decl.kind == kd::EDeclKind::File || decl.type == kd::EType::Text) {
            slot_[d] = proc_->files++;
            return;
        }
        if (decl.type == kd::EType::String || decl.type == kd::EType::Line) {
            slot_[d] = proc_->strings++;
            if (decl.init != kNone) {
                const kd::CExpr& init = t_.exprs[decl.init];
                if (init.kind == kd::EExprKind::String)
                    proc_->stringInit.emplace_back(slot_[d], init.a);
                else
                    Error(init.offset, "a string variable starts from a string literal only");
            }
            return;
        }
        slot_[d] = proc_->scalars++;
        if (decl.init != kNone) {
            const std::optional<int64_t> v = ConstantValue(decl.init);
            if (v)
                proc_->scalarInit.emplace_back(slot_[d], *v);
            else
                Error(t_.exprs[decl.init].offset, "a variable starts from a literal only");
        }
    }

    // Gives a value that is known before the run, or nothing when the expression has to be
    // evaluated while running. A time that cannot be converted counts as a constant 0, with its
    // error already recorded by TimeCycles.
    std::optional<int64_t> ConstantValue(uint32_t e) {
        const kd::CExpr& x = t_.exprs[e];
        switch (x.kind) {
            case kd::EExprKind::BitLiteral:
            case kd::EExprKind::BitString:
            case kd::EExprKind::Based:
            case kd::EExprKind::Integer: return static_cast<int64_t>(t_.Value(e));
            case kd::EExprKind::TimeLiteral: return TimeCycles(e);
            case kd::EExprKind::True: return 1;
            case kd::EExprKind::False: return 0;
            case kd::EExprKind::Unary: {
                // Only a negated literal: no walk down a long chain.
                const kd::EExprKind operand = t_.exprs[e - 1].kind;
                if (x.Op() == kd::EOp::Negate && operand != kd::EExprKind::Unary && operand != kd::EExprKind::Binary) {
                    const std::optional<int64_t> v = ConstantValue(e - 1);
                    if (v) return -*v;
                }
                return std::nullopt;
            }
            default: return std::nullopt;
        }
    }

    void Body(uint32_t first, uint32_t end) {
        // Next steps over a statement together with its nested body, which that statement lowers
        // itself; a plain increment would lower nested statements twice.
        for (uint32_t i = first; i < end; i = t_.Next(i)) Statement(i);
    }

    void Statement(uint32_t i) {
        const kd::CStmt& s = t_.stmts[i];
        line_ = Line(s.offset);
        switch (s.kind) {
            case kd::EStmtKind::Wait: Emit(EInstr::WaitForever); return;
            case kd::EStmtKind::WaitFor: {
                // Picks the cheapest form. 100 ic goes into the instruction itself, 5000000000 ic
                // is over 32 bits and goes to the constant list, and a duration held in a variable
                // becomes an expression evaluated when the wait is reached.
                const std::optional<int64_t> v = ConstantValue(s.a);
                if (v && *v >= 0 && *v <= 0xFFFFFFFF)
                    Emit(EInstr::WaitForImm, 0, static_cast<uint32_t>(*v));
                else if (v)
                    Emit(EInstr::WaitForConst, 0, Const(*v));
                else
                    Emit(EInstr::WaitFor, 0, Expression(s.a));
                return;
            }
            case kd::EStmtKind::WaitUntil: {
                CWaitUntil w;
                w.condition = Expression(s.a);
                if (s.b != kNone) w.timeout = Expression(s.b);
                std::vector<uint32_t> sens;
                // A refused condition has its error recorded, so no wait is emitted for it and its
                // signals are not collected.
                if (w.condition == kNoExpr) return;
                Sensitivity(s.a, sens);
                // The wait keeps a start and a count into the shared aux array. A condition on two
                // signals, with aux at 40, stores 40 and 2. A count of 0 means that the condition
                // reads no signal.
                w.firstSignal = static_cast<uint32_t>(out_.aux.size());
                w.signalCount = static_cast<uint32_t>(sens.size());
                out_.aux.insert(out_.aux.end(), sens.begin(), sens.end());
                for (uint32_t sig : sens) UnseenWaitNotice(sig);
                if (ReadsPc(s.a) && !abilities_.programCounterMoves)
                    Notice(s.b == kNone ? "waits for the program counter, which never moves on this target: it never "
                                          "runs past that wait"
                                        : "waits for the program counter, which never moves on this target: only its "
                                          "time limit ends that wait");
                out_.waits.push_back(w);
                Emit(EInstr::WaitUntil, 0, static_cast<uint32_t>(out_.waits.size() - 1));
                return;
            }
            case kd::EStmtKind::SignalAssign: SignalAssign(s); return;
            case kd::EStmtKind::VarAssign: VarAssign(s); return;
            case kd::EStmtKind::If: If(i); return;
            case kd::EStmtKind::Elsif:
            case kd::EStmtKind::Else: return;  // taken by their If
            case kd::EStmtKind::Loop:
            case kd::EStmtKind::While: {
                // The top lies before the test, so a while loop tests again on each round. With
                // the test at 10 and a body from 11 to 14, LoopBack stands at 15 and goes to 10,
                // while the failed test and the exits are patched to 16. A plain loop has no test,
                // and test stays kNone.
                const uint32_t top = Here();
                uint32_t test = kNone;
                if (s.kind == kd::EStmtKind::While) test = Emit(EInstr::JumpIfNot, 0, Expression(s.a));
                // A fresh list per loop makes an exit leave the innermost one. It has to be pushed
                // before the body is lowered and popped after its jumps are patched.
                exits_.emplace_back();
                Body(i + 1, s.b);
                line_ = Line(s.offset);
                Emit(EInstr::LoopBack, top);
                const uint32_t end = Here();
                if (test != kNone) Target(test, end);
                for (uint32_t j : exits_.back()) Target(j, end);
                exits_.pop_back();
                return;
            }
            case kd::EStmtKind::Exit: {
                if (exits_.empty()) {
                    Error(s.offset, "exit outside a loop");
                    return;
                }
                if (s.a == kNone) {
                    exits_.back().push_back(Emit(EInstr::Jump));
                } else {
                    // The branch instruction at hand jumps on false, so a conditional exit takes
                    // two: with the test at 20, a false condition goes to 22, and a true one falls
                    // into the Jump at 21, which is later patched to the loop's end.
                    const uint32_t skip = Emit(EInstr::JumpIfNot, 0, Expression(s.a));
                    exits_.back().push_back(Emit(EInstr::Jump));
                    Target(skip, Here());
                }
                return;
            }
            case kd::EStmtKind::Report: {
                const kd::CExpr& x = t_.exprs[s.a];
                if (x.kind == kd::EExprKind::String) {
                    // The operand is the string's number in the tree. It stays valid because
                    // CompileTestbench takes the strings over in the same order.
                    Emit(EInstr::ReportConst, 0, x.a);
                } else if (x.kind == kd::EExprKind::Name && x.Ref() == kd::ERef::Variable &&
                           (x.type == kd::EType::String || x.type == kd::EType::Line)) {
                    Emit(EInstr::Builtin, Args({slot_[x.a]}), 0, kReportVar);
                } else {
                    Error(x.offset, "report takes a string");
                }
                return;
            }
            case kd::EStmtKind::Call: Call(s); return;
        }
    }

    // Stores a builtin's operands side by side in aux and returns where they start. Their number
    // is not stored, so the order and count at each call site are a contract with whoever runs
    // that builtin. A braced list is evaluated from left to right, which keeps errors in argument
    // order.
    uint32_t Args(std::initializer_list<uint32_t> list) {
        const auto at = static_cast<uint32_t>(out_.aux.size());
        out_.aux.insert(out_.aux.end(), list);
        return at;
    }

    void SignalAssign(const kd::CStmt& s) {
        uint32_t signal = 0;
        if (s.Ref() == kd::ERef::Signal) {
            signal = DeviceSignal(s.b);
        } else if (s.Ref() == kd::ERef::SharedVariable) {
            kd::CExpr fake;
            fake.kind = kd::EExprKind::Name;
            fake.op = static_cast<uint8_t>(kd::ERef::SharedVariable);
            fake.a = s.b;
            signal = DataSignal(fake, 8 * std::max<uint32_t>(facts_.dataWordWidth, 1));
        } else {
            Error(s.offset, "only a signal takes <=");
            return;
        }
        const CSignal& sig = signals_[signal];
        if (sig.kind == CSignal::EKind::ProgramCounter || sig.kind == CSignal::EKind::PacketDone) {
            Error(s.offset, sig.name + " is read, never driven");
            return;
        }
        const std::optional<int64_t> v = ConstantValue(s.a);
        // Constants can be checked now: 256 for an 8-bit signal leaves bit 8 outside the mask and
        // is refused, as is -1, whose upper bits are all set. Time literals skip the check and
        // take the general path.
        if (v && t_.exprs[s.a].kind != kd::EExprKind::TimeLiteral) {
            const auto value = static_cast<uint64_t>(*v);
            if (value & ~Mask(sig.width)) {
                Error(t_.exprs[s.a].offset,
                      "the value does not fit the " + std::to_string(sig.width) + "-bit " + sig.name);
                return;
            }
            if (value <= 0xFFFFFFFFu) {
                Emit(EInstr::AssignImm, signal, static_cast<uint32_t>(value));
                return;
            }
        }
        // Takes computed values, time literals and constants over 32 bits. The signal is passed by
        // number because lowering the expression may intern more signals and move the table's
        // elements, after which the reference sig must not be used.
        Emit(EInstr::Assign, signal, Expression(s.a));
    }

    void VarAssign(const kd::CStmt& s) {
        // A program variable lives in the target's memory and has no process slot, so an
        // assignment to it is lowered as one to a signal.
        if (s.Ref() == kd::ERef::SharedVariable) {
            SignalAssign(s);
            return;
        }
        const kd::CDecl& decl = t_.decls[s.b];
        if (decl.type == kd::EType::String || decl.type == kd::EType::Line) {
            const kd::CExpr& x = t_.exprs[s.a];
            if (x.kind != kd::EExprKind::String) {
                Error(x.offset, "a string variable takes a string literal");
                return;
            }
            Emit(EInstr::SetString, slot_[s.b], x.a);
            return;
        }
        Emit(EInstr::SetVar, slot_[s.b], Expression(s.a));
    }

    // if / elsif / else: the "then" branch runs to the first marker; each
    // marker's branch runs to its own end, the next marker or the If's end.
    void If(uint32_t i) {
        const kd::CStmt& s = t_.stmts[i];
        std::vector<uint32_t> toEnd;
        uint32_t k = i + 1;
        // Next skips nested bodies, so an else that belongs to an inner if is not taken for this
        // one's. Without a marker k ends at s.b and the loop below does nothing.
        while (k < s.b && t_.stmts[k].kind != kd::EStmtKind::Elsif && t_.stmts[k].kind != kd::EStmtKind::Else)
            k = t_.Next(k);
        line_ = Line(s.offset);
        uint32_t test = Emit(EInstr::JumpIfNot, 0, Expression(s.a));
        Body(i + 1, k);
        while (k < s.b) {
            const kd::CStmt& m = t_.stmts[k];
            // The jump is emitted before the failed test is patched, so the test lands behind it.
            // For an if with an else and one instruction in both: test at 0, body at 1, jump at 2,
            // else body at 3. The test goes to 3 and the jump to 4.
            toEnd.push_back(Emit(EInstr::Jump));
            if (test != kNone) Target(test, Here());
            // After an else no test is left open. After an elsif the new test is open until the
            // next marker or the end, so a chain without an else falls through to the end when its
            // last test fails.
            test = kNone;
            line_ = Line(m.offset);
            if (m.kind == kd::EStmtKind::Elsif) test = Emit(EInstr::JumpIfNot, 0, Expression(m.a));
            Body(k + 1, m.b);
            if (m.b <= k) break;  // a marker that does not move on: the tree is not what it should be
            k = m.b;
        }
        if (test != kNone) Target(test, Here());
        for (uint32_t j : toEnd) Target(j, Here());
    }

    // The slot of a process variable an argument names.
    uint32_t Slot(uint32_t argExpr) {
        const kd::CExpr& x = t_.exprs[argExpr];
        // The 0 returned after an error is a filler: it is a valid slot number, so callers cannot
        // detect failure from it and rely on the recorded error.
        if (x.kind != kd::EExprKind::Name || x.Ref() != kd::ERef::Variable || x.a >= slot_.size()) {
            Error(x.offset, "expected a variable of the process");
            return 0;
        }
        return slot_[x.a];
    }

    uint32_t StringArg(uint32_t argExpr) {
        const kd::CExpr& x = t_.exprs[argExpr];
        if (x.kind != kd::EExprKind::String) {
            Error(x.offset, "a file name is written as a string literal");
            return 0;
        }
        return x.a;
    }

    uint32_t ModeArg(uint32_t argExpr) {
        const kd::CExpr& x = t_.exprs[argExpr];
        const std::optional<EDataMode> m = x.kind == kd::EExprKind::Name && x.Ref() == kd::ERef::Mode
                                               ? DataMode(static_cast<kd::EMode>(x.a))
                                               : std::nullopt;
        if (!m) {
            Error(x.offset, "expected hex_mode, dec_mode, binary_mode or formatted_mode");
            return 0;
        }
        return static_cast<uint32_t>(*m);
    }

    // The register of an injection or trace, with the width its statement gives.
    uint32_t RegisterArg(uint32_t argExpr, std::optional<uint32_t> widthExpr) {
        const kd::CExpr& x = t_.exprs[argExpr];
        // A width in the statement applies to program variables and data addresses. A device
        // signal keeps the width from its facts, though a bad width is still reported for it.
        uint32_t width = 8 * std::max<uint32_t>(facts_.dataWordWidth, 1);
        if (widthExpr) {
            const std::optional<int64_t> w = ConstantValue(*widthExpr);
            if (!w || *w < 1 || *w > 64) {
                Error(t_.exprs[*widthExpr].offset, "a width is a number of bits from 1 to 64");
                return 0;
            }
            width = static_cast<uint32_t>(*w);
        }
        if (x.kind == kd::EExprKind::Name && x.Ref() == kd::ERef::Signal) return DeviceSignal(x.a);
        if ((x.kind == kd::EExprKind::Name && x.Ref() == kd::ERef::SharedVariable) || x.kind == kd::EExprKind::Based ||
            x.kind == kd::EExprKind::Integer)
            return DataSignal(x, width);
        Error(x.offset, "expected a register, a program variable or a data address");
        return 0;
    }

    void Call(const kd::CStmt& s) {
        const uint32_t* a = t_.args.data() + s.a;
        const uint32_t n = s.b;
        // Tells whether an optional trailing argument was written; it must be asked before reading
        // a[k], since the next entries of the shared array belong to other calls.
        auto has = [&](uint32_t k) { return k < n; };
        switch (s.Builtin()) {
            case kd::EBuiltin::FileOpen: {
                uint32_t mode = 0;
                Emit(EInstr::Builtin, Args({Slot(a[0]), Slot(a[1]), StringArg(a[2]), mode}), 0,
                     static_cast<uint16_t>(EBuiltin::FileOpen));
                return;
            }
            case kd::EBuiltin::FileClose:
                Emit(EInstr::Builtin, Args({Slot(a[0])}), 0, static_cast<uint16_t>(EBuiltin::FileClose));
                return;
            case kd::EBuiltin::Readline:
                Emit(EInstr::Builtin, Args({Slot(a[0]), Slot(a[1])}), 0, static_cast<uint16_t>(EBuiltin::ReadLine));
                return;
            case kd::EBuiltin::Read: {
                const kd::CExpr& v = t_.exprs[a[1]];
                // The type of the receiving variable picks the reader: time and cycle share one,
                // string and line share another, and types not named here are read as integers.
                EBuiltin b = EBuiltin::ReadInt;
                if (v.type == kd::EType::Time || v.type == kd::EType::Cycle) b = EBuiltin::ReadTime;
                if (v.type == kd::EType::Boolean) b = EBuiltin::ReadBool;
                if (v.type == kd::EType::String || v.type == kd::EType::Line) b = EBuiltin::ReadString;
                Emit(EInstr::Builtin, Args({Slot(a[0]), Slot(a[1])}), 0, static_cast<uint16_t>(b));
                return;
            }
            case kd::EBuiltin::Packetin: {
                const kd::CExpr& text = t_.exprs[a[0]];
                // The kind says what index means: 0 is the slot of a string variable, 1 the slot
                // of a line variable, 2 the number of a literal in the string list.
                uint32_t kind = 2, index = 0;
                if (text.kind == kd::EExprKind::String) {
                    index = text.a;
                } else if (text.kind == kd::EExprKind::Name && text.Ref() == kd::ERef::Variable) {
                    kind = text.type == kd::EType::Line ? 1 : 0;
                    index = slot_[text.a];
                } else {
                    Error(text.offset, "packetin takes a string or line variable or a string literal");
                    return;
                }
                const kd::CExpr& reg = t_.exprs[a[1]];
                if (!(reg.kind == kd::EExprKind::Name && reg.Ref() == kd::ERef::Signal)) {
                    Error(reg.offset, "packetin sends to a message register");
                    return;
                }
                // The message register is handed on as its packet-done signal, which has the
                // register's address, or its substitute number, as its data address.
                const uint32_t done = PacketDoneSignal(reg.a);
                Emit(EInstr::Builtin, Args({kind, index, done, Expression(a[2])}), 0,
                     static_cast<uint16_t>(EBuiltin::PacketIn));
                return;
            }
            case kd::EBuiltin::RandomTime:
                Emit(EInstr::Builtin,
                     Args({Expression(a[0]), Expression(a[1]), Slot(a[2]), Slot(a[3]), Slot(a[4]), Slot(a[5])}), 0,
                     static_cast<uint16_t>(EBuiltin::RandomTime));
                return;
            case kd::EBuiltin::Triggerin:
            case kd::EBuiltin::TriggerinGpr: {
                const bool gpr = s.Builtin() == kd::EBuiltin::TriggerinGpr;
                // The optional width comes after the five fixed arguments, at index 5;
                // triggerout_gpr has four fixed ones and finds it at index 4. The plain forms pass
                // no width and get a data word.
                const uint32_t reg = RegisterArg(a[2], gpr && has(5) ? std::optional<uint32_t>(a[5]) : std::nullopt);
                PcNotice(a[3], kd::BuiltinName(s.Builtin()));
                Emit(EInstr::Builtin, Args({StringArg(a[0]), ModeArg(a[1]), reg, Expression(a[3]), Expression(a[4])}),
                     0, static_cast<uint16_t>(EBuiltin::InjectPc));
                return;
            }
            case kd::EBuiltin::Accessin: {
                // RegisterArg returns 0 after an error, and 0 is also the number of a real signal.
                // Comparing the error counts keeps the hook from being asked about a signal the
                // statement did not name.
                const size_t before = errors.size();
                const uint32_t reg = RegisterArg(a[2], has(4) ? std::optional<uint32_t>(a[4]) : std::nullopt);
                if (errors.size() == before) RefuseUnhookable(reg, a[2], true);
                AccessNotice(reg, "accessin");
                Emit(EInstr::Builtin, Args({StringArg(a[0]), ModeArg(a[1]), reg, Expression(a[3])}), 0,
                     static_cast<uint16_t>(EBuiltin::InjectAccess));
                return;
            }
            case kd::EBuiltin::Triggerout:
            case kd::EBuiltin::TriggeroutGpr: {
                const bool gpr = s.Builtin() == kd::EBuiltin::TriggeroutGpr;
                const uint32_t reg = RegisterArg(a[2], gpr && has(4) ? std::optional<uint32_t>(a[4]) : std::nullopt);
                PcNotice(a[3], kd::BuiltinName(s.Builtin()));
                Emit(EInstr::Builtin, Args({StringArg(a[0]), ModeArg(a[1]), reg, Expression(a[3])}), 0,
                     static_cast<uint16_t>(EBuiltin::TracePc));
                return;
            }
            case kd::EBuiltin::Accessout: {
                const size_t before = errors.size();
                const uint32_t reg = RegisterArg(a[2], has(3) ? std::optional<uint32_t>(a[3]) : std::nullopt);
                // The false asks about writes, where accessin asks about reads, so a target may
                // refuse one of the two for an address and accept the other.
                if (errors.size() == before) RefuseUnhookable(reg, a[2], false);
                AccessNotice(reg, "accessout");
                Emit(EInstr::Builtin, Args({StringArg(a[0]), ModeArg(a[1]), reg}), 0,
                     static_cast<uint16_t>(EBuiltin::TraceAccess));
                return;
            }
            case kd::EBuiltin::Now:
            case kd::EBuiltin::Endfile:
            case kd::EBuiltin::Match: break;
        }
        // Reached by now, endfile and match, which leave the switch with break because they
        // produce a value and belong in an expression.
        Error(s.offset, std::string(kd::BuiltinName(s.Builtin())) + " is a function, not a statement");
    }

    // Both cases leave a note and no error: the testbench still runs, and the statement just does
    // not take effect. The two are checked independently, so a statement may get both notes.
    void PcNotice(uint32_t pcExpr, const char* statement) {
        if (!abilities_.programCounterMoves)
            Notice(std::string("the program counter never moves on this target, so this ") + statement +
                   " never fires");
        const kd::CExpr& x = t_.exprs[pcExpr];
        if (x.kind == kd::EExprKind::Name && x.Ref() == kd::ERef::SharedLabel && !LabelAddress(x.a))
            Notice("the device gives no address for the code label " + std::string(t_.Name(t_.decls[x.a].name)) +
                   ", so this " + statement + " never fires");
    }

    // An empty answer from the hook means that the place can be watched; other text is the reason
    // and becomes an error. Signals without a real address, or known by a field index, are not
    // asked about, and neither is anything when no hook was given.
    void RefuseUnhookable(uint32_t reg, uint32_t argExpr, bool reads) {
        const CSignal& sig = signals_[reg];
        if (!cannotHook_ || sig.kind != CSignal::EKind::Data || !sig.hasAddress || sig.data.field >= 0) return;
        const std::string why = cannotHook_(sig.data, reads);
        if (!why.empty())
            Error(t_.exprs[argExpr].offset,
                  std::string(reads ? "accessin" : "accessout") + " of " + sig.name + ": " + why);
    }

    // A wait wakes on what the program writes only where the target sees the
    // write; say so where it cannot, since the testbench's own writes still
    // wake it and a time limit still ends it, so the wait is no error.
    void UnseenWaitNotice(uint32_t sigIndex) {
        const CSignal& sig = signals_[sigIndex];
        if (!cannotHook_ || sig.kind != CSignal::EKind::Data || !sig.hasAddress) return;
        const std::string why = cannotHook_(sig.data, false);
        if (!why.empty())
            Notice("waits for " + sig.name + ", but " + why +
                   ": only the testbench's own writes or a time limit end that wait");
    }

    // At most one note per call: when the target reports no accesses at all, a missing address
    // makes no further difference.
    void AccessNotice(uint32_t reg, const char* statement) {
        if (!abilities_.reportsRegisterAccess)
            Notice(std::string("the target reports no register reads or writes, so this ") + statement +
                   " never fires");
        else if (!signals_[reg].hasAddress)
            Notice("the device gives no address for " + signals_[reg].name + ", so this " + statement + " never fires");
    }
};

}  // namespace

// Checks the text, lowers it, then hands the tree's strings over. The result holds either a
// program or at least one error. Notes stay inside the program and do not make it fail.
CCompileResult CompileTestbench(std::string_view text, const std::string& fileName, const kdx::CDeviceFacts& facts,
                                std::optional<uint64_t> cyclePs, const CTargetAbilities& abilities,
                                CSignalTable& signals, const CCannotHook& cannotHook) {
    CCompileResult result;
    kd::CCompileResult checked = kd::CompileKdx(text, fileName, facts);
    if (!checked.Ok()) {
        for (const kd::CDiagnostic& d : checked.diagnostics) result.errors.push_back(d.Text());
        // Callers can take an empty error list as success, so a failed check without a diagnostic
        // still gets a message of its own.
        if (result.errors.empty()) result.errors.push_back(fileName + ":1:1: the text does not compile");
        return result;
    }
    // Signals interned by a text that then fails stay in the table: names
    // map to the same device places whatever text asked for them first.
    auto program = std::make_unique<CProgram>();
    CLowering lowering(*checked.program, facts, cyclePs, abilities, signals, *program, cannotHook);
    lowering.Run();
    // The strings are the tree's own, by the same numbers: taken over, not
    // copied, so a big testbench's reports are held once.
    program->stringArena = std::move(checked.program->stringPool);
    program->strings.reserve(checked.program->strings.size());
    // Strings become a start and a length within the arena, in the tree's order, so number 7 in an
    // instruction is still string 7. This has to follow the lowering, which stores those numbers,
    // and come before the tree is released.
    for (const kd::CRange& r : checked.program->strings) program->strings.emplace_back(r.first, r.Size());
    // Frees the tree before the program is handed back. The lowering object still refers to it, so
    // from here on only its errors may be used.
    checked.program.reset();
    if (!lowering.errors.empty()) {
        result.errors = std::move(lowering.errors);
        return result;
    }
    result.program = std::move(program);
    return result;
}

}  // namespace pulsebook::sim
