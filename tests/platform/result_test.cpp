// Result<T>: a value or the error that says why, and what reading the wrong
// side of one does.
#include "platform/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace pulsebook {
namespace {

// An odd number fails with its own digits in the message: 7 gives "7 is odd", while 8 gives the
// value 4.
Result<int> Half(int n) {
    if (n % 2 != 0) return MakeError(std::to_string(n) + " is odd");
    return n / 2;
}

Result<void> Even(int n) {
    if (n % 2 != 0) return MakeError(std::to_string(n) + " is odd");
    // Success has no value to carry, so empty braces stand for it.
    return {};
}

TEST(Result, HoldsTheValueOrTheErrorThatSaysWhy) {
    const Result<int> half = Half(8);
    ASSERT_TRUE(half.has_value());
    EXPECT_TRUE(half);
    EXPECT_EQ(half.value(), 4);
    EXPECT_EQ(*half, 4);
    EXPECT_EQ(half.value_or(-1), 4);
    EXPECT_TRUE(half == 4);
    EXPECT_FALSE(half == 5);

    const Result<int> odd = Half(7);
    EXPECT_FALSE(odd.has_value());
    EXPECT_FALSE(odd);
    EXPECT_EQ(odd.error(), Error{"7 is odd"});
    EXPECT_EQ(odd.value_or(-1), -1);
    // A failure equals no plain value, not even the number it was made from.
    EXPECT_FALSE(odd == 7);

    EXPECT_TRUE(Even(2));
    EXPECT_NO_THROW(Even(2).value());
    const Result<void> no = Even(3);
    EXPECT_FALSE(no.has_value());
    EXPECT_EQ(no.error().message, "3 is odd");
}

TEST(Result, AValueThatCanOnlyMoveIsMovedOut) {
    Result<std::unique_ptr<std::string>> held = std::make_unique<std::string>("bytes");
    ASSERT_TRUE(held);
    EXPECT_EQ(**held, "bytes");
    EXPECT_EQ(held->get()->size(), 5u);
    // A unique_ptr cannot be copied, so the result must be an rvalue here for value() to hand the
    // pointer over.
    std::unique_ptr<std::string> taken = std::move(held).value();
    EXPECT_EQ(*taken, "bytes");

    Result<std::string> text = std::string(1000, 'x');
    const std::string moved = std::move(text).value_or("");
    EXPECT_EQ(moved.size(), 1000u);
}

TEST(Result, ReadingTheSideThatIsNotThereThrowsAndNamesTheReason) {
    const Result<int> odd = Half(7);
    try {
        (void)odd.value();
        // Reached only when value() returns; without it a read that does not throw would pass
        // unnoticed.
        ADD_FAILURE() << "the value of a failure was read";
    } catch (const BadResultAccess& e) {
        EXPECT_EQ(std::string(e.what()), "the value of a failed result was read: 7 is odd");
    }
    // Dereferencing is checked just as value() is, so a failure throws here instead of giving a
    // stale int.
    EXPECT_THROW((void)*odd, BadResultAccess);
    EXPECT_THROW(Even(5).value(), BadResultAccess);
    // The check works both ways: Half(2) holds 1, so there is no error to read.
    EXPECT_THROW((void)Half(2).error(), BadResultAccess);
    EXPECT_THROW((void)Even(2).error(), BadResultAccess);
}

TEST(Result, ErrorsOfAnotherTypeCarryWhatTheyHold) {
    struct Where {
        int line = 0, column = 0;
    };
    const Result<std::string, Where> parsed = Unexpected(Where{3, 14});
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().line, 3);
    EXPECT_EQ(parsed.error().column, 14);
    try {
        (void)parsed.value();
        ADD_FAILURE();
    } catch (const BadResultAccess& e) {
        // The message ends before the colon and reason that an Error adds, since a Where has only
        // numbers and no message text.
        EXPECT_EQ(std::string(e.what()), "the value of a failed result was read");
    }
}

}  // namespace
}  // namespace pulsebook
