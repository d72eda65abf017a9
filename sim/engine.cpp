// The engine's run: processes of compiled code, a heap of timed waits, lists
// of processes waiting on each signal, and the target's hooks. A cycle is
// worked in rounds (docs/kdx-language.md, "What each statement does when
// run"): the target's doings first, then the processes due, in process order,
// then those woken by the changes of the round before, until none is ready.
// Simulated time is skipped, never stepped through: the next cycle is the
// least of the next timed wait and the target's next event.
#include "sim/engine.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <queue>
#include <unordered_map>

#include "kdx/device_facts.h"
#include "platform/file_io.h"
#include "sim/compile.h"

namespace pulsebook::sim {

// Gives one line such as "tb.txt:12: cycle 40: stim: message", with the place first.
std::string CRunError::Text() const {
    return file + ":" + std::to_string(line) + ": cycle " + std::to_string(cycle) + ": " + process + ": " + message;
}

namespace {

// Cycles are counted unsigned, but expressions hold them as int64_t, so the clock must stay within
// INT64_MAX. WaitCycles, the timeout of a wait until, and TimeOf check against this bound.
constexpr uint64_t kLastCycle = static_cast<uint64_t>(INT64_MAX);
// ReadLine hands out a longer line in pieces of this size, so a file without line breaks does not
// become one huge string variable.
constexpr size_t kMaxLineChars = 1024;

// The low `width` bits set: Mask(8) is 0xFF. A shift by 64 would be undefined, so widths from 64
// up are answered apart.
uint64_t Mask(unsigned width) { return width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1; }

// A file is read whole when opened, and `pos` is the next unread byte. A default-made COpenFile is
// a closed file, which is how FileClose, a failed FileOpen and Begin reset one.
struct COpenFile {
    std::string name;
    std::string bytes;
    size_t pos = 0;
    bool open = false;
};

// Ready processes run in a round, Timed ones have a live heap entry, and Until ones stand in
// waiter lists with perhaps a heap entry for the timeout. Forever has neither, so no timer or
// signal wakes it.
enum class EState : uint8_t { Ready, Timed, Until, Forever };

// One running process. `code` points into `program`, so the shared pointer must be held as long as
// the process lives. Other tables refer to a process by its index in `procs`, never by address,
// since that vector grows on Append.
struct CProc {
    std::shared_ptr<const CProgram> program;
    const CProcessCode* code = nullptr;
    uint32_t order = 0;  // process order: position among the run's processes
    uint32_t pc = 0;
    EState state = EState::Ready;
    uint64_t generation = 0;   // a new wait makes older heap and waiter entries stale
    uint32_t wait = 0;         // the CWaitUntil while in Until
    std::vector<bool> passed;  // by CWaitUntil: the process got past it at least once
    // True while the process stands in `toCheck`. Several signals changing at once then queue it a
    // single time; CheckWaits clears the mark before it looks.
    bool checkMarked = false;
    uint64_t turnCycle = 0;
    // Jumps back made within turnCycle. Turn starts the count again when the cycle has moved and
    // uses it to catch a loop that passes no time.
    uint64_t turns = 0;
    std::vector<int64_t> scalars;
    std::vector<std::string> strings;
    std::vector<COpenFile> files;
};

// An entry of the timer heap. With std::greater the least cycle comes to the top, and equal cycles
// come out in process order. Entries are not removed when a process wakes some other way;
// `generation` tells the live from the stale.
struct CTimer {
    uint64_t cycle;
    uint32_t order;
    uint32_t proc;
    uint64_t generation;
    bool operator>(const CTimer& o) const { return cycle != o.cycle ? cycle > o.cycle : order > o.order; }
};

// An armed injection or trace. Injections use `values`, `next` and `wrap`; traces use `path` and
// append to the shared traceFiles entry. Its index in `triggers` is its id, and the address maps
// hold that id, so triggers are not removed singly.
struct CTrigger {
    enum class EKind : uint8_t { InjectPc, InjectAccess, TracePc, TraceAccess };
    EKind kind;
    uint32_t proc;
    uint32_t line;
    uint32_t signal;
    EDataMode mode;
    bool wrap = false;
    bool exhaustedTold = false;
    std::vector<uint64_t> values;
    size_t next = 0;
    std::string path;  // trace file
    std::string statement;
};

// The testbench's word for the statement, used in the notice that an injection has run out of
// values.
const char* BuiltinWord(EBuiltin b) {
    switch (b) {
        case EBuiltin::InjectPc: return "triggerin";
        case EBuiltin::InjectAccess: return "accessin";
        case EBuiltin::TracePc: return "triggerout";
        case EBuiltin::TraceAccess: return "accessout";
        default: return "";
    }
}

}  // namespace

// The engine's state, and the listener the target calls back while AdvanceTo runs. Hooks therefore
// arrive in the middle of StepTo or RunUntil. They change signals and mark processes as ready, but
// the processes themselves run in RunRounds, after the target has returned.
struct CEngine::CImpl : ITargetListener {
    CImpl(ITarget& t, const kdx::CDeviceFacts& f, CEngineOptions o) : target(t), facts(f), options(std::move(o)) {
        if (options.outputFolder.empty()) options.outputFolder = options.dataFolder;
        target.SetListener(this);
    }
    ~CImpl() override {
        // Rows are only added while running, and every run flushes them:
        // nothing is left to tell here.
        onError = nullptr;
        FlushTraces();
        // The target is held by reference and can outlive the engine, so it must not keep a
        // pointer to a listener that is gone.
        target.SetListener(nullptr);
    }

    ITarget& target;
    const kdx::CDeviceFacts facts;  // a copy: the caller's may be a temporary
    CEngineOptions options;
    // Compiled code names signals by their index here, and all loaded programs share the table.
    // The vectors marked "by signal" are sized to it in GrowTables.
    CSignalTable signals;
    std::vector<std::shared_ptr<const CProgram>> programs;  // [0] the run's testbench (may be null), then appended
    std::shared_ptr<const CProgram> testbench;
    std::vector<CProc> procs;
    std::priority_queue<CTimer, std::vector<CTimer>, std::greater<>> timers;
    std::vector<std::vector<std::pair<uint32_t, uint64_t>>> waiters;  // by signal: process, generation
    // Process indexes for the next round. RunRounds sorts them and drops duplicates, so they may
    // be added in whatever order wakes happen.
    std::vector<uint32_t> ready;
    // Processes in a wait until whose signals changed. Their conditions have not been looked at
    // yet; CheckWaits does that.
    std::vector<uint32_t> toCheck;
    // Held here and not in the target: PacketIn clears it, and OnPacketConsumed sets it to 1.
    std::vector<uint8_t> packetDone;  // by signal
    std::vector<CTrigger> triggers;
    // Trace files by path: rows that several rows trace into one file go
    // into it in the order they were made.
    struct CTraceFile {
        std::string rows;
        bool dirty = false;
        uint32_t trigger = 0;  // the first trigger writing it, named when a write fails
    };
    std::map<std::string, CTraceFile> traceFiles;
    std::unordered_multimap<uint32_t, uint32_t> pcTriggers;      // address -> trigger
    std::unordered_multimap<uint32_t, uint32_t> accessTriggers;  // address -> trigger
    std::vector<std::string> notices;
    std::vector<CNotice> noticeDetails;
    std::vector<uint8_t> driven;                 // by signal: the stimulus has written it
    std::vector<std::vector<uint32_t>> aliases;  // by signal: the signals at its place, itself included
    uint64_t cycle = 0;
    // Set by Fail and cleared by ClearRun alone. Until then, each run call returns Error at once.
    bool stopped = false;
    bool broke = false;  // the target stopped where it was asked to: the run call ends
    std::function<void(const CReport&)> onReport;
    std::function<void(const CSignalChange&)> onSignal;
    std::function<void(const CRunError&)> onError;
    // The all-ones value means that no signal is the program counter. It is never below
    // waiters.size(), so OnProgramCounter then skips the waiters.
    uint32_t pcSignal = 0xFFFFFFFFu;
    // What the target was last told to report; triggers are armed as their
    // processes run, so the watch follows them.
    std::optional<CWatch> told;
    bool watchDirty = false;
    bool pcWaited = false;                         // a loaded process waits on the program counter
    std::vector<uint32_t> pinsWaited, dataWaited;  // pins, data addresses a loaded wait reads
    // Signals by what the target may change under them: a pin, each byte of
    // a register.
    std::unordered_multimap<uint32_t, uint32_t> pinSignals, dataSignals;
    // The value a waited signal had when the target last changed it or a
    // wait began: a program that writes what a register holds changes
    // nothing, and wakes no one.
    std::vector<int64_t> seen;

