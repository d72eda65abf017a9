// Time and value notation: unit words, colon times, plain decimals, the
// notation of a signal's values and their KDX literals.
//
// Numbers are read as the sheets read them (digits up to the first
// non-digit), but into 64 bits first, so an overlong number is clamped or
// refused instead of wrapping round into a short time.
//
// One-character results are set with assign(1, c): GCC 12 at -O2 takes an
// assignment of a literal to a string parameter for an overlapping copy
// (a false -Wrestrict) in some of these functions.
#include "core/notation.h"

#include "host/signal_walk.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "core/labels.h"
#include "core/module.h"
#include "host/interfaces.h"
#include "platform/text.h"
#include "resources/strings.h"

namespace pulsebook {

namespace {

constexpr const char* kLabelDecimal = "(dec)";
constexpr const char* kLabelBinary = "(bin)";
constexpr const char* kLabelHex = "(hex)";

// A bit string wider than this is no field of a real device; such an answer
// of the host is not trusted with a buffer.
constexpr unsigned kMaxBitStringWidth = 64;

// Large enough that any overflowing field is refused, small enough that
// total * 3600 + 3599 stays inside 64 bits.
constexpr int64_t kFieldCeiling = int64_t{1} << 40;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t SkipBlanks(std::string_view text, size_t pos = 0) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    return pos;
}

// Decimal digits from `pos`, clamped at `ceiling`.
int64_t ReadDigits(std::string_view text, size_t pos, int64_t ceiling) {
    int64_t value = 0;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
        value = value * 10 + (text[pos] - '0');
        if (value >= ceiling) return ceiling;
    }
    return value;
}

// A signed decimal as the C library reads one: blanks, an optional sign,
// digits. The magnitude is clamped at `ceiling`.
int64_t ReadSigned(std::string_view text, int64_t ceiling) {
    size_t pos = SkipBlanks(text);
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    const int64_t magnitude = ReadDigits(text, pos, ceiling);
    return negative ? -magnitude : magnitude;
}

// The colon fields as the splitter finds them: empty fields are no fields.
std::vector<std::string_view> ColonFields(std::string_view text) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (start <= text.size()) {
        size_t colon = text.find(':', start);
        if (colon == std::string_view::npos) colon = text.size();
        if (colon > start) fields.push_back(text.substr(start, colon - start));
        start = colon + 1;
    }
    return fields;
}

// Minutes or seconds: below 60. A minus sign makes an unsigned reading huge,
// so any negative number fails; "-0" is still 0.
bool ReadSexagesimal(std::string_view field, int64_t& value) {
    value = ReadSigned(field, kFieldCeiling);
    return value >= 0 && value < 60;
}

// ":" and a number below 100 in two digits, as "%02u" writes it.
std::string TwoDigits(unsigned n) { return {':', static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; }

bool IsBitKind(unsigned kind) { return kind == kSignalPin || kind == kSignalBit; }

}  // namespace

// ---- time units ---------------------------------------------------------

std::string_view UnitWordAt(int position) {
    if (position < 0 || position >= static_cast<int>(kUnitListWords.size())) return {};
    return kUnitListWords[static_cast<size_t>(position)];
}

std::string UnitOfLegacyIndex(int index) {
    if (index < 0 || index >= static_cast<int>(kLegacyUnitWords.size())) return {};
    const std::string word = kLegacyUnitWords[static_cast<size_t>(index)];
    return word == "ic" ? "cyc" : word;
}

bool IsHmsUnit(std::string_view unit) { return AsciiLower(unit) == "h:m:s"; }

std::string KdxUnitWord(std::string_view unit) {
    std::string word = AsciiLower(unit);
    ReplaceAll(word, "cyc", "ic");
    return word == "h:m:s" ? "sec" : word;
}

// ---- numbers and times --------------------------------------------------

uint32_t ParseCount(std::string_view text) {
    constexpr int64_t kMax = std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(ReadDigits(text, SkipBlanks(text), kMax));
}

