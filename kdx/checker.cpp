// Name resolution and typing. Every expression gets a type; an expression in
// error gets Unknown, which every rule accepts, so one fault is reported once
// and not again by each expression around it.
#include "kdx/checker.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>

#include "kdx/lexer.h"

namespace pulsebook::kdx {

namespace {

// Compared against the end of a name in ResolveName. In "rx_packet_done", 14 characters less these
// 12 leave "rx", which is then looked up among the device's signals.
constexpr std::string_view kPacketDone = "_packet_done";

// Folds ASCII letters only, by range, so the result does not depend on the locale and bytes
// outside A to Z pass through unchanged.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Integer and Value mix freely wherever this test is used. Where one of them is not wanted, as in
// the aInteger rule of ArgFits, the code compares the type itself.
bool IsNumber(EType t) { return t == EType::Integer || t == EType::Value; }
// False for Unknown, so a caller that wants to let a faulty expression pass must test for Unknown
// separately.
bool IsTime(EType t) { return t == EType::Time || t == EType::Cycle; }
bool IsText(EType t) { return t == EType::String || t == EType::Line; }

// A typed expression: its type and, for bits, its width (0 when unknown).
struct CTyped {
    // Because of this default, returning {} from a check means "in error, already reported or not
    // to be reported".
    EType type = EType::Unknown;
    // Assignable and Comparable take 0 as matching any width, so a sum or a based number never
    // fails on width there.
    uint32_t width = 0;
};

// Checks a parsed program in one walk and rewrites it on the way: a name id in an expression or
// assignment is replaced by the index of the signal or declaration it stands for, with an ERef
// saying which. CheckUnits must fill shared_ before any process is walked. An assignment may be
// checked only once, since st.b holds a name id before the check and an index after it.
class CChecker {
public:
    // Sizes signalOfName_ by the names present now, so no name may be added to the program while
    // the checker is in use.
    CChecker(CProgram& p, const CDeviceFacts& facts, CDiagnostics& diags) : p_(p), facts_(facts), diags_(diags) {
        signals_.reserve(facts.signals.size() * 2);
        // The keys are views of the names inside facts, which therefore has to outlive the checker
        // and stay unmodified. If two signals share a name, emplace keeps the first, so the lower
        // index wins.
        for (uint32_t i = 0; i < facts.signals.size(); ++i) signals_.emplace(facts.signals[i].name, i);
        // Resolve each distinct name against the device once.
        signalOfName_.assign(p_.names.size(), kNone - 1);
    }

    void Run() {
        // Runs over all units first, so a testbench can use names from a configuration unit that
        // stands after it.
        CheckUnits();
        for (uint32_t u = 0; u < p_.units.size(); ++u) {
            const CUnit& unit = p_.units[u];
            if (unit.kind != EUnitKind::Testbench) continue;
            // Created anew for each testbench, so two testbenches may use the same label.
            std::unordered_map<uint32_t, uint32_t> labels;  // process label -> process
            for (uint32_t i = unit.processes.first; i < unit.processes.end; ++i) {
                const CProcess& proc = p_.processes[i];
                if (proc.label != kNone) {
                    // On a repeated label emplace leaves the old entry in place, and it->second is
                    // the first process with that label. A third use thus also points back to the
                    // first, not to the second.
                    auto [it, fresh] = labels.emplace(proc.label, i);
                    // A repeated label is not tested against the signals as well, so it gives one
                    // message and not two.
                    if (!fresh)
                        Error(proc.offset, "expected a process label not used before in this testbench, found \"" +
                                               Short(p_.Name(proc.label)) + "\" again (first at line " +
                                               std::to_string(p_.Position(p_.processes[it->second].offset).line) + ")");
                    else if (SignalOf(proc.label) != kNone)
                        Error(proc.offset, "expected a process label, found the device's signal \"" +
                                               Short(p_.Name(proc.label)) + "\"");
                }
                // Runs even when the label was in error, so faults in the body are reported in the
                // same pass.
                CheckProcess(proc);
            }
        }
    }

private:
    void Error(uint32_t offset, std::string message) {
        // The limit counts what the list already held when it was passed in. Past it, checking and
        // name resolution go on, but messages are dropped.
        if (diags_.size() >= 1000) return;
        const CPosition pos = p_.Position(offset);
        diags_.push_back({p_.file, pos.line, pos.column, std::move(message)});
    }
    // A name as messages show it: a very long one cut short.
    static std::string Short(std::string_view name) {
        // A name of 40 characters is shown whole; one of 41 becomes its first 40 and three dots.
        return name.size() > 40 ? std::string(name.substr(0, 40)) + "..." : std::string(name);
    }
    // Takes a name id, not a declaration or signal index, so the assignment checks keep the id in
    // a local variable before they overwrite st.b.
    std::string Quoted(uint32_t nameId) const { return "\"" + Short(p_.Name(nameId)) + "\""; }

    // ---- units and shared declarations ------------------------------------

