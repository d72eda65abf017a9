// pulsebook run: a workbook run on the simulation host. The component loads
// the workbook and applies it (or re-attaches its KDX file) onto the engine's
// stimulus controller; the engine runs it on the signal target, pressing the
// Fire cells asked for at their cycles. Every report goes to standard output
// as it is run, "CYCLE TIME: text"; what the run could not do, and the error
// that stopped it, go to standard error. The value changes of every signal
// the stimulus drove can be written as a dump.
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <ostream>

#include "apps/cli/commands.h"
#include "apps/cli/conventions.h"
#include "apps/cli/input.h"
#include "apps/cli/notes.h"
#include "component/vcd_waveforms.h"
#include "core/notation.h"
#include "files/workbook_file.h"
#include "host/sim/run_session.h"
#include "host/sim/sim_stim_ctrl.h"
#include "platform/file_io.h"
#include "sheets/asynch/asynch_page.h"

namespace pulsebook::cli {

namespace {

// The cycles a run lasts when the stimulus never comes to rest and no length is given.
constexpr uint64_t kDefaultRunCycles = kDefaultTimingCycles;

struct CFire {
    int row = 0;
    uint64_t cycle = 0;
};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::optional<uint64_t> WholeNumber(std::string_view text) {
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "ROW@CYCLE": the row from 1, the cycle from 0.
CLI::Validator FireArgument() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            const size_t at = text.find('@');
            const auto row = at == std::string::npos ? std::nullopt : WholeNumber(std::string_view(text).substr(0, at));
            const auto cycle =
                at == std::string::npos ? std::nullopt : WholeNumber(std::string_view(text).substr(at + 1));
            if (!row || !cycle || *row < 1 || *row > INT32_MAX)
                return "must be ROW@CYCLE (an Asynch row from 1, an instruction cycle from 0), not " + Quoted(text);
            return {};
        },
        "");
}

// A time as --time takes it: a whole number of cycles ("500", "500 ic",
// "500 cyc") or a real time ("2 ms", "62.5 ns", "1 sec"); the first cycle at
// or after it. Nothing, with why in `error`, for a text that is neither, or a
// real time on a device without an instruction-cycle time.
std::optional<uint64_t> CyclesOf(std::string text, std::optional<uint64_t> cyclePs, std::string& error) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    for (const char* unit : {"ic", "cyc", ""}) {
        const std::string u = unit;
        if (text.size() < u.size() || text.compare(text.size() - u.size(), u.size(), u) != 0) continue;
        std::string number = text.substr(0, text.size() - u.size());
        while (!number.empty() && number.back() == ' ') number.pop_back();
        if (auto n = WholeNumber(number)) return n;
    }
    std::string real = text;
    if (real.size() > 3 && real.compare(real.size() - 3, 3, "sec") == 0) real.replace(real.size() - 3, 3, "s");
    const auto ps = ParseCycleTime(real);
    // A time of nothing, in any unit, is 0 cycles (the reader takes no time of zero).
    const size_t digits = text.find_first_not_of("0.");
    if (!ps && digits != 0 && digits != std::string::npos && ParseCycleTime("1" + real.substr(digits))) return 0;
    if (!ps) {
        error = "--time must be a number of cycles (500, 500 ic) or a time (2 ms, 62.5 ns), not " + Quoted(text);
        return std::nullopt;
    }
    if (!cyclePs) {
        error = "--time " + Quoted(text) + " is a real time, and the device gives no instruction-cycle time";
        return std::nullopt;
    }
    __extension__ typedef unsigned __int128 Wide;
    const Wide cycles = (static_cast<Wide>(*ps) + *cyclePs - 1) / *cyclePs;
    return cycles > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(cycles);
}

std::string Bits(uint64_t value, unsigned width) {
    std::string bits(width, '0');
    for (unsigned b = 0; b < width && b < 64; ++b)
        if ((value >> b) & 1) bits[width - 1 - b] = '1';
    return bits;
}