bool HmsToSeconds(std::string& time) {
    // Only the first three fields count; a fourth and later are ignored.
    const std::vector<std::string_view> fields = ColonFields(time);
    int64_t total = 0;
    if (!fields.empty()) {
        total = ReadSigned(fields[0], kFieldCeiling);
        if (total < 0) return false;
        for (size_t i = 1; i < fields.size() && i < 3; ++i) {
            int64_t value = 0;
            if (!ReadSexagesimal(fields[i], value)) return false;
            total = total * 60 + value;
        }
    }
    if (total > std::numeric_limits<uint32_t>::max()) return false;
    time = std::to_string(total);
    return true;
}

void SecondsToHms(std::string& seconds) {
    const uint32_t s = ParseCount(seconds);
    const unsigned h = s / 3600, m = s % 3600 / 60, sec = s % 60;
    std::string text = std::to_string(h > 0 ? h : m > 0 ? m : sec);
    if (h > 0) text += TwoDigits(m);
    if (h > 0 || m > 0) text += TwoDigits(sec);
    seconds = std::move(text);
}

bool NormalizeHms(std::string& time) {
    if (time.empty() || !HmsToSeconds(time)) return false;
    SecondsToHms(time);
    return true;
}

bool NormalizeDecimal(std::string& number) {
    const std::string given = number;
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    // The magnitude ceiling sits above both ends of the 32-bit range.
    const int64_t value = ReadSigned(number, kMax + 2);
    number = std::to_string(value < 0 ? 0 : value > kMax ? kMax : value);
    return number == given;
}

bool IsPlainDecimal(std::string_view number) {
    std::string copy(number);
    return NormalizeDecimal(copy);
}

void NormalizeTimeField(std::string& time, std::string_view unit, std::string_view fallback) {
    if (IsHmsUnit(unit)) {
        if (!NormalizeHms(time)) time = fallback;
    } else {
        NormalizeDecimal(time);
    }
}

bool KdxTimeCount(std::string_view time, std::string_view unit, uint32_t& count) {
    std::string text(time);
    if (IsHmsUnit(unit) && !HmsToSeconds(text)) return false;
    count = ParseCount(text);
    return true;
}

std::string WaitForStatement(std::string_view count, std::string_view unitWord) {
    std::string line = "wait for ";
    line += count;
    line += ' ';
    line += unitWord;
    line += ';';
    return line;
}

std::string WaitForStatement(uint32_t count, std::string_view unitWord) {
    return WaitForStatement(std::to_string(count), unitWord);
}

CCellVerdict TimeRule(std::string_view typed, std::string_view unit, std::string_view fallback, bool asDecimal) {
    CCellVerdict v;
    v.written = std::string(typed);
    NormalizeTimeField(v.written, unit, fallback);
    if (v.written.empty()) v.written = fallback;
    const std::string_view trimmed = TrimBlanks(typed);
    if (trimmed.empty()) return v;
    const std::string quoted = "\"" + std::string(typed) + "\"";
    if (IsHmsUnit(unit)) {
        std::string hms(trimmed);
        if (!NormalizeHms(hms)) v.reason = quoted + " is not an h:m:s time";
    } else if (trimmed.find_first_not_of("0123456789") != std::string_view::npos) {
        v.reason = quoted + " is not a time in " + std::string(unit);
    } else if (!asDecimal && std::to_string(ParseCount(trimmed)) != v.written) {
        v.reason = quoted + " is more than the largest time, " + v.written;
    }
    std::string text(typed);
    uint32_t count = 0;
    if (IsHmsUnit(unit)) {
        HmsToSeconds(text);  // an h:m:s time that is none counts for its leading digits
        count = ParseCount(text);
    } else {
        if (asDecimal) NormalizeDecimal(text);
        count = ParseCount(text);
    }
    v.asStored = "the testbench reads it as " + std::to_string(count);
    return v;
}

std::optional<std::string> WaitForTime(std::string_view time, std::string_view unit) {
    uint32_t count = 0;
    if (!KdxTimeCount(time, unit, count)) return std::nullopt;
    return WaitForStatement(count, KdxUnitWord(unit));
}

// ---- signals and values -------------------------------------------------