    void CheckUnits() {
        bool sawConfiguration = false;
        for (const CUnit& unit : p_.units) {
            if (unit.kind == EUnitKind::Configuration) {
                // The second unit's declarations are still entered below, so uses of its names do
                // not each cause a further message.
                if (sawConfiguration) Error(unit.offset, "expected one configuration unit, found a second one");
                sawConfiguration = true;
                for (uint32_t d = unit.decls.first; d < unit.decls.end; ++d) {
                    const CDecl& decl = p_.decls[d];
                    // The first declaration of a name stays in the map, and later uses resolve to
                    // that one.
                    auto [it, fresh] = shared_.emplace(decl.name, d);
                    if (!fresh) {
                        Error(decl.offset, "expected a name not declared before in the configuration, found " +
                                               Quoted(decl.name) + " again");
                    } else if (SignalOf(decl.name) != kNone) {
                        // The name stays in shared_ despite the clash. ResolveName looks there
                        // before it tries signals, while CheckSignalAssign asks for the signal
                        // first.
                        Error(decl.offset,
                              "expected the name of a program symbol, found the device's signal " + Quoted(decl.name));
                    }
                }
            }
            // Applies to units of every kind. It is skipped when the unit names no device or the
            // facts carry no device name, and letter case does not matter.
            if (unit.device != kNone && !facts_.name.empty() && Lower(p_.String(unit.device)) != Lower(facts_.name))
                Error(unit.offset, "expected a unit for the device \"" + Lower(facts_.name) + "\", found one for \"" +
                                       std::string(p_.String(unit.device)) + "\"");
        }
    }

    // The signal a name is, or kNone; cached per name id.
    uint32_t SignalOf(uint32_t nameId) {
        // A reference into the vector, so the assignment below fills the cache. The id is used as
        // an index unchecked; callers must not pass kNone.
        uint32_t& cached = signalOfName_[nameId];
        // kNone - 1 means "not looked up yet" and kNone means "looked up, no such signal". Keeping
        // the two apart lets a failed lookup be cached too.
        if (cached == kNone - 1) {
            auto it = signals_.find(p_.Name(nameId));
            cached = it == signals_.end() ? kNone : it->second;
        }
        return cached;
    }

    // ---- processes ----------------------------------------------------------

    void CheckProcess(const CProcess& proc) {
        // Locals belong to one process. Without this, names of the process before would still
        // resolve here.
        locals_.clear();
        // Goes in declaration order, so an initial value cannot use a variable declared further
        // down.
        for (uint32_t d = proc.decls.first; d < proc.decls.end; ++d) {
            CDecl& decl = p_.decls[d];
            auto [it, fresh] = locals_.emplace(decl.name, d);
            if (!fresh) {
                Error(decl.offset,
                      "expected a name not declared before in this process, found " + Quoted(decl.name) + " again");
                // Skips the initial value of the repeated declaration, which leaves that
                // expression without a type and its names unresolved.
                continue;
            }
            // Does not skip the rest: the variable stays declared and its initial value is still
            // checked.
            if (SignalOf(decl.name) != kNone)
                Error(decl.offset, "expected a variable name, found the device's signal " + Quoted(decl.name));
            if (decl.init != kNone) {
                const CTyped init = CheckExpr(decl.init);
                // Width 0 because a variable's declared type carries no width here; only the types
                // are compared.
                if (!Assignable(decl.type, 0, init))
                    Error(p_.exprs[decl.init].offset, "expected an initial value of type " +
                                                          std::string(TypeName(decl.type)) + ", found " +
                                                          Describe(init));
            }
        }
        // Must be 0 before the body is walked, as "exit" is judged by this count alone.
        loopDepth_ = 0;
        CheckBody(proc.body.first, proc.body.end);
    }

    // A tree cut short by a fault may hold a body that ends past the
    // statements; the walk stays inside them.
    void CheckBody(uint32_t first, uint32_t end) {
        const uint32_t last = std::min<uint32_t>(end, static_cast<uint32_t>(p_.stmts.size()));
        // CheckStmt walks the nested bodies of a statement itself, so Next has to lead past them,
        // or their statements would be checked twice and their assignments misread the second
        // time.
        for (uint32_t s = first; s < last;) {
            CheckStmt(s);
            const uint32_t next = p_.Next(s);
            // If Next does not move forward, as may happen in a damaged tree, the walk goes on by
            // one statement, so the loop ends in any case.
            s = next > s ? next : s + 1;
        }
    }

