// Reader of device description files (nlohmann-json), with errors that name
// the file, the key and the problem. The parser keeps the last of two equal
// keys without a word, so the tree is built from its SAX events, which also
// refuse a key given twice in one object before anything is read.
#include "host/bench/device_file.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <set>
#include <string_view>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "host/interfaces.h"
#include "host/port_register.h"
#include "platform/file_io.h"

namespace pulsebook {

using nlohmann::json;

const std::set<std::string>& FailableOperations() {
    static const std::set<std::string> ops = {"GetStimNames", "AttachKDX",       "AttachKDXBuf",    "DetachKDX",
                                              "AppendKDX",    "GetSFRName",      "GetSFRFieldType", "IsKDXReservedWord",
                                              "GetDevice",    "GetSymbolSource", "GetProject",      "WriteStream"};
    return ops;
}

namespace {

class CReader {
public:
    explicit CReader(std::string source) : source_(std::move(source)) {}

    // Being noreturn, it lets the checks below go on without an else or a dummy return value.
    [[noreturn]] void Fail(const std::string& key, const std::string& what) const {
        throw CDeviceFileError(source_ + ": key \"" + key + "\": " + what);
    }

    static const char* TypeName(const json& j) { return j.type_name(); }

    // A JSON integer, or a string in decimal or "0x" hexadecimal, fitting 32 bits.
    unsigned Number(const json& j, const std::string& key) const {
        if (j.is_number_unsigned()) {
            auto v = j.get<unsigned long long>();
            if (v > 0xFFFFFFFFull) Fail(key, "number " + std::to_string(v) + " does not fit in 32 bits");
            return static_cast<unsigned>(v);
        }
        if (j.is_number_integer()) Fail(key, "negative number " + std::to_string(j.get<long long>()));
        if (j.is_string()) {
            const std::string s = j.get<std::string>();
            bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
            size_t start = hex ? 2 : 0;
            if (s.size() == start) Fail(key, "\"" + s + "\" is not a number");
            unsigned long long v = 0;
            for (size_t i = start; i < s.size(); ++i) {
                int d;
                char c = s[i];
                if (c >= '0' && c <= '9')
                    d = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    d = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    d = c - 'A' + 10;
                else
                    Fail(key, "\"" + s + "\" is not a decimal or 0x hexadecimal number");
                v = v * (hex ? 16 : 10) + static_cast<unsigned>(d);
                if (v > 0xFFFFFFFFull) Fail(key, "\"" + s + "\" does not fit in 32 bits");
            }
            return static_cast<unsigned>(v);
        }
        Fail(key, std::string("expected a number or a numeric string, found ") + TypeName(j));
    }

    int Integer(const json& j, const std::string& key) const {
        if (!j.is_number_integer()) Fail(key, std::string("expected an integer, found ") + TypeName(j));
        // Large unsigned values are refused before the conversion to long long, which would wrap
        // them: 18446744073709551615 would turn into -1 and pass the range check below.
        if (j.is_number_unsigned() && j.get<unsigned long long>() > static_cast<unsigned long long>(INT32_MAX))
            Fail(key, "integer out of range");
        auto v = j.get<long long>();
        if (v < INT32_MIN || v > INT32_MAX) Fail(key, "integer out of range");
        return static_cast<int>(v);
    }

    std::string String(const json& j, const std::string& key) const {
        if (!j.is_string()) Fail(key, std::string("expected a string, found ") + TypeName(j));
        return j.get<std::string>();
    }

    std::vector<std::string> Strings(const json& j, const std::string& key) const {
        if (!j.is_array()) Fail(key, std::string("expected an array of strings, found ") + TypeName(j));
        std::vector<std::string> out;
        // The index becomes part of the key, so a bad third entry of "failing" is reported as
        // "failing[2]".
        for (size_t i = 0; i < j.size(); ++i) out.push_back(String(j[i], key + "[" + std::to_string(i) + "]"));
        return out;
    }

    // Refuses the object at its first key outside the allowed list, so a misspelt optional key is
    // an error and not a silently missing value. An empty where means the top level, whose keys
    // are reported without a prefix.
    void OnlyKeys(const json& obj, const std::string& where, std::initializer_list<const char*> allowed) const {
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            bool ok = false;
            for (const char* a : allowed) ok = ok || it.key() == a;
            if (!ok) Fail(where.empty() ? it.key() : where + "." + it.key(), "unknown key");
        }
    }