std::optional<CSignalType> LookupSignal(const CSignalCatalog& module, std::string_view name) {
    IStimCtrl* ctrl = module.stimCtrl.get();
    if (!ctrl) return std::nullopt;
    const std::u16string wide = Widen(name);
    if (name.find('.') == std::string_view::npos) {
        bool isPin = false;
        ForEachStimSignal(*ctrl, kKindPin, [&](IStimSignal& pin) {
            std::u16string pinName;
            isPin = Succeeded(pin.Name(pinName)) && pinName == wide;
            return !isPin;
        });
        if (isPin) return CSignalType{kSignalPin, 1};
    }
    unsigned kind = 0, width = 0;
    if (Succeeded(ctrl->GetSFRFieldType(wide, kind, width))) return CSignalType{kind, width};
    return std::nullopt;
}

std::optional<CNotation> ColumnNotation(const CSignalCatalog& module, std::string_view name) {
    if (name.empty()) return CNotation{kLabelDecimal, LoadString(IDS_TIP_DECIMAL)};
    const auto type = LookupSignal(module, name);
    if (!type) return std::nullopt;
    if (IsBitKind(type->kind) || type->kind == kSignalBitString)
        return CNotation{kLabelBinary, LoadString(IDS_TIP_BINARY)};
    return CNotation{kLabelHex, LoadString(IDS_TIP_HEX)};
}

bool NormalizeSignalValue(const CSignalCatalog& module, std::string_view name, std::string& value) {
    const std::string_view trimmed = TrimBlanks(value);
    // Only a value worth reading asks the host about the signal.
    if (trimmed.empty() || trimmed == "x" || trimmed == "X") return NormalizeValueOfType(std::nullopt, 0, value);
    return NormalizeValueOfType(LookupSignal(module, name), module.device.dataWordWidth, value);
}

namespace {

// The hex digits of a register's value: 2 for an 8-bit register on an 8-bit
// device, 4 for a 16-bit one on a 16-bit device, else 1.
unsigned HexDigitsOf(unsigned width, unsigned dataWordWidth) {
    return dataWordWidth == 1 && width == 8 ? 2 : dataWordWidth == 2 && width == 16 ? 4 : 1;
}

// True when the value rule writes `text` as it stands: what most cells of a
// table hold, told apart without the rule's rewriting.
bool IsCanonicalValue(const CSignalType& type, unsigned dataWordWidth, std::string_view text) {
    const auto all = [&](auto pred) { return std::all_of(text.begin(), text.end(), pred); };
    if (IsBitKind(type.kind)) return text == "0" || text == "1";
    if (type.kind == kSignalBitString)
        return type.width <= kMaxBitStringWidth && text.size() == type.width &&
               all([](char c) { return c == '0' || c == '1'; });
    return text.size() == HexDigitsOf(type.width, dataWordWidth) &&
           all([](char c) { return IsDigit(c) || (c >= 'A' && c <= 'F'); });
}

}  // namespace

bool NormalizeValueOfType(const std::optional<CSignalType>& type, unsigned dataWordWidth, std::string& value) {
    const std::string trimmed(TrimBlanks(value));
    // Surrounding blanks are not canonical: the sheet must write the trimmed text back.
    const bool bare = trimmed.size() == value.size();
    if (trimmed.empty()) {
        value.clear();
        return false;
    }
    if (trimmed == "x" || trimmed == "X") {
        value.assign(1, 'X');
        return false;
    }
    if (!type) return false;

    if (IsBitKind(type->kind)) {
        const bool canonical = trimmed.size() == type->width;
        const char last = trimmed.back();
        if (last != '0' && last != '1') {
            value.assign(1, '0');
            return false;
        }
        value = std::string(1, last);
        return canonical && bare;
    }
    if (type->kind == kSignalBitString) {
        const size_t width = type->width;
        if (width > kMaxBitStringWidth) return false;
        if (trimmed.size() == width && trimmed.find_first_not_of("01") == std::string::npos) {
            value = trimmed;
            return bare;
        }
        std::string bits(width, '0');
        for (size_t i = 0; i < trimmed.size() && i < width; ++i)
            if (trimmed[trimmed.size() - 1 - i] == '1') bits[width - 1 - i] = '1';
        value = std::move(bits);
        return false;
    }
    value = trimmed;
    NormalizeHexDigits(value, HexDigitsOf(type->width, dataWordWidth));
    return false;
}