    void CheckStmt(uint32_t s) {
        // A reference, since the assignment checks write to the statement. The statement list must
        // not grow while it is held.
        CStmt& st = p_.stmts[s];
        switch (st.kind) {
            case EStmtKind::Wait: return;
            case EStmtKind::WaitFor: {
                const CTyped t = CheckExpr(st.a);
                // Unknown is let through explicitly because IsTime is false for it; its fault has
                // been dealt with where it arose.
                if (t.type != EType::Unknown && !IsTime(t.type))
                    Error(p_.exprs[st.a].offset,
                          "expected a time after \"wait for\" (50 us, 4 ic, a time variable), found " +
                              Describe(t, st.a));
                return;
            }
            case EStmtKind::WaitUntil:
                RequireCondition(st.a, "\"wait until\"");
                // The time limit is optional, and kNone says there is none.
                if (st.b != kNone) {
                    const CTyped t = CheckExpr(st.b);
                    if (t.type != EType::Unknown && !IsTime(t.type))
                        Error(p_.exprs[st.b].offset,
                              "expected a time limit after \"wait until ... for\" (50 us, 4 ic), found " +
                                  Describe(t, st.b));
                }
                return;
            case EStmtKind::SignalAssign: CheckSignalAssign(st); return;
            case EStmtKind::VarAssign: CheckVarAssign(st); return;
            case EStmtKind::If: {
                RequireCondition(st.a, "\"if\"");
                // End of the whole If, with all its branches, not only of the "then" part.
                uint32_t branchEnd = st.b;
                // The "then" branch ends at the first marker of this If.
                branchEnd = std::min<uint32_t>(branchEnd, static_cast<uint32_t>(p_.stmts.size()));
                // For an If at 10 with st.b 18, an Elsif at 13 with b 16 and an Else at 16 with b
                // 18, this scan stops at 13 and statements 11 and 12 are the "then" branch. The
                // loop after it checks 14 and 15, then 17, and ends at 18.
                uint32_t i = s + 1;
                // Steps with Next so that an Elsif or Else belonging to a nested If does not end
                // this branch.
                while (i < branchEnd && p_.stmts[i].kind != EStmtKind::Elsif && p_.stmts[i].kind != EStmtKind::Else)
                    i = std::max(p_.Next(i), i + 1);
                CheckBody(s + 1, i);
                while (i < branchEnd) {
                    CStmt& marker = p_.stmts[i];
                    // An Else has no condition, so only its body is checked.
                    if (marker.kind == EStmtKind::Elsif) RequireCondition(marker.a, "\"elsif\"");
                    CheckBody(i + 1, marker.b);
                    // marker.b is both the end of this branch and the place of the next marker.
                    // The max forces progress if the tree is damaged.
                    i = std::max(marker.b, i + 1);
                }
                return;
            }
            case EStmtKind::Elsif:
            case EStmtKind::Else: return;  // checked by their If
            case EStmtKind::Loop:
                // Raised only around the body and lowered again after it, so the count is right
                // for nested loops and for statements after the loop.
                ++loopDepth_;
                CheckBody(s + 1, st.b);
                --loopDepth_;
                return;
            case EStmtKind::While:
                // Checked before the depth is raised, as the condition is not part of the body.
                RequireCondition(st.a, "\"while\"");
                ++loopDepth_;
                CheckBody(s + 1, st.b);
                --loopDepth_;
                return;
            case EStmtKind::Exit:
                if (loopDepth_ == 0) Error(st.offset, "expected \"exit\" inside a loop, found it outside any loop");
                // A plain "exit" has no condition. One with "when" has it checked even if the
                // "exit" itself is misplaced.
                if (st.a != kNone) RequireCondition(st.a, "\"exit when\"");
                return;
            case EStmtKind::Report: {
                const CTyped t = CheckExpr(st.a);
                // Accepts String only. A Line is refused here, although Assignable lets one be
                // stored in a string variable.
                if (t.type != EType::Unknown && t.type != EType::String)
                    Error(p_.exprs[st.a].offset, "expected a string after \"report\", found " + Describe(t, st.a));
                return;
            }
            // st.a is the position of the first argument in p_.args and st.b their number, the
            // same pair that a call in an expression keeps in x.a and x.aux.
            case EStmtKind::Call: CheckCall(st.Builtin(), st.offset, st.a, st.b); return;
        }
    }

    // A bit is not a condition: a bare pin name has type Bit and is refused, while comparing it
    // with a bit literal gives Boolean. The text in after already carries its own quotation marks.
    void RequireCondition(uint32_t e, std::string_view after) {
        const CTyped t = CheckExpr(e);
        if (t.type != EType::Unknown && t.type != EType::Boolean)
            Error(p_.exprs[e].offset,
                  "expected a boolean condition after " + std::string(after) + ", found " + Describe(t, e));
    }

    // ---- assignments ------------------------------------------------------------

    CTyped SignalType(uint32_t signal) const {
        // The index must come from SignalOf, signals_ or a resolved name; it is not tested here.
        const CSignalFact& f = facts_.signals[signal];
        switch (f.kind) {
            case ESignalKind::Pin: return {EType::Bit, 1};
            case ESignalKind::Register: return {EType::Value, f.width};
            case ESignalKind::Field:
                // Comes before the test for 102, so a field one bit wide is Bit whatever its type
                // code.
                if (f.type == 100 || f.width == 1) return {EType::Bit, 1};
                // As Value such a field takes numbers only. Other wide fields are Bits, which take
                // a bit string of the same width as well as numbers.
                if (f.type == 102) return {EType::Value, f.width};
                return {EType::Bits, f.width};
        }
        return {};
    }

    void CheckSignalAssign(CStmt& st) {
        const uint32_t name = st.b;
        // The value is checked before the target is looked up, so its names are resolved and its
        // faults reported even when the target is wrong.
        const CTyped value = CheckExpr(st.a);
        const uint32_t signal = SignalOf(name);
        if (signal == kNone) {
            // Both branches are errors; the test only picks the message, so that a variable
            // assigned with the wrong sign gets a hint.
            if (locals_.count(name) || shared_.count(name))
                Error(st.offset, "expected a signal of the device before \"<=\", found the variable " + Quoted(name) +
                                     " (a variable takes \":=\")");
            else
                Error(st.offset,
                      "expected a pin, register or bit field of the device before \"<=\", found " + Quoted(name));
            return;
        }
        // From here on st.b is a signal index and no longer a name id. This happens even if the
        // value turns out not to fit, but not when the target was no signal.
        st.ref = static_cast<uint8_t>(ERef::Signal);
        st.b = signal;
        const CTyped target = SignalType(signal);
        // After the type test, a bare literal is also tested for size. For a target of 8 bits, 255
        // >> 8 is 0 and passes, while 256 >> 8 is 1 and is reported. The bound of 64 keeps the
        // shift in range, and sums or negated numbers are not evaluated, so they pass.
        if (!Assignable(target.type, target.width, value))
            Error(p_.exprs[st.a].offset,
                  "expected a value for " + Quoted(name) + " (" + Describe(target) + "), found " + Describe(value));
        else if ((target.type == EType::Value || target.type == EType::Bits) && value.type != EType::Unknown &&
                 target.width > 0 && target.width < 64 && IsLiteral(st.a) && (p_.Value(st.a) >> target.width) != 0)
            Error(p_.exprs[st.a].offset, "expected a value that fits the " + std::to_string(target.width) +
                                             " bits of " + Quoted(name) + ", found " + std::to_string(p_.Value(st.a)));
    }

