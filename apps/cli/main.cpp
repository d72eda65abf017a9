// pulsebook: the command line over the component and the bench host.
//
// Standard output carries only the payload of a command; message boxes and
// the host's output-window lines go to standard error, one line each.
#include <iostream>

#include <CLI/CLI.hpp>

#include "apps/cli/commands.h"
#include "apps/cli/conventions.h"
#include "apps/cli/discovery.h"

using namespace pulsebook;
using namespace pulsebook::cli;

int main(int argc, char** argv) {
    CLI::App app{"Pulsebook: stimulus workbooks for microcontroller simulation", "pulsebook"};
    app.set_version_flag("-V,--version", VersionText(), "Print the version, the workbook format and the libraries");
    app.require_subcommand(0, 1);  // a missing or unknown command is told by ParseCommandLine

    CSessionOptions options;
    std::string answer;
    auto addCommon = [&](CLI::App* cmd) {
        cmd->add_option("--device", options.deviceFile, "Device description file (JSON)")
            ->type_name("FILE")
            ->required()
            ->check(ExistingFileArgument());
        cmd->add_option("--project", options.projectDir,
                        "Folder of the open project (relative names in workbooks resolve there)")
            ->type_name("DIR")
            ->check(ExistingFolderArgument());
        cmd->add_option("--answer", answer, "Answer every question box with no or cancel (default: yes / OK)")
            ->type_name("yes|no|cancel")
            ->check(OneOf({"yes", "no", "cancel"}));
        cmd->add_flag("-q,--quiet", options.quiet,
                      "Leave out the information lines on standard error (notices, output window)");
    };

    CGenerateArgs generate;
    CLI::App* generateCmd = app.add_subcommand("generate", "Generate the testbench of a workbook");
    generateCmd->add_option("workbook", generate.workbook, "Workbook file (.sbs)")->required();
    generateCmd->add_option("-o,--output", generate.output, "Write a KDX file (-: its text to standard output)")
        ->type_name("FILE");
    addCommon(generateCmd);

    CFireArgs fire;
    CLI::App* fireCmd = app.add_subcommand("fire", "Fire rows of the Asynch sheet and print what is appended");
    fireCmd->add_option("workbook", fire.workbook, "Workbook file (.sbs)")->required();
    fireCmd->add_option("--row", fire.rows, "Data row to fire, from 1 (repeatable, fired in order)")
        ->required()
        ->check(WholeNumberFromOne());
    fireCmd->add_option("--times", fire.times, "Repeat the whole sequence this many times")->check(WholeNumberFromOne())
        ->capture_default_str();
    addCommon(fireCmd);

    CResaveArgs resave;
    CLI::App* resaveCmd = app.add_subcommand("resave", "Load a workbook and save it in the current format");
    resaveCmd->add_option("input", resave.input, "Workbook to read")->required();
    resaveCmd->add_option("output", resave.output, "Workbook to write")->required();
    addCommon(resaveCmd);

    CImportArgs import;
    CLI::App* importCmd = app.add_subcommand(
        "import", "Attach a KDX file, converting an older stimulus file first, or merge a file into an attached one");
    importCmd->add_option("file", import.file, "KDX file or older stimulus file (.sti, .ssti, .psti, .fsti)")
        ->required();
    importCmd->add_option("--into", import.into, "Attach this KDX file first, then merge FILE into it");
    importCmd->add_option("--save", import.save, "Save the workbook to this file afterwards (.sbs)");
    addCommon(importCmd);

    CSignalsArgs signals;
    CLI::App* signalsCmd = AddSignalsCommand(app, signals);
    addCommon(signalsCmd);
    CNewArgs created;
    CLI::App* newCmd = AddNewCommand(app, created);
    addCommon(newCmd);
    CCheckArgs check;
    CLI::App* checkCmd = AddCheckCommand(app, check);
    addCommon(checkCmd);

    if (const auto status = ParseCommandLine(app, argc, argv, std::cout, std::cerr)) return *status;
    if (answer == "no") options.answer = MsgAnswer::No;
    if (answer == "cancel") options.answer = MsgAnswer::Cancel;

    try {
        CSession session(options, std::cerr);
        if (generateCmd->parsed()) return RunGenerate(session, generate, std::cout);
        if (fireCmd->parsed()) return RunFire(session, fire, std::cout);
        if (resaveCmd->parsed()) return RunResave(session, resave);
        if (importCmd->parsed()) return RunImport(session, import, std::cout);
        if (signalsCmd->parsed()) return RunSignals(session, signals, std::cout);
        if (newCmd->parsed()) return RunNew(session, created, std::cerr);
        if (checkCmd->parsed()) return RunCheck(session, check, std::cout);
    } catch (const CDeviceFileError& e) {
        std::cerr << "pulsebook: " << e.what() << "\n";
        return kExitUsage;
    }
    return kExitUsage;
}
