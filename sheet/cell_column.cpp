// The column's cells in the coded form: codes of bits_ bits packed low bits
// first into bytes, so that no code straddles two bytes; code k stands for
// palette_[k - 1] and 0 for the empty text. A text given a code keeps it
// while the column stays coded: when the 255 codes are used up the column
// turns into the word form.
//
// The word form: a vector of four-byte words by slot. A word holds its
// kind in its first byte's two low bits; an inline text keeps its length in
// the next two bits and its bytes in the other three bytes; a stored text
// keeps a 30-bit word offset into the store, its top six bits in the first
// byte and the rest in the other three. The store is append-only: a text
// written over a longer one reuses its place, anything else goes to the end,
// and the store is compacted when more than half of it is unreachable.
#include "sheet/cell_column.h"

#include <algorithm>
#include <cstring>

namespace pulsebook {

namespace {

const std::string kNoText;
constexpr uint32_t kMaxStoreWords = uint32_t{1} << 30;
// Below this many unreachable words the store is not worth compacting.
constexpr size_t kCompactAfter = 16 * 1024;

uint32_t WordsFor(size_t bytes) { return static_cast<uint32_t>(1 + (bytes + 3) / 4); }

}  // namespace

// ---------------------------------------------------------------- both forms

bool CCellColumn::Set(uint32_t slot, std::string_view text) {
    if (!shown_.empty())
        if (auto it = shown_.find(slot); it != shown_.end()) it->second.assign(text);
    if (coded_) {
        const unsigned code = CodeOf(text);
        if (code < kMaxCodes) {
            PutCode(slot, code);
            return true;
        }
        ToWords();
    }
    return SetWord(slot, text);
}

bool CCellColumn::SetRun(uint32_t first, std::span<const std::string_view> texts) {
    if (texts.empty()) return true;
    if (coded_) {
        // The codes first: a text past the last code turns the column into
        // words before any cell of the run is written.
        std::vector<unsigned char> codes(texts.size());
        unsigned widest = 0;
        for (size_t k = 0; k < texts.size() && coded_; ++k) {
            const unsigned code = CodeOf(texts[k]);
            if (code == kMaxCodes) ToWords();
            codes[k] = static_cast<unsigned char>(code);
            widest = std::max(widest, code);
        }
        if (coded_) {
            while (widest >= (1u << bits_)) Widen(bits_ * 2);
            const size_t end = (static_cast<size_t>(first) + texts.size()) * bits_;
            if (codes_.size() * 8 < end) codes_.resize((end + 7) / 8);
            for (size_t k = 0; k < codes.size(); ++k) PutCode(first + static_cast<uint32_t>(k), codes[k]);
            UpdateShown(first, texts);
            return true;
        }
    }
    if (!SetWordRun(first, texts)) return false;
    UpdateShown(first, texts);
    return true;
}

void CCellColumn::UpdateShown(uint32_t first, std::span<const std::string_view> texts) {
    // Strings given out for these cells show their new texts.
    if (shown_.empty()) return;
    const size_t end = first + texts.size();
    for (auto& [slot, shown] : shown_)
        if (slot >= first && slot < end) shown.assign(texts[slot - first]);
}

void CCellColumn::Reserve(uint32_t slots) {
    if (coded_)
        codes_.reserve((static_cast<size_t>(slots) * bits_ + 7) / 8);
    else
        words_.reserve(slots);
}

size_t CCellColumn::StoreBytes() const {
    if (!coded_) return store_.size() * sizeof(uint32_t);
    size_t bytes = 0;
    for (const auto& text : palette_) bytes += text->size();
    return bytes;
}

// ---------------------------------------------------------------- the coded form

uint32_t CCellColumn::ShortKey(std::string_view text) {
    // Never 0 (a text of one byte or more): 0 marks a free place.
    uint32_t key = static_cast<uint32_t>(text.size());
    for (size_t k = 0; k < text.size(); ++k)
        key |= static_cast<uint32_t>(static_cast<unsigned char>(text[k])) << (8 * (k + 1));
    return key;
}

unsigned CCellColumn::CodeOf(std::string_view text) {
    if (text.empty()) return 0;
    if (text.size() <= kInlineMax) {
        // A short text is looked up by its bytes, taken as one number.
        const uint32_t key = ShortKey(text);
        if (key == lastShortKey_) return lastShortCode_;
        if (shortKeys_.empty()) {
            shortKeys_.assign(kShortPlaces, 0);
            shortCodes_.assign(kShortPlaces, 0);
        }
        size_t at = ShortPlace(key);
        for (; shortKeys_[at] != 0; at = (at + 1) % kShortPlaces)
            if (shortKeys_[at] == key) {
                lastShortKey_ = key;
                return lastShortCode_ = shortCodes_[at];
            }
        const unsigned code = AddText(text);
        if (code == kMaxCodes) return code;
        shortKeys_[at] = key;
        shortCodes_[at] = static_cast<unsigned char>(code);
        return code;
    }
    // A few longer texts are looked through faster than looked up.
    constexpr size_t kScanned = 16;
    if (longTexts_ <= kScanned) {
        for (size_t k = 1; k < views_.size(); ++k)
            if (views_[k] == text) return static_cast<unsigned>(k);
    } else if (const auto it = codeOf_.find(text); it != codeOf_.end()) {
        return it->second;
    }
    const unsigned code = AddText(text);
    if (code == kMaxCodes) return code;
    ++longTexts_;
    codeOf_.emplace(views_[code], static_cast<unsigned char>(code));
    return code;
}

unsigned CCellColumn::AddText(std::string_view text) {
    if (palette_.size() + 1 >= kMaxCodes) return kMaxCodes;
    palette_.push_back(std::make_unique<const std::string>(text));
    views_.push_back(*palette_.back());
    return static_cast<unsigned>(palette_.size());
}

void CCellColumn::PutCode(uint32_t slot, unsigned code) {
    while (code >= (1u << bits_)) Widen(bits_ * 2);
    const size_t bit = static_cast<size_t>(slot) * bits_;
    if ((bit >> 3) >= codes_.size()) {
        if (code == 0) return;
        codes_.resize((bit >> 3) + 1);
    }
    const unsigned mask = ((1u << bits_) - 1) << (bit & 7);
    unsigned char& byte = codes_[bit >> 3];
    byte = static_cast<unsigned char>((byte & ~mask) | (code << (bit & 7)));
}

void CCellColumn::Widen(unsigned bits) {
    const size_t cells = codes_.size() * 8 / bits_;
    std::vector<unsigned char> wider((cells * bits + 7) / 8);
    for (size_t slot = 0; slot < cells; ++slot) {
        const size_t from = slot * bits_, to = slot * bits;
        const unsigned code = (codes_[from >> 3] >> (from & 7)) & ((1u << bits_) - 1);
        wider[to >> 3] = static_cast<unsigned char>(wider[to >> 3] | code << (to & 7));
    }
    codes_.swap(wider);
    bits_ = bits;
}

void CCellColumn::ToWords() {
    const size_t cells = codes_.size() * 8 / bits_;
    std::vector<unsigned char> codes;
    codes.swap(codes_);
    // The texts stay where they are: the views stay valid.
    const std::vector<std::unique_ptr<const std::string>> palette = std::move(palette_);
    const std::vector<std::string_view> views = std::move(views_);
    const unsigned bits = bits_;
    palette_.clear();
    views_.assign(1, std::string_view());
    codeOf_.clear();
    shortKeys_ = {};
    shortCodes_ = {};
    lastShortKey_ = 0;
    longTexts_ = 0;
    coded_ = false;
    bits_ = 2;
    // The room the codes had, as many cells as words.
    words_.reserve(std::max(cells, codes.capacity() * 8 / bits));
    for (size_t slot = 0; slot < cells; ++slot) {
        const size_t bit = slot * bits;
        const unsigned code = (codes[bit >> 3] >> (bit & 7)) & ((1u << bits) - 1);
        // Texts below 255 of any length: the store takes them all.
        SetWord(static_cast<uint32_t>(slot), views[code]);
    }
}

// ---------------------------------------------------------------- the word form

void CCellColumn::Drop(Word w) {
    if (Kind(w) == kStored) dropped_ += WordsFor(store_[Offset(w)]);
}

bool CCellColumn::SetWord(uint32_t slot, std::string_view text) {
    // A short text for the next slot of a column filled row after row (a load).
    if (slot == words_.size() && text.size() <= kInlineMax) {
        words_.push_back(InlineWord(text));
        return true;
    }
    if (slot >= words_.size()) {
        if (text.empty()) return true;
        // A column filled row after row grows by one word at a time.
        if (slot == words_.size())
            words_.push_back(Word{});
        else
            words_.resize(static_cast<size_t>(slot) + 1);
    }
    Word& w = words_[slot];
    if (Kind(w) == kStored && text.size() > kInlineMax) {
        const uint32_t at = Offset(w);
        const uint32_t had = WordsFor(store_[at]), needs = WordsFor(text.size());
        if (needs <= had) {
            store_[at] = static_cast<uint32_t>(text.size());
            std::memcpy(&store_[at + 1], text.data(), text.size());
            dropped_ += had - needs;
            return true;
        }
    }
    if (text.size() > kInlineMax) return Store(w, text);
    Drop(w);
    w = InlineWord(text);
    return true;
}

CCellColumn::Word CCellColumn::InlineWord(std::string_view text) {
    Word w{};
    // Callers pass short texts only; the bound, written here, lets the
    // optimiser see that the copy stays inside the word.
    const size_t size = std::min(text.size(), kInlineMax);
    if (size == 0) return w;
    w.b[0] = static_cast<unsigned char>(kInline | size << 2);
    std::memcpy(&w.b[1], text.data(), size);
    return w;
}

bool CCellColumn::SetWordRun(uint32_t first, std::span<const std::string_view> texts) {
    const size_t end = first + texts.size();
    size_t needs = 0;  // store words of the long texts
    for (std::string_view text : texts)
        if (text.size() > kInlineMax) {
            if (text.size() >= kMaxStoreWords * size_t{4}) return false;
            needs += WordsFor(text.size());
        }
    if (store_.size() + needs > kMaxStoreWords) return false;
    // The run's cells are emptied before the store may be compacted.
    for (size_t slot = first; slot < std::min(end, words_.size()); ++slot) {
        Drop(words_[slot]);
        words_[slot] = Word{};
    }
    if (dropped_ > kCompactAfter && dropped_ * 2 > store_.size()) Compact();
    if (words_.size() < end) words_.resize(end);
    size_t at = store_.size();
    store_.resize(at + needs);
    Word* w = words_.data() + first;
    for (std::string_view text : texts) {
        if (text.size() <= kInlineMax) {
            *w++ = InlineWord(text);
            continue;
        }
        store_[at] = static_cast<uint32_t>(text.size());
        std::memcpy(&store_[at + 1], text.data(), text.size());
        Word& stored = *w++;
        stored.b[0] = static_cast<unsigned char>(kStored | (at >> 24) << 2);
        stored.b[1] = static_cast<unsigned char>(at);
        stored.b[2] = static_cast<unsigned char>(at >> 8);
        stored.b[3] = static_cast<unsigned char>(at >> 16);
        at += WordsFor(text.size());
    }
    return true;
}

bool CCellColumn::Store(Word& w, std::string_view text) {
    const uint32_t needs = WordsFor(text.size());
    if (text.size() >= kMaxStoreWords * size_t{4}) return false;
    Drop(w);
    w = Word{};  // empty while the store may be compacted below
    if (dropped_ > kCompactAfter && dropped_ * 2 > store_.size()) Compact();
    if (store_.size() + needs > kMaxStoreWords) {
        Compact();
        if (store_.size() + needs > kMaxStoreWords) return false;
    }
    const auto at = static_cast<uint32_t>(store_.size());
    store_.resize(store_.size() + needs);
    store_[at] = static_cast<uint32_t>(text.size());
    std::memcpy(&store_[at + 1], text.data(), text.size());
    w.b[0] = static_cast<unsigned char>(kStored | (at >> 24) << 2);
    w.b[1] = static_cast<unsigned char>(at);
    w.b[2] = static_cast<unsigned char>(at >> 8);
    w.b[3] = static_cast<unsigned char>(at >> 16);
    return true;
}

void CCellColumn::Compact() {
    std::vector<uint32_t> kept;
    kept.reserve(store_.size() - dropped_);
    for (Word& w : words_) {
        if (Kind(w) != kStored) continue;
        const uint32_t from = Offset(w), words = WordsFor(store_[from]);
        const auto at = static_cast<uint32_t>(kept.size());
        kept.insert(kept.end(), store_.begin() + from, store_.begin() + from + words);
        w.b[0] = static_cast<unsigned char>(kStored | (at >> 24) << 2);
        w.b[1] = static_cast<unsigned char>(at);
        w.b[2] = static_cast<unsigned char>(at >> 8);
        w.b[3] = static_cast<unsigned char>(at >> 16);
    }
    store_.swap(kept);
    dropped_ = 0;
}

void CCellColumn::Release(uint32_t slot) {
    if (!shown_.empty()) shown_.erase(slot);
    if (coded_) return PutCode(slot, 0);
    if (slot >= words_.size()) return;
    Drop(words_[slot]);
    words_[slot] = Word{};
}

CCellColumn CCellColumn::Kept(const std::vector<uint32_t>& slots) {
    CCellColumn kept;
    for (size_t k = 0; k < slots.size(); ++k) {
        kept.Set(static_cast<uint32_t>(k), Text(slots[k]));  // never more than this column holds
        if (shown_.empty()) continue;
        auto node = shown_.extract(slots[k]);
        if (!node) continue;
        node.key() = static_cast<uint32_t>(k);
        kept.shown_.insert(std::move(node));
    }
    return kept;
}

const std::string& CCellColumn::Shown(uint32_t slot) const {
    if (!shown_.empty())
        if (auto it = shown_.find(slot); it != shown_.end()) return it->second;
    if (IsEmpty(slot)) return kNoText;
    return shown_.emplace(slot, std::string(Text(slot))).first->second;
}

}  // namespace pulsebook