    // A bit string is left out because its type carries its width, which Assignable compares.
    bool IsLiteral(uint32_t e) const {
        const EExprKind k = p_.exprs[e].kind;
        return k == EExprKind::Based || k == EExprKind::Integer;
    }

    void CheckVarAssign(CStmt& st) {
        const uint32_t name = st.b;
        const CTyped value = CheckExpr(st.a);
        uint32_t decl = kNone;
        ERef ref = ERef::Variable;
        // Locals are searched first, so a local variable hides a shared one of the same name.
        if (auto it = locals_.find(name); it != locals_.end()) {
            decl = it->second;
        } else if (auto sh = shared_.find(name);
                   sh != shared_.end() && p_.decls[sh->second].kind == EDeclKind::SharedVariable) {
            decl = sh->second;
            // Local and shared declarations are indexes into the same p_.decls; st.ref alone tells
            // a later reader which kind it is.
            ref = ERef::SharedVariable;
        }
        if (decl == kNone) {
            // A shared label also arrives here, since only shared variables were accepted above,
            // and gets the second message.
            if (SignalOf(name) != kNone)
                Error(st.offset, "expected a variable before \":=\", found the signal " + Quoted(name) +
                                     " (a signal takes \"<=\")");
            else
                Error(st.offset, "expected a declared variable before \":=\", found " + Quoted(name));
            return;
        }
        const CDecl& d = p_.decls[decl];
        // A file is declared among the locals like a variable, so it is found by the lookup and
        // has to be ruled out by kind. Returning here leaves st.b a name id.
        if (d.kind == EDeclKind::File) {
            Error(st.offset, "expected a variable before \":=\", found the file " + Quoted(name));
            return;
        }
        st.ref = static_cast<uint8_t>(ref);
        st.b = decl;
        if (!Assignable(d.type, 0, value))
            Error(p_.exprs[st.a].offset, "expected a value of type " + std::string(TypeName(d.type)) + " for " +
                                             Quoted(name) + ", found " + Describe(value));
    }

    // Whether a value of `v` may be stored in something of type `t` (of
    // `width` bits, for signals).
    static bool Assignable(EType t, uint32_t width, const CTyped& v) {
        // Lets an expression in error, or a target of unknown type, pass without another message.
        if (v.type == EType::Unknown || t == EType::Unknown) return true;
        switch (t) {
            // A bit string of length one counts as a bit. A number does not, so a pin cannot be
            // given the integer 1.
            case EType::Bit: return v.type == EType::Bit || (v.type == EType::Bits && v.width == 1);
            case EType::Bits:
                // Widths must agree only when both are known: a string of 4 bits is refused for a
                // field of 8, but accepted by a variable, whose width is passed as 0.
                if (v.type == EType::Bits) return width == 0 || v.width == 0 || v.width == width;
                return (v.type == EType::Bit && width == 1) || IsNumber(v.type);
            case EType::Value:
            case EType::Integer: return IsNumber(v.type);
            case EType::Time:
            // Times in physical units and in cycles can be stored in each other's variables.
            case EType::Cycle: return IsTime(v.type);
            // Works in one direction only: a string takes a line, but a line variable falls to the
            // default case and takes nothing but a line.
            case EType::String: return v.type == EType::String || v.type == EType::Line;
            default: return v.type == t;
        }
    }

    // ---- built-in procedures --------------------------------------------------------

    enum EArg : uint8_t {
        aString,      // a string value ("file.txt")
        aDataMode,    // hex_mode, dec_mode, binary_mode, formatted_mode
        aReadMode,    // read_mode
        aSfr,         // a register (or field) of the device
        aRegister,    // a register of the device, a shared variable or a data address
        aMessageReg,  // a register that takes packets
        aPc,          // a shared label or a program address
        aBoolean,
        aInteger,
        aPacket,     // a string or line value
        aStatusVar,  // a file_open_status variable
        aFileVar,    // a file
        aLineVar,    // a line variable
        aReadVar,    // a variable read() can fill: integer, time, string, boolean
        aIntVar,     // an integer variable
        aTimeVar,    // a time variable
        aLine,       // a line value
    };

    struct CSignature {
        // One rule per argument, in call order; CheckCall matches them by position.
        std::vector<EArg> args;
        size_t optional = 0;  // how many trailing arguments may be left out
    };

