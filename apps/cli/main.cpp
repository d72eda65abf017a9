// pulsebook: the command line over the component and the bench host.
#include <iostream>

#include <CLI/CLI.hpp>

#include "apps/cli/session.h"
#include "core/testbench.h"
#include "resources/version.h"

using namespace pulsebook;

int main(int argc, char** argv) {
    CLI::App app{"Pulsebook: stimulus workbooks for microcontroller simulation"};
    app.set_version_flag("--version", "pulsebook " + ComponentVersionText());
    app.require_subcommand(1);

    cli::CSessionOptions options;
    auto addCommon = [&](CLI::App* cmd) {
        cmd->add_option("--device", options.deviceFile, "Device description file (JSON)")->required();
        cmd->add_option("--project", options.projectDir, "Folder of the open project");
    };

    CLI::App* testbench = app.add_subcommand("testbench", "Print the testbench frame of an empty workbook");
    addCommon(testbench);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }

    try {
        cli::CSession session(options, std::cerr);
        if (testbench->parsed()) {
            std::cout << BuildTestbenchText(session.Component().Module());
            return 0;
        }
    } catch (const CDeviceFileError& e) {
        std::cerr << "pulsebook: " << e.what() << "\n";
        return 2;
    }
    return 2;
}