    // Returns its argument, so a check and a binding fit in one expression; the reference is good
    // as long as the tree is.
    const json& Object(const json& j, const std::string& key) const {
        if (!j.is_object()) Fail(key, std::string("expected an object, found ") + TypeName(j));
        return j;
    }

    CSfrEntry Register(const json& j, const std::string& key, bool withAddress) const {
        Object(j, key);
        if (withAddress)
            OnlyKeys(j, key, {"name", "address", "type", "width"});
        else
            OnlyKeys(j, key, {"name", "type", "width"});
        CSfrEntry e;
        if (!j.contains("name")) Fail(key + ".name", "missing");
        e.name = Name(j["name"], key + ".name");
        if (withAddress) {
            if (!j.contains("address")) Fail(key + ".address", "missing");
            e.address = Number(j["address"], key + ".address");
        }
        if (j.contains("type")) e.type = Number(j["type"], key + ".type");
        if (j.contains("width")) {
            e.width = Number(j["width"], key + ".width");
            // A width the file leaves out is 0, "not given"; one it gives is a real one.
            if (e.width < 1 || e.width > kMaxDeviceWidth)
                Fail(key + ".width", "the width must be 1 to " + std::to_string(kMaxDeviceWidth) + " bits, not " +
                                         std::to_string(e.width));
        }
        return e;
    }

    std::string Name(const json& j, const std::string& key) const {
        std::string name = String(j, key);
        if (name.empty()) Fail(key, "empty (a name is required)");
        return name;
    }

    // A name a list gives a second time: the host would only ever answer with the first.
    void Unique(std::set<std::string>& seen, const std::string& name, const std::string& key) const {
        if (!seen.insert(name).second) Fail(key, "the name \"" + name + "\" is given twice in the list");
    }

private:
    std::string source_;
};

// Builds the tree of the text and notes the first key that an object holds
// twice, with its path from the top ("properties.programLow",
// "sfrs[2].name"), in the same pass. The parse goes on past a second key, so
// bad JSON anywhere in the text is reported before a key given twice.
class CTreeBuilder {
public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    explicit CTreeBuilder(json& root) : tree_(root) {}

    // Stays empty when no key is repeated; this, not the result of the parse, carries the answer.
    std::optional<std::string> duplicate;

    // The top-level "symbols" array, when it is one, is kept out of the tree
    // (which holds it empty): an element that is the usual symbol, an object
    // of a name, a kind and flags that are all good, is kept as its entry,
    // any other as a tree of its own that is read as a whole.
    struct CElement {
        std::optional<CSymbolEntry> symbol;
        std::unique_ptr<json> tree;
    };
    std::vector<CElement> symbols;

    bool null() { return Element() && (keeping_ ? Keep(nullptr) : tree_.null()); }
    bool boolean(bool v) { return Element() && (keeping_ ? Keep(v) : tree_.boolean(v)); }
    bool number_integer(number_integer_t v) { return Element() && (keeping_ ? Keep(v) : tree_.number_integer(v)); }
    bool number_unsigned(number_unsigned_t v) { return Element() && (keeping_ ? Keep(v) : tree_.number_unsigned(v)); }
    bool number_float(number_float_t v, const string_t& text) {
        return Element() && (keeping_ ? Keep(v) : tree_.number_float(v, text));
    }
    bool string(string_t& v) { return Element() && (keeping_ ? Keep(std::move(v)) : tree_.string(v)); }
    bool binary(binary_t& v) { return Element() && tree_.binary(v); }  // no JSON text holds one
    bool start_object(std::size_t n) {
        return Open(true) && (keeping_ ? Start(json::object()) : tree_.start_object(n));
    }
    bool start_array(std::size_t n) {
        const bool symbolList = !keeping_ && depth_ == 1 && frames_[0].object && frames_[0].key == "symbols";
        if (!Open(false)) return false;
        if (symbolList) {
            keeping_ = true;
            keptDepth_ = depth_;
            symbols.clear();
            return tree_.start_array(n);
        }
        return keeping_ ? Start(json::array()) : tree_.start_array(n);
    }
    bool end_object() { return Close() && (keeping_ ? End() : tree_.end_object()); }
    bool end_array() {
        if (keeping_ && depth_ == keptDepth_ && stack_.empty() && !flat_) {
            keeping_ = false;
            return Close() && tree_.end_array();
        }
        return Close() && (keeping_ ? End() : tree_.end_array());
    }
    bool key(string_t& key) {
        CFrame& top = frames_[depth_ - 1];
        if (!top.Insert(key) && !duplicate) duplicate = Path() + (depth_ > 1 ? "." : "") + key;
        top.key = key;
        if (!keeping_) return tree_.key(key);
        key_ = key;
        return true;
    }
    template <class Exception>
    bool parse_error(std::size_t at, const std::string& token, const Exception& e) {
        return tree_.parse_error(at, token, e);  // throws e
    }

private:
    struct CFrame {
        bool object = false;
        // An object's keys: most objects have a handful, compared in turn;
        // an object with many more gets a hash of them.
        std::vector<std::string> keys;
        std::unordered_set<std::string> many;
        std::string key;   // of the member being read
        size_t index = 0;  // of the element being read

