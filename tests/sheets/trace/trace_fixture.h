#pragma once
// The Register Trace page in the component on the bench host (see
// register_fixture.h).
#include "sheets/trace/trace_page.h"
#include "tests/sheets/register/register_fixture.h"

namespace pulsebook::test {

using CTraceFixture = CRegisterFixture<CRegTracePage, PageId::Trace>;

}  // namespace pulsebook::test
