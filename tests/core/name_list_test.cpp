// The list indexes must answer exactly as a search in the joined text, so the
// main test here compares them with that search on many generated lists
// whose names are made of the awkward parts: empty names, "|" inside names,
// names that are tails of others.
#include "core/name_list.h"

#include <gtest/gtest.h>

#include <random>

namespace pulsebook {
namespace {

bool TextHas(const std::string& text, const std::string& needle) { return text.find(needle) != std::string::npos; }

// The rules as the joined texts define them.
bool SignalRule(const CSignalList& l, const std::string& n) { return TextHas("|" + l.Joined() + "|", "|" + n + "|"); }
bool SymbolRule(const CSymbolList& l, const std::string& n) { return TextHas(l.Joined(), "|" + n + "|"); }
bool SuffixRule(const CSymbolList& l, const std::string& n) { return TextHas(l.Joined() + "|", n + "|"); }
bool CombinedRule(const CCombinedList& l, const std::string& n) {
    return TextHas("|" + l.Joined() + "|", "|" + n + "|");
}

const std::vector<std::string> kParts = {"", "a", "b", "ab", "ba", "|", "a|", "|b", "a|b", "||", "aab"};

std::string RandomName(std::mt19937& rng) {
    std::string name;
    const int parts = std::uniform_int_distribution<int>(0, 3)(rng);
    for (int i = 0; i < parts; ++i) name += kParts[std::uniform_int_distribution<size_t>(0, kParts.size() - 1)(rng)];
    return name;
}

TEST(NameList, IndexesAgreeWithTheTextSearchOnGeneratedLists) {
    std::mt19937 rng(20240611);
    for (int round = 0; round < 400; ++round) {
        CSignalList signals;
        CSymbolList symbols;
        const int count = std::uniform_int_distribution<int>(0, 5)(rng);
        for (int i = 0; i < count; ++i) {
            const std::string name = RandomName(rng);
            signals.Append(name);
            symbols.Append(name);
        }
        CCombinedList combined;
        combined.Build(signals, symbols);
        for (int q = 0; q < 40; ++q) {
            const std::string n = RandomName(rng);
            SCOPED_TRACE("signals \"" + signals.Joined() + "\" symbols \"" + symbols.Joined() + "\" name \"" + n +
                         "\"");
            EXPECT_EQ(signals.Contains(n), SignalRule(signals, n));
            EXPECT_EQ(symbols.Contains(n), SymbolRule(symbols, n));
            EXPECT_EQ(symbols.MatchesSuffix(n), SuffixRule(symbols, n));
            EXPECT_EQ(combined.Contains(n), CombinedRule(combined, n));
        }
    }
}

struct ListCase {
    std::vector<std::string> names;
    std::string query;
    bool signal, symbol, suffix;
};

// The cases the generated lists are most likely to miss, named for review.
TEST(NameList, EdgeCasesOfTheWholeItemRule) {
    const std::vector<ListCase> cases = {
        {{}, "", true, false, true},  // an empty signal list is one empty item
        {{}, "a", false, false, false},
        {{}, "|", false, false, true},          // "||" is the whole searched symbol text
        {{"count"}, "nt", false, false, true},  // the looser test matches tails
        {{"count"}, "cou", false, false, false},
        {{"count", "x"}, "nt|x", false, false, true},
        {{"a", "b"}, "a|b", true, true, true},  // two neighbours read as one name
        {{"a", "b"}, "b|a", false, false, false},
        {{"a|b"}, "b", true, true, true},        // a name holding "|" is two pieces
        {{"a", "b"}, "b|", false, false, true},  // the extra "|" after the last symbol
        {{"a", "b"}, "a|", false, false, false},
        {{"ab", ""}, "b|", false, false, true},
        {{"a", ""}, "", true, true, true},
        {{"a"}, "", false, false, true},
    };
    for (const auto& c : cases) {
        CSignalList signals;
        CSymbolList symbols;
        for (const auto& n : c.names) {
            signals.Append(n);
            symbols.Append(n);
        }
        SCOPED_TRACE("symbols \"" + symbols.Joined() + "\" query \"" + c.query + "\"");
        EXPECT_EQ(signals.Contains(c.query), c.signal);
        EXPECT_EQ(symbols.Contains(c.query), c.symbol);
        EXPECT_EQ(symbols.MatchesSuffix(c.query), c.suffix);
    }
}

TEST(NameList, ClearForgetsTheIndexAsWellAsTheText) {
    CSignalList signals;
    CSymbolList symbols;
    for (const char* n : {"RA0", "count"}) {
        signals.Append(n);
        symbols.Append(n);
    }
    signals.Clear();
    symbols.Clear();
    EXPECT_FALSE(signals.Contains("RA0"));
    EXPECT_TRUE(signals.Contains(""));
    EXPECT_FALSE(symbols.Contains("count"));
    EXPECT_FALSE(symbols.MatchesSuffix("nt"));
    signals.Append("RB0");
    EXPECT_EQ(signals.First(), "RB0");
    EXPECT_FALSE(signals.Contains(""));
}

TEST(NameList, CopiesOutliveTheirOriginals) {
    CSymbolList copy;
    CCombinedList combinedCopy;
    {
        CSymbolList original;
        original.Append("count");
        original.Append("a|b");
        CSignalList registers;
        registers.Append("PORTB");
        CCombinedList combined;
        combined.Build(registers, original);
        copy = original;
        combinedCopy = combined;
        original.Append("later");
    }
    EXPECT_TRUE(copy.Contains("count|a"));
    EXPECT_TRUE(copy.MatchesSuffix("nt|a"));
    EXPECT_FALSE(copy.Contains("later"));
    EXPECT_TRUE(combinedCopy.Contains("PORTB|---------|count"));
}

TEST(NameList, CombinedListKeepsItsDefaultWithoutDataSymbols) {
    CSignalList registers;
    registers.Append("RCREG");
    registers.Append("PORTB");
    CSymbolList data;
    CCombinedList combined;

    combined.Build(registers, data);
    EXPECT_EQ(combined.Joined(), "|RCREG|PORTB");
    EXPECT_EQ(combined.First(), "");

    data.Append("count");
    combined.Build(registers, data);
    EXPECT_EQ(combined.Joined(), "|RCREG|PORTB|---------|count|");
    EXPECT_EQ(combined.First(), "RCREG");
    EXPECT_TRUE(combined.Contains("---------"));
    EXPECT_TRUE(combined.Contains("count"));

    data.Clear();
    registers.Clear();
    registers.Append("TXREG");
    combined.Build(registers, data);
    EXPECT_EQ(combined.First(), "RCREG");  // stays as it was
    EXPECT_FALSE(combined.Contains("count"));
}

}  // namespace
}  // namespace pulsebook