        bool Insert(const std::string& k) {
            static constexpr size_t kFew = 16;
            if (keys.size() < kFew) {
                for (const std::string& seen : keys)
                    if (seen == k) return false;
                keys.push_back(k);
                return true;
            }
            if (many.empty()) many.insert(keys.begin(), keys.end());
            return many.insert(k).second;
        }
    };

    // The path of the member or element being read in the innermost container.
    std::string Path() const {
        std::string path;
        for (size_t i = 0; i + 1 < depth_; ++i) {
            const CFrame& f = frames_[i];
            if (f.object)
                path += (path.empty() ? "" : ".") + f.key;
            else
                path += "[" + std::to_string(f.index) + "]";
        }
        return path;
    }
    // A value is done: the next one of an array has the next index.
    bool Element() {
        if (depth_ > 0 && !frames_[depth_ - 1].object) ++frames_[depth_ - 1].index;
        return true;
    }
    // Frames are reused from one container to the next: no allocation per object.
    bool Open(bool object) {
        if (depth_ == frames_.size()) frames_.emplace_back();
        CFrame& f = frames_[depth_++];
        f.object = object;
        f.keys.clear();
        f.many.clear();
        f.index = 0;
        return true;
    }
    bool Close() {
        --depth_;
        return Element();
    }

    // A value inside the kept list: a member of a plain object, an element,
    // or a part of an element's own tree.
    bool Keep(json v) {
        if (!stack_.empty())
            Put(std::move(v));
        else if (flat_)
            members_.push_back({key_, std::move(v)});
        else
            symbols.push_back({std::nullopt, std::make_unique<json>(std::move(v))});
        return true;
    }
    json* Put(json v) {
        json& top = *stack_.back();
        if (top.is_array()) {
            top.push_back(std::move(v));
            return &top.back();
        }
        json& member = top[key_];
        member = std::move(v);
        return &member;
    }
    bool Start(json container) {
        if (stack_.empty() && !flat_) {
            if (container.is_object()) {  // an element: plain until it holds a container
                flat_ = true;
                members_.clear();
                symbols.emplace_back();
                return true;
            }
            symbols.push_back({std::nullopt, std::make_unique<json>(std::move(container))});
            stack_.push_back(symbols.back().tree.get());
            return true;
        }
        if (flat_) {  // the element holds a container: it becomes a tree after all
            flat_ = false;
            stack_.push_back(TreeOfMembers());
        }
        stack_.push_back(Put(std::move(container)));
        return true;
    }
    bool End() {
        if (!stack_.empty()) {
            stack_.pop_back();
        } else if (flat_) {
            flat_ = false;
            if (!TakeSymbol()) TreeOfMembers();
        }
        return true;
    }
    // The element read so far as an object of its members, as the tree would hold it.
    json* TreeOfMembers() {
        CElement& e = symbols.back();
        e.tree = std::make_unique<json>(json::object());
        for (CMember& m : members_) (*e.tree)[m.key] = std::move(m.value);
        members_.clear();
        return e.tree.get();
    }
    // The element as the usual symbol, when it is one.
    bool TakeSymbol() {
        json *name = nullptr, *kind = nullptr, *flags = nullptr;
        for (CMember& m : members_) {
            if (m.key == "name")
                name = &m.value;
            else if (m.key == "kind")
                kind = &m.value;
            else if (m.key == "flags")
                flags = &m.value;
            else
                return false;
        }
        const auto unsignedUpTo = [](const json* j, uint64_t most) {
            return j->is_number_unsigned() && j->get<uint64_t>() <= most;
        };
        if (!name || !name->is_string() || name->get_ref<const std::string&>().empty() || !kind ||
            !unsignedUpTo(kind, INT32_MAX) || (flags && !unsignedUpTo(flags, 0xFF)))
            return false;
        symbols.back().symbol =
            CSymbolEntry{std::move(name->get_ref<std::string&>()), static_cast<int>(kind->get<uint64_t>()),
                         flags ? static_cast<unsigned>(flags->get<uint64_t>()) : 0u};
        members_.clear();
        return true;
    }

