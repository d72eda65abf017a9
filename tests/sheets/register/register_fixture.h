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
#include "tests/support/test_page.h"

namespace pulsebook::test {

// A stand-in page whose rows hold the labels in `labels`.
class CLabelledPage : public CTestPage {
public:
    using CTestPage::CTestPage;
    bool IsLabelUsed(const std::string& label, int) const override { return labels.count(label) != 0; }
    std::set<std::string> labels;
};

// 100, 101, 102, ...
class CCountingSeeds : public IRandomSource {
public:
    int Next() override { return next_++; }

private:
    int next_ = 100;
};

struct CRegisterFixtureOptions {
    std::optional<std::string> project;     // the host's open project
    LocalTime now{2009, 7, 3, 9, 5, 3};     // the UI's clock when the page is made
    std::set<PageId> realPages;             // further real pages of the component
};

template <class TPage, PageId kPageId>
class CRegisterFixture {
public:
    using P = TPage;

    explicit CRegisterFixture(CRegisterFixtureOptions options = {}) : host(CBenchHost::Create(DemoDevice())) {
        ui.SetNow(options.now);
        host->SetProjectFolder(options.project);
        const std::set<PageId> real = options.realPages;
        component = CPulsebookDlg::Create(ui, [this, real](PageId id, CModule& module) -> std::unique_ptr<IStimPage> {
            if (id == PageId::Clock) {
                auto made = std::make_unique<CLabelledPage>(id, KeywordOf(id));
                clock = made.get();
                return made;
            }
            if (id != kPageId && !real.count(id)) return nullptr;
            auto made = CreateStandardPage(id, module);
            if (id == kPageId) page = dynamic_cast<TPage*>(made.get());
            return made;
        });
        host->Embed(component);
        if constexpr (requires { page->SetRandomSource(&seeds); }) page->SetRandomSource(&seeds);
        ShowTab(page);
    }

    // The user selects the tab of `shown`.
    void ShowTab(IStimPage* shown) {
        CWorkbookDlg& dialog = component->Dialog();
        for (int i = 0; i < dialog.TabCount(); ++i)
            if (dialog.TabPage(i) == shown) dialog.SelectTab(i);
    }

    TPage& Page() { return *page; }
    CModule& Module() { return component->Module(); }
    CGrid& Grid() { return page->Sheet().Grid(); }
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

    std::string Generate(int level = 1) {
        CStringWriter out;
        EXPECT_TRUE(page->GenerateKDX(out, level));
        return out.Take();
    }
    std::string Section() {
        CStringWriter out;
        page->SaveSection(out);
        return out.Take();
    }
    // Loads as a workbook file of `version` would: with the layout the
    // format table gives that version, and not at all without one.
    bool Load(const std::string& text, const std::string& version = format::kCurrent) {
        CLineReader in(text);
        const auto layout = PageLayout(SectionOf(kPageId), version);
        return layout && page->LoadSection(in, *layout);
    }

    CHeadlessUi ui;
    std::shared_ptr<CBenchHost> host;
    std::shared_ptr<CPulsebookDlg> component;
    TPage* page = nullptr;
    CLabelledPage* clock = nullptr;
    CCountingSeeds seeds;
};

// Lines each ended by "\n".
inline std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

}  // namespace pulsebook::test