    // --- loading -------------------------------------------------------

    CLoadResult Compile(std::string_view text, const std::string& fileName, std::shared_ptr<const CProgram>& out) {
        // Lets the compiler ask the target, while compiling, which data places it cannot report
        // reads or writes of.
        const CCannotHook cannotHook = [this](const CDataRef& at, bool reads) { return target.CannotHook(at, reads); };
        CCompileResult r = CompileTestbench(text, fileName, facts, CyclePs(), target.Abilities(), signals, cannotHook);
        CLoadResult result;
        if (!r.program) {
            result.errors = std::move(r.errors);
            return result;
        }
        out = std::shared_ptr<const CProgram>(std::move(r.program));
        result.ok = true;
        return result;
    }

    // The option wins over the device's own figure. With neither there is no value, and TimeOf
    // then accepts times in ic alone.
    std::optional<uint64_t> CyclePs() const {
        if (options.cyclePs) return options.cyclePs;
        return facts.instructionCyclePs;
    }

    // Fits the by-signal tables to the signal table after a compile. The resizes keep old entries,
    // so processes already waiting are undisturbed by an Append, while the lookup maps are built
    // afresh. It must run before StartProgram, which compares against pcSignal.
    void GrowTables() {
        waiters.resize(signals.Size());
        packetDone.resize(signals.Size(), 0);
        driven.resize(signals.Size(), 0);
        std::map<uint32_t, std::vector<uint32_t>> byAddress;
        for (uint32_t i = 0; i < signals.Size(); ++i) {
            if (signals[i].kind == CSignal::EKind::ProgramCounter) pcSignal = i;
            if (signals[i].kind == CSignal::EKind::Data && signals[i].data.field < 0)
                byAddress[signals[i].data.address].push_back(i);
        }
        seen.resize(signals.Size(), 0);
        pinSignals.clear();
        dataSignals.clear();
        for (uint32_t i = 0; i < signals.Size(); ++i) {
            const CSignal& sig = signals[i];
            if (sig.kind == CSignal::EKind::Pin) pinSignals.emplace(sig.pin, i);
            if (sig.kind != CSignal::EKind::Data || !sig.hasAddress || sig.data.field >= 0) continue;
            // One entry per byte the value touches, because the target reports writes by address.
            // Bit offset 0 and width 16 give 23 / 8 = 2 bytes; offset 3 and width 1 give 11 / 8 =
            // 1.
            for (uint32_t b = 0; b < (sig.data.bitOffset + sig.data.width + 7u) / 8u; ++b)
                dataSignals.emplace(sig.data.address + b, i);
        }
        // A signal alone at its address keeps an empty list, which lets Changed go straight to
        // ChangedOne.
        aliases.assign(signals.Size(), {});
        for (const auto& [address, group] : byAddress)
            if (group.size() > 1)
                for (uint32_t i : group) aliases[i] = group;
    }

    // Records what the program's waits depend on, passes on its compile notes and makes its
    // processes ready. None runs yet: a filled `ready` makes NextEvent return the current cycle,
    // so the next step runs them. The caller must follow with TellWatch, or the target would not
    // report what the new waits need.
    void StartProgram(const std::shared_ptr<const CProgram>& program) {
        for (const CWaitUntil& w : program->waits)
            for (uint32_t i = 0; i < w.signalCount; ++i) {
                // The signals of a wait lie side by side in `aux`, starting at firstSignal.
                const uint32_t s = program->aux[w.firstSignal + i];
                const CSignal& sig = signals[s];
                if (s == pcSignal) pcWaited = true;
                if (sig.kind == CSignal::EKind::Pin) pinsWaited.push_back(sig.pin);
                if (sig.kind == CSignal::EKind::Data && sig.hasAddress && sig.data.field < 0)
                    for (uint32_t b = 0; b < (sig.data.bitOffset + sig.data.width + 7u) / 8u; ++b)
                        dataWaited.push_back(sig.data.address + b);
            }
        for (const CProgram::CNote& n : program->notices) Notice(program->processes[n.process].name, n.line, n.text);
        for (const CProcessCode& code : program->processes) {
            CProc p;
            p.program = program;
            p.code = &code;
            // Processes of an appended program are numbered after those already there, so within a
            // round they run later.
            p.order = static_cast<uint32_t>(procs.size());
            Begin(p);
            procs.push_back(std::move(p));
            ready.push_back(static_cast<uint32_t>(procs.size() - 1));
        }
    }

    // A process at its begin: variables at their initial values, files closed.
    void Begin(CProc& p) {
        // Needs `program` and `code` set, since the initial strings come out of the program's
        // table. `generation` is left alone: if it went back, old heap or waiter entries could
        // match again. `passed` also stays, so a wait met once counts as met after a restart.
        p.pc = p.code->entry;
        p.scalars.assign(p.code->scalars, 0);
        p.strings.assign(p.code->strings, std::string());
        p.files.assign(p.code->files, COpenFile());
        for (const auto& [v, value] : p.code->scalarInit) p.scalars[v] = value;
        for (const auto& [v, s] : p.code->stringInit) p.strings[v] = std::string(p.program->String(s));
        p.state = EState::Ready;
    }

    // Ends the run but keeps the clock, the signal table and the notices; callers clear those they
    // want gone. Timers, waiters, `ready` and `toCheck` hold indexes into `procs`, so they must be
    // emptied together with it.
    void ClearRun() {
        // Must come first: reporting a failed write needs the trigger and its process, which are
        // dropped below.
        FlushTraces();
        procs.clear();
        timers = {};
        for (auto& w : waiters) w.clear();
        ready.clear();
        toCheck.clear();
        triggers.clear();
        traceFiles.clear();
        pcTriggers.clear();
        accessTriggers.clear();
        std::fill(packetDone.begin(), packetDone.end(), 0);
        std::fill(driven.begin(), driven.end(), 0);
        stopped = false;
        pcWaited = false;
        pinsWaited.clear();
        dataWaited.clear();
        watchDirty = true;
    }