    nlohmann::detail::json_sax_dom_parser<json> tree_;
    std::vector<CFrame> frames_;
    size_t depth_ = 0;
    bool keeping_ = false;      // inside the kept symbol list
    size_t keptDepth_ = 0;      // the list's own depth
    bool flat_ = false;         // inside an element that is a plain object
    std::vector<json*> stack_;  // the containers open in an element's own tree
    std::string key_;           // of the member being read in the kept list
    struct CMember {
        std::string key;
        json value;
    };
    std::vector<CMember> members_;  // of the plain element being read
};

// The length of the well-formed UTF-8 sequence at `at`, 0 if none starts there.
size_t Utf8Length(std::string_view s, size_t at) {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned lead = b(at);
    size_t n = 0;
    unsigned low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong form
        if (lead == 0xED) high = 0x9F;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (at + n > s.size() || b(at + 1) < low || b(at + 1) > high) return 0;
    for (size_t i = 2; i < n; ++i)
        if (b(at + i) < 0x80 || b(at + i) > 0xBF) return 0;
    return n;
}

// A parser's message as a terminal shows it: the excerpt it quotes may hold
// any byte of the file, and each one that is no printable character is
// written \xNN.
std::string Printable(std::string_view s) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
        } else if (const size_t n = c >= 0x80 ? Utf8Length(s, i) : 0; n > 0) {
            out.append(s.substr(i, n));
            i += n;
        } else {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 0xF];
            ++i;
        }
    }
    return out;
}

// Line and column of a byte offset, for parse errors.
std::string Where(const std::string& text, size_t byte) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// A whole port, latch or direction register takes its values through its
// field: a field with fewer bits than the register cuts every value written
// to the register. Widths the file does not give are not compared.
void WarnOfNarrowPortFields(CDeviceDescription& d, const std::string& source) {
    for (const CSfrEntry& reg : d.sfrs) {
        std::string field;
        if (!PortRegisterField(reg.name, field)) continue;
        // The host answers for a name with its first entry.
        for (size_t i = 0; i < d.fields.size(); ++i) {
            const CSfrEntry& f = d.fields[i];
            if (f.name != field) continue;
            if (f.width != 0 && f.width < reg.width)
                d.warnings.push_back(source + ": key \"fields[" + std::to_string(i) + "].width\": the field " + f.name +
                                     " has " + std::to_string(f.width) + " bits, fewer than the " +
                                     std::to_string(reg.width) + " of its register " + reg.name +
                                     ": the register's values lose their upper bits");
            break;
        }
    }
}

}  // namespace

