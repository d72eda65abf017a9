#pragma once
// The Pin / Register Actions page inside the real component, embedded in the
// bench host of the demo device, with the real signal picker; the user works
// the page through the grids' user API and the headless UI services.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "component/pulsebook_dlg.h"
#include "component/signal_picker.h"
#include "files/workbook_file.h"
#include "host/bench/bench_host.h"
#include "platform/ui/headless_ui.h"
#include "sheets/pinreg/pinreg_page.h"
#include "tests/support/fixture.h"
#include "tests/support/page_fixture.h"

namespace pulsebook::test {

class CPinRegFixture : public CPageFixture<CPinRegActionsPage, PageId::PinReg> {
public:
    explicit CPinRegFixture(CDeviceDescription device = DemoDevice()) : CPageFixture(std::move(device)) {}

    CGrid& Units() { return page->UnitStrip().Grid(); }

    // The user opens the signal picker from the add-signals column and leaves
    // exactly `names` chosen, in this order.
    void PickSignals(const std::vector<std::string>& names) {
        AnswerSignalPicker(ui, names);
        const int modals = ui.ModalCount();
        EXPECT_TRUE(Grid().UserClick(0, page->AddSignalsColumn()));
        EXPECT_EQ(ui.ModalCount(), modals + 1);
    }

    // Typed rows from the first data row on: a row's texts go to columns 0, 1, ...;
    // an empty text leaves its cell untouched.
    void Fill(const std::vector<std::vector<std::string>>& rows) {
        int r = CPinRegActionsPage::kFirstDataRow;
        for (const auto& row : rows) {
            for (size_t c = 0; c < row.size(); ++c)
                if (!row[c].empty()) {
                    EXPECT_TRUE(Grid().UserEdit(r, static_cast<int>(c), row[c]));
                }
            ++r;
        }
    }

    void ChooseUnit(const std::string& unit) {
        ASSERT_TRUE(Units().UserChooseValue(0, CPinRegActionsPage::kUnitCol, unit));
        ASSERT_TRUE(Units().UserPressKey(kKeyReturn));
    }

    // Repeat on, with the delay typed and the restart time chosen from the list.
    void SetRepeat(const std::string& delay, const std::string& restart) {
        if (!page->IsRepeat()) {
            ASSERT_TRUE(page->RepeatBox().Click());
        }
        ASSERT_TRUE(page->DelayField().SetFocus());
        ASSERT_TRUE(page->DelayField().UserType(delay));
        ASSERT_TRUE(Grid().SetFocus());  // the delay field loses the focus
        CComboBox& list = page->RestartList();
        const int index = list.FindStringExact(restart);
        ASSERT_GE(index, 0) << restart;
        ASSERT_TRUE(list.UserChoose(index));
    }

    std::vector<std::string> Column(int col, int fromRow, int toRow) {
        std::vector<std::string> out;
        for (int r = fromRow; r <= toRow; ++r) out.push_back(Grid().Text(r, col));
        return out;
    }
    std::vector<std::string> RowTexts(int row) {
        std::vector<std::string> out;
        for (int c = 0; c < page->AddSignalsColumn(); ++c) out.push_back(Grid().Text(row, c));
        return out;
    }
    std::vector<std::string> RestartItems() {
        std::vector<std::string> out;
        // Read as a view reads them: through the item source, nothing copied.
        const CComboBox& list = page->RestartList();
        for (int i = 0; i < list.Count(); ++i) out.push_back(list.ItemText(i));
        return out;
    }
};

// Lines joined with "\n", each ended by one.
inline std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

}  // namespace pulsebook::test
