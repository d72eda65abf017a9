// A grid column's cell store: texts of every length in and out of their
// cells, rewrites that grow, shrink and reuse a stored text's place, the
// store compacting under many rewrites, and the shown strings that
// CGrid::Text() hands out.
#include "sheet/cell_column.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace pulsebook {
namespace {

// Texts around the three bytes a cell holds itself, and bytes a C string would end at.
const std::string kTexts[] = {"",
                              "1",
                              "3F",
                              "101",
                              "1234",
                              "12345678",
                              "123456789",
                              std::string("a\0b", 3),
                              std::string(4, '\0'),
                              "PORTB.RB",
                              std::string(300, 'x'),
                              "\xC3\xA4\xE2\x82\xAC"};

TEST(CellColumn, EveryTextReadsBackAsWrittenOverEveryOther) {
    for (const std::string& before : kTexts) {
        for (const std::string& after : kTexts) {
            CCellColumn column;
            ASSERT_TRUE(column.Set(5, "neighbour"));
            ASSERT_TRUE(column.Set(7, before));
            ASSERT_TRUE(column.Set(7, after));
            EXPECT_EQ(column.Text(7), after) << "[" << before << "] then [" << after << "]";
            EXPECT_EQ(column.IsEmpty(7), after.empty());
            EXPECT_EQ(column.Text(5), "neighbour");
            EXPECT_EQ(column.Text(6), "");
            EXPECT_EQ(column.Text(1000), "");  // past every written slot
        }
    }
}

TEST(CellColumn, RewritesAndReleasesKeepTheStoreBoundedAndEveryCellRight) {
    CCellColumn column;
    std::map<uint32_t, std::string> expected;
    constexpr uint32_t kSlots = 500;
    for (int round = 0; round < 400; ++round) {
        for (uint32_t slot = 0; slot < kSlots; ++slot) {
            // Lengths from 0 to 40 in a changing order: shorter, longer and inline rewrites.
            const size_t length = (slot * 7 + static_cast<uint32_t>(round) * 13) % 41;
            std::string text(length, static_cast<char>('a' + (slot + static_cast<uint32_t>(round)) % 26));
            if (round % 5 == 4 && slot % 3 == 0) {
                column.Release(slot);
                text.clear();
            } else {
                ASSERT_TRUE(column.Set(slot, text));
            }
            expected[slot] = text;
        }
    }
    for (const auto& [slot, text] : expected) EXPECT_EQ(column.Text(slot), text) << slot;
    // The live texts need at most 500 * 44 bytes; what was written over has been given back.
    EXPECT_LT(column.StoreBytes(), size_t{4} * (500 * 44 + 16 * 1024) * 2);
}

TEST(CellColumn, AShownStringFollowsItsCellUntilTheCellIsReleased) {
    CCellColumn column;
    EXPECT_EQ(column.Shown(3), "");  // an empty cell shows the one empty string
    column.Set(3, "12");
    const std::string& shown = column.Shown(3);
    EXPECT_EQ(shown, "12");
    for (const std::string& text : kTexts) {
        column.Set(4, "other");  // writes of other cells leave it alone
        column.Set(3, text);
        EXPECT_EQ(shown, text);
        EXPECT_EQ(&column.Shown(3), &shown);
    }
    column.Release(3);
    EXPECT_EQ(column.Text(3), "");
    column.Set(3, "again");
    EXPECT_EQ(column.Shown(3), "again");
}

// A run written at once reads as the same texts written one by one: over
// cells of every kind, past the last written slot, with shown strings given
// out, and over and over, so that what it writes over must be given back.
TEST(CellColumn, ARunHoldsWhatItsTextsWrittenOneByOneHold) {
    CCellColumn run, single;
    std::vector<const std::string*> shown;
    for (uint32_t slot = 0; slot < 40; slot += 2) {
        const std::string& before = kTexts[slot % std::size(kTexts)];
        run.Set(slot, before);
        single.Set(slot, before);
        if (slot % 6 == 2) shown.push_back(&run.Shown(slot));  // cells that hold a text
    }
    for (int round = 0; round < 300; ++round) {
        const uint32_t first = static_cast<uint32_t>(round * 7) % 30;
        std::vector<std::string_view> texts;
        for (size_t k = 0; k < 25; ++k) texts.push_back(kTexts[(k + static_cast<size_t>(round)) % std::size(kTexts)]);
        ASSERT_TRUE(run.SetRun(first, texts));
        for (size_t k = 0; k < texts.size(); ++k) single.Set(first + static_cast<uint32_t>(k), texts[k]);
        for (uint32_t slot = 0; slot < 60; ++slot) {
            ASSERT_EQ(run.Text(slot), single.Text(slot)) << "round " << round << ", slot " << slot;
            ASSERT_EQ(run.IsEmpty(slot), single.IsEmpty(slot)) << "round " << round << ", slot " << slot;
        }
        for (size_t k = 0; k < shown.size(); ++k) ASSERT_EQ(*shown[k], run.Text(static_cast<uint32_t>(6 * k + 2)));
    }
    // Every round wrote some 2,000 bytes of long texts; the store keeps few of them.
    EXPECT_LT(run.StoreBytes(), size_t{4} * (60 * 80 + 16 * 1024) * 2);
}

}  // namespace
}  // namespace pulsebook