// Reads a decimal number, at most one space and a unit, and gives whole picoseconds without
// floating point. For "1.5 us", digits is 15 with one fraction digit; of the six factors of ten in
// the scale one cancels the fraction and five multiply, giving 1500000. Anything after the unit
// makes it unknown.
std::optional<uint64_t> ParseCycleTime(const std::string& text) {
    static const std::pair<const char*, uint64_t> units[] = {
        {"ps", 1}, {"ns", 1000}, {"us", 1000000}, {"ms", 1000000000}, {"s", 1000000000000}};
    size_t i = 0;
    // The digits as one integer and the count of fraction digits among them;
    // at most 18 significant digits keep every step inside 64 bits.
    uint64_t digits = 0;
    // A fraction of -1 means no point has been seen yet; from 0 up it counts the digits after it.
    int fraction = -1, significant = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        // A second point is not taken here and ends the number, after which no unit matches.
        if (c == '.' && fraction < 0) {
            fraction = 0;
            continue;
        }
        if (c < '0' || c > '9') break;
        // Leading zeros are free, also after the point: "0.0005" has one significant digit.
        // Trailing zeros do count.
        if (digits != 0 || c != '0') ++significant;
        if (significant > 18) return std::nullopt;
        digits = digits * 10 + static_cast<uint64_t>(c - '0');
        if (fraction >= 0) ++fraction;
    }
    // The loop index includes the point, so "." alone gives 1 > 1 and is refused, while "5."
    // passes.
    const bool anyDigit = i > (fraction >= 0 ? 1u : 0u);
    if (!anyDigit) return std::nullopt;
    if (i < text.size() && text[i] == ' ') ++i;
    const std::string unit = text.substr(i);
    for (auto [name, scale] : units) {
        if (unit != name) continue;
        uint64_t ps = digits;
        // One round for each factor of ten in the scale. Using them up on fraction digits first
        // keeps the number small and exact.
        for (uint64_t s = scale; s > 1; s /= 10) {
            if (fraction > 0) {
                --fraction;
                continue;
            }
            // Tested before multiplying, because an unsigned overflow would wrap to a wrong but
            // plausible time.
            if (ps > UINT64_MAX / 10) return std::nullopt;
            ps *= 10;
        }
        for (; fraction > 0; --fraction) {
            // Fraction digits left after the scale is used up may only be zeros: "1.0000 ns" comes
            // to 10000 / 10 = 1000, but "0.0005 ns" leaves 5 and is refused.
            if (ps % 10 != 0) return std::nullopt;  // finer than a picosecond
            ps /= 10;
        }
        if (ps == 0) return std::nullopt;
        return ps;
    }
    return std::nullopt;
}

