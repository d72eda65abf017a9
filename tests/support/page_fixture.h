#pragma once
// One real page inside the real component, embedded in the bench host: the
// component is given the page `kId` (as this build makes it), stand-ins for
// the pages a test names (to hold labels another page must not take), and any
// further real pages it asks for. What a test sees is driven through the
// grids' user API, the control models and the headless UI services.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "component/pulsebook_dlg.h"
#include "component/signal_picker.h"
#include "core/text_io.h"
#include "files/workbook_file.h"
#include "sheet/grid.h"
#include "tests/support/embedding_fixture.h"
#include "tests/support/findings.h"
#include "tests/support/fixture.h"
#include "tests/support/test_page.h"

namespace pulsebook::test {

struct CPageFixtureOptions {
    CDeviceDescription device = DemoDevice();
    std::optional<std::string> project = std::nullopt;  // the host's open project
    std::set<PageId> standIns = {};                     // CTestPage stand-ins for these pages
    std::set<PageId> realPages = {};                    // further real pages
    std::optional<LocalTime> now = std::nullopt;        // the UI's clock while the pages are made
};

// The next modal dialog is the signal picker: the user removes every chosen
// signal, adds exactly `names` in this order, and presses OK.
inline void AnswerSignalPicker(CHeadlessUi& ui, const std::vector<std::string>& names) {
    ui.OnNextModal([names](CDialogModel& dialog) {
        auto& chosen = dialog.Get<CListBox>(IDC_PICK_CHOSEN);
        auto& available = dialog.Get<CListBox>(IDC_PICK_AVAILABLE);
        for (int i = 0; i < chosen.Count(); ++i) chosen.SetSel(i, true);
        dialog.Get<CButton>(IDC_PICK_REMOVE).Click();
        for (const auto& name : names) {
            available.ClearSelection();
            ASSERT_TRUE(available.SetSel(available.FindStringExact(name), true)) << name;
            dialog.Get<CButton>(IDC_PICK_ADD).Click();
        }
        dialog.Get<CButton>(IDC_PICK_OK).Click();
    });
}

template <class TPage, PageId kId>
class CPageFixture : public CEmbeddingFixture {
public:
    using P = TPage;

    explicit CPageFixture(CDeviceDescription device = DemoDevice()) : CPageFixture(Options(std::move(device))) {}
    explicit CPageFixture(CPageFixtureOptions options)
        : CEmbeddingFixture({.device = std::move(options.device), .projectFolder = options.project},
                            [this, standIns = options.standIns, real = options.realPages](
                                PageId id, CModule& module) -> std::unique_ptr<IStimPage> {
                                if (standIns.count(id)) {
                                    auto made = std::make_unique<CTestPage>(id, KeywordOf(id));
                                    standIns_[id] = made.get();
                                    return made;
                                }
                                if (id != kId && !real.count(id)) return nullptr;
                                auto made = CreateStandardPage(id, module);
                                if (id == kId) page = dynamic_cast<TPage*>(made.get());
                                return made;
                            }) {
        if (options.now) ui.SetNow(*options.now);
        embedding.Embed();
        if (!page) ADD_FAILURE() << "this build makes no such page";
    }

    TPage& Page() { return *page; }
    CGrid& Grid() { return page->Sheet().Grid(); }
    // The stand-in made for `id` (the test named it in the options).
    CTestPage& StandIn(PageId id) { return *standIns_.at(id); }

    // The user selects the tab of `shown` (the page under test by default).
    void ShowTab(const IStimPage* shown = nullptr) {
        if (!shown) shown = page;
        CWorkbookDlg& dialog = Dialog();
        for (int i = 0; i < dialog.TabCount(); ++i)
            if (dialog.TabPage(i) == shown) dialog.SelectTab(i);
    }

    // The page's processes at `level`.
    std::string Generate(int level = 1) {
        CStringWriter out;
        EXPECT_TRUE(page->GenerateKDX(out, level));
        return out.Take();
    }
    // What the page's check finds, and the names its processes take, one line each.
    std::vector<std::string> Findings() const { return Listed(page->Findings()); }
    std::vector<std::string> ProcessNames() const { return Listed(page->ProcessNames()); }
    // The page's workbook section.
    std::string Section() {
        CStringWriter out;
        EXPECT_TRUE(page->SaveSection(out));
        return out.Take();
    }
    // Loads as a workbook file of `version` would: with the layout the format
    // table gives that version, and not at all without one.
    bool Load(const std::string& text, const std::string& version = format::kCurrent) {
        CLineReader in(text);
        const auto layout = PageLayout(SectionOf(kId), version);
        return layout && page->LoadSection(in, *layout);
    }

    TPage* page = nullptr;

private:
    static CPageFixtureOptions Options(CDeviceDescription device) {
        CPageFixtureOptions options;
        options.device = std::move(device);
        return options;
    }

    std::map<PageId, CTestPage*> standIns_;
};

}  // namespace pulsebook::test
