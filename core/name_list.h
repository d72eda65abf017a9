#pragma once
// The name lists the component shares with every sheet and dialog.
//
// A list is kept as the joined text the system shows and stores (it is also a
// drop-down list string) together with a hash index of its items, so a
// membership test costs the same however long the list is.
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace pulsebook {

// Transparent hashing so lookups take string_view without a copy.
struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
using StringSet = std::unordered_set<std::string, StringHash, std::equal_to<>>;

// A signal list: the first name kept apart and all names joined with "|"
// ("RA0|RA1|RA2", no "|" before the first or after the last).
class CSignalList {
public:
    void Clear();
    void Append(std::string_view name);

    const std::string& First() const { return first_; }
    const std::string& Joined() const { return joined_; }
    const std::vector<std::string>& Items() const { return items_; }
    bool Empty() const { return items_.empty(); }
    // Whole-item membership, as a search for "|name|" in "|" + joined + "|".
    bool Contains(std::string_view name) const;

private:
    std::string first_;
    std::string joined_;
    std::vector<std::string> items_;
    StringSet index_;
};

// A program symbol list: "|" followed by every name and a "|" ("|main|loop|").
class CSymbolList {
public:
    CSymbolList() { Clear(); }
    void Clear();
    void Append(std::string_view name);

    const std::string& Joined() const { return joined_; }
    const std::vector<std::string>& Items() const { return items_; }
    size_t Count() const { return items_.size(); }
    bool Contains(std::string_view name) const;

private:
    std::string joined_;
    std::vector<std::string> items_;
    StringSet index_;
};

// A list offered in a register column: a list string plus its default item.
struct CCombinedList {
    std::string first;
    std::string text;
};

}  // namespace pulsebook
