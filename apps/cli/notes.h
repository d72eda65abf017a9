#pragma once
// The notes of the commands that generate or fire: one line on standard
// error for each row the workbook's generation or fire leaves out, and why,
// as check reports it ("note: PINREGACTIONS row 2: not ready: ..."). Nothing
// under --quiet.
#include <initializer_list>
#include <ostream>

#include "core/module.h"

namespace pulsebook::cli {

// The pages whose rows a generated testbench holds (every page but Asynch).
inline constexpr std::initializer_list<PageId> kGeneratedPages = {PageId::PinReg, PageId::Advanced, PageId::Clock,
                                                                  PageId::Injection, PageId::Trace};

void PrintLeftOutRows(const CModule& module, std::initializer_list<PageId> pages, bool quiet, std::ostream& err);

}  // namespace pulsebook::cli