    // The tables are built on the first call and live to the end of the program, so the returned
    // reference stays valid.
    static const CSignature& SignatureOf(EBuiltin b) {
        static const CSignature fileOpen{{aStatusVar, aFileVar, aString, aReadMode}};
        static const CSignature fileClose{{aFileVar}};
        static const CSignature readline{{aFileVar, aLineVar}};
        static const CSignature read{{aLineVar, aReadVar}};
        static const CSignature packetin{{aPacket, aMessageReg, aBoolean}};
        static const CSignature randomTime{{aInteger, aInteger, aString, aIntVar, aIntVar, aTimeVar}};
        static const CSignature triggerin{{aString, aDataMode, aSfr, aPc, aBoolean}};
        static const CSignature triggerinGpr{{aString, aDataMode, aRegister, aPc, aBoolean, aInteger}};
        // The 1 makes the last integer optional, so this takes 4 or 5 arguments; accessout
        // likewise takes 3 or 4.
        static const CSignature accessin{{aString, aDataMode, aRegister, aBoolean, aInteger}, 1};
        static const CSignature triggerout{{aString, aDataMode, aSfr, aPc}};
        static const CSignature triggeroutGpr{{aString, aDataMode, aRegister, aPc, aInteger}};
        static const CSignature accessout{{aString, aDataMode, aRegister, aInteger}, 1};
        static const CSignature endfile{{aFileVar}};
        static const CSignature match{{aLine, aString}};
        // No arguments at all, so any argument given to it is reported.
        static const CSignature none{{}};
        switch (b) {
            case EBuiltin::FileOpen: return fileOpen;
            case EBuiltin::FileClose: return fileClose;
            case EBuiltin::Readline: return readline;
            case EBuiltin::Read: return read;
            case EBuiltin::Packetin: return packetin;
            case EBuiltin::RandomTime: return randomTime;
            case EBuiltin::Triggerin: return triggerin;
            case EBuiltin::TriggerinGpr: return triggerinGpr;
            case EBuiltin::Accessin: return accessin;
            case EBuiltin::Triggerout: return triggerout;
            case EBuiltin::TriggeroutGpr: return triggeroutGpr;
            case EBuiltin::Accessout: return accessout;
            case EBuiltin::Endfile: return endfile;
            case EBuiltin::Match: return match;
            case EBuiltin::Now: return none;
        }
        return none;
    }

    // The phrases follow "expected" in a message and so bring their own article. A new EArg needs
    // a text here and a rule in ArgFits, whose last line refuses kinds it does not know.
    static const char* ArgText(EArg a) {
        switch (a) {
            case aString: return "a string";
            case aDataMode: return "a data mode (hex_mode, dec_mode, binary_mode or formatted_mode)";
            case aReadMode: return "read_mode";
            case aSfr: return "a register of the device";
            case aRegister: return "a register of the device, a shared variable or a data address";
            case aMessageReg: return "a register of the device that takes packets";
            case aPc: return "a shared label or a program address";
            case aBoolean: return "a boolean";
            case aInteger: return "an integer";
            case aPacket: return "a string or line";
            case aStatusVar: return "a file_open_status variable";
            case aFileVar: return "a file";
            case aLineVar: return "a line variable";
            case aReadVar: return "an integer, time, string or boolean variable";
            case aIntVar: return "an integer variable";
            case aTimeVar: return "a time variable";
            case aLine: return "a line";
        }
        return "?";
    }

    // The declaration a plain name expression resolved to, if a local variable.
    const CDecl* LocalVariable(uint32_t e) const {
        // The expression must have been through CheckExpr: before that a name is still unresolved
        // and x.a is a name id, not a declaration.
        const CExpr& x = p_.exprs[e];
        // Shared variables give nullptr too, so the arguments a procedure fills have to be locals
        // of the process.
        if (x.kind != EExprKind::Name || x.Ref() != ERef::Variable) return nullptr;
        return &p_.decls[x.a];
    }

    // Judges the form of an argument as well as its type, because a register name and a number can
    // have the same type, Value. It relies on the reference that CheckExpr stored in the
    // expression.
    bool ArgFits(EArg want, uint32_t e, const CTyped& t) {
        if (t.type == EType::Unknown) return true;
        const CExpr& x = p_.exprs[e];
        const CDecl* var = LocalVariable(e);
        switch (want) {
            case aString: return t.type == EType::String;
            // Only a mode word has type Mode, and for it x.a is the EMode value and not an index.
            case aDataMode: return t.type == EType::Mode && x.a != static_cast<uint32_t>(EMode::Read);
            case aReadMode: return t.type == EType::Mode && x.a == static_cast<uint32_t>(EMode::Read);
            // Registers and bit fields both pass; pins do not.
            case aSfr:
                return x.kind == EExprKind::Name && x.Ref() == ERef::Signal &&
                       facts_.signals[x.a].kind != ESignalKind::Pin;
            case aRegister:
                // An address must be a bare literal. A sum such as 16 + 1 is a Binary expression
                // and is refused.
                return (x.kind == EExprKind::Name && x.Ref() == ERef::Signal &&
                        facts_.signals[x.a].kind != ESignalKind::Pin) ||
                       (x.kind == EExprKind::Name && x.Ref() == ERef::SharedVariable) || x.kind == EExprKind::Based ||
                       x.kind == EExprKind::Integer;
            case aMessageReg:
                return x.kind == EExprKind::Name && x.Ref() == ERef::Signal && facts_.signals[x.a].takesMessages;
            // The type Label covers shared labels and the program counter; a program address again
            // has to be a bare literal.
            case aPc: return t.type == EType::Label || x.kind == EExprKind::Based || x.kind == EExprKind::Integer;
            case aBoolean: return t.type == EType::Boolean;
            // Stricter than IsNumber: a based number or a register has type Value and is refused.
            case aInteger: return t.type == EType::Integer;
            case aPacket: return t.type == EType::String || t.type == EType::Line;
            case aStatusVar: return var && var->type == EType::FileOpenStatus;
            // Files resolve as ERef::Variable like other locals, so the type Text is what tells
            // them apart.
            case aFileVar: return x.kind == EExprKind::Name && x.Ref() == ERef::Variable && t.type == EType::Text;
            case aLineVar: return var && var->type == EType::Line;
            case aReadVar:
                return var && (var->type == EType::Integer || var->type == EType::Time || var->type == EType::Cycle ||
                               var->type == EType::String || var->type == EType::Boolean);
            case aIntVar: return var && var->type == EType::Integer;
            case aTimeVar: return var && IsTime(var->type);
            case aLine: return t.type == EType::Line;
        }
        return false;
    }

