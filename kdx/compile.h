#pragma once
// The one call that turns a KDX text into a checked program: parse, then
// check against the device. Every fault is reported, not the first only.
#include <memory>
#include <string_view>

#include "kdx/ast.h"
#include "kdx/device_facts.h"
#include "kdx/diagnostics.h"

namespace pulsebook::kdx {

struct CCompileResult {
    std::unique_ptr<CProgram> program;  // nullptr when there is any diagnostic
    CDiagnostics diagnostics;

    bool Ok() const { return program != nullptr; }
};

CCompileResult CompileKdx(std::string_view text, std::string_view fileName, const CDeviceFacts& facts);

}  // namespace pulsebook::kdx
