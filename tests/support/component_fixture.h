#pragma once
// The component embedded in the bench host with stand-in pages: the usual
// fixture of component, dialog and workbook-file tests.
#include <map>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "component/pulsebook_dlg.h"
#include "host/bench/bench_host.h"
#include "platform/ui/headless_ui.h"
#include "tests/support/fixture.h"
#include "tests/support/test_page.h"

namespace pulsebook::test {

class CComponentFixture {
public:
    // `pages`: the pages that exist (stand-ins); all six by default.
    explicit CComponentFixture(CDeviceDescription device = DemoDevice(),
                               std::set<PageId> pages = {PageId::Asynch, PageId::PinReg, PageId::Advanced,
                                                         PageId::Clock, PageId::Injection, PageId::Trace},
                               bool embed = true)
        : host(CBenchHost::Create(std::move(device))) {
        component = CPulsebookDlg::Create(ui, [this, pages](PageId id, CModule&) -> std::unique_ptr<IStimPage> {
            if (!pages.count(id)) return nullptr;
            auto page = std::make_unique<CTestPage>(id, KeywordOf(id));
            this->pages[id] = page.get();
            return page;
        });
        if (embed) host->Embed(component);
    }
    CTestPage& Page(PageId id) { return *pages.at(id); }
    CModule& Module() { return component->Module(); }
    CWorkbookDlg& Dialog() { return component->Dialog(); }

    CHeadlessUi ui;
    std::shared_ptr<CBenchHost> host;
    std::shared_ptr<CPulsebookDlg> component;
    std::map<PageId, CTestPage*> pages;
};

}  // namespace pulsebook::test
