// The .ssti importer: ";"-separated records of pin values by cycle and of
// register data files by program address.
//
// The whole file is read into entries first, so that a malformed record
// writes nothing. Register entries become one process each, in file order;
// pin entries are grouped by cycle in one pass (a hash from cycle to group),
// and the groups, at most kMaxCycles of them, are written in ascending cycle
// order, each with its entries from the last read back to the first. The
// work is linear in the records, plus the sort of the bounded set of cycles.
#include <algorithm>
#include <climits>
#include <optional>
#include <unordered_map>

#include "files/legacy_import.h"
#include "files/legacy_import_internal.h"
#include "platform/text.h"

namespace pulsebook {

using namespace legacy;

namespace {

constexpr const char* kErrFormat = "Bad Pin/Register based File Format";
constexpr const char* kErrTooManyCycles = "To many Pin Stimulus entries, data truncated, after %d records.";
constexpr std::string_view kPinPrefix = "Pin:";
constexpr std::string_view kSkipped = "*_*";

struct CPinEntry {
    std::string name;
    long long value;
};

struct CRegisterEntry {
    std::string name;  // upper case
    std::string file;
    long long address;
};

struct CCycleGroup {
    long long cycle;
    std::vector<CPinEntry> entries;  // in file order
};

// A program address: hexadecimal after "0x" (in either case), whole decimal otherwise.
std::optional<long long> ReadAddress(std::string_view text, const CNumberFields& numbers) {
    constexpr std::string_view kWhat = "the program address";
    if (!text.starts_with("0x") && !text.starts_with("0X")) return numbers.Whole(kWhat, text);
    const std::string_view digits = text.substr(2);
    long long value = 0;
    bool read = !digits.empty();
    for (size_t i = 0; read && i < digits.size(); ++i) {
        const char c = digits[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        read = digit >= 0 && value <= (LLONG_MAX - digit) / 16;
        if (read) value = value * 16 + digit;
    }
    if (read) return value;
    numbers.Refuse(kWhat, text, "a hexadecimal number after 0x from 0 to 0x7FFFFFFFFFFFFFFF");
    return std::nullopt;
}

std::vector<std::string_view> SplitRecord(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t end = line.find(';', start);
        fields.push_back(
            Trim(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)));
        if (end == std::string_view::npos) return fields;
        start = end + 1;
    }
}

// Everything a file holds, read before anything is written.
class CSstiRecords {
public:
    enum class Outcome { Read, BadRecord, BadNumber };
    Outcome Read(std::string_view line, const CNumberFields& numbers);
    void Write(CConversionRun& run) const;
    bool Truncated() const { return truncated_; }

private:
    void AddPin(long long cycle, CPinEntry entry);

    std::vector<CRegisterEntry> registers_;
    std::vector<CCycleGroup> groups_;  // in order of first appearance
    std::unordered_map<long long, size_t> groupOf_;
    bool truncated_ = false;
};

CSstiRecords::Outcome CSstiRecords::Read(std::string_view line, const CNumberFields& numbers) {
    const auto f = SplitRecord(line);
    if (f.size() < 4 || !IsDecimal(f[0])) return Outcome::BadRecord;
    const bool cycles = f[1] == "Cycles";
    if (!cycles && f[1] != "PC") return Outcome::BadRecord;
    if (f[2] == kSkipped) return Outcome::Read;
    // N pairs must follow the four leading fields; compared without computing 2N.
    const size_t pairsThere = (f.size() - 4) / 2;
    const size_t pairs = static_cast<size_t>(ReadDecimal(f[0]));  // digits only: never negative
    if (pairs > pairsThere) return Outcome::BadRecord;
    if (cycles) {
        const auto c = numbers.Whole("the cycle", f[2]);
        if (!c) return Outcome::BadNumber;
        const long long cycle = *c < 2 ? 0 : *c - 1;
        for (size_t k = 0; k < pairs; ++k) {
            std::string_view name = f[4 + 2 * k];
            if (name.substr(0, kPinPrefix.size()) == kPinPrefix) name.remove_prefix(kPinPrefix.size());
            const auto value = numbers.Whole("the value of " + std::string(name), f[5 + 2 * k]);
            if (!value) return Outcome::BadNumber;
            AddPin(cycle, CPinEntry{std::string(name), *value});
        }
    } else {
        const auto address = ReadAddress(f[2], numbers);
        if (!address) return Outcome::BadNumber;
        for (size_t k = 0; k < pairs; ++k)
            registers_.push_back(CRegisterEntry{AsciiUpper(f[4 + 2 * k]), std::string(f[5 + 2 * k]), *address});
    }
    return Outcome::Read;
}

void CSstiRecords::AddPin(long long cycle, CPinEntry entry) {
    auto it = groupOf_.find(cycle);
    if (it == groupOf_.end()) {
        // Dropped: the cycles are full. Only a dropped entry is a truncation;
        // a file of exactly as many cycles as fit loses nothing.
        if (groups_.size() >= kMaxCycles) {
            truncated_ = true;
            return;
        }
        it = groupOf_.emplace(cycle, groups_.size()).first;
        groups_.push_back(CCycleGroup{cycle, {}});
    }
    groups_[it->second].entries.push_back(std::move(entry));
}

void CSstiRecords::Write(CConversionRun& run) const {
    for (const CRegisterEntry& r : registers_) {
        std::string p = "//Stimulus File\n\tprocess is\n\tbegin\n";
        p += "\t\ttriggerin(\"" + r.file + "\",hex_mode," + r.name + "," + std::to_string(r.address) + ",true);\n";
        p += "\t\twait;\n\tend process;\n";
        run.Pass(p);
    }
    std::vector<const CCycleGroup*> order;
    order.reserve(groups_.size());
    for (const CCycleGroup& g : groups_) order.push_back(&g);
    std::sort(order.begin(), order.end(),
              [](const CCycleGroup* a, const CCycleGroup* b) { return a->cycle < b->cycle; });
    for (const CCycleGroup* g : order) {
        std::string p = "\tprocess is\n\tbegin\n\t\twait for " + std::to_string(g->cycle) + " ic;\n";
        for (auto e = g->entries.rbegin(); e != g->entries.rend(); ++e)
            p += "\t\t" + e->name + " <= '" + std::to_string(e->value) + "';\n";
        p += "\t\twait;\n\tend process;\n";
        run.Pass(p);
    }
}

}  // namespace

bool ImportSsti(CImportContext& context, const std::string& path, size_t suffixAt) {
    auto text = ReadSource(context, path);
    if (!text) {
        Box(context, FillIn(kErrOpeningList, path), MsgIcon::Exclamation, true);
        return false;
    }
    CBoundedLines lines(std::move(*text));
    CSstiRecords records;
    std::string line;
    while (lines.Next(line)) {
        const auto read = records.Read(line, CNumberFields(context, path, lines.LineNumber()));
        if (read == CSstiRecords::Outcome::BadNumber) return false;
        if (read == CSstiRecords::Outcome::BadRecord) {
            Box(context, kErrFormat, MsgIcon::Error, true);
            return false;
        }
    }
    CConversionRun run(context, path, suffixAt);
    records.Write(run);
    if (records.Truncated()) Box(context, FillIn(kErrTooManyCycles, std::to_string(kMaxCycles)), MsgIcon::Error, true);
    return run.Finish();
}

}  // namespace pulsebook