    void CheckCall(EBuiltin b, uint32_t offset, uint32_t first, uint32_t count) {
        const CSignature& sig = SignatureOf(b);
        std::vector<CTyped> types;
        types.reserve(count);
        // Every argument is checked before the count is looked at, so names inside them are
        // resolved and reported even when the call has the wrong number of them.
        for (uint32_t i = 0; i < count; ++i) types.push_back(CheckExpr(p_.args[first + i]));
        // For accessin most is 5 and optional is 1, so least is 4 and the message says "4 or 5".
        const size_t most = sig.args.size(), least = most - sig.optional;
        if (count < least || count > most) {
            std::string want =
                least == most ? std::to_string(most) : std::to_string(least) + " or " + std::to_string(most);
            Error(offset, "expected " + want + " argument" + (most == 1 ? "" : "s") + " to \"" + BuiltinName(b) +
                              "\", found " + std::to_string(count));
            // With a wrong count the arguments no longer line up with their rules, and a surplus
            // one would index past sig.args.
            return;
        }
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t e = p_.args[first + i];
            // Each argument is judged separately, so one call can give several messages.
            if (ArgFits(sig.args[i], e, types[i])) continue;
            Error(p_.exprs[e].offset, "expected " + std::string(ArgText(sig.args[i])) + " as argument " +
                                          std::to_string(i + 1) + " of \"" + BuiltinName(b) + "\", found " +
                                          Describe(types[i], e));
        }
    }

    // ---- expressions --------------------------------------------------------------

    std::string Describe(const CTyped& t, uint32_t e = kNone) const {
        std::string what;
        // With an expression given, a resolved name is described as the thing it stands for, which
        // tells the reader more than its type. Without one, or for other expressions, the type and
        // width are used.
        if (e != kNone && p_.exprs[e].kind == EExprKind::Name) {
            const CExpr& x = p_.exprs[e];
            if (x.Ref() == ERef::Signal) {
                const CSignalFact& f = facts_.signals[x.a];
                const char* kind = f.kind == ESignalKind::Pin        ? "pin"
                                   : f.kind == ESignalKind::Register ? "register"
                                                                     : "bit field";
                return std::string("the ") + kind + " \"" + f.name + "\"";
            }
            if (x.Ref() == ERef::Mode) {
                // Indexed by the mode value kept in x.a, so the order must follow EMode. The bound
                // of 5 is the size of this table and has to grow with it.
                static const char* const modes[] = {"hex_mode", "dec_mode", "binary_mode", "formatted_mode",
                                                    "read_mode"};
                return x.a < 5 ? std::string(modes[x.a]) : std::string("a mode word");
            }
            if (x.Ref() == ERef::Variable || x.Ref() == ERef::SharedVariable)
                return std::string(TypeName(t.type)) + " variable \"" + Short(p_.Name(p_.decls[x.a].name)) + "\"";
        }
        // Gives, for instance, "a bit string of 8 bits". An unknown width falls through to the
        // plain type name.
        if ((t.type == EType::Bits || t.type == EType::Value) && t.width > 0)
            return std::string(t.type == EType::Bits ? "a bit string" : "a register value") + " of " +
                   std::to_string(t.width) + " bit" + (t.width == 1 ? "" : "s");
        const char* name = TypeName(t.type);
        // Picks the article from the first letter of the type name, so "integer" gets "an" and
        // "boolean" gets "a".
        const bool vowel = name[0] == 'a' || name[0] == 'e' || name[0] == 'i' || name[0] == 'o' || name[0] == 'u';
        return std::string(vowel ? "an " : "a ") + name;
    }

    // Stores the type only. The width lives just in the returned CTyped, so a later reader of the
    // tree does not find it there.
    CTyped Set(uint32_t e, CTyped t) {
        p_.exprs[e].type = t.type;
        return t;
    }

