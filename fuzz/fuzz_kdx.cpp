// KDX texts through the parser and the checker, on the demo device. Beyond
// not crashing or hanging: every diagnostic names the file and a place inside
// the text; a text that compiles has every expression typed and every index of
// its tree inside the arrays it points into. A text that compiles is then run
// on the signal target for a bounded number of steps with a small zero-time
// limit: it ends, waits or stops with an error that names a line of the
// text, never crashes or hangs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/bench/device_file.h"
#include "host/sim/device_facts.h"
#include "kdx/compile.h"
#include "sim/engine.h"
#include "sim/signal_target.h"

using namespace pulsebook;

namespace {

const kdx::CDeviceFacts& Facts() {
    static const kdx::CDeviceFacts facts =
        DeviceFactsOf(LoadDeviceFile(std::string(PULSEBOOK_SOURCE_DIR) + "/examples/devices/demo8.json"));
    return facts;
}

void Require(bool ok) {
    if (!ok) std::abort();
}

void CheckTree(const kdx::CProgram& p) {
    using namespace kdx;
    for (const CExpr& e : p.exprs) Require(e.type != EType::Unknown && e.offset <= p.lineStarts.back() + 0xFFFFFFu);
    for (size_t i = 0; i < p.stmts.size(); ++i) {
        const CStmt& s = p.stmts[i];
        switch (s.kind) {
            case EStmtKind::If:
            case EStmtKind::Elsif:
            case EStmtKind::Else:
            case EStmtKind::Loop:
            case EStmtKind::While: Require(s.b > i && s.b <= p.stmts.size()); break;
            case EStmtKind::Call: Require(s.a + s.b <= p.args.size()); break;
            case EStmtKind::SignalAssign: Require(s.b < Facts().signals.size()); break;
            case EStmtKind::VarAssign: Require(s.b < p.decls.size()); break;
            case EStmtKind::WaitUntil: Require(s.b == kNone || s.b < p.exprs.size()); break;
            default: break;
        }
        if (s.kind != EStmtKind::Wait && s.kind != EStmtKind::Else && s.kind != EStmtKind::Loop &&
            s.kind != EStmtKind::Call && !(s.kind == EStmtKind::Exit && s.a == kNone))
            Require(s.a < p.exprs.size());
    }
    for (uint32_t a : p.args) Require(a < p.exprs.size());
    for (const CProcess& proc : p.processes)
        Require(proc.body.end <= p.stmts.size() && proc.decls.end <= p.decls.size());
}

// A text that writes trace files is not run: it could name any path.
bool WritesFiles(const kdx::CProgram& p) {
    for (const kdx::CStmt& s : p.stmts)
        if (s.kind == kdx::EStmtKind::Call &&
            (s.Builtin() == kdx::EBuiltin::Triggerout || s.Builtin() == kdx::EBuiltin::TriggeroutGpr ||
             s.Builtin() == kdx::EBuiltin::Accessout))
            return true;
    return false;
}

void Run(std::string_view text, size_t lines) {
    sim::CSignalTarget target;
    sim::CEngine engine(target, Facts(), {std::string(PULSEBOOK_SOURCE_DIR) + "/fuzz/corpus/kdx", {}, 1000, {}});
    bool failed = false;
    engine.OnError([&](const sim::CRunError& e) {
        Require(!failed && e.file == "fuzz.kdx" && e.line >= 1 && e.line <= lines && !e.message.empty() &&
                !e.process.empty());
        failed = true;
    });
    engine.OnReport([&](const sim::CReport& r) { Require(r.cycle == engine.Cycle()); });
    const sim::CLoadResult loaded = engine.Load(text, "fuzz.kdx");
    if (!loaded.ok) {
        // Only the lowering's own refusals get here; they name a place too.
        for (const std::string& e : loaded.errors) Require(e.rfind("fuzz.kdx:", 0) == 0);
        return;
    }
    uint64_t last = 0;
    for (int step = 0; step < 2000; ++step) {
        const sim::ERunEnd end = engine.Step();
        Require(engine.Cycle() >= last);
        last = engine.Cycle();
        if (end != sim::ERunEnd::Reached) {
            Require((end == sim::ERunEnd::Error) == failed);
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const kdx::CCompileResult result = kdx::CompileKdx(text, "fuzz.kdx", Facts());
    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    for (const kdx::CDiagnostic& d : result.diagnostics) {
        Require(d.file == "fuzz.kdx" && d.line >= 1 && d.line <= lines && d.column >= 1 && !d.message.empty());
    }
    Require(result.Ok() == result.diagnostics.empty());
    if (result.program) {
        CheckTree(*result.program);
        if (!WritesFiles(*result.program)) Run(text, lines);
    }
    return 0;
}
