// Membership tests against large symbol tables: the indexed lists against
// the search in the joined text that they replace. Run with
// --benchmark_filter=Text|Index to compare one pair, or as it is for all.
//
// Every case cycles through the same queries: half of them names of the
// table spread over it, half names it does not hold (the text search's worst
// case, a full scan). Arguments are the table's length, to show that the
// indexed cost does not grow with it.
#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/labels.h"
#include "core/module.h"

namespace pulsebook {
namespace {

constexpr size_t kQueries = 1024;

// Names shaped like a program's: prefixes, words and counters of mixed length.
std::vector<std::string> SymbolNames(size_t count) {
    static const char* const kWords[] = {"adc",   "buffer", "count", "rx",  "tx",   "uart",   "timer", "flag",
                                         "state", "index",  "value", "isr", "main", "config", "temp",  "spi"};
    std::mt19937 rng(7);
    std::uniform_int_distribution<size_t> word(0, std::size(kWords) - 1);
    std::vector<std::string> names;
    names.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        std::string name = (i % 3 == 0) ? "g_" : (i % 3 == 1) ? "s_" : "";
        name += kWords[word(rng)];
        name += '_';
        name += kWords[word(rng)];
        name += std::to_string(i);
        names.push_back(std::move(name));
    }
    return names;
}

struct CTable {
    CModule module;
    std::vector<std::string> hits;  // whole names, or tails of names for the suffix test
    std::vector<std::string> misses;
    std::string symbolText;  // the data-symbol list followed by "|", as the looser test searches it
    std::string signalText;  // the signal list wrapped in "|"
};

const CTable& Table(size_t count) {
    static std::map<size_t, CTable> tables;
    auto it = tables.find(count);
    if (it != tables.end()) return it->second;
    CTable& t = tables[count];
    const auto names = SymbolNames(count);
    for (const auto& n : names) {
        t.module.dataSymbols.Append(n);
        t.module.codeSymbols.Append(n);
        t.module.signalLists[kKindSfr].Append(n);
    }
    std::mt19937 rng(11);
    std::uniform_int_distribution<size_t> pick(0, names.size() - 1);
    for (size_t i = 0; i < kQueries / 2; ++i) {
        t.hits.push_back(names[pick(rng)]);
        t.misses.push_back("no_such_" + std::to_string(i));
    }
    t.symbolText = t.module.dataSymbols.Joined() + "|";
    t.signalText = "|" + t.module.Signals(kKindSfr).Joined() + "|";
    return t;
}

// Alternates hits and misses so both kinds weigh the same.
template <class Test>
void Run(benchmark::State& state, bool tails, Test test) {
    const CTable& t = Table(static_cast<size_t>(state.range(0)));
    std::vector<std::string> queries;
    for (size_t i = 0; i < t.hits.size(); ++i) {
        queries.push_back(tails ? t.hits[i].substr(t.hits[i].size() / 2) : t.hits[i]);
        queries.push_back(t.misses[i]);
    }
    size_t i = 0, found = 0;
    for (auto _ : state) {
        found += test(t, queries[i]) ? 1 : 0;
        i = (i + 1) % queries.size();
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// ---- indexed lists ----

void IsDataSymbol_Index(benchmark::State& s) {
    Run(s, false, [](const CTable& t, const std::string& q) { return IsDataSymbol(t.module, q); });
}
void IsCodeSymbol_Index(benchmark::State& s) {
    Run(s, false, [](const CTable& t, const std::string& q) { return IsCodeSymbol(t.module, q); });
}
void IsSignalOfKind_Index(benchmark::State& s) {
    Run(s, false, [](const CTable& t, const std::string& q) { return IsSignalOfKind(t.module, q, kKindSfr); });
}
void MatchesDataSymbol_Index(benchmark::State& s) {
    Run(s, true, [](const CTable& t, const std::string& q) { return MatchesDataSymbol(t.module, q); });
}

// ---- the joined-text searches they replace ----

void IsDataSymbol_Text(benchmark::State& s) {
    Run(s, false, [](const CTable& t, const std::string& q) {
        return t.module.dataSymbols.Joined().find("|" + q + "|") != std::string::npos;
    });
}
void IsSignalOfKind_Text(benchmark::State& s) {
    Run(s, false,
        [](const CTable& t, const std::string& q) { return t.signalText.find("|" + q + "|") != std::string::npos; });
}
void MatchesDataSymbol_Text(benchmark::State& s) {
    Run(s, true, [](const CTable& t, const std::string& q) { return t.symbolText.find(q + "|") != std::string::npos; });
}

// ---- building the lists ----

void BuildSymbolList(benchmark::State& state) {
    const auto names = SymbolNames(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        CSymbolList list;
        for (const auto& n : names) list.Append(n);
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * names.size()));
}

BENCHMARK(IsDataSymbol_Index)->Arg(500)->Arg(5000)->Arg(50000);
BENCHMARK(IsCodeSymbol_Index)->Arg(50000);
BENCHMARK(IsSignalOfKind_Index)->Arg(50000);
BENCHMARK(MatchesDataSymbol_Index)->Arg(500)->Arg(5000)->Arg(50000);
BENCHMARK(IsDataSymbol_Text)->Arg(500)->Arg(50000);
BENCHMARK(IsSignalOfKind_Text)->Arg(50000);
BENCHMARK(MatchesDataSymbol_Text)->Arg(500)->Arg(50000);
BENCHMARK(BuildSymbolList)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pulsebook
