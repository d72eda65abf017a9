// Name lists: joined text plus an index of its pieces.
//
// Every test here is a text search in disguise: "is '|N|' in the wrapped
// list". Splitting both the list and the needle at "|" turns that search into
// "do the needle's pieces stand in a row among the list's pieces", which a
// hash of the pieces answers without reading the list. A name without "|" is
// one piece, one hash lookup. The data-symbol test ("N|" anywhere) lets the
// needle's first piece be the tail of a list piece; an ordered set of the
// reversed pieces answers "does any piece end with this".
#include "core/name_list.h"

#include <algorithm>

#include "core/module.h"

namespace pulsebook {

std::vector<std::string_view> SplitAtBars(std::string_view text) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (;;) {
        const size_t bar = text.find('|', start);
        if (bar == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
}

// ---- CPieceIndex -----------------------------------------------------------

void CPieceIndex::Clear() {
    texts_.clear();
    startOf_.clear();
    lengthOf_.clear();
    slots_.clear();
    lastAt_.clear();
    countOf_.clear();
    idAt_.clear();
    prevSame_.clear();
}

size_t CPieceIndex::SlotOf(std::string_view piece) const {
    const size_t mask = slots_.size() - 1;
    size_t slot = std::hash<std::string_view>{}(piece)&mask;
    while (slots_[slot] != kNone && TextOf(slots_[slot]) != piece) slot = (slot + 1) & mask;
    return slot;
}

void CPieceIndex::Rehash(size_t slots) {
    slots_.assign(slots, kNone);
    for (uint32_t id = 0; id < lastAt_.size(); ++id) slots_[SlotOf(TextOf(id))] = id;
}

void CPieceIndex::Add(std::string_view text) {
    for (std::string_view piece : SplitAtBars(text)) {
        if (2 * (lastAt_.size() + 1) > slots_.size()) Rehash(std::max<size_t>(16, 2 * slots_.size()));
        const size_t slot = SlotOf(piece);
        if (slots_[slot] == kNone) {
            slots_[slot] = static_cast<uint32_t>(lastAt_.size());
            startOf_.push_back(texts_.size());
            lengthOf_.push_back(piece.size());
            texts_ += piece;
            lastAt_.push_back(kNone);
            countOf_.push_back(0);
        }
        const uint32_t id = slots_[slot];
        const auto pos = static_cast<uint32_t>(idAt_.size());
        idAt_.push_back(id);
        prevSame_.push_back(lastAt_[id]);
        lastAt_[id] = pos;
        ++countOf_[id];
    }
}

uint32_t CPieceIndex::IdOf(std::string_view piece) const { return slots_.empty() ? kNone : slots_[SlotOf(piece)]; }

bool CPieceIndex::IdsOf(std::string_view name, std::vector<uint32_t>& ids) const {
    ids.clear();
    for (std::string_view piece : SplitAtBars(name)) {
        const uint32_t id = IdOf(piece);
        if (id == kNone) return false;
        ids.push_back(id);
    }
    return true;
}

bool CPieceIndex::HasRun(std::string_view name) const {
    if (name.find('|') == std::string_view::npos) return IdOf(name) != kNone;
    std::vector<uint32_t> ids;
    return IdsOf(name, ids) && ForEachRun(ids, [](size_t) { return true; });
}

// ---- CSignalList -----------------------------------------------------------

void CSignalList::Clear() {
    first_.clear();
    joined_.clear();
    items_.clear();
    // The empty joined text still has one (empty) piece between the wrapping bars.
    pieces_.Clear();
    pieces_.Add({});
}

void CSignalList::Append(std::string_view name) {
    if (items_.empty()) {
        first_ = name;
        pieces_.Clear();
    } else {
        joined_ += '|';
    }
    joined_ += name;
    items_.emplace_back(name);
    pieces_.Add(name);
}

// ---- CSymbolList -----------------------------------------------------------

void CSymbolList::Clear() {
    joined_.assign(1, '|');  // not = "|": a false -Wrestrict of GCC 12 at -O2
    items_.clear();
    pieces_.Clear();
    reversedPieces_.clear();
    reversedReady_ = false;
    sorted_.reset();
}

const CSharedItems& CSymbolList::SortedItems() const {
    if (!sorted_) sorted_ = MakeSharedItems(items_, true);
    return sorted_;
}

void CSymbolList::Append(std::string_view name) {
    sorted_.reset();
    joined_ += name;
    joined_ += '|';
    items_.emplace_back(name);
    pieces_.Add(name);
    reversedReady_ = false;
}

bool CSymbolList::HasPieceEndingWith(std::string_view tail) const {
    if (!reversedReady_) {
        reversedPieces_.clear();
        for (const std::string& item : items_)
            for (std::string_view piece : SplitAtBars(item)) reversedPieces_.emplace_back(piece.rbegin(), piece.rend());
        std::sort(reversedPieces_.begin(), reversedPieces_.end());
        reversedPieces_.erase(std::unique(reversedPieces_.begin(), reversedPieces_.end()), reversedPieces_.end());
        reversedReady_ = true;
    }
    const std::string reversed(tail.rbegin(), tail.rend());
    auto it = std::lower_bound(reversedPieces_.begin(), reversedPieces_.end(), reversed);
    return it != reversedPieces_.end() && it->starts_with(reversed);
}

bool CSymbolList::HeadFits(size_t start, std::string_view head) const {
    return start == 0 ? head.empty() : pieces_.PieceAt(start - 1).ends_with(head);
}

// The searched text is joined + "|": "|", the pieces P0..Pn-1 each followed
// by "|", and one more empty piece E before the final "|". The needle
// "Q0|Q1|..|Qm|" matches where Q1..Qm stand in a row (E may be the last of
// them) and Q0 is the tail of the piece before the row.
bool CSymbolList::MatchesSuffix(std::string_view name) const {
    const size_t bar = name.find('|');
    if (bar == std::string_view::npos) return name.empty() || HasPieceEndingWith(name);

    const std::string_view head = name.substr(0, bar);
    const std::string_view rest = name.substr(bar + 1);
    std::vector<uint32_t> ids;
    if (pieces_.IdsOf(rest, ids) && pieces_.ForEachRun(ids, [&](size_t start) { return HeadFits(start, head); }))
        return true;

    // A row whose last piece is E: the needle ends with "||" and its other
    // pieces are the list's last ones.
    const std::vector<std::string_view> row = SplitAtBars(rest);
    const size_t n = pieces_.Size();
    if (!row.back().empty() || row.size() > n + 1) return false;
    const size_t start = n + 1 - row.size();
    for (size_t t = 0; t + 1 < row.size(); ++t)
        if (pieces_.PieceAt(start + t) != row[t]) return false;
    return HeadFits(start, head);
}

// ---- CCombinedList ---------------------------------------------------------

void CCombinedList::Build(const CSignalList& registers, const CSymbolList& dataSymbols) {
    std::string text = "|" + registers.Joined();
    std::string first = first_;
    if (dataSymbols.Count() > 0) {
        text += '|';
        text += kSeparatorItem;
        text += dataSymbols.Joined();
        first = registers.First();
    }
    Assign(std::move(first), std::move(text));
}

void CCombinedList::Assign(std::string first, std::string text) {
    first_ = std::move(first);
    text_ = std::move(text);
    pieces_.Clear();
    pieces_.Add(text_);
}

}  // namespace pulsebook
