#pragma once
// One real page inside the real component, embedded in the bench host: the
// component is given only the page `kId` (as this build makes it), so what a
// test sees is that page alone, driven through its grid's user API and the
// headless UI services.
#include <memory>

#include <gtest/gtest.h>

#include "component/pulsebook_dlg.h"
#include "sheet/grid.h"
#include "tests/support/embedding_fixture.h"
#include "tests/support/fixture.h"

namespace pulsebook::test {

template <class TPage, PageId kId>
class CPageFixture : public CEmbeddingFixture {
public:
    explicit CPageFixture(CDeviceDescription device = DemoDevice())
        : CEmbeddingFixture({.device = std::move(device)},
                            [this](PageId id, CModule& module) -> std::unique_ptr<IStimPage> {
                                if (id != kId) return nullptr;
                                auto made = CreateStandardPage(kId, module);
                                page = dynamic_cast<TPage*>(made.get());
                                return made;
                            }) {
        embedding.Embed();
        if (!page) ADD_FAILURE() << "this build makes no such page";
    }

    TPage& Page() { return *page; }
    CGrid& Grid() { return page->Sheet().Grid(); }

    TPage* page = nullptr;
};

}  // namespace pulsebook::test