namespace {

// The text as a JSON object into `root`, each key at most once in its object.
void ParseObject(const std::string& text, const std::string& source, CTreeBuilder& builder, const json& root) {
    try {
        json::sax_parse(text, &builder);
    } catch (const json::parse_error& e) {
        // "[json.exception.parse_error.101] parse error at line 1, column 5: REASON": the reason is
        // all after the first ": ", and it quotes the text read last, which may hold ": " itself.
        std::string what = e.what();
        const auto tag = what.find("] ");
        const auto colon = what.find(": ", tag == std::string::npos ? 0 : tag);
        throw CDeviceFileError(source + ": bad JSON at " + Where(text, e.byte > 0 ? e.byte - 1 : 0) + ": " +
                               Printable(colon == std::string::npos ? what : what.substr(colon + 2)));
    } catch (const json::exception& e) {
        // A number no double holds ("1e999") stops the parse with no position.
        std::string what = e.what();
        auto tag = what.find("] ");
        throw CDeviceFileError(source + ": bad JSON: " + (tag == std::string::npos ? what : what.substr(tag + 2)));
    }
    if (builder.duplicate) throw CDeviceFileError(source + ": key \"" + *builder.duplicate + "\": given twice");
    if (!root.is_object()) throw CDeviceFileError(source + ": the top level must be a JSON object");
}

std::map<unsigned, unsigned> ReadProperties(const CReader& r, const json& root) {
    std::map<unsigned, unsigned> properties;
    if (!root.contains("properties")) return properties;
    const json& p = r.Object(root["properties"], "properties");
    r.OnlyKeys(p, "properties", {"dataWordWidth", "programLow", "programHigh", "dataLow", "dataHigh"});
    static const std::pair<const char*, unsigned> ids[] = {{"dataWordWidth", kPropDataWordWidth},
                                                           {"programLow", kPropProgramLow},
                                                           {"programHigh", kPropProgramHigh},
                                                           {"dataLow", kPropDataLow},
                                                           {"dataHigh", kPropDataHigh}};
    for (auto [key, id] : ids)
        if (p.contains(key)) properties[id] = r.Number(p[key], std::string("properties.") + key);
    return properties;
}

std::map<unsigned, std::vector<std::string>> ReadStimNames(const CReader& r, const json& root) {
    std::map<unsigned, std::vector<std::string>> names;
    if (!root.contains("stimNames")) return names;
    const json& s = r.Object(root["stimNames"], "stimNames");
    for (auto it = s.begin(); it != s.end(); ++it) {
        const std::string key = "stimNames." + it.key();
        const std::string& code = it.key();
        if (code.empty() || code.size() > 9 || code.find_first_not_of("0123456789") != std::string::npos)
            r.Fail(key, "the key must be a signal-kind code in decimal");
        const auto kind = static_cast<unsigned>(std::stoul(code));
        if (names.count(kind)) r.Fail(key, "signal-kind code " + std::to_string(kind) + " is given twice");
        names[kind] = r.Strings(it.value(), key);
    }
    return names;
}

// The registers ("sfrs", with addresses) or their fields ("fields", without).
std::vector<CSfrEntry> ReadRegisters(const CReader& r, const json& root, const char* key, bool withAddress) {
    std::vector<CSfrEntry> entries;
    if (!root.contains(key)) return entries;
    const json& a = root[key];
    if (!a.is_array()) r.Fail(key, std::string("expected an array, found ") + a.type_name());
    std::set<std::string> seen;
    for (size_t i = 0; i < a.size(); ++i) {
        const std::string at = std::string(key) + "[" + std::to_string(i) + "]";
        entries.push_back(r.Register(a[i], at, withAddress));
        r.Unique(seen, entries.back().name, at + ".name");
    }
    return entries;
}

// A program may list hundreds of thousands of symbols: the usual symbol
// comes read from the parse, any other is read here from its own tree with
// every check, and a symbol's key path is only spelled out for a message.
std::vector<CSymbolEntry> ReadSymbols(const CReader& r, const json& root, CTreeBuilder& kept) {
    std::vector<CSymbolEntry> symbols;
    if (!root.contains("symbols")) return symbols;
    const json& a = root["symbols"];
    if (!a.is_array()) r.Fail("symbols", std::string("expected an array, found ") + a.type_name());
    // The tree holds the list empty; its elements are kept apart.
    std::vector<CTreeBuilder::CElement>& elements = kept.symbols;
    if (elements.size() > kMaxDeviceSymbols)
        r.Fail("symbols", std::to_string(elements.size()) + " symbols, more than the " +
                              std::to_string(kMaxDeviceSymbols) + " a device file may list");
    const auto at = [](size_t i, const char* member) {
        return "symbols[" + std::to_string(i) + "]" + (*member ? "." : "") + member;
    };
    symbols.reserve(elements.size());
    // The names seen so far, as indices into `symbols` in an open-addressed
    // table at most half full: no allocation per name.
    const size_t mask = std::bit_ceil(std::max<size_t>(16, 2 * elements.size())) - 1;
    std::vector<uint32_t> seen(mask + 1, UINT32_MAX);
    const auto firstTime = [&](size_t index) {
        const std::string& name = symbols[index].name;
        const size_t hash = std::hash<std::string_view>{}(name);
        for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            if (seen[slot] == UINT32_MAX) {
                seen[slot] = static_cast<uint32_t>(index);
                return true;
            }
            if (symbols[seen[slot]].name == name) return false;
        }
    };
    const auto twice = [&](size_t i) {
        r.Fail(at(i, "name"), "the name \"" + symbols[i].name + "\" is given twice in the list");
    };
    for (size_t i = 0; i < elements.size(); ++i) {
        CTreeBuilder::CElement& element = elements[i];
        if (element.symbol) {
            symbols.push_back(std::move(*element.symbol));
            if (!firstTime(i)) twice(i);
            continue;
        }
        json& symbol = *element.tree;
        if (!symbol.is_object()) r.Object(symbol, at(i, ""));
        for (auto it = symbol.begin(); it != symbol.end(); ++it)
            if (it.key() != "name" && it.key() != "kind" && it.key() != "flags")
                r.Fail(at(i, "") + "." + it.key(), "unknown key");
        CSymbolEntry& e = symbols.emplace_back();
        const auto name = symbol.find("name");
        if (name == symbol.end()) r.Fail(at(i, "name"), "missing");
        e.name = r.Name(*name, at(i, "name"));
        if (!firstTime(i)) twice(i);
        const auto kind = symbol.find("kind");
        if (kind == symbol.end()) r.Fail(at(i, "kind"), "missing");
        e.kind = r.Integer(*kind, at(i, "kind"));
        if (const auto flags = symbol.find("flags"); flags != symbol.end()) {
            e.flags = r.Number(*flags, at(i, "flags"));
            if (e.flags > 0xFF) r.Fail(at(i, "flags"), "the type flags are one byte (0 to 255)");
        }
    }
    return symbols;
}