    // Tells the target what the run listens for: a target with a CPU then
    // runs freely between the addresses and registers that matter.
    void TellWatch() {
        // Cleared first, then the whole watch is built from the triggers and waits as they stand.
        // StepTo and RunUntil call this after a round in which Arm set watchDirty, so a new
        // trigger is known to the target before it advances again.
        watchDirty = false;
        CWatch w;
        w.everyPc = pcWaited;
        for (const auto& [address, id] : pcTriggers) w.pc.push_back(address);
        // An injection acts when the program reads the address, a trace when the program writes
        // it.
        for (const auto& [address, id] : accessTriggers) {
            const CTrigger::EKind k = triggers[id].kind;
            (k == CTrigger::EKind::InjectAccess ? w.reads : w.writes).push_back(address);
        }
        // A wait on data needs to hear of writes to each byte it reads, along with the traced
        // addresses.
        w.writes.insert(w.writes.end(), dataWaited.begin(), dataWaited.end());
        w.pins = pinsWaited;
        w.wakes = pcWaited || !pinsWaited.empty() || !dataWaited.empty();
        // The maps have no fixed order and may repeat an address. Sorted and without duplicates,
        // two equal watches compare equal, and the target is told only of real changes.
        for (std::vector<uint32_t>* v : {&w.pc, &w.reads, &w.writes, &w.pins}) {
            std::sort(v->begin(), v->end());
            v->erase(std::unique(v->begin(), v->end()), v->end());
        }
        if (told && *told == w) return;
        told = w;
        target.Watch(w);
    }

    // A notice with the same process, line and text is kept once, so a loop that fails to open a
    // file each time round does not fill the list. Both vectors grow together: entry i of one is
    // entry i of the other.
    void Notice(const std::string& process, uint32_t line, const std::string& text) {
        const std::string whole = process + " (line " + std::to_string(line) + "): " + text;
        if (std::find(notices.begin(), notices.end(), whole) != notices.end()) return;
        notices.push_back(whole);
        noticeDetails.push_back({process, line, text});
    }

    // --- signals --------------------------------------------------------

    int64_t ReadSignal(uint32_t s) const {
        // Pins, data and the program counter are read from the target at each call, not from a
        // cache, so an expression sees what the program has just written.
        const CSignal& sig = signals[s];
        switch (sig.kind) {
            case CSignal::EKind::Pin: return target.ReadPin(sig.pin) ? 1 : 0;
            case CSignal::EKind::Data: return static_cast<int64_t>(target.ReadData(sig.data));
            case CSignal::EKind::ProgramCounter: return target.ProgramCounter();
            case CSignal::EKind::PacketDone: return packetDone[s];
        }
        return 0;
    }

    // A change wakes the waiters of every signal at the same place: a
    // register and the field as wide as it are one.
    void Changed(uint32_t s) {
        // The alias list includes the signal itself, so it is woken with its group and needs no
        // call of its own.
        if (s < aliases.size() && !aliases[s].empty()) {
            for (uint32_t a : aliases[s]) ChangedOne(a);
            return;
        }
        ChangedOne(s);
    }

    // Marks the processes waiting on this signal and packs the list in the same pass. Stale
    // entries drop out; live ones stay, because the condition may turn out false and the process
    // must hear of the next change too. With one stale and two live entries, the list shrinks to
    // 2.
    void ChangedOne(uint32_t s) {
        auto& list = waiters[s];
        size_t keep = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            const auto [proc, gen] = list[i];
            CProc& p = procs[proc];
            if (p.state != EState::Until || p.generation != gen) continue;  // stale
            list[keep++] = list[i];
            if (!p.checkMarked) {
                p.checkMarked = true;
                toCheck.push_back(proc);
            }
        }
        list.resize(keep);
    }

    void WriteSignal(uint32_t s, uint64_t value) {
        const CSignal& sig = signals[s];
        // Bits beyond the signal's width are cut before the comparison: 0x1FF written to an 8-bit
        // signal is 0xFF, and no change if it already holds 0xFF.
        value &= Mask(sig.width);
        const uint64_t old = static_cast<uint64_t>(ReadSignal(s));
        if (old == value) {
            // The first write is told even when it changes nothing, so a view
            // knows the signal is driven from then on.
            if (!driven[s] && sig.kind != CSignal::EKind::PacketDone) {
                driven[s] = 1;
                if (onSignal) onSignal({cycle, sig.name, value, sig.width});
            }
            // No change, so no waiter is woken.
            return;
        }
        switch (sig.kind) {
            case CSignal::EKind::Pin: target.WritePin(sig.pin, value != 0); break;
            case CSignal::EKind::Data: target.WriteData(sig.data, value); break;
            case CSignal::EKind::PacketDone: packetDone[s] = static_cast<uint8_t>(value); break;
            // A write to the program counter has no effect: it returns before the signal counts as
            // driven or changed.
            case CSignal::EKind::ProgramCounter: return;
        }
        driven[s] = 1;
        // Remembers the written value, so a later hook for this signal that finds the same value
        // does not wake its waiters again.
        seen[s] = static_cast<int64_t>(value);
        if (onSignal && sig.kind != CSignal::EKind::PacketDone) onSignal({cycle, sig.name, value, sig.width});
        Changed(s);
    }

    // --- errors ---------------------------------------------------------

    void Fail(const CProc& p, uint32_t line, const std::string& message) {
        // The first error is the one told. Others that follow from it, while the loops are still
        // winding down, are dropped.
        if (stopped) return;
        stopped = true;
        CRunError e{p.code->name, p.program->fileName, line, cycle, message};
        if (onError) onError(e);
    }

    // --- expressions ------------------------------------------------------

    int64_t Eval(const CProc& p, uint32_t at) const {
        // Expressions are stored in postfix order, one after another in `expr`, each closed by
        // End. For `a + 1` with a = 4 the stack goes [4], [4, 1], [5]. The expression at `at` must
        // need no more than 64 values at once.
        int64_t stack[64];
        int sp = 0;
        const std::vector<CExprOp>& ops = p.program->expr;
        for (uint32_t i = at;; ++i) {
            const CExprOp& op = ops[i];
            switch (op.op) {
                // An expression with no operations is 0.
                case EExpr::End: return sp > 0 ? stack[sp - 1] : 0;
                case EExpr::Const: stack[sp++] = p.program->consts[op.a]; break;
                case EExpr::Imm: stack[sp++] = op.a; break;
                case EExpr::Var: stack[sp++] = p.scalars[op.a]; break;
                case EExpr::Signal: stack[sp++] = ReadSignal(op.a); break;
                case EExpr::Now: stack[sp++] = static_cast<int64_t>(cycle); break;
                // The complement is cut to the operand's width: for 8 bits, 0x0F becomes 0xF0
                // rather than a negative 64-bit number.
                case EExpr::BitNot:
                    stack[sp - 1] = static_cast<int64_t>(~static_cast<uint64_t>(stack[sp - 1]) & Mask(op.a));
                    break;
                case EExpr::BoolNot: stack[sp - 1] = stack[sp - 1] ? 0 : 1; break;
                case EExpr::Neg:
                    // Negated as unsigned, because negating INT64_MIN as signed would be
                    // undefined.
                    stack[sp - 1] = static_cast<int64_t>(0ULL - static_cast<uint64_t>(stack[sp - 1]));
                    break;
                case EExpr::EndFile: {
                    const COpenFile& f = p.files[op.a];
                    // A closed file counts as being at its end, so a loop that reads until endfile
                    // stops when the open failed.
                    stack[sp++] = !f.open || f.pos >= f.bytes.size();
                    break;
                }
                case EExpr::Match: {
                    const std::string& line = p.strings[op.a];
                    // Match takes two operations: this one names the string variable, the next one
                    // the pattern. The string must begin with the pattern, so "SET" matches "SET
                    // 5" but not "SE". An empty pattern matches just an empty string.
                    const std::string_view pattern = p.program->String(ops[++i].a);
                    stack[sp++] = pattern.empty() ? line.empty() : line.compare(0, pattern.size(), pattern) == 0;
                    break;
                }
                default: {
                    // Every remaining operation takes two values. The right one is popped, and the
                    // result overwrites the left one in its slot.
                    const int64_t r = stack[--sp];
                    int64_t& l = stack[sp - 1];
                    // Sums, differences and products are worked unsigned, so an overflow wraps
                    // around instead of being undefined. Comparisons use the signed values.
                    const auto ul = static_cast<uint64_t>(l), ur = static_cast<uint64_t>(r);
                    switch (op.op) {
                        case EExpr::Add: l = static_cast<int64_t>(ul + ur); break;
                        case EExpr::Sub: l = static_cast<int64_t>(ul - ur); break;
                        case EExpr::Mul: l = static_cast<int64_t>(ul * ur); break;
                        case EExpr::Eq: l = l == r; break;
                        case EExpr::Ne: l = l != r; break;
                        case EExpr::Lt: l = l < r; break;
                        case EExpr::Le: l = l <= r; break;
                        case EExpr::Gt: l = l > r; break;
                        case EExpr::Ge: l = l >= r; break;
                        // Both sides have been evaluated by now, so there is no short circuit.
                        case EExpr::And: l = (l != 0) && (r != 0); break;
                        case EExpr::Or: l = (l != 0) || (r != 0); break;
                        default: break;
                    }
                }
            }
        }
    }

