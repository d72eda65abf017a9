#pragma once
// The Register Injection page in the component on the bench host (see
// register_fixture.h).
#include "sheets/injection/injection_page.h"
#include "tests/sheets/register/register_fixture.h"

namespace pulsebook::test {

using CInjectionFixture = CRegisterFixture<CRegInjectionPage, PageId::Injection>;

}  // namespace pulsebook::test