    // Types an expression and, through it, its operands, which stand before it in p_.exprs. The
    // reference x is held across the recursion, so no expression may be added meanwhile. A second
    // visit gives the same type, because ResolveName accepts names already resolved.
    CTyped CheckExpr(uint32_t e) {
        CExpr& x = p_.exprs[e];
        switch (x.kind) {
            case EExprKind::BitLiteral: return Set(e, {EType::Bit, 1});
            case EExprKind::BitString: return Set(e, {EType::Bits, x.aux});
            // Width 0 lets the number meet any register; whether its value fits is tested in
            // CheckSignalAssign.
            case EExprKind::Based: return Set(e, {EType::Value, 0});
            case EExprKind::Integer: return Set(e, {EType::Integer, 0});
            case EExprKind::TimeLiteral:
                return Set(e, {static_cast<ETimeUnit>(x.aux) == ETimeUnit::Ic ? EType::Cycle : EType::Time, 0});
            case EExprKind::String: return Set(e, {EType::String, 0});
            case EExprKind::True:
            case EExprKind::False: return Set(e, {EType::Boolean, 0});
            case EExprKind::Name: return Set(e, ResolveName(e));
            // Reached when the expression is visited again, after ResolveName has turned the name
            // into this kind.
            case EExprKind::PacketDone: return Set(e, {EType::Boolean, 0});
            case EExprKind::Call: {
                const EBuiltin b = x.Builtin();
                // The call has a type whether or not its arguments were right, so a faulty
                // argument does not cause a second message about the expression around the call.
                CheckCall(b, x.offset, x.a, x.aux);
                switch (b) {
                    case EBuiltin::Now: return Set(e, {EType::Cycle, 0});
                    default: return Set(e, {EType::Boolean, 0});
                }
            }
            case EExprKind::Unary: {
                // The operand of a unary operator is always the expression just before it.
                const CTyped v = CheckExpr(e - 1);
                if (v.type == EType::Unknown) return Set(e, v);
                if (x.Op() == EOp::Not) {
                    // Keeps type and width, so the negation of an 8-bit field is still checked as
                    // 8 bits.
                    if (v.type == EType::Boolean || v.type == EType::Bit || v.type == EType::Bits) return Set(e, v);
                    Error(x.offset, "expected a boolean or bits after \"not\", found " + Describe(v, e - 1));
                } else {
                    if (IsNumber(v.type) || IsTime(v.type)) return Set(e, v);
                    Error(x.offset, "expected a number or time after \"-\", found " + Describe(v, e - 1));
                }
                // Unknown after the message, so that the expression around this one stays silent.
                return Set(e, {});
            }
            case EExprKind::Binary: return Set(e, CheckBinary(e));
        }
        return Set(e, {});
    }

    CTyped CheckBinary(uint32_t e) {
        const CExpr x = p_.exprs[e];
        // The right operand ends just before the operator, and x.a holds the left one. For a - (b
        // + c) the order is a at 0, b at 1, c at 2, "+" at 3 and "-" at 4: the "-" finds its right
        // side at 3 and its left at x.a, which is 0.
        const uint32_t l = x.a, r = e - 1;
        const CTyped a = CheckExpr(l), b = CheckExpr(r);
        if (a.type == EType::Unknown || b.type == EType::Unknown) {
            switch (x.Op()) {
                case EOp::Add:
                // The type of a sum depends on both operands, so it stays Unknown; a comparison is
                // boolean whatever its operands are.
                case EOp::Sub: return {};
                default: return {EType::Boolean, 0};
            }
        }
        // Places the message at the right operand and describes both sides, so it must be called
        // after both have been checked.
        const auto fail = [&](std::string_view want) {
            Error(p_.exprs[r].offset, "expected " + std::string(want) + " on the right of \"" + OpText(x.Op()) +
                                          "\" after " + Describe(a, l) + ", found " + Describe(b, r));
        };
        switch (x.Op()) {
            case EOp::And:
            case EOp::Or:
                if (a.type == EType::Boolean && b.type == EType::Boolean) return {EType::Boolean, 0};
                // Two bits give a bit, not a condition, so the result still has to be compared
                // before "if" accepts it. Longer bit strings are refused.
                if (a.type == EType::Bit && b.type == EType::Bit) return {EType::Bit, 1};
                fail("the same type, boolean or bit,");
                return {};
            case EOp::Add:
            case EOp::Sub:
                // A mix gives cycles: 50 us + 4 ic has type Cycle.
                if (IsTime(a.type) && IsTime(b.type))
                    return {a.type == EType::Cycle || b.type == EType::Cycle ? EType::Cycle : EType::Time, 0};
                // One register value makes the result a Value, with the width left open since a
                // sum may need more bits than its operands.
                if (IsNumber(a.type) && IsNumber(b.type))
                    return {a.type == EType::Value || b.type == EType::Value ? EType::Value : EType::Integer, 0};
                fail(IsTime(a.type) ? "a time" : "a number");
                return {};
            case EOp::Eq:
            case EOp::Ne:
                if (IsText(a.type) || IsText(b.type)) {
                    const bool left = IsText(a.type);
                    // Points at the text operand itself, the left one if both are text.
                    Error(p_.exprs[left ? l : r].offset,
                          std::string("expected no string or line beside \"") + OpText(x.Op()) +
                              "\" (a line is tested with match), found " + Describe(left ? a : b, left ? l : r));
                    return {EType::Boolean, 0};
                }
                if (Comparable(a, b, false)) return {EType::Boolean, 0};
                fail("a value of the same kind");
                // The result of a comparison is boolean even after a fault, which keeps an "if"
                // around it from complaining again.
                return {EType::Boolean, 0};
            // All remaining operators are ordering comparisons and need operands that have an
            // order.
            default:
                if (Comparable(a, b, true)) return {EType::Boolean, 0};
                fail("a value of the same kind, that has an order,");
                return {EType::Boolean, 0};
        }
    }