    // --- scheduling -----------------------------------------------------

    void Sleep(uint32_t proc, uint64_t until) {
        CProc& p = procs[proc];
        p.state = EState::Timed;
        ++p.generation;
        timers.push({until, p.order, proc, p.generation});
    }

    // The cycle of the earliest live timer, or kNever. Stale entries are thrown away as they reach
    // the top, so when a cycle comes back, timers.top() is live, which WakeTimersAt relies on.
    // Until is accepted as well as Timed because a wait until may carry a timeout.
    uint64_t NextTimer() {
        while (!timers.empty()) {
            const CTimer& t = timers.top();
            const CProc& p = procs[t.proc];
            if ((p.state == EState::Timed || p.state == EState::Until) && p.generation == t.generation) return t.cycle;
            timers.pop();
        }
        return kNever;
    }

    uint64_t NextEvent() {
        // Work that is waiting belongs to the current cycle, so time may not move before it is
        // done.
        if (!ready.empty() || !toCheck.empty()) return cycle;
        return std::min(NextTimer(), target.NextEventCycle());
    }

    std::vector<uint32_t> checking;  // CheckWaits' list, kept for its capacity (it runs at every PC hook)
    // Evaluates the conditions of the marked processes. Those that hold become ready for the next
    // round; the others stay asleep and keep their waiter entries.
    void CheckWaits() {
        checking.swap(toCheck);
        toCheck.clear();
        for (uint32_t proc : checking) {
            CProc& p = procs[proc];
            p.checkMarked = false;
            // The process may have been woken by its timeout after it was marked; it is then ready
            // already and must not be added again.
            if (p.state != EState::Until) continue;
            const CWaitUntil& w = p.program->waits[p.wait];
            if (Eval(p, w.condition)) {
                // The waiter entries and a timeout entry of this wait are stale from here on.
                ++p.generation;
                p.state = EState::Ready;
                ready.push_back(proc);
                // Made on the first pass, so a vector that is still empty means that no wait was
                // ever passed.
                if (p.passed.size() <= p.wait) p.passed.resize(p.program->waits.size());
                p.passed[p.wait] = true;
            }
        }
        checking.clear();
    }

    void WakeTimersAt(uint64_t at) {
        while (NextTimer() == at) {
            // Copied, because pop destroys the top entry.
            const CTimer t = timers.top();
            timers.pop();
            CProc& p = procs[t.proc];
            ++p.generation;  // an `until … for` that times out leaves the waiter lists
            p.state = EState::Ready;
            ready.push_back(t.proc);
        }
    }

    // One pass of the loop is one round. Changes made by its processes mark waiters, and
    // conditions are looked at after the whole round. If processes 2 and 0 are ready, 0 runs and
    // then 2; process 3, waiting on a signal that 0 wrote, runs in the round after.
    void RunRounds() {
        std::vector<uint32_t> now;
        while (!ready.empty() && !stopped) {
            now.swap(ready);
            ready.clear();
            std::sort(now.begin(), now.end(), [&](uint32_t a, uint32_t b) { return procs[a].order < procs[b].order; });
            // Equal entries are neighbours here, because each process has its own order number.
            now.erase(std::unique(now.begin(), now.end()), now.end());
            for (uint32_t proc : now) {
                if (stopped) break;
                if (procs[proc].state == EState::Ready) Run(proc);
            }
            now.clear();
            CheckWaits();
        }
    }

    // Moves to the next cycle at which anything happens, if it is at most
    // `limit`, and works it. False when the next is beyond `limit`.
    bool StepTo(uint64_t limit) {
        const uint64_t next = NextEvent();
        if (next == kNever || next > limit) return false;
        // The target is advanced when time moves or when it has something due now. If just
        // processes are ready at this cycle, it is left alone.
        if (next != cycle || target.NextEventCycle() == cycle) {
            cycle = next;
            // Hooks fire during this call and set `cycle` to their own times. What the target
            // really reached is asked of target.Cycle() afterwards.
            target.AdvanceTo(next);
            if (broke) {
                // What was due at `next` has not happened yet.
                cycle = target.Cycle();
                return false;
            }
            if (target.Cycle() < next) {
                // The target stopped where a process may have woken: it runs
                // there; what is due at `next` waits for the next step.
                cycle = target.Cycle();
                // Nothing due at the later cycle is woken here: the heap is left alone, and the
                // next StepTo works out the next cycle again.
                CheckWaits();
                RunRounds();
                if (watchDirty) TellWatch();
                return true;
            }
            // The target's hooks on the way were told at their own cycles.
            cycle = next;
        }
        // The target has had its turn; now come the timed waits, then the conditions its hooks
        // marked, then the rounds. Since timers go first, a wait whose timeout falls on this cycle
        // ends by the timeout even if its condition is also marked.
        WakeTimersAt(next);
        CheckWaits();
        RunRounds();
        if (watchDirty) TellWatch();
        return true;
    }

    // Steps through the events up to `limit`, then lets the target run on to the limit itself.
    // With a last event at 80 and a limit of 100, the target still advances from 80 to 100. If it
    // stops early because a process may wake, that process runs and the loop starts over.
    ERunEnd RunUntil(uint64_t limit) {
        if (stopped) return ERunEnd::Error;
        broke = false;
        bool finished = false;
        for (;;) {
            while (!stopped && !broke && StepTo(limit)) {}
            // Taken before the last advance: Finished means that neither the processes nor the
            // target had anything to come at that point.
            finished = NextEvent() == kNever;
            if (stopped || broke || limit == kNever || limit <= cycle) break;
            // What the target reports on the way (its hooks) is recorded too.
            target.AdvanceTo(limit);
            if (broke || target.Cycle() >= limit) {
                cycle = broke ? target.Cycle() : limit;
                if (watchDirty) TellWatch();
                break;
            }
            // Stopped where a process may have woken: it runs, and on.
            cycle = target.Cycle();
            CheckWaits();
            RunRounds();
            if (watchDirty) TellWatch();
        }
        // Must come before the test of `stopped`: a trace file that cannot be written turns the
        // result into Error.
        FlushTraces();
        if (stopped) return ERunEnd::Error;
        return finished ? ERunEnd::Finished : ERunEnd::Reached;
    }

