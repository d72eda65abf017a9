#pragma once
// A register page (Register Injection or Register Trace) inside the real
// component, embedded in the bench host of the demo device, driven through
// the grid's user API and the headless UI services. A stand-in Clock page
// holds labels for the checks across pages; other real pages can be added.
// The seeds of message processes count up from 100.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "component/pulsebook_dlg.h"
#include "files/workbook_file.h"
#include "host/bench/bench_host.h"
#include "platform/ui/headless_ui.h"
#include "sheets/injection/injection_kdx.h"
#include "sheets/register/register_page.h"
#include "tests/support/fixture.h"
#include "tests/support/page_fixture.h"

namespace pulsebook::test {

// 100, 101, 102, ...
class CCountingSeeds : public IRandomSource {
public:
    int Next() override { return next_++; }

private:
    int next_ = 100;
};

struct CRegisterFixtureOptions {
    std::optional<std::string> project;  // the host's open project
    LocalTime now{2009, 7, 3, 9, 5, 3};  // the UI's clock when the page is made
    std::set<PageId> realPages;          // further real pages of the component
};

template <class TPage, PageId kPageId>
class CRegisterFixture : public CPageFixture<TPage, kPageId> {
    using Base = CPageFixture<TPage, kPageId>;

public:
    using P = TPage;
    using Base::Grid;
    using Base::page;
    using Base::ui;

    explicit CRegisterFixture(CRegisterFixtureOptions options = {})
        : Base(CPageFixtureOptions{.project = options.project,
                                   .standIns = {PageId::Clock},
                                   .realPages = options.realPages,
                                   .now = options.now}) {
        if constexpr (requires { page->SetRandomSource(&seeds); }) page->SetRandomSource(&seeds);
        Base::ShowTab();
    }

    // The stand-in Clock page: its labels are taken for the checks across pages.
    CTestPage& Clock() { return Base::StandIn(PageId::Clock); }
    const std::string& Text(int row, int col) { return Grid().Text(row, col); }

    // The user makes the next row: a click below the rows makes it, a second
    // click enters it. The row's number.
    int NewRow() {
        const int row = page->LastUsedRow() + 1;
        Grid().UserClick(row, P::kColRegister);
        EXPECT_EQ(page->LastDefinedRow(), row);
        EXPECT_TRUE(Grid().UserClick(row, P::kColRegister));
        return row;
    }
    // A new row with its register typed, its trigger chosen (when given) and
    // its file typed; the PC value is typed on a "PC = " row.
    int AddRow(const std::string& reg, const std::string& trigger, const std::string& file,
               const std::string& pc = "") {
        const int row = NewRow();
        EXPECT_TRUE(Grid().UserEdit(row, P::kColRegister, reg));
        if (!trigger.empty() && Text(row, P::kColTrigger) != trigger) {
            EXPECT_TRUE(Grid().UserChooseValue(row, P::kColTrigger, trigger)) << trigger;
        }
        if (!pc.empty()) {
            EXPECT_TRUE(Grid().UserEdit(row, P::kColPcValue, pc));
        }
        EXPECT_TRUE(Grid().UserEdit(row, P::kColFile, file));
        return row;
    }
    std::vector<std::string> RowTexts(int row) {
        std::vector<std::string> out;
        for (int c = 0; c < Grid().Cols(); ++c) out.push_back(Text(row, c));
        return out;
    }
    // The items of the editor list of a cell as the user opens it.
    std::vector<std::string> EditorItems(int row, int col) {
        std::vector<std::string> out;
        if (!Grid().UserBeginEdit(row, col)) return {"(refused)"};
        for (const CListItem& item : Grid().EditItems()) out.push_back(item.value);
        Grid().CancelEdit();
        return out;
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : ui.Boxes()) out.push_back(b.text);
        return out;
    }

    CCountingSeeds seeds;
};

// Lines each ended by "\n".
inline std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

}  // namespace pulsebook::test
