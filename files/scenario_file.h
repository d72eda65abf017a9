#pragma once
// The scenario file (.stc), written by the host's stimulus controller: a
// header naming the device, the KDX file to attach, and the Asynch sheet's
// "## ASYNCH" section. The component only reads it, from a file chosen with
// the Load command or from the text the host leaves in its workspace.
//
//   line 1   "## Stimulus Control File: Do not edit!!"
//   2, 3     not examined
//   4        "## DEVICE:  " and the device name
//   ...      "## KDXFILE", the KDX file's path (may be empty), one more line
//   ...      "## ASYNCH" and its records
#include <functional>
#include <optional>
#include <string>

#include "core/module.h"
#include "core/text_io.h"

namespace pulsebook {

namespace scenario_messages {
inline constexpr const char* kTitle = "Stimulus Controller";  // of the header's refusals
inline constexpr const char* kErrLoading = "Error loading Stimulus Scenerio.";
inline constexpr const char* kErrNotScenario = "This file does not seem to be an Stimulus Scenario File.";
inline constexpr const char* kErrDevice =
    "The device in Stimulus Scenario File does not match the current device selected.";
}  // namespace scenario_messages

// Reads the Asynch sheet's section without looking at any format version,
// clearing the sheet first. The sheets live above this layer, so the
// component hands the page's reader in.
using AsynchSectionReader = std::function<void(CLineReader&)>;

// Loads a scenario file: attaches its KDX file, replaces the Asynch rows and
// names an untitled workbook after it. False, with the message shown, when
// the file cannot be read or its header is refused.
bool LoadScenario(CModule& module, const std::string& path, const AsynchSectionReader& readAsynch);

// A scenario text kept from the workspace: the same as a file's, except that
// the workbook keeps its name. False when the header refused it.
bool ApplyScenarioText(CModule& module, std::string text, const AsynchSectionReader& readAsynch);

// Lines 1 to 4; true when the first is the scenario's and the fourth names
// the current device. Otherwise shows why, titled "Stimulus Controller".
// `name`: what a refused header's box calls the file ("FILE: line N: reason");
// empty, a plain box.
bool ReadScenarioHeader(CModule& module, CLineReader& in, const std::string& name = {});

// Finds "## KDXFILE" and attaches the file the next line names; an empty line
// leaves the attachment as it is. The reader ends after the line that follows.
void ReadKdxFileSection(CModule& module, CLineReader& in);

// The path an untitled workbook takes from its scenario: the scenario's path
// with its last suffix replaced by ".sbs"; nothing when its name has none.
std::optional<std::string> WorkbookPathOfScenario(const std::string& scenarioPath);

}  // namespace pulsebook