    // --- running a process ------------------------------------------------

    uint32_t LineAt(const CProc& p, uint32_t at) const { return p.program->lines.At(at); }

    // Counts a jump back and reports whether the process may go on. With zeroTimeStepLimit = 3,
    // the third jump back within one cycle is the error. Without this, a loop with no wait in it
    // would never return from Run.
    bool Turn(CProc& p, uint32_t line) {
        if (p.turnCycle != cycle) {
            p.turnCycle = cycle;
            p.turns = 0;
        }
        if (++p.turns >= options.zeroTimeStepLimit) {
            Fail(p, line, "went round " + std::to_string(options.zeroTimeStepLimit) + " times without time passing");
            return false;
        }
        return true;
    }

    // True means go on running now. False means that Run must return, because the process sleeps
    // or the run failed. At cycle 100 a wait of 5 is due at 105.
    bool WaitCycles(uint32_t proc, int64_t cycles, uint32_t line) {
        CProc& p = procs[proc];
        if (cycles <= 0) return true;  // waits for nothing: the process goes on
        // Compared by subtraction, as the sum could overflow.
        if (static_cast<uint64_t>(cycles) > kLastCycle - cycle) {
            Fail(p, line, "the wait passes the last cycle of the clock");
            return false;
        }
        Sleep(proc, cycle + static_cast<uint64_t>(cycles));
        return false;
    }

    // Runs the process until it waits or an error stops it. Instructions that do not jump step
    // `pc` before they act, so a process that falls asleep resumes after its wait without further
    // care.
    void Run(uint32_t proc) {
        const CProgram& prog = *procs[proc].program;
        const CInstr* code = prog.code.data();
        for (;;) {
            CProc& p = procs[proc];
            const uint32_t at = p.pc;
            const CInstr& in = code[at];
            switch (in.Op()) {
                case EInstr::AssignImm:
                    ++p.pc;
                    WriteSignal(in.A(), in.b);
                    break;
                case EInstr::Assign:
                    ++p.pc;
                    WriteSignal(in.A(), static_cast<uint64_t>(Eval(p, in.b)));
                    break;
                case EInstr::SetVar:
                    ++p.pc;
                    p.scalars[in.A()] = Eval(p, in.b);
                    break;
                case EInstr::SetString:
                    ++p.pc;
                    p.strings[in.A()] = std::string(prog.String(in.b));
                    break;
                case EInstr::ReportConst:
                    ++p.pc;
                    if (onReport) onReport({cycle, p.code->name, prog.String(in.b)});
                    break;
                case EInstr::WaitForImm:
                    ++p.pc;
                    if (!WaitCycles(proc, in.b, LineAt(p, at))) return;
                    break;
                case EInstr::WaitForConst:
                    ++p.pc;
                    if (!WaitCycles(proc, prog.consts[in.b], LineAt(p, at))) return;
                    break;
                case EInstr::WaitFor:
                    ++p.pc;
                    if (!WaitCycles(proc, Eval(p, in.b), LineAt(p, at))) return;
                    break;
                // The process goes to sleep without looking at the condition: even one that
                // already holds needs a change of one of its signals to wake it, or the timeout.
                case EInstr::WaitUntil: {
                    ++p.pc;
                    const CWaitUntil& w = prog.waits[in.b];
                    p.state = EState::Until;
                    ++p.generation;
                    p.wait = in.b;
                    for (uint32_t i = 0; i < w.signalCount; ++i) {
                        const uint32_t s = prog.aux[w.firstSignal + i];
                        // Entries of earlier waits may still be in these lists, but they carry an
                        // older generation and are ignored.
                        waiters[s].emplace_back(proc, p.generation);
                        // The value from which ChangedByTarget judges a change; one left from an
                        // earlier wait could hide or invent one.
                        seen[s] = ReadSignal(s);
                    }
                    if (w.timeout != kNoExpr) {
                        const int64_t t = Eval(p, w.timeout);
                        // A timeout of zero or less does not sleep. The waiter entries made just
                        // above go stale with the new generation, and the process runs on with the
                        // next instruction.
                        if (t <= 0) {
                            p.state = EState::Ready;
                            ++p.generation;
                            break;
                        }
                        if (static_cast<uint64_t>(t) > kLastCycle - cycle) {
                            Fail(p, LineAt(p, at), "the wait passes the last cycle of the clock");
                            return;
                        }
                        // The timer and the waiter entries share one generation. Whichever wakes
                        // the process first raises it, and that cancels the other.
                        timers.push({cycle + static_cast<uint64_t>(t), p.order, proc, p.generation});
                    }
                    return;
                }
                case EInstr::WaitForever:
                    p.state = EState::Forever;
                    ++p.generation;
                    return;
                case EInstr::Jump: p.pc = in.b; break;
                // Here A is the condition and b the place to go when it is zero.
                case EInstr::JumpIfNot: p.pc = Eval(p, in.A()) ? p.pc + 1 : in.b; break;
                case EInstr::LoopBack:
                    if (!Turn(p, LineAt(p, at))) return;
                    p.pc = in.b;
                    break;
                // The end of the process body: it starts again from its entry with variables at
                // their initial values and files closed. It counts as a turn, so a process without
                // a wait is caught too.
                case EInstr::Restart:
                    if (!Turn(p, LineAt(p, at))) return;
                    {
                        const uint64_t turnCycle = p.turnCycle, turns = p.turns;
                        Begin(p);
                        p.turnCycle = turnCycle;
                        p.turns = turns;
                    }
                    break;
                case EInstr::Builtin:
                    ++p.pc;
                    if (!Builtin(proc, in, at)) return;
                    break;
            }
            if (stopped) return;
        }
    }

    // An absolute name is used as it stands, and so is any name when no folder is set.
    std::filesystem::path InFolder(const std::filesystem::path& folder, std::string_view name) const {
        std::filesystem::path path(name);
        if (path.is_absolute() || folder.empty()) return path;
        return folder / path;
    }

