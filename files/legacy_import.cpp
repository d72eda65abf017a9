// Older stimulus files into KDX: the dispatch by suffix, the .sti, .psti and
// .fsti importers, the merge of a KDX file, and what the importers share.
//
// Each importer reads its file whole, walks it line by line (a line longer
// than the formats allow ends the file), builds each process text top to
// bottom as it appears in KDX, and passes it to the conversion writer.
#include "files/legacy_import.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <iterator>

#include "files/legacy_import_internal.h"
#include "platform/file_io.h"
#include "platform/text.h"

namespace pulsebook {

namespace legacy {

// Hands out one line without its "\n" or "\r\n" and moves `pos_` past the ending, so `number_`
// equals the number of the line last returned, blank ones included. Text after the last newline is
// still a line, but a text ending in a newline gives no extra empty one.
bool CBoundedLines::Next(std::string& line) {
    if (ended_ || pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    const size_t next = end == std::string::npos ? text_.size() : end + 1;
    if (end == std::string::npos) end = text_.size();
    // The "\r" is dropped when a "\n" follows it. At the very end of the text `end` equals the
    // size, and a "\r" there stays part of the line.
    if (end > pos_ && text_[end - 1] == '\r' && end < text_.size()) --end;
    // `ended_` makes the stop permanent: `pos_` stays at the long line, and later calls return
    // false without looking at it again. The length is measured after the line ending is taken
    // off.
    if (end - pos_ > kMaxLineLength) {
        ended_ = true;
        return false;
    }
    line.assign(text_, pos_, end - pos_);
    pos_ = next;
    ++number_;
    return true;
}

Result<std::string> ReadSource(CImportContext& context, const std::string& path) {
    Result<std::string> text = ReadWholeFile(path);
    if (!text) context.fileError = text.error();
    return text;
}

// Turns a write result into the bool that the importers return, and leaves the error in
// `context.fileError` on failure. A success does not clear an error recorded earlier.
bool Written(CImportContext& context, const Result<void>& write) {
    if (!write) context.fileError = write.error();
    return write.has_value();
}

// The fields are views into the caller's text, so they hold just as long as that buffer is
// unchanged. A caller that reads the next line into the same string must have copied what it wants
// to keep.
std::vector<std::string_view> SplitBlanks(std::string_view text) {
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        // Trailing blanks leave `start` at the end with nothing after it; this test keeps them
        // from adding an empty field.
        if (i > start) fields.push_back(text.substr(start, i - start));
    }
    return fields;
}

// A lenient read: digits are taken up to the first other character, so "-12x" gives -12 and a text
// without digits gives 0. A value too large for the type is clamped to LLONG_MAX, or to LLONG_MIN
// after a minus. Use CNumberFields::Whole where bad input has to be refused instead.
long long ReadDecimal(std::string_view text) {
    text = Trim(text);
    bool negative = false;
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // Tested before multiplying, because signed overflow is undefined: value * 10 + digit fits
        // exactly when value <= (LLONG_MAX - digit) / 10.
        if (value > (LLONG_MAX - digit) / 10) return negative ? LLONG_MIN : LLONG_MAX;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// Digits and nothing else: a sign, a blank or an empty text fails, which is what makes Whole
// refuse "-1" and a missing field.
bool IsDecimal(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The strict counterpart of ReadDecimal: either the whole field is a number that fits, or Refuse
// records the error and the result is empty. 9223372036854775807 passes; with a last digit of 8
// the limit becomes 922337203685477579, which is below the 922337203685477580 read so far, so the
// field is refused.
std::optional<long long> CNumberFields::Whole(std::string_view what, std::string_view field) const {
    long long value = 0;
    bool whole = IsDecimal(field);
    for (size_t i = 0; whole && i < field.size(); ++i) {
        const int digit = field[i] - '0';
        whole = value <= (LLONG_MAX - digit) / 10;
        if (whole) value = value * 10 + digit;
    }
    if (whole) return value;
    Refuse(what, field, "a whole number from 0 to " + std::to_string(LLONG_MAX));
    return std::nullopt;
}

void CNumberFields::Refuse(std::string_view what, std::string_view field, std::string_view expected) const {
    context_.fileError = Error{path_ + ": line " + std::to_string(line_) + ": " + std::string(what) + " \"" +
                               std::string(field) + "\" is not " + std::string(expected)};
}

// Replaces one directive and returns at once, so a "%d" or "%s" inside the inserted value, such as
// a file name, is left as it is. A pattern without a directive comes back unchanged.
std::string FillIn(std::string_view pattern, std::string_view value) {
    std::string out(pattern);
    for (const char* directive : {"%s", "%d"})
        if (const size_t at = out.find(directive); at != std::string::npos) return out.replace(at, 2, value);
    return out;
}

// Without UI services the message is dropped silently, so callers must also report failure through
// their return value.
void Box(CImportContext& context, const std::string& text, MsgIcon icon, bool taskModal) {
    IUiServices* ui = context.module.ui;
    if (!ui) return;
    if (taskModal)
        ui->TaskModalMessageBox(text, kMessageTitle, icon, MsgButtons::Ok);
    else
        ui->MessageBox(context.module.messageOwner, text, kMessageTitle, icon, MsgButtons::Ok);
}

// Each call appends one process to the conversion; the write result is not looked at until Finish,
// which has to follow the last Pass.
void CConversionRun::Pass(const std::string& process) {
    context_.writer.WriteConverted(context_.module, source_, suffix_, process, kAppendText);
    passed_ = true;
}

// With nothing passed there is no conversion to close, and false tells the importer that the file
// gave no output. Otherwise an empty text with kFinishConversion closes it, and the result is that
// of the writer's last write.
bool CConversionRun::Finish() {
    if (!passed_) return false;
    context_.writer.WriteConverted(context_.module, source_, suffix_, "", kFinishConversion);
    return Written(context_, context_.writer.LastWrite());
}

}  // namespace legacy

using namespace legacy;

namespace {

constexpr const char* kErrMissingColumns = "Corrupted stimulus file: missing column(s) for a line.";
constexpr const char* kErrTruncatedColumns = "Read truncated to Maximum allowable columns (%d)";
constexpr const char* kErrConvert = "Failed to convert %s.";
constexpr const char* kErrDevices = "configuration testbench's do not match.";

constexpr std::string_view kTestbenchStart = "testbench for \"";
constexpr std::string_view kTestbenchEnd = "end testbench;";

// Only `text` is lowered, so `suffix` must be given in lower case or it cannot match.
bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && AsciiLower(text.substr(text.size() - suffix.size())) == suffix;
}

// ---- .sti -----------------------------------------------------------------------

std::string StiProcess(long long cycle, const std::string& comment, const std::vector<std::string>& names,
                       const std::vector<std::string_view>& fields) {
    // Cycles count from 1 here, so cycle 5 waits 4 and cycle 1 waits 0. Cycle 0 also waits 0
    // rather than going negative.
    const long long wait = cycle < 2 ? 0 : cycle - 1;
    std::string p = "\tprocess is\n\tbegin\n\t\twait for " + std::to_string(wait) + " ic;";
    // `comment` still starts with its ";", so "; reset" comes out as "//; reset".
    p += comment.empty() ? "\n" : "//" + comment + "\n";
    for (size_t c = 0; c < names.size(); ++c) {
        p += "\t\t" + names[c] + " <= '";
        // Field 0 is the cycle, so column c takes field c + 1. The caller must have checked that
        // there are at least names.size() + 1 fields; nothing is checked here.
        p += fields[c + 1];
        p += "';\n";
    }
    p += "\t\twait;\n\tend process;\n";
    return p;
}

// ---- .psti ------------------------------------------------------------------------

// The nine fields of a record: eight words, then the rest of the line. A
// field that holds "*_*" counts as empty.
std::vector<std::string> PstiFields(std::string_view line) {
    // Nine entries come back for any line, since a word that is missing is added as an empty
    // string. Callers can therefore index f[0] to f[8] without looking at the size.
    std::vector<std::string> fields;
    size_t i = 0;
    auto blank = [&](size_t at) { return line[at] == ' ' || line[at] == '\t'; };
    for (int n = 0; n < 8; ++n) {
        while (i < line.size() && blank(i)) ++i;
        const size_t start = i;
        while (i < line.size() && !blank(i)) ++i;
        fields.emplace_back(line.substr(start, i - start));
    }
    while (i < line.size() && blank(i)) ++i;
    // The last field keeps its inner blanks, unlike the eight words before it.
    fields.emplace_back(line.substr(i));
    for (std::string& f : fields)
        if (f.find("*_*") != std::string::npos) f.clear();
    return fields;
}

// With pin PB0, halves "10" and "20" and `startsLow` set, the loop drives '0' for 10 ic, then '1'
// for 20 ic. The halves are pasted in as text, so the caller validates them first.
std::string ClockProcess(const std::string& pin, const std::string& firstHalf, const std::string& secondHalf,
                         bool startsLow) {
    const std::string a = startsLow ? "0" : "1";
    const std::string b = startsLow ? "1" : "0";
    std::string p = "\tprocess is\n\tbegin\n\t\tloop\n";
    p += "\t\t\t" + pin + " <= '" + a + "';\n";
    p += "\t\t\twait for " + firstHalf + " ic;\n";
    p += "\t\t\t" + pin + " <= '" + b + "';\n";
    p += "\t\t\twait for " + secondHalf + " ic;\n";
    p += "\t\tend loop;\n\t\t" + pin + " <= '" + b + "';\n\twait;\n\tend process;\n";
    return p;
}

// An asynchronous record of the nine fields, its action read by the first of
// the format's words that the field holds.
CPstiAsynchRecord AsynchRecord(const std::vector<std::string>& f) {
    using Action = CPstiAsynchRecord::Action;
    // The order decides when a field holds several of the words: "LowPulse" is read as Low. The
    // match is case-sensitive, and a field with none of them keeps Action::None.
    static constexpr std::pair<std::string_view, Action> kWords[] = {
        {"Low", Action::Low}, {"High", Action::High}, {"Toggle", Action::Toggle}, {"Pulse", Action::Pulse}};
    CPstiAsynchRecord record{f[2], Action::None, f[8]};
    for (const auto& [word, action] : kWords) {
        if (f[3].find(word) != std::string::npos) {
            record.action = action;
            break;
        }
    }
    return record;
}

// The path of a list entry: a relative one is taken from the list's folder.
std::string EntryPath(const std::string& listPath, const std::string& entry) {
    // For the list "work/all.fsti" the entry "a.ssti" becomes "a.ssti" inside "work". A list path
    // without a folder leaves the entry as it stands.
    const std::filesystem::path p(entry);
    if (p.is_absolute()) return entry;
    const std::filesystem::path folder = std::filesystem::path(listPath).parent_path();
    return folder.empty() ? entry : (folder / p).string();
}

// The KDX file an entry's conversion would make when it lies outside the
// list's folder and a file is already there: the user chose the list, not
// that file, so it is not replaced. Inside the folder (or below it) the
// conversion writes as every import does.
std::optional<std::string> ReplacedOutside(const std::string& listPath, const std::string& entryFile) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Cutting five characters relies on the caller having checked that the entry ends in ".ssti".
    const fs::path target = fs::path(AbsolutePath(entryFile.substr(0, entryFile.size() - 5) + ".kdx"));
    if (!fs::exists(fs::symlink_status(target, ec)) || ec) return std::nullopt;
    // Both sides are resolved before they are compared, so ".." parts and links to existing places
    // do not hide where the file really lies. If either cannot be resolved, the target is reported
    // as outside and the import stops.
    const fs::path folder = fs::weakly_canonical(fs::path(AbsolutePath(listPath)).parent_path(), ec);
    if (ec) return target.string();
    const fs::path real = fs::weakly_canonical(target, ec);
    if (ec) return target.string();
    // With the folder /w/lists, /w/lists/sub/a.kdx gives "sub/a.kdx" and passes, while
    // /w/other/a.kdx gives "../other/a.kdx" and is reported. An empty result means that no
    // relative path exists, as between different roots.
    const fs::path inside = real.lexically_relative(folder);
    if (inside.empty() || *inside.begin() == "..") return target.string();
    return std::nullopt;
}

}  // namespace

std::optional<CLegacySuffix> FindLegacySuffix(std::string_view path) {
    // The order does not matter: each suffix includes its dot, so "a.ssti" does not end in ".sti".
    // The position returned is that of the dot, 1 for "a.psti".
    static constexpr std::pair<LegacyFormat, std::string_view> kSuffixes[] = {{LegacyFormat::Sti, ".sti"},
                                                                              {LegacyFormat::Ssti, ".ssti"},
                                                                              {LegacyFormat::Psti, ".psti"},
                                                                              {LegacyFormat::Fsti, ".fsti"}};
    for (const auto& [format, suffix] : kSuffixes)
        if (EndsWithIgnoringCase(path, suffix)) return CLegacySuffix{format, path.size() - suffix.size()};
    return std::nullopt;
}

bool IsKdxFileName(std::string_view path) { return EndsWithIgnoringCase(path, ".kdx"); }

bool ImportLegacyFile(CImportContext& context, const std::string& path) {
    const auto suffix = FindLegacySuffix(path);
    if (!suffix) return false;
    switch (suffix->format) {
        case LegacyFormat::Sti: return ImportSti(context, path, suffix->at);
        case LegacyFormat::Ssti: return ImportSsti(context, path, suffix->at);
        case LegacyFormat::Psti: return ImportPsti(context, path, suffix->at);
        case LegacyFormat::Fsti: return ImportFsti(context, path, suffix->at);
    }
    return false;
}

bool ImportSti(CImportContext& context, const std::string& path, size_t suffixAt) {
    auto text = ReadSource(context, path);
    if (!text) {
        Box(context, FillIn(kErrOpening, path), MsgIcon::Exclamation, true);
        return false;
    }
    CBoundedLines lines(std::move(*text));
    std::string line;
    if (!lines.Next(line)) return false;
    const auto title = SplitBlanks(line);
    // The first line has to be the title, with "CYCLE" in any case as its first word; otherwise
    // the import fails without a box.
    if (title.empty() || AsciiUpper(title[0]) != "CYCLE") return false;
    std::vector<std::string> names;
    for (size_t i = 1; i < title.size() && names.size() < kMaxColumns; ++i) {
        if (title[i].find(';') != std::string_view::npos) break;
        // Copied into strings, because the title's views point into `line`, which the loop below
        // overwrites.
        names.emplace_back(title[i]);
    }

    // Every line is read before anything is written: a cycle that is no
    // number stops the import with nothing written.
    std::vector<std::string> processes;
    bool complete = true;
    while (lines.Next(line)) {
        std::string_view values = line;
        std::string comment;
        if (const size_t semicolon = line.find(';'); semicolon != std::string::npos) {
            comment = line.substr(semicolon);
            values = values.substr(0, semicolon);
        }
        const auto fields = SplitBlanks(values);
        if (fields.empty()) continue;
        // `fields` is not empty here, so the subtraction cannot wrap. Values beyond the named
        // columns are ignored; too few end the reading, and the lines before are still converted.
        if (fields.size() - 1 < names.size()) {
            complete = false;
            break;
        }
        const auto cycle = CNumberFields(context, path, lines.LineNumber()).Whole("the cycle", fields[0]);
        if (!cycle) return false;
        processes.push_back(StiProcess(*cycle, comment, names, fields));
    }
    CConversionRun run(context, path, suffixAt);
    for (const std::string& process : processes) run.Pass(process);
    if (!complete) {
        Box(context, kErrMissingColumns, MsgIcon::Exclamation, true);
        // The processes of the lines before stay in the file.
        run.Finish();
        return false;
    }
    const bool written = run.Finish();
    if (names.size() == kMaxColumns)
        Box(context, FillIn(kErrTruncatedColumns, std::to_string(kMaxColumns)), MsgIcon::Exclamation, true);
    return written;
}

bool ImportPsti(CImportContext& context, const std::string& path, size_t suffixAt) {
    auto text = ReadSource(context, path);
    if (!text) {
        Box(context, FillIn(kErrOpening, path), MsgIcon::Exclamation, true);
        return false;
    }
    CBoundedLines lines(std::move(*text));
    // Every line is read before anything is written or handed back: a clock
    // period that is no number stops the import with nothing taken over.
    std::vector<CPstiAsynchRecord> records;
    std::vector<std::string> clocks;
    std::string line;
    while (lines.Next(line)) {
        if (Trim(line).empty()) continue;
        const std::vector<std::string> f = PstiFields(line);
        const std::string& pin = f[2];
        // A record without a pin names nothing to drive.
        if (pin.empty()) continue;
        // Asynchronous records go back to the caller as rows, not into the KDX file, and are
        // skipped when the caller gave no list for them. Any other first word is taken as a clock,
        // unless its second field is "unchecked".
        if (f[0] == "Asynch") {
            if (context.asynchRecords) records.push_back(AsynchRecord(f));
        } else if (f[1] != "unchecked") {
            // Checked, then written as they stand.
            const CNumberFields numbers(context, path, lines.LineNumber());
            if (!numbers.Whole("the first half-period of " + pin, f[4]) ||
                !numbers.Whole("the second half-period of " + pin, f[5]))
                return false;
            // A record "Clock checked PB0 x 10 20 x checked" gives PB0 low for 10 and high for 20;
            // any other eighth field starts it high.
            clocks.push_back(ClockProcess(pin, f[4], f[5], f[7] == "checked"));
        }
    }
    const bool rows = !records.empty();
    if (context.asynchRecords) std::move(records.begin(), records.end(), std::back_inserter(*context.asynchRecords));
    CConversionRun run(context, path, suffixAt);
    for (const std::string& clock : clocks) run.Pass(clock);
    // Once there is a clock, the write decides the result. Without one the import succeeds if it
    // collected records, so a file of unchecked clocks alone returns false.
    if (run.Passed()) return run.Finish();
    return rows;
}

// The list's own suffix position is unused, since each entry passes its own to ImportSsti. The
// first entry that fails ends the import, and the conversions before it are not undone. A list
// without any ".ssti" entry returns false.
bool ImportFsti(CImportContext& context, const std::string& path, size_t /*suffixAt*/) {
    auto text = ReadSource(context, path);
    if (!text) {
        Box(context, FillIn(kErrOpeningList, path), MsgIcon::Exclamation, true);
        return false;
    }
    CBoundedLines lines(std::move(*text));
    std::string line;
    bool converted = false;
    while (lines.Next(line)) {
        const std::string entry(Trim(line));
        if (!EndsWithIgnoringCase(entry, ".ssti")) continue;
        // Each entry is a conversion of its own: without an attached file the
        // first makes the KDX file and the others merge into it.
        const std::string file = EntryPath(path, entry);
        if (context.module.workbook.attachedKdxPath.empty())
            if (const auto outside = ReplacedOutside(path, file)) {
                // The reason goes with the failure box of the whole import, as a file's does.
                context.fileError = Error{"the list entry " + entry + " would replace " + *outside +
                                          ", outside the folder of the list; attach that file first to merge into it"};
                Box(context, FillIn(kErrConvert, entry), MsgIcon::Information, false);
                return false;
            }
        if (!ImportSsti(context, file, file.size() - 5)) {
            Box(context, FillIn(kErrConvert, entry), MsgIcon::Information, false);
            return false;
        }
        converted = true;
    }
    return converted;
}

bool MergeKdxFile(CImportContext& context, const std::string& path) {
    auto text = ReadSource(context, path);
    if (!text) {
        Box(context, FillIn(kErrOpeningList, path), MsgIcon::Exclamation, true);
        return false;
    }
    CBoundedLines lines(std::move(*text));
    std::string line;
    bool found = false;
    // `found` is tested before Next, so leaving the loop does not swallow the first line of the
    // body.
    while (!found && lines.Next(line)) {
        if (line.compare(0, kTestbenchStart.size(), kTestbenchStart) != 0) continue;
        found = true;
        // The word after the opening quote, less its closing quote.
        std::string_view device = std::string_view(line).substr(kTestbenchStart.size());
        device = device.substr(0, device.find_first_of(" \t"));
        // For a line `testbench for "atmega328p" is` the word is `atmega328p"`, and dropping its
        // last character leaves the name. It is compared with the module's device name in lower
        // case, so the file's spelling must be lower case too.
        if (!device.empty()) device.remove_suffix(1);
        if (device != AsciiLower(context.module.device.name)) {
            Box(context, kErrDevices, MsgIcon::Exclamation, true);
            return false;
        }
        lines.Next(line);  // "begin"
    }
    std::string body;
    // The end line must match exactly, without indentation. If it does not come, the body runs to
    // the end of the input and is still merged.
    while (found && lines.Next(line) && line != kTestbenchEnd) {
        // The 1 is for the newline added below. The limit falls between lines, so no line is cut
        // in two.
        if (body.size() + line.size() + 1 > kMaxMergedBytes) break;
        body += line;
        body += '\n';
    }
    // Covers both a file without a testbench line and an empty testbench: nothing is written and
    // no box is shown.
    if (body.empty()) return false;
    // The suffix as spelled in the path, such as ".KDX"; a path shorter than four characters is
    // taken whole, which keeps the subtraction from wrapping.
    const std::string suffix = path.substr(path.size() >= 4 ? path.size() - 4 : 0);
    context.writer.WriteConverted(context.module, path, suffix, body, kAppendText);
    context.writer.WriteConverted(context.module, path, suffix, "", kFinishConversion);
    return Written(context, context.writer.LastWrite());
}

}  // namespace pulsebook
