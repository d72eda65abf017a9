#pragma once
// CCellColumn: the texts of one grid column, by row slot (CGrid's own).
//
// A column holds its cells in one of two forms. While it has met few
// distinct texts (at most 255 besides the empty one), each cell is a code of
// 2, 4 or 8 bits into the column's texts, each text held once: a column of
// pin values, "X" and a few register values costs a quarter of a byte a
// cell, however many rows it has. The 256th distinct text turns it for good
// into the other form, four bytes a cell: a text of up to three bytes lives
// in its cell, a longer one in the column's text store, which the cell
// points into. No cell allocates in either form.
//
// Text() views stay valid until the column is next written. Shown() gives
// the text as a std::string for CGrid::Text(): made on first demand, written
// along with the cell from then on, and released with it. Text() and
// IsEmpty() write nothing and may be called from threads side by side;
// Shown() is const but fills the column's cache, so only one thread at a
// time may call it, and none while another reads or writes the column.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pulsebook {

class CCellColumn {
public:
    std::string_view Text(uint32_t slot) const {
        if (coded_) return views_[CodeAt(slot)];
        if (slot >= words_.size()) return {};
        const Word& w = words_[slot];
        if (Kind(w) == kInline) return {reinterpret_cast<const char*>(&w.b[1]), static_cast<size_t>((w.b[0] >> 2) & 3)};
        return Kind(w) == kStored ? StoredText(w) : std::string_view();
    }
    bool IsEmpty(uint32_t slot) const {
        if (coded_) return CodeAt(slot) == 0;
        return slot >= words_.size() || Kind(words_[slot]) == kEmpty;
    }
    // False when the column's store cannot take the text (4 GiB of long texts).
    bool Set(uint32_t slot, std::string_view text);
    // Writes texts[k] into slot first + k, as Set does each, in one pass with
    // the store grown once: what a load puts into a run of fresh rows. False,
    // with nothing written, when the store cannot take the texts as it
    // stands: Set, cell by cell, compacts it as far as it must, or fails.
    bool SetRun(uint32_t first, std::span<const std::string_view> texts);
    // Empties the cell and lets go of its shown text.
    void Release(uint32_t slot);
    // Room for cells up to `slots`, so that a column filled row after row
    // to a known end grows once.
    void Reserve(uint32_t slots);
    // A column of the cells of `slots` only, cell k holding what slot slots[k]
    // holds; shown texts move along, so the strings given out stay valid.
    CCellColumn Kept(const std::vector<uint32_t>& slots);
    const std::string& Shown(uint32_t slot) const;
    // Bytes held, for the tests of the store: the long texts (or the coded
    // form's distinct texts), and the cells themselves.
    size_t StoreBytes() const;
    size_t CellBytes() const { return coded_ ? codes_.capacity() : words_.capacity() * sizeof(Word); }
    // The cells are codes into the column's few texts.
    bool IsCoded() const { return coded_; }

private:
    struct Word {
        unsigned char b[4];
    };
    enum : unsigned char { kEmpty = 0, kInline = 1, kStored = 2 };
    static constexpr size_t kInlineMax = 3;
    static constexpr size_t kMaxCodes = 256;  // the empty text's code 0 among them

    // ---- the coded form
    unsigned CodeAt(uint32_t slot) const {
        const size_t bit = static_cast<size_t>(slot) * bits_;
        if ((bit >> 3) >= codes_.size()) return 0;
        return (codes_[bit >> 3] >> (bit & 7)) & ((1u << bits_) - 1);
    }
    // The text's code, a new one given when it has none; 0 for the empty
    // text, and kMaxCodes when the codes are used up.
    unsigned CodeOf(std::string_view text);
    // A code for a text that has none; kMaxCodes when they are used up.
    unsigned AddText(std::string_view text);
    void PutCode(uint32_t slot, unsigned code);
    // Codes of `bits` bits from now on, every cell kept.
    void Widen(unsigned bits);
    // The cells as words and long texts: what a column of many texts becomes.
    void ToWords();

    // ---- the word form
    static unsigned char Kind(Word w) { return w.b[0] & 3; }
    static uint32_t Offset(Word w) {
        return static_cast<uint32_t>(w.b[0] >> 2) << 24 | static_cast<uint32_t>(w.b[3]) << 16 |
               static_cast<uint32_t>(w.b[2]) << 8 | w.b[1];
    }
    std::string_view StoredText(Word w) const {
        const uint32_t at = Offset(w);
        return {reinterpret_cast<const char*>(&store_[at + 1]), store_[at]};
    }
    bool SetWord(uint32_t slot, std::string_view text);
    bool SetWordRun(uint32_t first, std::span<const std::string_view> texts);
    bool Store(Word& w, std::string_view text);
    static Word InlineWord(std::string_view text);
    void Drop(Word w);
    void Compact();
    void UpdateShown(uint32_t first, std::span<const std::string_view> texts);

    bool coded_ = true;
    unsigned bits_ = 2;                 // of a code: 2, 4 or 8
    std::vector<unsigned char> codes_;  // by slot, low bits first; slots past the end are empty
    // Code k's text at k - 1, each once, each in a place of its own, so that
    // the views of it stay valid as the column moves.
    std::vector<std::unique_ptr<const std::string>> palette_;
    std::vector<std::string_view> views_{std::string_view()};     // code k's text, viewed in palette_
    std::unordered_map<std::string_view, unsigned char> codeOf_;  // of the palette's longer texts
    // The short texts' codes by ShortKey, in open addressing: 0 a free place.
    // 255 texts fill at most half of the places.
    static constexpr size_t kShortPlaces = 512;
    static uint32_t ShortKey(std::string_view text);
    static size_t ShortPlace(uint32_t key) { return (key * 2654435761u) >> 23; }
    std::vector<uint32_t> shortKeys_;
    std::vector<unsigned char> shortCodes_;
    uint32_t lastShortKey_ = 0;  // the short text last looked up (0: none) and its code
    unsigned lastShortCode_ = 0;
    size_t longTexts_ = 0;  // of the palette's texts, those longer than a short one

    std::vector<Word> words_;      // by slot; slots past the end are empty
    std::vector<uint32_t> store_;  // long texts: a length word, then the bytes, padded to a word
    size_t dropped_ = 0;           // words of the store no cell points at
    mutable std::unordered_map<uint32_t, std::string> shown_;
};

}  // namespace pulsebook