    // Runs a builtin statement; false when the process stopped (an error).
    bool Builtin(uint32_t proc, const CInstr& in, uint32_t at) {
        CProc& p = procs[proc];
        const CProgram& prog = *p.program;
        // The statement's operands: `arg[i]` is a variable, string, signal or expression index,
        // depending on the statement.
        const uint32_t* arg = prog.aux.data() + in.b;
        if (in.A() == kReportVar) {
            if (onReport) onReport({cycle, p.code->name, p.strings[arg[0]]});
            return true;
        }
        switch (static_cast<EBuiltin>(in.A())) {
            case EBuiltin::FileOpen: {
                const std::string name(prog.String(arg[2]));
                COpenFile& f = p.files[arg[1]];
                const std::string path = InFolder(options.dataFolder, name).string();
                Result<std::string> bytes = ReadWholeFile(path);
                if (!bytes) {
                    // A failed open does not stop the run. The testbench sees it in its status
                    // variable, and the user in a notice.
                    p.scalars[arg[0]] = 1;  // name_error
                    Notice(p.code->name, LineAt(p, at), "cannot open " + bytes.error().message);
                    f = COpenFile();
                    return true;
                }
                f.name = name;
                f.bytes = std::move(*bytes);
                f.pos = 0;
                f.open = true;
                p.scalars[arg[0]] = 0;  // open_ok
                return true;
            }
            case EBuiltin::FileClose: p.files[arg[0]] = COpenFile(); return true;
            case EBuiltin::ReadLine: {
                COpenFile& f = p.files[arg[0]];
                // The testbench must ask endfile first: reading at the end or from a closed file
                // stops the run.
                if (!f.open || f.pos >= f.bytes.size()) {
                    Fail(p, LineAt(p, at),
                         "readline past the end of " + (f.name.empty() ? std::string("a closed file") : f.name));
                    return false;
                }
                size_t end = f.bytes.find('\n', f.pos);
                size_t next = end == std::string::npos ? f.bytes.size() : end + 1;
                if (end == std::string::npos) end = f.bytes.size();
                // A line of 2500 characters comes out as 1024, 1024 and 452 in three reads.
                // Setting `next` to the cut means that no character is lost between them.
                if (end - f.pos > kMaxLineChars) {
                    end = f.pos + kMaxLineChars;
                    next = end;
                }
                std::string line = f.bytes.substr(f.pos, end - f.pos);
                // `next` differs from `end` only when a line break was found, so the carriage
                // return of a CR LF pair is dropped, while one at a cut or at the end of the file
                // is kept.
                if (!line.empty() && line.back() == '\r' && next != end) line.pop_back();
                f.pos = next;
                p.strings[arg[1]] = std::move(line);
                return true;
            }
            case EBuiltin::ReadInt:
            case EBuiltin::ReadTime:
            case EBuiltin::ReadBool:
            case EBuiltin::ReadString: return Read(proc, in, arg, at);
            case EBuiltin::PacketIn: {
                std::string_view text;
                // The text is either a constant of the program or, for other values of arg[0], a
                // string variable.
                if (arg[0] == 2)
                    text = prog.String(arg[1]);
                else
                    text = p.strings[arg[1]];
                const uint32_t s = arg[2];
                const bool append = Eval(p, arg[3]) != 0;
                const std::string copy(text);
                // Cleared before the packet is handed over. If the target reports it consumed
                // during SendPacket, the 1 that OnPacketConsumed sets must not be overwritten.
                WriteSignal(s, 0);
                target.SendPacket(signals[s].data.address, copy, append);
                return true;
            }
            case EBuiltin::RandomTime: {
                const int64_t lower = Eval(p, arg[0]), upper = Eval(p, arg[1]);
                const std::string unit = p.strings[arg[2]];
                if (lower > upper) {
                    Fail(p, LineAt(p, at),
                         "random_time: the lower bound " + std::to_string(lower) + " is above the upper bound " +
                             std::to_string(upper));
                    return false;
                }
                // The seeds are the process's own variables. They are written back after the draw,
                // so the next call carries on from there.
                CSeedPair seeds(p.scalars[arg[3]], p.scalars[arg[4]]);
                const int64_t count = DrawBetween(seeds.Next(), lower, upper);
                p.scalars[arg[3]] = seeds.Seed1();
                p.scalars[arg[4]] = seeds.Seed2();
                // The bounds may be negative, but a time may not, so the drawn value is what is
                // checked.
                if (count < 0) {
                    Fail(p, LineAt(p, at), "random_time: a negative time " + std::to_string(count) + " " + unit);
                    return false;
                }
                const std::optional<int64_t> cycles = TimeOf(p, LineAt(p, at), static_cast<uint64_t>(count), unit);
                if (!cycles) return false;
                p.scalars[arg[5]] = *cycles;
                return true;
            }
            case EBuiltin::InjectPc:
            case EBuiltin::InjectAccess:
            case EBuiltin::TracePc:
            case EBuiltin::TraceAccess: return Arm(proc, in, arg, at);
        }
        return true;
    }

    // Turns a count and a unit into cycles, or fails the run and returns nothing. With a cycle of
    // 250000 ps, 3 us is 3000000000 fs over 250000000 fs, so 12 cycles.
    std::optional<int64_t> TimeOf(const CProc& p, uint32_t line, uint64_t count, std::string_view unit) {
        const std::optional<uint64_t> fs = UnitFs(unit);
        if (!fs) {
            Fail(p, line, "\"" + std::string(unit) + "\" is not a time unit (ic, ns, us, ms, sec)");
            return std::nullopt;
        }
        const std::string shown = std::to_string(count) + " " + std::string(unit);
        // A unit of 0 fs means that the count is already in cycles. It needs no cycle time and is
        // just checked against the clock.
        if (*fs == 0) {
            if (count > kLastCycle) {
                Fail(p, line, shown + " does not fit the cycle clock");
                return std::nullopt;
            }
            return static_cast<int64_t>(count);
        }
        const std::optional<uint64_t> cyclePs = CyclePs();
        if (!cyclePs || *cyclePs == 0) {
            Fail(p, line,
                 "the device has no instruction cycle time, so " + shown +
                     " cannot be turned into cycles; write the time in ic");
            return std::nullopt;
        }
        // The cycle time goes from ps to fs here, to match the unit.
        const std::optional<int64_t> cycles = CyclesOf(count, *fs, *cyclePs * 1000);
        if (!cycles) Fail(p, line, shown + " does not fit the cycle clock");
        return cycles;
    }

    // Takes the first word off `line` and returns it. "  12 us" gives "12" and leaves " us"; a
    // line of blanks gives an empty word and is left empty.
    static std::string NextWord(std::string& line) {
        size_t start = 0;
        while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
        size_t end = start;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        std::string word = line.substr(start, end - start);
        line.erase(0, end);
        return word;
    }

