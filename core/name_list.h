#pragma once
// The name lists the component shares with every sheet and dialog.
//
// A list is kept as the joined text the system shows and stores (it is also a
// drop-down list string) together with an index of its pieces, so a
// membership test costs about the same however long the list is.
//
// Membership is decided on whole items: a name N is an item of a list when
// "|" + N + "|" occurs in the list text wrapped as the list kind says. The
// joined text cannot tell a name that holds "|" from two neighbouring names,
// nor an empty name from an empty list, so the index does not try either:
// it answers exactly what the text search would, in every case.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/ui/controls.h"

namespace pulsebook {

// Transparent hashing so lookups take string_view without a copy.
struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
using StringSet = std::unordered_set<std::string, StringHash, std::equal_to<>>;

// The texts between the "|" of `text`, in order: every "|" ends one piece, so
// "" is one empty piece and "a|" is "a" and an empty piece. Callers that read
// a trailing "|" or empty items differently drop those pieces themselves.
std::vector<std::string_view> SplitAtBars(std::string_view text);

// The pieces of a "|"-separated text in order (the texts between two "|"),
// indexed so that a run of pieces is found without scanning the text.
//
// A needle "|Q0|...|Qm|" occurs in "|P0|...|Pk|" exactly when Q0..Qm equal a
// run of neighbouring pieces, because both sides hold no "|" inside a piece.
class CPieceIndex {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    void Clear();
    // Appends the pieces of `text` split at every "|" (an empty text is one empty piece).
    void Add(std::string_view text);

    size_t Size() const { return idAt_.size(); }
    // Valid until the next Add.
    std::string_view PieceAt(size_t pos) const { return TextOf(idAt_[pos]); }
    // True when "|" + name + "|" occurs in "|" + pieces joined with "|" + "|".
    bool HasRun(std::string_view name) const;
    // Calls `found(start)` for each position where the pieces `ids` stand in a
    // row, until it returns true; true when it did. Ids come from IdOf.
    template <class Found>
    bool ForEachRun(const std::vector<uint32_t>& ids, Found found) const;
    uint32_t IdOf(std::string_view piece) const;
    // The ids of the pieces of `name` split at "|"; false when one is in no position.
    bool IdsOf(std::string_view name, std::vector<uint32_t>& ids) const;

private:
    std::string_view TextOf(uint32_t id) const { return std::string_view(texts_).substr(startOf_[id], lengthOf_[id]); }
    // The slot holding `piece`, or the empty one where it would go.
    size_t SlotOf(std::string_view piece) const;
    void Rehash(size_t slots);

    // Every distinct piece once, one after another, and the ids in an
    // open-addressed table at most half full: a list of many names costs no
    // allocation per name.
    std::string texts_;
    std::vector<size_t> startOf_;     // id -> where its text starts
    std::vector<size_t> lengthOf_;    // id -> its text's length
    std::vector<uint32_t> slots_;     // ids by the hash of their text, kNone where free
    std::vector<uint32_t> lastAt_;    // id -> its last position
    std::vector<uint32_t> countOf_;   // id -> how many positions hold it
    std::vector<uint32_t> idAt_;      // position -> id
    std::vector<uint32_t> prevSame_;  // position -> previous position of the same id
};

// A signal list: the first name kept apart and all names joined with "|"
// ("RA0|RA1|RA2", no "|" before the first or after the last). An item is a
// name N for which "|" + N + "|" occurs in "|" + joined + "|"; so the empty
// name is an item of an empty list, whose joined text is empty.
class CSignalList {
public:
    CSignalList() { Clear(); }
    void Clear();
    void Append(std::string_view name);

    const std::string& First() const { return first_; }
    const std::string& Joined() const { return joined_; }
    const std::vector<std::string>& Items() const { return items_; }
    bool Empty() const { return items_.empty(); }
    bool Contains(std::string_view name) const { return pieces_.HasRun(name); }

private:
    std::string first_;
    std::string joined_;
    std::vector<std::string> items_;
    CPieceIndex pieces_;
};

// A program symbol list: "|" followed by every name and a "|" ("|main|loop|").
// An item is a name N for which "|" + N + "|" occurs in the joined text.
class CSymbolList {
public:
    CSymbolList() { Clear(); }
    void Clear();
    void Append(std::string_view name);

    const std::string& Joined() const { return joined_; }
    const std::vector<std::string>& Items() const { return items_; }
    size_t Count() const { return items_.size(); }
    // The items in a sorted drop-down's order, sorted on the first ask after a
    // change and shared by every drop-down that offers them.
    const CSharedItems& SortedItems() const;
    bool Contains(std::string_view name) const { return pieces_.HasRun(name); }
    // The looser data-symbol test: true when name + "|" occurs in joined + "|",
    // so also for a symbol that merely ends with the name ("nt" in "count").
    bool MatchesSuffix(std::string_view name) const;

private:
    bool HasPieceEndingWith(std::string_view tail) const;
    // The piece before position `start` ends with `head`; before the first
    // piece stands only the list's leading "|", which only an empty head fits.
    bool HeadFits(size_t start, std::string_view head) const;

    std::string joined_;
    std::vector<std::string> items_;
    CPieceIndex pieces_;
    // Every distinct piece reversed, sorted: the pieces ending in T are those
    // whose reversed text starts with T reversed, a range of this list. Made
    // on the first ask after a change, so a start-up with a big program does
    // not sort the names a second time.
    mutable std::vector<std::string> reversedPieces_;
    mutable bool reversedReady_ = false;
    mutable CSharedItems sorted_;
};

// A list offered in a register column: a list string plus its default item.
// Its text is searched as a signal list is ("|" + text + "|").
class CCombinedList {
public:
    CCombinedList() { Clear(); }
    // "|" + the registers' joined text and, when the program has data symbols,
    // "|" + "---------" + the data-symbol list. The default item becomes the
    // registers' first name only when there are data symbols; otherwise it
    // stays as it was.
    void Build(const CSignalList& registers, const CSymbolList& dataSymbols);
    void Assign(std::string first, std::string text);
    void Clear() { Assign({}, {}); }

    const std::string& First() const { return first_; }
    const std::string& Joined() const { return text_; }
    bool Contains(std::string_view name) const { return pieces_.HasRun(name); }

private:
    std::string first_;
    std::string text_;
    CPieceIndex pieces_;
};

// ---- template members --------------------------------------------------

template <class Found>
bool CPieceIndex::ForEachRun(const std::vector<uint32_t>& ids, Found found) const {
    if (ids.empty() || ids.size() > idAt_.size()) return false;
    // Walk the positions of the rarest piece of the run and check its neighbours.
    size_t anchor = 0;
    for (size_t j = 1; j < ids.size(); ++j)
        if (countOf_[ids[j]] < countOf_[ids[anchor]]) anchor = j;
    for (uint32_t p = lastAt_[ids[anchor]]; p != kNone && p >= anchor; p = prevSame_[p]) {
        const size_t start = p - anchor;
        if (start + ids.size() > idAt_.size()) continue;
        bool match = true;
        for (size_t t = 0; t < ids.size() && match; ++t) match = idAt_[start + t] == ids[t];
        if (match && found(start)) return true;
    }
    return false;
}

}  // namespace pulsebook
