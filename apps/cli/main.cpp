// pulsebook: the command line over the component and the bench host.
//
// Standard output carries only the payload of a command; message boxes and
// the host's output-window lines go to standard error, one line each.
#include <iostream>

#include <CLI/CLI.hpp>

#include "apps/cli/commands.h"
#include "apps/cli/vcd.h"
#include "resources/version.h"

using namespace pulsebook;
using namespace pulsebook::cli;

int main(int argc, char** argv) {
    CLI::App app{"Pulsebook: stimulus workbooks for microcontroller simulation", "pulsebook"};
    app.set_version_flag("--version", "pulsebook " + ComponentVersionText());
    app.require_subcommand(1);

    CSessionOptions options;
    std::string answer;
    auto addCommon = [&](CLI::App* cmd) {
        cmd->add_option("--device", options.deviceFile, "Device description file (JSON)")
            ->required()
            ->check(CLI::ExistingFile);
        cmd->add_option("--project", options.projectDir, "Folder of the open project (relative names in workbooks resolve there)")
            ->check(CLI::ExistingDirectory);
        cmd->add_option("--answer", answer, "Answer every question box with no or cancel (default: yes / OK)")
            ->check(CLI::IsMember({"yes", "no", "cancel"}));
    };

    CGenerateArgs generate;
    CLI::App* generateCmd = app.add_subcommand("generate", "Generate the testbench of a workbook");
    generateCmd->add_option("workbook", generate.workbook, "Workbook file (.sbs)")->required();
    generateCmd->add_option("-o,--output", generate.output, "Write a KDX file instead of printing the testbench");
    addCommon(generateCmd);

    CFireArgs fire;
    CLI::App* fireCmd = app.add_subcommand("fire", "Fire rows of the Asynch sheet and print what is appended");
    fireCmd->add_option("workbook", fire.workbook, "Workbook file (.sbs)")->required();
    fireCmd->add_option("--row", fire.rows, "Data row to fire, from 1 (repeatable, fired in order)")
        ->required()
        ->check(CLI::PositiveNumber);
    fireCmd->add_option("--times", fire.times, "Repeat the whole sequence this many times")->check(CLI::PositiveNumber)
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

    CVcdCommands vcd(app, addCommon);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? kExitOk : kExitUsage;
    }
    if (answer == "no") options.answer = MsgAnswer::No;
    if (answer == "cancel") options.answer = MsgAnswer::Cancel;

    try {
        CSession session(options, std::cerr);
        if (generateCmd->parsed()) return RunGenerate(session, generate, std::cout);
        if (fireCmd->parsed()) return RunFire(session, fire, std::cout);
        if (resaveCmd->parsed()) return RunResave(session, resave);
        if (importCmd->parsed()) return RunImport(session, import, std::cout);
        if (auto status = vcd.Run(session, std::cout, std::cerr)) return *status;
    } catch (const CDeviceFileError& e) {
        std::cerr << "pulsebook: " << e.what() << "\n";
        return kExitUsage;
    }
    return kExitUsage;
}