    static bool Comparable(const CTyped& a, const CTyped& b, bool ordered) {
        const auto bitsLike = [](EType t) { return t == EType::Bit || t == EType::Bits; };
        // A Bit has width 1 and so compares with a bit string of length one but not with a longer
        // one.
        if (bitsLike(a.type) && bitsLike(b.type)) return a.width == 0 || b.width == 0 || a.width == b.width;
        // Width plays no part beside a number, so a field of 4 bits may be compared with any
        // value.
        if ((bitsLike(a.type) && IsNumber(b.type)) || (IsNumber(a.type) && bitsLike(b.type))) return true;
        if (IsNumber(a.type) && IsNumber(b.type)) return true;
        if (IsTime(a.type) && IsTime(b.type)) return true;
        const auto pcLike = [](EType t) { return t == EType::Label || IsNumber(t); };
        // Lets the program counter be compared with a label or an address, by order as well as by
        // equality.
        if (pcLike(a.type) && pcLike(b.type) && (a.type == EType::Label || b.type == EType::Label)) return true;
        if (ordered) return false;
        // Booleans and file statuses can only be equal or different. Types not named in any rule,
        // such as modes, cannot be compared at all.
        return a.type == b.type && (a.type == EType::Boolean || a.type == EType::FileOpenStatus);
    }

    // Turns a name id into an index and records in x.op what the index refers to. The search goes
    // from locals to shared declarations to signals, and the first hit wins; the packet-done form
    // is tried only when all three fail.
    CTyped ResolveName(uint32_t e) {
        CExpr& x = p_.exprs[e];
        // A name with a reference already set is not looked up again, as its x.a is no longer a
        // name id.
        switch (x.Ref()) {
            case ERef::ProgramCounter: return {EType::Label, 0};
            case ERef::OpenOk: return {EType::FileOpenStatus, 0};
            case ERef::Mode: return {EType::Mode, 0};
            case ERef::Signal: return SignalType(x.a);
            case ERef::Variable:
            case ERef::SharedVariable:
            case ERef::SharedLabel: return {p_.decls[x.a].type, 0};  // checked before (a shared initial value)
            case ERef::Unresolved: break;
        }
        if (x.a == kNone) return {};  // a placeholder after a parse fault
        const uint32_t name = x.a;
        if (auto it = locals_.find(name); it != locals_.end()) {
            x.op = static_cast<uint8_t>(ERef::Variable);
            x.a = it->second;
            return {p_.decls[it->second].type, 0};
        }
        if (auto it = shared_.find(name); it != shared_.end()) {
            const CDecl& d = p_.decls[it->second];
            // Whatever is not a label counts as a shared variable here.
            x.op = static_cast<uint8_t>(d.kind == EDeclKind::SharedLabel ? ERef::SharedLabel : ERef::SharedVariable);
            x.a = it->second;
            return {d.type, 0};
        }
        if (const uint32_t signal = SignalOf(name); signal != kNone) {
            x.op = static_cast<uint8_t>(ERef::Signal);
            x.a = signal;
            return SignalType(signal);
        }
        const std::string_view text = p_.Name(name);
        // The strict comparison of sizes demands at least one character before the suffix.
        if (text.size() > kPacketDone.size() && text.substr(text.size() - kPacketDone.size()) == kPacketDone) {
            const std::string_view reg = text.substr(0, text.size() - kPacketDone.size());
            // Searches the map directly, because the part before the suffix need not have a name
            // id for SignalOf to cache.
            auto it = signals_.find(reg);
            if (it != signals_.end() && facts_.signals[it->second].takesMessages) {
                // The change of kind matters: Describe and ArgFits look for a Name that refers to
                // a signal, and would otherwise take this boolean for the register itself.
                x.kind = EExprKind::PacketDone;
                x.op = static_cast<uint8_t>(ERef::Signal);
                x.a = it->second;
                return {EType::Boolean, 0};
            }
            // The register exists but takes no packets, which gets its own message. With no such
            // register the general message below is used.
            if (it != signals_.end()) {
                Error(x.offset, "expected the packet-done signal of a register that takes packets, found \"" +
                                    Short(text) + "\" (\"" + Short(reg) + "\" takes none)");
                return {};
            }
        }
        // Nothing records that the name is unknown, so each further use of it is reported again.
        Error(x.offset,
              "expected a signal of the device, a declared variable or a shared label, found \"" + Short(text) + "\"");
        return {};
    }

    // Changed by the checker: types, references and indexes are written into it.
    CProgram& p_;
    const CDeviceFacts& facts_;
    CDiagnostics& diags_;
    // Signal name to index in facts_.signals.
    std::unordered_map<std::string_view, uint32_t> signals_;
    // Indexed by name id; filled by SignalOf on first use.
    std::vector<uint32_t> signalOfName_;
    // Filled by CheckUnits and only read afterwards.
    std::unordered_map<uint32_t, uint32_t> shared_;  // name id -> decl
    // Holds the process being checked and no other.
    std::unordered_map<uint32_t, uint32_t> locals_;  // name id -> decl
    int loopDepth_ = 0;
};

}  // namespace

// Adds to diagnostics without clearing it and returns no result, so a caller has to compare the
// list's size before and after to see whether this check found faults. Names in error keep their
// name ids, so the resolved tree is complete only if none were found.
void CheckKdx(CProgram& program, const CDeviceFacts& facts, CDiagnostics& diagnostics) {
    CChecker(program, facts, diagnostics).Run();
}

}  // namespace pulsebook::kdx
