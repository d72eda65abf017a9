// pulsebook run: a workbook run on the simulation host. The component loads
// the workbook and applies it (or re-attaches its KDX file) onto the engine's
// stimulus controller; the engine runs it on the signal target, pressing the
// Fire cells asked for at their cycles. Every report goes to standard output
// as it is run, "CYCLE TIME: text"; what the run could not do, and the error
// that stopped it, go to standard error. The value changes of every signal
// the stimulus drove can be written as a dump.
//
// With --firmware the target is the chip of the device file's simulator
// section with the firmware in it (simavr): the firmware's symbols are the
// host's, its UART output is printed as "CYCLE TIME uart0: text" lines among
// the reports, and the dump also holds every pin and traced register the
// firmware changed.
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <ostream>
#include <set>

#include "apps/cli/commands.h"
#include "apps/cli/conventions.h"
#include "apps/cli/input.h"
#include "component/vcd_waveforms.h"
#include "core/notation.h"
#include "files/workbook_file.h"
#include "host/sim/firmware_symbols.h"
#include "host/sim/run_session.h"
#include "host/sim/sim_stim_ctrl.h"
#include "platform/file_io.h"
#include "sheets/asynch/asynch_page.h"
#if PULSEBOOK_HAS_SIMAVR
#include "host/sim/device_facts.h"
#include "host/sim/firmware_target.h"
#endif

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

// A byte of the firmware's UART output in a text line: printable ASCII as
// itself, a backslash doubled, any other byte \xNN.
void AppendUartByte(std::string& line, uint8_t byte) {
    if (byte == '\\') {
        line += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
        line += static_cast<char>(byte);
    } else {
        static constexpr char kHex[] = "0123456789ABCDEF";
        line += "\\x";
        line += kHex[byte >> 4];
        line += kHex[byte & 15];
    }
}

#if PULSEBOOK_HAS_SIMAVR
// What a run with firmware adds: the firmware's UART output as lines, the
// pins and traced registers it changes for the dump, and how it ended.
class CFirmwareRun {
public:
    // `elf` is the firmware's absolute path, `shown` its name as the user gave it.
    CFirmwareRun(const CDeviceDescription& device, std::string elf, std::string shown)
        : facts_(DeviceFactsOf(device)),
          config_(SimavrConfigOf(*device.simulator)),
          elf_(std::move(elf)),
          shown_(std::move(shown)) {
        for (const CSfrEntry& r : device.sfrs)
            if (r.address) registers_.try_emplace(*r.address, r);
    }

    const sim::CSimavrConfig& Config() const { return config_; }
    const std::string& Elf() const { return elf_; }

    // Loads the firmware once to say what is wrong with it or with the
    // simulator section, before anything runs.
    bool Check(std::ostream& err, const std::string& until, std::optional<uint32_t>& untilAddress) {
        sim::CSimavrTarget trial(config_, facts_);
        if (std::string error = trial.Load(elf_); !error.empty()) {
            err << "pulsebook: " << OneLine(error) << "\n";
            return false;
        }
        for (const std::string& e : trial.ConfigErrors()) err << "pulsebook: simulator section: " << OneLine(e) << "\n";
        if (!trial.ConfigErrors().empty()) return false;
        if (until.empty()) return true;
        for (const sim::CFirmwareSymbol& s : trial.Symbols().code)
            if (s.name == until) untilAddress = s.address;
        if (!untilAddress) {
            err << "pulsebook run: --until " << until << ": " << shown_ << " has no code symbol " << Quoted(until)
                << "\n";
            return false;
        }
        return true;
    }

    // The run's target, once the testbench is attached: recording starts.
    void Attach(sim::CSimavrTarget& target, std::optional<uint32_t> breakAt, CRunWaveforms& waveforms,
                std::set<std::string>& seen) {
        target_ = &target;
        std::vector<uint32_t> pins;
        for (uint32_t i = 0; i < facts_.signals.size(); ++i)
            if (facts_.signals[i].kind == kdx::ESignalKind::Pin) pins.push_back(i);
        target.Record(pins, [this, &waveforms, &seen](const sim::CRecordedChange& c) {
            if (c.pin) {
                const std::string& name = facts_.signals[c.at].name;
                // A pin the stimulus never drove was at the other level until the firmware changed it.
                if (seen.insert(name).second && c.cycle > 0) waveforms.Change(0, name, 1, false, c.value ? "0" : "1");
                waveforms.Change(c.cycle, name, 1, false, c.value ? "1" : "0");
                return;
            }
            const auto r = registers_.find(c.at);
            if (r == registers_.end()) return;
            const unsigned width = r->second.width ? r->second.width : 8;
            seen.insert(r->second.name);
            waveforms.Change(c.cycle, r->second.name, width, true, Bits(c.value, width));
        });
        target.BreakAt(breakAt);
    }
    sim::CSimavrTarget* Target() const { return target_; }

