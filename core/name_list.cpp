// Name lists: joined text plus a hash index.
//
// The joined text is a plain "|"-separated string, so a name that itself holds
// "|" cannot be told apart from two names there. The index answers exactly as
// the whole-item search in the joined text would, so both views always agree:
// an item is found when "|" + name + "|" occurs in "|" + joined + "|".
#include "core/name_list.h"

namespace pulsebook {

namespace {
// Every piece between two "|" of the joined text is findable, so a name that
// holds "|" is indexed by its pieces as well as whole. A query that holds "|"
// and is not indexed falls back to the text search (such names are rare).
void IndexName(StringSet& index, std::string_view name) {
    index.emplace(name);
    size_t start = 0;
    for (;;) {
        size_t bar = name.find('|', start);
        index.emplace(name.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
}
}  // namespace

void CSignalList::Clear() {
    first_.clear();
    joined_.clear();
    items_.clear();
    index_.clear();
}

void CSignalList::Append(std::string_view name) {
    if (items_.empty())
        first_ = name;
    else
        joined_ += '|';
    joined_ += name;
    items_.emplace_back(name);
    IndexName(index_, name);
}

bool CSignalList::Contains(std::string_view name) const {
    if (items_.empty()) return false;
    if (index_.find(name) != index_.end()) return true;
    // A name with "|" can still match a run of neighbouring items.
    if (name.find('|') == std::string_view::npos) return false;
    std::string hay = "|" + joined_ + "|";
    std::string needle = "|" + std::string(name) + "|";
    return hay.find(needle) != std::string::npos;
}

void CSymbolList::Clear() {
    joined_ = "|";
    items_.clear();
    index_.clear();
}

void CSymbolList::Append(std::string_view name) {
    joined_ += name;
    joined_ += '|';
    items_.emplace_back(name);
    IndexName(index_, name);
}

bool CSymbolList::Contains(std::string_view name) const {
    if (index_.find(name) != index_.end()) return true;
    if (name.find('|') == std::string_view::npos) return false;
    return joined_.find("|" + std::string(name) + "|") != std::string::npos;
}

}  // namespace pulsebook
