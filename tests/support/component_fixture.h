#pragma once
// The component embedded in the bench host with stand-in pages: the usual
// fixture of component, dialog and workbook-file tests.
#include <map>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "component/pulsebook_dlg.h"
#include "tests/support/embedding_fixture.h"
#include "tests/support/fixture.h"
#include "tests/support/test_page.h"

namespace pulsebook::test {

class CComponentFixture : public CEmbeddingFixture {
public:
    // `pages`: the pages that exist (stand-ins); all six by default. Without
    // `embed` the component is only created; the test embeds it (embedding.Embed()).
    explicit CComponentFixture(CDeviceDescription device = DemoDevice(),
                               std::set<PageId> pages = {PageId::Asynch, PageId::PinReg, PageId::Advanced,
                                                         PageId::Clock, PageId::Injection, PageId::Trace},
                               bool embed = true)
        : CEmbeddingFixture({.device = std::move(device)},
                            [this, pages = std::move(pages)](PageId id, CModule&) -> std::unique_ptr<IStimPage> {
                                if (!pages.count(id)) return nullptr;
                                auto page = std::make_unique<CTestPage>(id, KeywordOf(id));
                                this->pages[id] = page.get();
                                return page;
                            }) {
        if (embed) embedding.Embed();
    }
    CTestPage& Page(PageId id) { return *pages.at(id); }

    std::map<PageId, CTestPage*> pages;
};

}  // namespace pulsebook::test
