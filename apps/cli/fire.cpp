// pulsebook fire: presses Fire cells of the Asynch sheet, as a mouse press in
// its first column does, and prints every text appended to the simulation as
// it is appended, a comment line between one testbench and the next.
#include <iostream>

#include "apps/cli/commands.h"
#include "apps/cli/conventions.h"
#include "apps/cli/input.h"
#include "apps/cli/notes.h"
#include "files/workbook_file.h"
#include "sheets/asynch/asynch_page.h"

namespace pulsebook::cli {

namespace {

class CFireCommand : public CCommand {
public:
    CLI::App* Add(CLI::App& app) override {
        CLI::App* cmd = app.add_subcommand("fire", "Fire rows of the Asynch sheet and print what is appended");
        cmd->add_option("workbook", workbook_, "Workbook file (.sbs) or scenario file (.stc); - reads standard input")
            ->required();
        cmd->add_option("--row", rows_, "Data row to fire, from 1 (repeatable, fired in order)")
            ->required()
            ->type_name("N")
            ->check(WholeNumberFromOne());
        cmd->add_option("--times", times_, "Repeat the whole sequence this many times")
            ->type_name("N")
            ->check(WholeNumberFromOne())
            ->capture_default_str();
        return cmd;
    }

    int Run(CCommandContext& context) override;

private:
    std::string workbook_;
    std::vector<int> rows_;  // data rows, counted from 1
    int times_ = 1;
};

int CFireCommand::Run(CCommandContext& context) {
    CSession& session = context.Session();
    std::ostream& out = context.Out();
    CModule& module = session.Component().Module();
    if (!LoadInput(session, workbook_)) return kExitFailed;
    PrintLeftOutRows(module, {PageId::Asynch}, context.Options().quiet, context.Err());
    auto* page = dynamic_cast<CAsynchPage*>(module.Page(PageId::Asynch));
    if (!page) {
        context.Err() << "pulsebook: this build has no Asynch sheet\n";
        return kExitFailed;
    }
    const int rows = page->FilledRowCount();
    for (int row : rows_)
        if (row > rows) {
            context.Err() << "pulsebook: row " << row << " is not a row of the Asynch sheet of " << workbook_
                          << " (it has " << rows << ")\n";
            return kExitFailed;
        }

    // Each appended text goes out as soon as its press is done and is not
    // kept: a long run holds no more than one press's calls, and stops as
    // soon as standard output fails.
    CBenchHost& host = session.Host();
    bool appended = false;
    for (int k = 0; k < times_ && out; ++k)
        for (int row : rows_) {
            host.ClearCalls();
            page->PressFire(row);
            for (const auto& text : host.CallsOf("AppendKDX")) {
                // A KDX comment: each testbench stays one a reader can take on its own.
                if (appended) out << "// ---- Asynch row " << row << " ----\n";
                out << text;
                appended = true;
            }
        }
    host.ClearCalls();
    if (!appended && out) {
        context.Err() << "pulsebook: " << workbook_ << ": nothing was fired: the rows pressed appended no testbench\n";
        return kExitFailed;
    }
    return out ? kExitOk : kExitFailed;
}

}  // namespace

std::unique_ptr<CCommand> FireCommand() { return std::make_unique<CFireCommand>(); }

}  // namespace pulsebook::cli