    // Prints the UART lines the firmware has ended since the last call.
    void PrintUart(std::ostream& out, std::optional<uint64_t> cyclePs) {
        if (!target_) return;
        const std::vector<sim::CUartByte>& bytes = target_->UartOutput();
        for (; next_ < bytes.size(); ++next_) {
            const sim::CUartByte& b = bytes[next_];
            CLine& line = lines_[b.uart];
            const bool crlf = b.byte == '\n' && line.endedByCr;
            line.endedByCr = false;
            if (crlf) continue;  // the second byte of a CR LF line end
            if (b.byte == '\n' || b.byte == '\r') {
                out << b.cycle << " " << CycleTimeText(b.cycle, cyclePs) << " uart" << b.uart << ": " << line.text
                    << "\n";
                line.text.clear();
                line.open = false;
                line.endedByCr = b.byte == '\r';
                line.endCycle = b.cycle;
                continue;
            }
            AppendUartByte(line.text, b.byte);
            line.open = true;
            line.endCycle = b.cycle;
        }
    }

    // At the run's end: an unfinished UART line, and what stopped the
    // firmware. False when the firmware ended the run for good.
    bool Finish(std::ostream& out, std::ostream& err, std::optional<uint64_t> cyclePs) {
        PrintUart(out, cyclePs);
        for (auto& [uart, line] : lines_) {
            if (!line.open) continue;
            out << line.endCycle << " " << CycleTimeText(line.endCycle, cyclePs) << " uart" << uart << ": " << line.text
                << "\n";
            err << "note: uart" << uart << "'s last line has no line end: the firmware sent it by cycle "
                << line.endCycle << "\n";
        }
        if (!target_) return true;
        const std::string state = target_->StateText();
        if (state.empty()) return true;
        err << "pulsebook: " << shown_ << ": " << state << "\n";
        return false;
    }

private:
    struct CLine {
        std::string text;
        bool open = false;       // bytes since the last line end
        bool endedByCr = false;  // the last byte was a CR that ended a line
        uint64_t endCycle = 0;   // the cycle of the line's last byte
    };
    kdx::CDeviceFacts facts_;
    sim::CSimavrConfig config_;
    std::string elf_;
    std::string shown_;
    std::map<uint32_t, CSfrEntry> registers_;  // by address: the first register there
    sim::CSimavrTarget* target_ = nullptr;
    size_t next_ = 0;
    std::map<char, CLine> lines_;
};
#endif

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
        CLI::Option* firmware =
            cmd->add_option("--firmware", firmware_,
                            "Run on this AVR firmware (ELF) in simavr, on the chip the device file's simulator "
                            "section names")
                ->type_name("FILE")
                ->check(ExistingFileArgument());
        cmd->add_option("--until", until_, "With --firmware: stop when the program counter reaches this code symbol")
            ->type_name("SYMBOL")
            ->needs(firmware);
        firmware->excludes(cmd->get_option("--pc-trace"));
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
    std::string firmware_;
    std::string until_;
    std::string vcdWhat_ = "the signals the stimulus drove";
    std::string vcdHow_ = "the simulator of signals ran it";
    std::set<std::string> seen_;  // the signals the dump has so far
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
    if (RefusedAsOutput(vcd_,
                        {{workbook_, "workbook"},
                         {context.Options().deviceFile, "device file"},
                         {pcTrace_, "program trace"},
                         {firmware_, "firmware"}},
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
#if PULSEBOOK_HAS_SIMAVR
    std::optional<CFirmwareRun> firmware;
    std::optional<uint32_t> untilAddress;
#endif
    if (!firmware_.empty()) {
#if PULSEBOOK_HAS_SIMAVR
        const std::string& deviceFile = context.Options().deviceFile;
        const CDeviceDescription device = LoadDeviceFile(deviceFile);
        if (!device.simulator) {
            err << "pulsebook run: --firmware needs a device file with a simulator section (as "
                   "examples/devices/atmega328p.json has); "
                << (deviceFile.empty() ? std::string("the default device") : deviceFile) << " has none\n";
            return kExitUsage;
        }
        firmware.emplace(device, AbsolutePath(firmware_), firmware_);
        if (!firmware->Check(err, until_, untilAddress)) return kExitFailed;
        run.makeTarget = FirmwareTargets(firmware->Config(), firmware->Elf());
        vcdWhat_ = "the signals the stimulus drove and the pins and traced registers the firmware changed";
        vcdHow_ = firmware_ + " ran in simavr";
#else
        err << "pulsebook run: --firmware needs simavr, and this pulsebook was built without it\n";
        return kExitUsage;
#endif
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
#if PULSEBOOK_HAS_SIMAVR
    if (firmware) {
        // The pages know the firmware's symbols before the workbook that names them loads.
        if (const std::string error = LoadFirmwareSymbols(session.Host(), firmware->Elf()); !error.empty()) {
            err << "pulsebook: " << OneLine(error) << "\n";
            return kExitFailed;
        }
        // A firmware never comes to rest: without a length it runs one second of its clock.
        if (!length && time_.empty()) length = firmware->Config().frequency;
    }
#endif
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
#if PULSEBOOK_HAS_SIMAVR
        if (firmware) firmware->PrintUart(out, cyclePs);
#endif
        out << r.cycle << " " << CycleTimeText(r.cycle, cyclePs) << ": " << OneLine(std::string(r.text)) << "\n";
    };
    ctrl->onError = [&](const sim::CRunError& e) { err << "pulsebook: " << OneLine(e.Text()) << "\n"; };
    const CDeviceDescription& device = session.Host().Device();
    ctrl->onChange = [&](const sim::CSignalChange& c) {
        lastActivity = std::max(lastActivity, c.cycle);
        const std::string name(c.signal);
        seen_.insert(name);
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

    bool broke = false;  // the program counter reached --until
#if PULSEBOOK_HAS_SIMAVR
    if (firmware) {
        auto* target = dynamic_cast<sim::CSimavrTarget*>(&ctrl->Target());
        if (!target) {
            err << "pulsebook: the simulation host has no firmware target\n";
            return kExitFailed;
        }
        firmware->Attach(*target, untilAddress, waveforms_, seen_);
    }
    const auto reached = [&] {
        broke = firmware && firmware->Target() && firmware->Target()->BreakReached();
        return broke;
    };
#else
    const auto reached = [] { return false; };
#endif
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
        if (engine.RunUntil(f.cycle) == sim::ERunEnd::Error)
            return Finish(context, session, *ctrl, engine.Cycle() + 1, true);
        if (reached()) break;
        if (!asynch->PressFire(f.row)) return Finish(context, session, *ctrl, engine.Cycle() + 1, true);
    }
    // The run is cycles 0 to limit - 1, and what happens in the last of them.
    const sim::ERunEnd end = broke    ? sim::ERunEnd::Reached
                             : length ? engine.RunUntil(limit - 1)
                                      : engine.RunToEnd(limit - 1);
    if (end == sim::ERunEnd::Error) return Finish(context, session, *ctrl, engine.Cycle() + 1, true);
#if PULSEBOOK_HAS_SIMAVR
    if (firmware) {
        bool ok = firmware->Finish(out, err, cyclePs);
        if (reached()) {
            const uint64_t at = *firmware->Target()->BreakReached();
            err << "note: the program counter reached " << until_ << " at cycle " << at << ": the run ends there\n";
            return Finish(context, session, *ctrl, at + 1, !ok);
        }
        if (!until_.empty()) {
            err << "pulsebook: the program counter never reached " << until_ << " in the run's " << limit
                << " cycles\n";
            ok = false;
        }
        for (const sim::CNotice& n : engine.UnmetWaits()) {
            err << "pulsebook: " << n.process << " (line " << n.line << "): what it waits for never came true in the "
                << limit << " cycles of the run\n";
            ok = false;
        }
        return Finish(context, session, *ctrl, limit, !ok);
    }
#endif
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
                                .what = vcdWhat_ + " on " +
                                        (module.device.name.empty() ? std::string("the device") : module.device.name) +
                                        ", as " + vcdHow_},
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