    bool Read(uint32_t proc, const CInstr& in, const uint32_t* arg, uint32_t at) {
        CProc& p = procs[proc];
        // A reference to the process's own variable: each read shortens it, so successive reads
        // take successive words.
        std::string& line = p.strings[arg[0]];
        const std::string word = NextWord(line);
        if (word.empty()) {
            Fail(p, LineAt(p, at), "read from a line with no word left");
            return false;
        }
        switch (static_cast<EBuiltin>(in.A())) {
            case EBuiltin::ReadInt: {
                size_t i = 0;
                const bool negative = word[0] == '-';
                if (word[0] == '-' || word[0] == '+') i = 1;
                uint64_t v = 0;
                for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
                    // Checked before the next digit is added: v * 10 + 9 still fits in an int64_t
                    // for any v that passes.
                    if (v > (kLastCycle - 9) / 10) {
                        Fail(p, LineAt(p, at), "read: " + word + " is too large for an integer");
                        return false;
                    }
                    v = v * 10 + static_cast<uint64_t>(word[i] - '0');
                }
                p.scalars[arg[1]] = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
                return true;
            }
            case EBuiltin::ReadTime: {
                uint64_t count = 0;
                bool digits = !word.empty();
                for (char c : word) {
                    // Digits alone are allowed, so a sign is refused. A count that would overflow
                    // ends in the same error.
                    if (c < '0' || c > '9' || count > (kLastCycle - 9) / 10) {
                        digits = false;
                        break;
                    }
                    count = count * 10 + static_cast<uint64_t>(c - '0');
                }
                if (!digits) {
                    Fail(p, LineAt(p, at), "read: expected the count of a time, found \"" + word + "\"");
                    return false;
                }
                // The unit is the line's next word, as in "20 us".
                const std::string unit = NextWord(line);
                if (unit.empty()) {
                    Fail(p, LineAt(p, at), "read: expected a time unit (ic, ns, us, ms, sec) after " + word);
                    return false;
                }
                const std::optional<int64_t> cycles = TimeOf(p, LineAt(p, at), count, unit);
                if (!cycles) return false;
                p.scalars[arg[1]] = *cycles;
                return true;
            }
            case EBuiltin::ReadBool:
                // Lower case only: "TRUE" stops the run.
                if (word != "true" && word != "false") {
                    Fail(p, LineAt(p, at), "read: expected true or false, found \"" + word + "\"");
                    return false;
                }
                p.scalars[arg[1]] = word == "true";
                return true;
            default: p.strings[arg[1]] = word; return true;
        }
    }

    // triggerin, accessin, triggerout, accessout: a trigger that lives as
    // long as its process.
    bool Arm(uint32_t proc, const CInstr& in, const uint32_t* arg, uint32_t at) {
        CProc& p = procs[proc];
        const CProgram& prog = *p.program;
        const auto kind = static_cast<EBuiltin>(in.A());
        CTrigger t;
        t.proc = proc;
        t.line = LineAt(p, at);
        t.statement = BuiltinWord(kind);
        t.signal = arg[2];
        t.mode = static_cast<EDataMode>(arg[1]);
        const std::string name(prog.String(arg[0]));
        const CSignal& sig = signals[t.signal];
        uint32_t address = sig.data.address;
        if (kind == EBuiltin::InjectPc || kind == EBuiltin::InjectAccess) {
            t.kind = kind == EBuiltin::InjectPc ? CTrigger::EKind::InjectPc : CTrigger::EKind::InjectAccess;
            t.wrap = Eval(p, kind == EBuiltin::InjectPc ? arg[4] : arg[3]) != 0;
            const std::string path = InFolder(options.dataFolder, name).string();
            const Result<std::string> bytes = ReadWholeFile(path);
            if (!bytes) {
                Fail(p, LineAt(p, at), "cannot open data file " + bytes.error().message);
                return false;
            }
            // The file is read and parsed when the statement runs, so a bad value stops the run
            // here and not at some later hit.
            CDataValues values = ParseDataFile(*bytes, t.mode, sig.width, name);
            if (!values.error.empty()) {
                Fail(p, LineAt(p, at), values.error);
                return false;
            }
            t.values = std::move(values.values);
        } else {
            t.kind = kind == EBuiltin::TracePc ? CTrigger::EKind::TracePc : CTrigger::EKind::TraceAccess;
            // A name the testbench gives is written only inside the output
            // folder: one that climbs out of it (absolute, "..") would put a
            // file where the user never said.
            if (const std::filesystem::path given(name);
                given.is_absolute() || given.lexically_normal().string().starts_with("..")) {
                Fail(p, LineAt(p, at),
                     "the trace file \"" + std::string(name) + "\" lies outside the output folder: it is not written");
                return false;
            }
            t.path = InFolder(options.outputFolder, name).string();
            // The first trigger to name a path empties the file, which also shows at once whether
            // it can be written. Later triggers with that path add to the same rows.
            if (!traceFiles.count(t.path)) {
                if (const Result<void> w = WriteFileAtomic(t.path, ""); !w) {
                    Fail(p, LineAt(p, at), "cannot write trace file " + w.error().message);
                    return false;
                }
                // This trigger's id: it is pushed below, at the present end of the list.
                traceFiles[t.path].trigger = static_cast<uint32_t>(triggers.size());
            }
        }
        const auto id = static_cast<uint32_t>(triggers.size());
        if (kind == EBuiltin::InjectPc || kind == EBuiltin::TracePc) {
            // The address is worked out once, when the statement runs; later changes of its
            // variables do not move the trigger. With a negative one the trigger is kept but never
            // fires.
            const int64_t pc = Eval(p, arg[3]);
            triggers.push_back(std::move(t));
            if (pc >= 0) pcTriggers.emplace(static_cast<uint32_t>(pc), id);
        } else {
            triggers.push_back(std::move(t));
            // A signal without an address cannot be hit, so its trigger is kept but never fires.
            if (sig.hasAddress) accessTriggers.emplace(address, id);
        }
        watchDirty = true;
        return true;
    }

    // One hit of a trigger. An injection writes its next value to the signal; a trace adds a row
    // with the signal's value and the current cycle, in memory until FlushTraces.
    void FireTrigger(uint32_t id) {
        CTrigger& t = triggers[id];
        const CProc& p = procs[t.proc];
        if (p.program == nullptr) return;
        switch (t.kind) {
            case CTrigger::EKind::InjectPc:
            case CTrigger::EKind::InjectAccess:
                // With three values and no wrap, hits 1 to 3 inject, hit 4 gives the notice, and
                // later hits do nothing. With wrap, hit 4 injects the first value again. An empty
                // file cannot wrap.
                if (t.next >= t.values.size()) {
                    if (t.wrap && !t.values.empty()) {
                        t.next = 0;
                    } else {
                        if (!t.exhaustedTold) {
                            t.exhaustedTold = true;
                            Notice(p.code->name, t.line,
                                   t.statement + " injected every value of its file by cycle " + std::to_string(cycle) +
                                       " and injects nothing more");
                        }
                        return;
                    }
                }
                WriteSignal(t.signal, t.values[t.next++]);
                break;
            case CTrigger::EKind::TracePc:
            case CTrigger::EKind::TraceAccess: {
                CTraceFile& file = traceFiles[t.path];
                file.rows +=
                    TraceRow(static_cast<uint64_t>(ReadSignal(t.signal)), signals[t.signal].width, t.mode, cycle);
                file.dirty = true;
                break;
            }
        }
    }

    // Each trace file written whole, at the end of a run call.
    void FlushTraces() {
        for (auto& [path, file] : traceFiles) {
            if (!file.dirty) continue;
            // Cleared before the write, so a file that fails is not tried again until it gets
            // another row.
            file.dirty = false;
            const Result<void> w = WriteFileAtomic(path, file.rows);
            if (w || stopped || file.trigger >= triggers.size()) continue;
            const CTrigger& t = triggers[file.trigger];
            if (t.proc < procs.size()) Fail(procs[t.proc], t.line, "cannot write trace file " + w.error().message);
        }
    }

    // --- the target's hooks ------------------------------------------------

    template <class Map>
    void FireAt(const Map& map, uint32_t address, bool wantIn, bool wantOut) {
        auto [first, last] = map.equal_range(address);
        std::vector<uint32_t> ids;
        for (auto it = first; it != last; ++it) ids.push_back(it->second);
        // The map gives triggers at one address in no fixed order; sorted by id, they fire in the
        // order they were armed.
        std::sort(ids.begin(), ids.end());
        for (uint32_t id : ids) {
            const bool in =
                triggers[id].kind == CTrigger::EKind::InjectPc || triggers[id].kind == CTrigger::EKind::InjectAccess;
            if ((in && wantIn) || (!in && wantOut)) FireTrigger(id);
        }
    }

    void OnProgramCounter(uint64_t at, uint32_t address) override {
        cycle = at;
        // Injections go first, so a condition waiting on this address already sees the values they
        // put in.
        FireAt(pcTriggers, address, true, true);
        if (pcSignal < waiters.size()) {
            // Looked at now, while the PC is the address told: after the
            // advance it is already the next instruction's.
            Changed(pcSignal);
            // Processes woken here are just put in `ready`; they run after the target returns from
            // AdvanceTo.
            CheckWaits();
        }
    }
    void OnProgramRead(uint64_t at, uint32_t address) override {
        cycle = at;
        FireAt(accessTriggers, address, true, false);
    }
    void OnProgramWrite(uint64_t at, uint32_t address, uint64_t) override {
        cycle = at;
        FireAt(accessTriggers, address, false, true);
        // Found by byte: for a 16-bit signal at 0x84, a write to 0x85 counts as well.
        auto [first, last] = dataSignals.equal_range(address);
        for (auto it = first; it != last; ++it) ChangedByTarget(it->second);
    }
    void OnPinChange(uint64_t at, uint32_t pin) override {
        cycle = at;
        auto [first, last] = pinSignals.equal_range(pin);
        for (auto it = first; it != last; ++it) ChangedByTarget(it->second);
    }
    // The program changed what a signal reads: its waiters look again when
    // the value differs from the one they last saw.
    void ChangedByTarget(uint32_t s) {
        // Nobody waits here and no other signal shares the place, so the target need not be read.
        // `seen` may go out of date meanwhile; the next wait until sets it anew.
        if (waiters[s].empty() && (s >= aliases.size() || aliases[s].empty())) return;
        const int64_t now = ReadSignal(s);
        if (now == seen[s]) return;
        seen[s] = now;
        Changed(s);
    }
    // Only a flag: StepTo and RunUntil look at it when AdvanceTo returns, and take the cycle from
    // the target.
    void OnBreak(uint64_t /*at*/) override { broke = true; }
    void OnPacketConsumed(uint64_t at, uint32_t address) override {
        cycle = at;
        // Goes through WriteSignal, so processes waiting for the packet to be done are woken.
        for (uint32_t s = 0; s < signals.Size(); ++s)
            if (signals[s].kind == CSignal::EKind::PacketDone && signals[s].data.address == address) WriteSignal(s, 1);
    }
};

