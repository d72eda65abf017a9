#pragma once
// The waveform commands: vcd writes a workbook's stimulus as a Value Change
// Dump, vcd-import turns a dump into the workbook's Pin / Register Actions
// table. One object adds both to the command line and runs the one parsed.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "apps/cli/session.h"

namespace pulsebook::cli {

class CVcdCommands {
public:
    // Adds both commands to `app`; `addCommon` adds the options every command has.
    CVcdCommands(CLI::App& app, const std::function<void(CLI::App*)>& addCommon);

    // The exit status of the waveform command that was parsed; nothing when neither was.
    std::optional<int> Run(CSession& session, std::ostream& out, std::ostream& err) const;

private:
    int RunExport(CSession& session, std::ostream& out, std::ostream& err) const;
    int RunImport(CSession& session, std::ostream& err) const;

    CLI::App* exportCmd_ = nullptr;
    CLI::App* importCmd_ = nullptr;
    std::string workbook_;
    std::string output_;                 // vcd: empty prints the dump
    std::optional<uint64_t> cycles_;     // vcd
    std::string dumpFile_;               // vcd-import
    std::vector<std::string> signals_;   // vcd-import
};

}  // namespace pulsebook::cli
