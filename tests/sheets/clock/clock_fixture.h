#pragma once
// The Clock page inside the real component, embedded in the bench host of the
// demo device (with a code symbol whose name holds "cyc" and "ic"), and a
// stand-in Register trace page whose labels the label checks ask about. The
// user works the page through the grid's user API, the controls of its two
// groups and the headless UI services.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "component/pulsebook_dlg.h"
#include "core/testbench.h"
#include "files/workbook_file.h"
#include "host/bench/bench_host.h"
#include "platform/ui/headless_ui.h"
#include "sheets/clock/clock_page.h"
#include "tests/support/fixture.h"
#include "tests/support/page_fixture.h"

namespace pulsebook::test {

// The demo device and program, with one more code symbol.
inline CDeviceDescription ClockDevice() {
    CDeviceDescription device = DemoDevice();
    device.symbols.push_back({"cyclic_isr", 6, 0});
    return device;
}

// The Clock page, with a stand-in Register trace page whose labels
// (`StandIn(PageId::Trace).usedLabels`) the label checks ask about.
class CClockFixture : public CPageFixture<CClockPage, PageId::Clock> {
public:
    explicit CClockFixture(CDeviceDescription device = ClockDevice())
        : CPageFixture({.device = std::move(device), .standIns = {PageId::Trace}}) {}

    const std::string& Text(int row, int col) { return Grid().Text(row, col); }
    std::pair<int, int> Current() { return {Grid().CurrentRow(), Grid().CurrentCol()}; }
    template <class T>
    T& Control(int id) {
        return page->Window()->Get<T>(id);
    }
    CRadioButton& Radio(int id) { return Control<CRadioButton>(id); }
    CComboBox& Combo(int id) { return Control<CComboBox>(id); }
    CEditBox& Edit(int id) { return Control<CEditBox>(id); }

    // Pin, initial level and cycle counts typed into a row (empty texts skipped).
    void Fill(int row, const std::string& pin, const std::string& initial, const std::string& low,
              const std::string& high, const std::string& label = "", const std::string& comment = "") {
        if (!label.empty()) {
            EXPECT_TRUE(Grid().UserEdit(row, P::kColLabel, label));
        }
        if (!pin.empty()) {
            EXPECT_TRUE(Grid().UserChooseValue(row, P::kColPin, pin)) << pin;
        }
        if (!initial.empty()) {
            EXPECT_TRUE(Grid().UserChooseValue(row, P::kColInitial, initial));
        }
        if (!low.empty()) {
            EXPECT_TRUE(Grid().UserEdit(row, P::kColLowCycles, low));
        }
        if (!high.empty()) {
            EXPECT_TRUE(Grid().UserEdit(row, P::kColHighCycles, high));
        }
        if (!comment.empty()) {
            EXPECT_TRUE(Grid().UserEdit(row, P::kColComments, comment));
        }
    }

    // The user takes up the Begin (column kColBegin) or End cell of a row: a
    // click on it.
    void TakeUp(int row, int col) { EXPECT_TRUE(Grid().UserClick(row, col)); }
    // Ids of the group of `col`: its first option and its value controls.
    static int FirstOption(int col) { return col == P::kColBegin ? IDC_BEGIN_AT_START : IDC_END_NEVER; }
    static int PcBox(int col) { return col == P::kColBegin ? IDC_BEGIN_PC_VALUE : IDC_END_PC_VALUE; }
    static int CyclesBox(int col) { return col == P::kColBegin ? IDC_BEGIN_CYCLES : IDC_END_CYCLES; }
    static int CyclesFrom(int col) { return col == P::kColBegin ? IDC_BEGIN_CYCLES_FROM : IDC_END_CYCLES_FROM; }
    static int PinBox(int col) { return col == P::kColBegin ? IDC_BEGIN_PIN_NAME : IDC_END_PIN_NAME; }
    static int LevelBox(int col) { return col == P::kColBegin ? IDC_BEGIN_PIN_LEVEL : IDC_END_PIN_LEVEL; }

    // A cycle condition: option "Cycle", the count typed, then how it counts chosen.
    void SetCycles(int row, int col, const std::string& count, bool relative) {
        TakeUp(row, col);
        EXPECT_TRUE(Radio(FirstOption(col) + 2).Click());
        EXPECT_TRUE(Edit(CyclesBox(col)).SetFocus());
        EXPECT_TRUE(Edit(CyclesBox(col)).UserType(count));
        EXPECT_TRUE(Combo(CyclesFrom(col)).UserChoose(relative ? 1 : 0));
    }
    // A program-counter condition typed and left (the box loses the focus).
    void TypePc(int row, int col, const std::string& value) {
        TakeUp(row, col);
        EXPECT_TRUE(Radio(FirstOption(col) + 1).Click());
        CComboBox& box = Combo(PcBox(col));
        EXPECT_TRUE(box.SetFocus());
        EXPECT_TRUE(box.UserType(value));
        EXPECT_TRUE(Grid().SetFocus());
    }
    // A program-counter condition chosen from the list of code symbols.
    void ChoosePc(int row, int col, const std::string& symbol) {
        TakeUp(row, col);
        EXPECT_TRUE(Radio(FirstOption(col) + 1).Click());
        CComboBox& box = Combo(PcBox(col));
        EXPECT_TRUE(box.UserChoose(box.FindStringExact(symbol))) << symbol;
    }
    void SetPinLevel(int row, int col, const std::string& pin, const std::string& level) {
        TakeUp(row, col);
        EXPECT_TRUE(Radio(FirstOption(col) + 3).Click());
        EXPECT_TRUE(Combo(PinBox(col)).UserChoose(Combo(PinBox(col)).FindStringExact(pin))) << pin;
        EXPECT_TRUE(Combo(LevelBox(col)).UserChoose(Combo(LevelBox(col)).FindStringExact(level))) << level;
    }

    std::vector<std::string> RowTexts(int row) {
        std::vector<std::string> out;
        for (int c = 0; c < P::kColumnCount; ++c) out.push_back(Grid().Text(row, c));
        return out;
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : ui.Boxes()) out.push_back(b.text);
        return out;
    }
    // The enabled controls of a group, by id, in the order of the window.
    std::vector<int> EnabledIn(int col) {
        const int first = FirstOption(col);
        const std::set<int> ids = {first,          first + 1,       first + 2,   first + 3,    PcBox(col),
                                   CyclesBox(col), CyclesFrom(col), PinBox(col), LevelBox(col)};
        std::vector<int> out;
        for (CControl* c : page->Window()->Children())
            if (ids.count(c->Id()) && c->IsEnabled()) out.push_back(c->Id());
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