CEngine::CEngine(ITarget& target, const kdx::CDeviceFacts& facts, CEngineOptions options)
    : impl_(std::make_unique<CImpl>(target, facts, std::move(options))) {}

// Defined here, where CImpl is complete, as the unique_ptr needs to delete it.
CEngine::~CEngine() = default;

// Compiles before it touches anything: with errors, the testbench loaded before stays and can run
// on. Otherwise it replaces that one and all appended programs. The clock is not set back, so a
// load at cycle 500 starts the new processes at 500.
CLoadResult CEngine::Load(std::string_view text, const std::string& fileName) {
    std::shared_ptr<const CProgram> program;
    CLoadResult r = impl_->Compile(text, fileName, program);
    if (!r.ok) return r;
    impl_->ClearRun();
    impl_->notices.clear();
    impl_->noticeDetails.clear();
    impl_->GrowTables();
    impl_->testbench = program;
    impl_->programs = {program};
    impl_->StartProgram(program);
    impl_->TellWatch();
    return r;
}

// Adds processes beside those running, without clearing the run. They start at the current cycle.
// Reset drops them again, as it starts the testbench alone.
CLoadResult CEngine::Append(std::string_view text, const std::string& fileName) {
    std::shared_ptr<const CProgram> program;
    CLoadResult r = impl_->Compile(text, fileName, program);
    if (!r.ok) return r;
    impl_->GrowTables();
    impl_->programs.push_back(program);
    impl_->StartProgram(program);
    impl_->TellWatch();
    return r;
}

void CEngine::Unload() {
    impl_->ClearRun();
    impl_->notices.clear();
    impl_->noticeDetails.clear();
    impl_->testbench.reset();
    impl_->programs.clear();
    // With triggers and waits gone, this tells the target that there is nothing left to listen
    // for.
    impl_->TellWatch();
}

ERunEnd CEngine::RunUntil(uint64_t cycle) {
    // A cycle already past means now: at 100, RunUntil(50) still works what is due at 100.
    if (cycle < impl_->cycle) cycle = impl_->cycle;
    return impl_->RunUntil(cycle);
}

ERunEnd CEngine::RunFor(uint64_t cycles) {
    const uint64_t now = impl_->cycle;
    // A sum that would overflow becomes kNever, which is a run without a limit.
    return impl_->RunUntil(cycles > kNever - now ? kNever : now + cycles);
}

ERunEnd CEngine::RunToEnd(uint64_t limit) { return RunUntil(limit); }

// Works a single step, with no limit on how far ahead it lies, and then flushes the traces. Unlike
// RunUntil, it does not run the target on past that step.
ERunEnd CEngine::Step() {
    CImpl& e = *impl_;
    if (e.stopped) return ERunEnd::Error;
    e.broke = false;
    const bool did = e.StepTo(kNever);
    e.FlushTraces();
    if (e.stopped) return ERunEnd::Error;
    if (e.broke) return ERunEnd::Reached;
    if (!did || e.NextEvent() == kNever) return ERunEnd::Finished;
    return ERunEnd::Reached;
}

// Starts the testbench again from cycle 0. The run is cleared before the clock is set back, so a
// trace write that fails there is told with the old run's cycle. The signal table is unchanged, so
// GrowTables is not needed.
void CEngine::Reset() {
    CImpl& e = *impl_;
    e.ClearRun();
    e.target.Reset();
    e.cycle = 0;
    e.notices.clear();
    e.noticeDetails.clear();
    std::shared_ptr<const CProgram> testbench = e.testbench;
    e.programs.clear();
    if (testbench) {
        e.programs.push_back(testbench);
        e.StartProgram(testbench);
    }
    e.told.reset();  // a target reset may forget what it was told
    e.TellWatch();
}

// Processes now asleep in a wait until that has no timeout and that they have never passed. One
// that passed it earlier and waits there again, as in a loop, is not listed.
std::vector<CNotice> CEngine::UnmetWaits() const {
    std::vector<CNotice> unmet;
    for (const CProc& p : impl_->procs) {
        if (p.state != EState::Until || p.pc == 0) continue;
        const CWaitUntil& w = p.program->waits[p.wait];
        if (w.timeout != kNoExpr || (p.wait < p.passed.size() && p.passed[p.wait])) continue;
        // `pc` was stepped past the wait before the process slept, so the wait itself is at pc -
        // 1; the test for 0 above guards this.
        unmet.push_back({p.code->name, impl_->LineAt(p, p.pc - 1), "never got past its wait until"});
    }
    return unmet;
}

uint64_t CEngine::Cycle() const { return impl_->cycle; }
// Const for the caller only: looking for the next timer may throw stale entries off the heap.
uint64_t CEngine::NextEventCycle() const { return impl_->NextEvent(); }
bool CEngine::Stopped() const { return impl_->stopped; }
void CEngine::OnReport(std::function<void(const CReport&)> observer) { impl_->onReport = std::move(observer); }
void CEngine::OnSignalChange(std::function<void(const CSignalChange&)> observer) {
    impl_->onSignal = std::move(observer);
}
void CEngine::OnError(std::function<void(const CRunError&)> observer) { impl_->onError = std::move(observer); }
// A reference to the live list: later runs add to it, and Load, Unload and Reset empty it.
const std::vector<std::string>& CEngine::Notices() const { return impl_->notices; }
const std::vector<CNotice>& CEngine::NoticeDetails() const { return impl_->noticeDetails; }

}  // namespace pulsebook::sim