class CRunCommand : public CCommand {
public:
    CLI::App* Add(CLI::App& app) override {
        CLI::App* cmd = app.add_subcommand(
            "run", "Apply a workbook on the simulator of signals, run it and print its reports with their cycles");
        cmd->add_option("workbook", workbook_, "Workbook file (.sbs) or scenario file (.stc)")->required();
        CLI::Option* cycles =
            cmd->add_option("--cycles", cycles_, "Run this many instruction cycles")->check(WholeNumberFromOne());
        CLI::Option* time =
            cmd->add_option("--time", time_, "Run for this time (500 ic, 2 ms, 62.5 ns)")->type_name("TIME");
        cycles->excludes(time);
        cmd->add_option("--pc-trace", pcTrace_, "The program's run: a dump with a PC variable, or CYCLE ADDRESS lines")
            ->type_name("FILE")
            ->check(ExistingFileArgument());
        cmd->add_option("--fire", fires_, "Press the Fire cell of this Asynch row at this cycle (repeatable)")
            ->type_name("ROW@CYCLE")
            ->check(FireArgument());
        cmd->add_option("--vcd", vcd_, "Write every signal the stimulus drove as a Value Change Dump")
            ->type_name("FILE");
        cmd->add_option("--trace-dir", traceDir_,
                        "Folder for the files the Register Trace rows write (default: the project folder)")
            ->type_name("DIR")
            ->check(ExistingFolderArgument());
        return cmd;
    }

    int Run(CCommandContext& context) override;

private:
    std::vector<CFire> Fires() const;
    int Finish(CCommandContext& context, CSession& session, CSimStimCtrl& ctrl, uint64_t end, bool failed);

    std::string workbook_;
    std::optional<uint64_t> cycles_;
    std::string time_;
    std::string pcTrace_;
    std::vector<std::string> fires_;
    std::string vcd_;
    std::string vcdPath_;  // vcd_ from where the command started
    std::string traceDir_;
    CRunWaveforms waveforms_;
};

std::vector<CFire> CRunCommand::Fires() const {
    std::vector<CFire> fires;
    for (const std::string& f : fires_) {
        const size_t at = f.find('@');
        fires.push_back({static_cast<int>(*WholeNumber(std::string_view(f).substr(0, at))),
                         *WholeNumber(std::string_view(f).substr(at + 1))});
    }
    // Presses of one cycle keep the order they were given in.
    std::stable_sort(fires.begin(), fires.end(), [](const CFire& a, const CFire& b) { return a.cycle < b.cycle; });
    return fires;
}

