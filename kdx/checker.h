#pragma once
// Resolves every name of a parsed program and types every expression: signals
// against the device, labels and shared variables against the configuration
// unit, variables against their process's declarations.
#include "kdx/ast.h"
#include "kdx/device_facts.h"
#include "kdx/diagnostics.h"

namespace pulsebook::kdx {

// Completes `program` in place; appends every fault to `diagnostics`.
void CheckKdx(CProgram& program, const CDeviceFacts& facts, CDiagnostics& diagnostics);

}  // namespace pulsebook::kdx