// The host operations the file makes fail.
std::set<std::string> ReadFailing(const CReader& r, const json& root) {
    std::set<std::string> failing;
    if (!root.contains("failing")) return failing;
    const auto names = r.Strings(root["failing"], "failing");
    for (size_t i = 0; i < names.size(); ++i) {
        if (!FailableOperations().count(names[i]))
            r.Fail("failing[" + std::to_string(i) + "]", "\"" + names[i] + "\" is not a host operation that can fail");
        failing.insert(names[i]);
    }
    return failing;
}

std::optional<uint64_t> ReadInstructionCycle(const CReader& r, const json& root) {
    if (!root.contains("instructionCycle")) return std::nullopt;
    const std::string text = r.String(root["instructionCycle"], "instructionCycle");
    const auto ps = ParseCycleTime(text);
    if (!ps)
        r.Fail("instructionCycle", "\"" + text +
                                       "\" is not a time such as \"250 ns\" (a number above zero and a unit: "
                                       "ps, ns, us, ms or s; at most picosecond precision)");
    return ps;
}

// "B5": a port letter and a bit number 0 to 7.
CSimulatorSection::CPin ReadPortBit(const CReader& r, const json& j, const std::string& name, const std::string& key) {
    const std::string text = r.String(j, key);
    if (text.size() != 2 || text[0] < 'A' || text[0] > 'Z' || text[1] < '0' || text[1] > '7')
        r.Fail(key, "\"" + text + "\" is not a port letter and a bit 0 to 7, such as \"B5\"");
    return {name, text[0], static_cast<unsigned>(text[1] - '0')};
}

char ReadPortLetter(const CReader& r, const json& j, const std::string& key, bool digit) {
    const std::string text = r.String(j, key);
    const bool ok =
        text.size() == 1 && (digit ? (text[0] >= '0' && text[0] <= '9') : (text[0] >= 'A' && text[0] <= 'Z'));
    if (!ok) r.Fail(key, "\"" + text + "\" is not " + (digit ? "a UART number 0 to 9" : "a port letter A to Z"));
    return text[0];
}

std::optional<CSimulatorSection> ReadSimulator(const CReader& r, const json& root, const CDeviceDescription& d) {
    if (!root.contains("simulator")) return std::nullopt;
    const json& j = r.Object(root["simulator"], "simulator");
    r.OnlyKeys(j, "simulator", {"name", "mcu", "frequency", "millivolts", "pins", "ports", "uarts", "adc"});
    CSimulatorSection s;
    for (const char* key : {"name", "mcu", "frequency"})
        if (!j.contains(key)) r.Fail(std::string("simulator.") + key, "missing");
    s.name = r.String(j["name"], "simulator.name");
    if (!KnownSimulators().count(s.name)) r.Fail("simulator.name", "\"" + s.name + "\" is no simulator Pulsebook runs");
    s.mcu = r.String(j["mcu"], "simulator.mcu");
    if (s.mcu.empty()) r.Fail("simulator.mcu", "empty");
    s.frequency = r.Number(j["frequency"], "simulator.frequency");
    if (s.frequency == 0) r.Fail("simulator.frequency", "the clock must be above 0 Hz");
    if (j.contains("millivolts")) s.millivolts = r.Number(j["millivolts"], "simulator.millivolts");
    if (s.millivolts == 0) r.Fail("simulator.millivolts", "the supply must be above 0 mV");

    std::set<std::string> pins, registers;
    if (auto it = d.stimNames.find(7); it != d.stimNames.end()) pins.insert(it->second.begin(), it->second.end());
    for (const CSfrEntry& e : d.sfrs) registers.insert(e.name);
    auto names = [&](const char* key) -> const json& {
        const std::string k = std::string("simulator.") + key;
        return r.Object(j[key], k);
    };
    if (j.contains("pins"))
        for (auto& [name, v] : names("pins").items()) {
            const std::string key = "simulator.pins." + name;
            if (!pins.count(name)) r.Fail(key, "the device has no pin of that name (stimNames 7)");
            s.pins.push_back(ReadPortBit(r, v, name, key));
        }
    if (j.contains("ports"))
        for (auto& [name, v] : names("ports").items()) {
            const std::string key = "simulator.ports." + name;
            if (!registers.count(name)) r.Fail(key, "the device has no register of that name (sfrs)");
            s.ports[name] = ReadPortLetter(r, v, key, false);
        }
    if (j.contains("uarts"))
        for (auto& [name, v] : names("uarts").items()) {
            const std::string key = "simulator.uarts." + name;
            if (!registers.count(name)) r.Fail(key, "the device has no register of that name (sfrs)");
            s.uarts[name] = ReadPortLetter(r, v, key, true);
        }
    if (j.contains("adc")) {
        s.adc = r.Strings(j["adc"], "simulator.adc");
        for (size_t i = 0; i < s.adc.size(); ++i)
            if (!registers.count(s.adc[i]))
                r.Fail("simulator.adc[" + std::to_string(i) + "]",
                       "the device has no register \"" + s.adc[i] + "\" (sfrs)");
    }
    return s;
}