int CRunCommand::Run(CCommandContext& context) {
    std::ostream& err = context.Err();
    std::ostream& out = context.Out();
    if (RefusedAsOutput(
            vcd_, {{workbook_, "workbook"}, {context.Options().deviceFile, "device file"}, {pcTrace_, "program trace"}},
            err))
        return kExitUsage;

    CSimRunOptions run;
    if (!pcTrace_.empty()) {
        // A dump's times become cycles through the device's cycle time.
        const auto tracePs = LoadDeviceFile(context.Options().deviceFile).instructionCyclePs;
        sim::CTraceReadResult trace = sim::ReadProgramTrace(pcTrace_, tracePs);
        if (!trace.trace) {
            err << "pulsebook: " << trace.error << "\n";
            return kExitFailed;
        }
        run.pcTrace = std::move(*trace.trace);
    }
    // Relative names are taken from where the command started, whatever moves the current directory.
    run.dataFolder = CurrentDirectory();
    const auto& project = context.Options().projectDir;
    run.outputFolder = AbsolutePath(!traceDir_.empty() ? traceDir_ : project ? *project : run.dataFolder);
    vcdPath_ = AbsolutePath(vcd_);
    CSimStimCtrl* ctrl = nullptr;
    CSession& session = context.EngineSession(run, ctrl);
    if (!ctrl) {
        err << "pulsebook: the simulation host is not there\n";
        return kExitFailed;
    }
    const std::optional<uint64_t> cyclePs = session.Host().Device().instructionCyclePs;
    // The observers below hold this call's locals: the controller lets go of them when it returns.
    struct CLetGo {
        CSimStimCtrl& ctrl;
        ~CLetGo() {
            ctrl.onReport = nullptr;
            ctrl.onChange = nullptr;
            ctrl.onError = nullptr;
        }
    } letGo{*ctrl};

    std::optional<uint64_t> length = cycles_;
    if (!time_.empty()) {
        std::string error;
        length = CyclesOf(time_, cyclePs, error);
        if (length == 0u) error = "--time must be more than 0";
        if (!length || *length == 0) {
            err << "pulsebook run: " << error << "; see pulsebook run --help\n";
            return kExitUsage;
        }
    }

    uint64_t lastActivity = 0;  // the cycle of the last report or change
    ctrl->onReport = [&](const sim::CReport& r) {
        lastActivity = std::max(lastActivity, r.cycle);
        out << r.cycle << " " << CycleTimeText(r.cycle, cyclePs) << ": " << OneLine(std::string(r.text)) << "\n";
    };
    ctrl->onError = [&](const sim::CRunError& e) { err << "pulsebook: " << OneLine(e.Text()) << "\n"; };
    const CDeviceDescription& device = session.Host().Device();
    ctrl->onChange = [&](const sim::CSignalChange& c) {
        lastActivity = std::max(lastActivity, c.cycle);
        const std::string name(c.signal);
        bool oneBit = c.width == 1 && std::none_of(device.sfrs.begin(), device.sfrs.end(),
                                                   [&](const CSfrEntry& e) { return e.name == name; });
        for (const CSfrEntry& f : device.fields)
            if (f.name == name) oneBit = f.type == kSignalBit;
        waveforms_.Change(c.cycle, name, c.width, !oneBit, Bits(c.value, c.width));
    };

    CModule& module = session.Component().Module();
    if (!LoadInput(session, workbook_)) return kExitFailed;
    CWorkbookDlg& dialog = session.Component().Dialog();
    const std::vector<CFire> fires = Fires();
    // The Asynch rows count where the run fires some.
    PrintLeftOutRows(module, kGeneratedPages, context.Options().quiet, context.Err());
    if (!fires.empty()) PrintLeftOutRows(module, {PageId::Asynch}, context.Options().quiet, context.Err());
    if (ctrl->Attached() == CSimStimCtrl::Source::None) {
        // A workbook of Asynch rows alone runs only what is fired.
        if (dialog.HasSyncStimulus() || fires.empty()) {
            dialog.ApplyCommand();
            if (!module.workbook.applied) return kExitFailed;
        }
    }

    auto* asynch = dynamic_cast<CAsynchPage*>(module.Page(PageId::Asynch));
    const int rows = asynch ? asynch->FilledRowCount() : 0;
    for (const CFire& f : fires)
        if (f.row > rows) {
            err << "pulsebook: row " << f.row << " is not a row of the Asynch sheet of " << workbook_ << " (it has "
                << rows << ")\n";
            return kExitFailed;
        }

    // Without a length the run ends when nothing is left to happen, or
    // kDefaultRunCycles after its start or its last press, whichever is later.
    sim::CEngine& engine = ctrl->Engine();
    const uint64_t lastFire = fires.empty() ? 0 : fires.back().cycle;
    const uint64_t limit = length ? *length : lastFire + kDefaultRunCycles;
    for (const CFire& f : fires) {
        if (f.cycle >= limit) {
            err << "note: row " << f.row << " is not fired: cycle " << f.cycle << " is past the end of the run (cycle "
                << limit << ")\n";
            continue;
        }
        if (engine.RunUntil(f.cycle) == sim::ERunEnd::Error || !asynch->PressFire(f.row))
            return Finish(context, session, *ctrl, engine.Cycle() + 1, true);
    }
    // The run is cycles 0 to limit - 1, and what happens in the last of them.
    const sim::ERunEnd end = length ? engine.RunUntil(limit - 1) : engine.RunToEnd(limit - 1);
    if (end == sim::ERunEnd::Error) return Finish(context, session, *ctrl, engine.Cycle() + 1, true);
    if (!length && end != sim::ERunEnd::Finished)
        err << "note: the stimulus runs on without end: stopped at cycle " << limit
            << " (--cycles or --time runs longer)\n";
    // A run that came to rest is dumped up to its last change.
    const uint64_t rest = std::max(lastActivity, lastFire) + 1;
    return Finish(context, session, *ctrl, end == sim::ERunEnd::Finished && !length ? rest : limit, false);
}

int CRunCommand::Finish(CCommandContext& context, CSession& session, CSimStimCtrl& ctrl, uint64_t end, bool failed) {
    std::ostream& err = context.Err();
    for (const std::string& notice : ctrl.Engine().Notices()) err << "note: " << OneLine(notice) << "\n";
    bool ok = !failed;
    if (!vcd_.empty()) {
        CStringWriter dump;
        const CModule& module = session.Component().Module();
        std::string error;
        if (!WriteWaveformsVcd(module, waveforms_.Model(end),
                               {.cyclePs = session.Host().Device().instructionCyclePs,
                                .what = "the signals the stimulus drove on " +
                                        (module.device.name.empty() ? std::string("the device") : module.device.name) +
                                        ", as the simulator of signals ran it"},
                               dump, error)) {
            err << "pulsebook: " << vcdPath_ << ": " << error << "\n";
            ok = false;
        } else if (const Result<void> written = WriteFileAtomic(vcdPath_, dump.Text()); !written) {
            err << "pulsebook: " << OneLine(written.error().message) << "\n";
            ok = false;
        }
    }
    return ok ? kExitOk : kExitFailed;
}

}  // namespace

std::unique_ptr<CCommand> RunCommand() { return std::make_unique<CRunCommand>(); }

}  // namespace pulsebook::cli
