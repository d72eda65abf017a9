// A grid column's cell store: texts of every length in and out of their
// cells, rewrites that grow, shrink and reuse a stored text's place, the
// store compacting under many rewrites, the shown strings that
// CGrid::Text() hands out, and a column of few distinct texts held as codes
// of a few bits, up to the text that turns it into words.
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

// A column of few texts costs a few bits a cell: a timetable's pin column
// of "X", "0" and "1" down 100,000 rows.
TEST(CellColumn, FewTextsCostAQuarterOfAByteACell) {
    CCellColumn column;
    constexpr uint32_t kSlots = 100'000;
    const std::string_view texts[] = {"X", "X", "0", "X", "1", "X", "X"};
    for (uint32_t slot = 0; slot < kSlots; ++slot) ASSERT_TRUE(column.Set(slot, texts[slot % std::size(texts)]));
    column.Release(5);
    EXPECT_TRUE(column.IsCoded());
    EXPECT_LE(column.CellBytes(), kSlots / 4 * 2);
    for (uint32_t slot = 0; slot < kSlots; ++slot)
        ASSERT_EQ(column.Text(slot), slot == 5 ? "" : texts[slot % std::size(texts)]) << slot;
    EXPECT_TRUE(column.IsEmpty(5));
    EXPECT_TRUE(column.IsEmpty(kSlots + 7));
}

// Distinct texts around the widths of a code (3 in 2 bits, 15 in 4, 255 in
// 8) and past the last code, written cell by cell and as runs, over cells
// written before and with shown strings given out: every cell reads back,
// and a shown string follows its cell into the word form.
TEST(CellColumn, CodesWidenAndTurnIntoWordsKeepingEveryCell) {
    for (const size_t distinct : {1u, 3u, 4u, 15u, 16u, 255u, 256u, 600u}) {
        for (const bool asRuns : {false, true}) {
            CCellColumn column;
            std::vector<std::string> expected(2000);
            column.Set(1999, "last");
            expected[1999] = "last";
            const std::string& shown = column.Shown(1999);
            std::vector<std::string> texts;
            for (size_t k = 0; k < 1999; ++k) {
                // Short and long texts; every tenth cell empty.
                const size_t n = k % distinct;
                texts.push_back(k % 10 == 9 ? std::string() : (n % 2 ? "v" : "value number ") + std::to_string(n));
            }
            if (asRuns) {
                for (size_t first = 0; first < texts.size(); first += 97) {
                    const std::vector<std::string_view> run(
                        texts.begin() + static_cast<std::ptrdiff_t>(first),
                        texts.begin() + static_cast<std::ptrdiff_t>(std::min(first + 97, texts.size())));
                    ASSERT_TRUE(column.SetRun(static_cast<uint32_t>(first), run));
                }
            } else {
                for (size_t k = 0; k < texts.size(); ++k) ASSERT_TRUE(column.Set(static_cast<uint32_t>(k), texts[k]));
            }
            std::copy(texts.begin(), texts.end(), expected.begin());
            column.Set(1999, "last again");
            expected[1999] = "last again";
            for (size_t k = 0; k < expected.size(); ++k)
                ASSERT_EQ(column.Text(static_cast<uint32_t>(k)), expected[k])
                    << distinct << " texts, " << (asRuns ? "runs" : "cells") << ", slot " << k;
            EXPECT_EQ(shown, "last again");
            // 255 texts with "last" and "last again" make 257: words.
            EXPECT_EQ(column.IsCoded(), distinct + 2 <= 255) << distinct;
        }
    }
}

// Columns move as a grid's vector of columns grows: a coded column's texts
// and views go along.
TEST(CellColumn, AMovedColumnKeepsItsTexts) {
    std::vector<CCellColumn> columns(1);
    for (uint32_t slot = 0; slot < 100; ++slot) columns[0].Set(slot, slot % 3 ? "a longer text" : "X");
    const std::string_view before = columns[0].Text(1);
    for (int k = 0; k < 50; ++k) columns.emplace_back();  // moves the first column, more than once
    ASSERT_TRUE(columns[0].IsCoded());
    EXPECT_EQ(before.data(), columns[0].Text(1).data());
    for (uint32_t slot = 0; slot < 100; ++slot) ASSERT_EQ(columns[0].Text(slot), slot % 3 ? "a longer text" : "X");
    columns[0].Set(100, "a longer text");  // found again, not given a new code
    EXPECT_EQ(columns[0].Text(100).data(), before.data());
}

}  // namespace
}  // namespace pulsebook
