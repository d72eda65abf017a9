#pragma once
// The file a command reads its workbook from: a workbook (.sbs), or a
// scenario file (.stc, in any case) loaded as the Load command loads one.
#include <string>

#include "apps/cli/session.h"

namespace pulsebook::cli {

// "-": the workbook is read from standard input.
inline constexpr const char* kStandardInput = "-";
inline constexpr const char* kStandardInputName = "(standard input)";

bool IsScenarioFile(const std::string& path);
// False when the file was refused; the component has shown why.
bool LoadInput(CSession& session, const std::string& path);

}  // namespace pulsebook::cli
