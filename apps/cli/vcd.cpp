// pulsebook vcd and vcd-import: the component's waveform export and import
// on a workbook file. The export loads the workbook and writes the dump (to
// a file in one replacing write, or to standard output); the import loads
// the workbook when it exists, fills its Pin / Register Actions page from the
// dump and saves the workbook there with Save As. Whatever the import leaves
// out or converts is told on standard error, one line each.
#include "apps/cli/vcd.h"

#include <ostream>

#include "apps/cli/commands.h"
#include "component/vcd_waveforms.h"
#include "files/workbook_file.h"
#include "platform/file_io.h"

namespace pulsebook::cli {

CVcdCommands::CVcdCommands(CLI::App& app, const std::function<void(CLI::App*)>& addCommon) {
    exportCmd_ = app.add_subcommand(
        "vcd", "Write the Pin / Register Actions timetable and the clocks as a Value Change Dump, one time step per "
               "instruction cycle");
    exportCmd_->add_option("workbook", workbook_, "Workbook file (.sbs)")->required();
    exportCmd_->add_option("--cycles", cycles_,
                           "Instruction cycles to dump (default: up to the last change, or 1000 when the stimulus "
                           "runs on without end)")
        ->check(CLI::PositiveNumber);
    exportCmd_->add_option("-o,--output", output_, "Write the dump to this file (.vcd) instead of printing it");
    addCommon(exportCmd_);

    importCmd_ = app.add_subcommand(
        "vcd-import", "Turn the value changes of a Value Change Dump into the Pin / Register Actions table of a "
                      "workbook, and save the workbook");
    importCmd_->add_option("dump", dumpFile_, "Value Change Dump (.vcd)")->required()->check(CLI::ExistingFile);
    importCmd_->add_option("workbook", workbook_, "Workbook file (.sbs): loaded when it exists, then saved")
        ->required();
    importCmd_->add_option("--signals", signals_, "The device's signals to take, in column order (default: all)")
        ->delimiter(',');
    addCommon(importCmd_);
}

std::optional<int> CVcdCommands::Run(CSession& session, std::ostream& out, std::ostream& err) const {
    if (exportCmd_->parsed()) return RunExport(session, out, err);
    if (importCmd_->parsed()) return RunImport(session, err);
    return std::nullopt;
}

int CVcdCommands::RunExport(CSession& session, std::ostream& out, std::ostream& err) const {
    CModule& module = session.Component().Module();
    if (!LoadWorkbook(module, workbook_)) return kExitFailed;
    CStringWriter dump;
    std::string error;
    if (!ExportVcd(module, {.cycles = cycles_, .cyclePs = session.Host().Device().instructionCyclePs}, dump, error)) {
        err << "pulsebook: vcd: " << error << "\n";
        return kExitFailed;
    }
    if (output_.empty()) {
        out << dump.Text();
        out.flush();
        return out ? kExitOk : kExitFailed;
    }
    if (!WriteFileAtomic(output_, dump.Text())) {
        err << "pulsebook: " << output_ << ": cannot write the file\n";
        return kExitFailed;
    }
    return kExitOk;
}

int CVcdCommands::RunImport(CSession& session, std::ostream& err) const {
    CPulsebookDlg& component = session.Component();
    CModule& module = component.Module();
    const std::string workbook = AbsolutePath(workbook_);
    if (FileExists(workbook) && !LoadWorkbook(module, workbook)) return kExitFailed;
    const auto text = ReadWholeFile(dumpFile_);
    if (!text) {
        err << "pulsebook: " << dumpFile_ << ": cannot read the file\n";
        return kExitFailed;
    }
    CVcdImportReport report;
    const bool imported = ImportVcd(
        module, *text, {.signals = signals_, .cyclePs = session.Host().Device().instructionCyclePs}, report);
    for (const std::string& skipped : report.skipped) err << "skipped: " << OneLine(skipped) << "\n";
    for (const std::string& note : report.notes) err << "note: " << OneLine(note) << "\n";
    if (!imported) {
        err << "pulsebook: " << dumpFile_ << ": " << report.error << "\n";
        return kExitFailed;
    }
    session.Ui().ChooseFileNext(workbook);
    return component.Dialog().SaveCommand(true) ? kExitOk : kExitFailed;
}

}  // namespace pulsebook::cli