CCellVerdict SignalValueRule(const CSignalCatalog& module, std::string_view name, std::string_view typed) {
    const std::string_view trimmed = TrimBlanks(typed);
    if (trimmed.empty() || trimmed == "x" || trimmed == "X") return ValueRuleOfType(std::nullopt, 0, typed);
    return ValueRuleOfType(LookupSignal(module, name), module.device.dataWordWidth, typed);
}

CCellVerdict ValueRuleOfType(const std::optional<CSignalType>& type, unsigned dataWordWidth, std::string_view typed) {
    if (type && IsCanonicalValue(*type, dataWordWidth, typed)) return {.written = std::string(typed)};
    CCellVerdict v;
    v.written = std::string(typed);
    NormalizeValueOfType(type, dataWordWidth, v.written);
    const std::string trimmed(TrimBlanks(typed));
    if (trimmed.empty() || trimmed == "x" || trimmed == "X") return v;
    if (!type) return v;
    const std::string quoted = "\"" + std::string(typed) + "\"";
    const bool binaryDigits = trimmed.find_first_not_of("01") == std::string::npos;
    if (IsBitKind(type->kind)) {
        if (!binaryDigits)
            v.reason = quoted + " is not a binary value";
        else if (trimmed.size() != 1)
            v.reason = quoted + " is more than one binary digit";
    } else if (type->kind == kSignalBitString) {
        if (type->width <= kMaxBitStringWidth && !binaryDigits) v.reason = quoted + " is not a binary value";
    } else {
        const size_t digits = v.written.size();
        if (trimmed.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            v.reason = quoted + " is not a hex value";
        else if (trimmed.size() > digits && trimmed.find_first_not_of('0') < trimmed.size() - digits)
            v.reason = quoted + " has more than the " + std::to_string(digits) + " hex digits the cell keeps";
    }
    if (v.Tells())
        v.asStored = IsBitKind(type->kind) || type->kind == kSignalBitString
                         ? "the testbench writes " + ValueLiteral(type->kind, type->width, trimmed)
                         : "the testbench writes it as it stands";
    return v;
}

void NormalizeHexDigits(std::string& value, unsigned digits) {
    if (value.empty()) return;
    if (value == "x" || value == "X") {
        value.assign(1, 'X');
        return;
    }
    PlaceHexDigits(value, digits);
}

void PlaceHexDigits(std::string& value, unsigned digits) {
    if (value.empty()) return;
    std::string hex(digits, '0');
    for (size_t i = 0; i < value.size() && i < digits; ++i) {
        char c = value[value.size() - 1 - i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (IsDigit(c) || (c >= 'A' && c <= 'F')) hex[digits - 1 - i] = c;
    }
    value = std::move(hex);
}

std::string ValueLiteral(unsigned kind, unsigned width, std::string_view value) {
    std::string literal;
    AppendValueLiteral(literal, kind, width, value);
    return literal;
}

void AppendValueLiteral(std::string& out, unsigned kind, unsigned width, std::string_view value) {
    if (IsBitKind(kind)) {
        out += !value.empty() && value[0] == '0' ? "'0'" : "'1'";
        return;
    }
    if (kind == kSignalBitString) {
        // The last `width` characters of the value after sixteen zeros.
        constexpr size_t kZeros = 16;
        const size_t total = kZeros + value.size();
        const size_t start = total - (width < total ? width : total);
        out += "B\"";
        if (start < kZeros) {
            out.append(kZeros - start, '0');
            out += value;
        } else {
            out += value.substr(start - kZeros);
        }
        out += '"';
        return;
    }
    out += "16#";
    out += value;
    out += '#';
}

std::string ValueLiteral(const CSignalCatalog& module, std::string& name, std::string& value) {
    value = std::string(TrimBlanks(value));
    if (WritesPortField(module, name)) RewritePortRegister(name, value);
    return ValueLiteral(LookupSignal(module, name), IsCodeSymbol(module, name), value);
}

std::string ValueLiteral(const std::optional<CSignalType>& type, bool nameIsCodeSymbol, std::string& value) {
    if (!type) return value;
    if (!IsBitKind(type->kind) && type->kind != kSignalBitString) {
        if (value.empty()) value.assign(1, '0');
        if (nameIsCodeSymbol) return {};
    }
    return ValueLiteral(type->kind, type->width, value);
}

}  // namespace pulsebook