std::string HexAddress(unsigned a) {
    static const char* digits = "0123456789ABCDEF";
    std::string hex;
    do {
        hex.insert(hex.begin(), digits[a % 16]);
        a /= 16;
    } while (a != 0);
    return "0x" + hex;
}

// A register lies at or below the top of the device's data addresses where
// the file gives one. The low end is not a bound: files put registers below
// it, where the range begins with the memory a program uses.
void CheckAddresses(const CReader& r, const CDeviceDescription& d) {
    const auto high = d.properties.find(kPropDataHigh);
    if (high == d.properties.end()) return;
    for (size_t i = 0; i < d.sfrs.size(); ++i) {
        const unsigned a = d.sfrs[i].address.value_or(0);
        if (a > high->second)
            r.Fail("sfrs[" + std::to_string(i) + "].address",
                   "the address " + HexAddress(a) + " of " + d.sfrs[i].name + " is above the data addresses (" +
                       "properties.dataHigh " + HexAddress(high->second) + ")");
    }
}

// One instruction cycle is one CPU clock: the section's clock gives the
// cycle time, and a file that gives both must give the same.
void CheckClock(const CReader& r, CDeviceDescription& d) {
    if (!d.simulator) return;
    const uint64_t f = d.simulator->frequency;
    const bool exact = 1000000000000ull % f == 0;
    if (d.instructionCyclePs) {
        if (!exact || *d.instructionCyclePs != 1000000000000ull / f)
            r.Fail("instructionCycle", "is not one clock of simulator.frequency (" + std::to_string(f) + " Hz)");
    } else if (exact) {
        d.instructionCyclePs = 1000000000000ull / f;
    }
}

}  // namespace

const std::set<std::string>& KnownSimulators() {
    static const std::set<std::string> names = {"simavr"};
    return names;
}

// Each part of the description is read by a function of its own, in the
// order of the keys; a check across parts goes after the last of them.
CDeviceDescription ParseDeviceDescription(const std::string& text, const std::string& source) {
    json root;
    CTreeBuilder builder(root);
    ParseObject(text, source, builder, root);
    const CReader r(source);
    r.OnlyKeys(root, "",
               {"name", "properties", "stimNames", "sfrs", "fields", "symbols", "reservedWords", "failing",
                "instructionCycle", "simulator"});
    CDeviceDescription d;
    if (!root.contains("name")) r.Fail("name", "missing (the device name is required)");
    d.name = r.String(root["name"], "name");
    d.properties = ReadProperties(r, root);
    d.stimNames = ReadStimNames(r, root);
    d.sfrs = ReadRegisters(r, root, "sfrs", true);
    CheckAddresses(r, d);
    d.fields = ReadRegisters(r, root, "fields", false);
    d.symbols = ReadSymbols(r, root, builder);
    if (root.contains("reservedWords")) d.reservedWords = r.Strings(root["reservedWords"], "reservedWords");
    d.failing = ReadFailing(r, root);
    d.instructionCyclePs = ReadInstructionCycle(r, root);
    d.simulator = ReadSimulator(r, root, d);
    CheckClock(r, d);
    WarnOfNarrowPortFields(d, source);
    return d;
}

CDeviceDescription LoadDeviceFile(const std::string& path) {
    Result<std::string> text = ReadWholeFile(path);
    if (!text) throw CDeviceFileError(text.error().message);  // names the file and the system's reason
    return ParseDeviceDescription(*text, path);
}

}  // namespace pulsebook
