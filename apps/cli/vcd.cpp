// pulsebook vcd and vcd-import: the component's waveform export and import
// on a workbook file. The export loads the workbook and writes the dump (to
// a file in one replacing write, or to standard output); the import loads
// the workbook when it exists, fills its Pin / Register Actions page from the
// dump and saves the workbook there with Save As. Whatever the import leaves
// out or converts is told on standard error, one line each.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "apps/cli/commands.h"
#include "apps/cli/conventions.h"
#include "apps/cli/input.h"
#include "apps/cli/notes.h"
#include "component/vcd_waveforms.h"
#include "files/workbook_file.h"
#include "platform/file_io.h"

namespace pulsebook::cli {

namespace {

// CLI11 keeps references to the members that Add binds and fills them while parsing, so the object
// has to outlive the parse and Run may read them only afterwards.
class CVcdExportCommand : public CCommand {
public:
    CLI::App* Add(CLI::App& app) override {
        CLI::App* cmd = app.add_subcommand(
            "vcd",
            "Write the Pin / Register Actions timetable and the clocks as a Value Change Dump, each instruction "
            "cycle at its real time");
        // No existing-file check here, since "-" is a valid value that names no file; a path that
        // cannot be loaded is reported by Run through LoadInput.
        cmd->add_option("workbook", workbook_, "Workbook file (.sbs); - reads standard input")->required();
        cmd->add_option("--cycles", cycles_,
                        "Instruction cycles to dump (default: up to the last change, or 1000 when the stimulus "
                        "runs on without end)")
            ->type_name("N")
            ->check(WholeNumberFromOne(UINT64_MAX));
        cmd->add_option("-o,--output", output_,
                        "Write the dump to this file (.vcd) instead of printing it (-: print it)")
            ->type_name("FILE");
        cmd->add_option("--max-changes", maxChanges_,
                        "Refuse a dump of more value changes than this (default: 5000000; 5 million changes take "
                        "about 1 GB and 2 s)")
            ->type_name("N")
            ->check(WholeNumberFromOne(UINT64_MAX));
        cmd->add_flag("--split-vectors", splitVectors_,
                      "Write every register and bit field bit as a 1-bit wire of its own (PORTC.0, ...), for "
                      "logic-analyser software that reads wires alone");
        return cmd;
    }
    int Run(CCommandContext& context) override;

private:
    std::string workbook_;
    std::string output_;  // empty: the dump is printed
    // Empty when --cycles is not given, which stays distinct from every number; Run passes the
    // empty value on, so the default length is settled behind ExportVcd.
    std::optional<uint64_t> cycles_;
    bool splitVectors_ = false;
    std::optional<size_t> maxChanges_;
};

// Holds the parsed arguments of one import, under the same lifetime rule as the export command.
// Run treats the workbook as both input and output, and the dump and name map as input alone.
class CVcdImportCommand : public CCommand {
public:
    CLI::App* Add(CLI::App& app) override {
        CLI::App* cmd = app.add_subcommand(
            "vcd-import",
            "Turn the value changes of a Value Change Dump into the Pin / Register Actions table of a "
            "workbook, and save the workbook");
        cmd->add_option("dump", dumpFile_, "Value Change Dump (.vcd)")->required()->check(ExistingFileArgument());
        // Deliberately not checked for existence as the dump is: a workbook that is not there yet
        // is a valid target.
        cmd->add_option(
               "workbook", workbook_,
               "Workbook file (.sbs): loaded when it exists, then saved; - writes a new one to standard output")
            ->required();
        // The delimiter splits one argument into several entries: "PORTC,PORTB" gives two, with
        // PORTC first.
        cmd->add_option("--signals", signals_, "The device's signals to take, in column order (default: all)")
            ->type_name("NAME,...")
            ->delimiter(',');
        cmd->add_option("--map", map_,
                        "DUMPNAME=SIGNAL: the dump's variable (its name, SCOPE.NAME or full path) stands for the "
                        "device's signal; repeatable")
            ->type_name("DUMPNAME=SIGNAL")
            ->check(CLI::Validator(
                [](std::string& text) -> std::string {
                    // A validator accepts by returning an empty string; other text becomes the
                    // parse error. Run relies on this check when it dereferences the result of
                    // parsing the same entry again.
                    return ParseVcdMapEntry(text) ? std::string() : "must be DUMPNAME=SIGNAL, not \"" + text + "\"";
                },
                ""));
        cmd->add_option("--map-file", mapFile_, "A file of DUMPNAME=SIGNAL lines, as --map takes them")
            ->type_name("FILE")
            ->check(ExistingFileArgument());
        cmd->add_flag("--resample", resample_,
                      "Import even when pulses shorter than an instruction cycle are lost: each cycle keeps each "
                      "signal's last value");
        return cmd;
    }
    int Run(CCommandContext& context) override;

private:
    std::string dumpFile_;
    std::string workbook_;
    std::vector<std::string> signals_;
    std::vector<std::string> map_;
    std::string mapFile_;
    bool resample_ = false;
};

// The dump is built whole in memory before either destination is touched, so a failed load or a
// refused export prints no partial dump and leaves an existing output file as it was.
int CVcdExportCommand::Run(CCommandContext& context) {
    CSession& session = context.Session();
    std::ostream& out = context.Out();
    std::ostream& err = context.Err();
    // Comes before the load, so an output that names one of the inputs ends the command with the
    // usage status before any work is done.
    if (RefusedAsOutput(output_, {{workbook_, "workbook"}, {context.Options().deviceFile, "device file"}}, err))
        return kExitUsage;
    CModule& module = session.Component().Module();
    if (!LoadInput(session, workbook_)) return kExitFailed;
    // Reported ahead of the export, so the rows left out are told even when the export then fails.
    PrintLeftOutRows(module, kGeneratedPages, context.Options().quiet, err);
    CStringWriter dump;
    std::string error;
    if (!ExportVcd(module,
                   {.cycles = cycles_,
                    .cyclePs = session.Host().Device().instructionCyclePs,
                    .splitVectors = splitVectors_,
                    .maxChanges = maxChanges_},
                   dump, error)) {
        err << "pulsebook: vcd: " << error << "\n";
        return kExitFailed;
    }
    if (output_.empty() || output_ == kStandardOutput) {
        out << dump.Text();
        // Flushing first brings a write error still hidden in the buffer, such as a full disk,
        // into the stream's state, which the next line turns into the exit status.
        out.flush();
        return out ? kExitOk : kExitFailed;
    }
    if (const auto written = WriteFileAtomic(output_, dump.Text()); !written) {
        err << "pulsebook: " << output_ << ": cannot write the file: " << ReasonOf(written.error(), output_) << "\n";
        return kExitFailed;
    }
    return kExitOk;
}

// Every failure returns before the save at the end, so a dump or map that cannot be read or
// imported leaves the workbook file on disk unchanged.
int CVcdImportCommand::Run(CCommandContext& context) {
    CSession& session = context.Session();
    std::ostream& err = context.Err();
    CPulsebookDlg& component = session.Component();
    CModule& module = component.Module();
    const bool toOutput = workbook_ == kStandardOutput;
    // One absolute path serves the existence test, the load and the save, so all three mean the
    // same file; it is empty when the result goes to standard output.
    const std::string workbook = toOutput ? std::string() : AbsolutePath(workbook_);
    if (RefusedAsOutput(workbook_,
                        {{dumpFile_, "dump"}, {mapFile_, "name map"}, {context.Options().deviceFile, "device file"}},
                        err))
        return kExitUsage;
    session.FollowLoadedFile(workbook);
    // A missing workbook is no error: the import fills the module as the session made it, and the
    // save creates the file. One that exists but fails to load stops the run, so it is not
    // overwritten.
    if (!toOutput && FileExists(workbook) && !LoadWorkbook(module, workbook)) return kExitFailed;
    const auto text = ReadWholeFile(dumpFile_);
    if (!text) {
        err << "pulsebook: " << dumpFile_ << ": cannot read the file: " << ReasonOf(text.error(), dumpFile_) << "\n";
        return kExitFailed;
    }
    CVcdImportOptions options{
        .signals = signals_, .cyclePs = session.Host().Device().instructionCyclePs, .resample = resample_};
    if (!mapFile_.empty()) {
        const auto mapText = ReadWholeFile(mapFile_);
        if (!mapText) {
            err << "pulsebook: " << mapFile_ << ": cannot read the file: " << ReasonOf(mapText.error(), mapFile_)
                << "\n";
            return kExitFailed;
        }
        auto entries = ParseVcdMap(*mapText);
        if (!entries) {
            err << "pulsebook: " << mapFile_ << ": " << entries.error().message << "\n";
            return kExitFailed;
        }
        options.map = std::move(*entries);
    }
    // Entries from the command line follow those of the map file: a file holding A=PORTA plus
    // --map B=PORTB gives A=PORTA, B=PORTB. The unguarded dereference holds because the option's
    // validator has already parsed each entry.
    for (const std::string& entry : map_) options.map.push_back(*ParseVcdMapEntry(entry));
    CVcdImportReport report;
    // The result is kept rather than tested at once, so that the skipped items and notes are
    // printed for a failed import as well.
    const bool imported = ImportVcd(module, *text, options, report);
    for (const std::string& skipped : report.skipped) err << "skipped: " << OneLine(skipped) << "\n";
    for (const std::string& note : report.notes) err << "note: " << OneLine(note) << "\n";
    if (!imported) {
        err << "pulsebook: " << dumpFile_ << ": " << report.error;
        // The hint appears only where the flag could help: 3 lost pulses without --resample add
        // it, while 0 lost pulses, or a run that already has the flag, show the error alone.
        if (report.lostPulses > 0 && !resample_) err << " (give --resample to import it so)";
        err << "\n";
        return kExitFailed;
    }
    if (toOutput) {
        CLargeTextWriter text(true);
        WriteWorkbookText(module, text);
        context.Out() << text.Text();
        return kExitOk;
    }
    // Has to precede SaveCommand: it gives the session's UI the path to answer with when Save As
    // asks for a file.
    session.Ui().ChooseFileNext(workbook);
    return component.Dialog().SaveCommand(true) ? kExitOk : kExitFailed;
}

}  // namespace

// The command classes are local to this file, so callers get them only through these two
// functions, as owned CCommand objects; each call makes a fresh one with its own option values.
std::unique_ptr<CCommand> VcdCommand() { return std::make_unique<CVcdExportCommand>(); }
std::unique_ptr<CCommand> VcdImportCommand() { return std::make_unique<CVcdImportCommand>(); }

}  // namespace pulsebook::cli
