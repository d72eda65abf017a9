#pragma once
// What the importers of older stimulus files share: the bounded line reader,
// field splitting, number reading, the messages and one conversion run.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/kdx_text.h"
#include "files/legacy_import.h"
#include "platform/ui/ui_services.h"

namespace pulsebook::legacy {

inline constexpr const char* kErrOpening = "Error opening file %s for import.";
inline constexpr const char* kErrOpeningList = "Error openeing file %s for import.";

// Lines of a file as the importers read them: "\n" or "\r\n" ends a line, and
// a line longer than kMaxLineLength characters ends the file.
class CBoundedLines {
public:
    explicit CBoundedLines(std::string text) : text_(std::move(text)) {}
    bool Next(std::string& line);
    // The number of the line Next gave last, from 1.
    size_t LineNumber() const { return number_; }

private:
    std::string text_;
    size_t pos_ = 0;
    size_t number_ = 0;
    bool ended_ = false;
};

// The file's text. The reason it cannot be read is also kept for the
// import's failure box.
Result<std::string> ReadSource(CImportContext& context, const std::string& path);
// True when a write succeeded; a failure's reason is kept for the import's failure box.
bool Written(CImportContext& context, const Result<void>& write);

// The fields of a text separated by blanks and tabs.
std::vector<std::string_view> SplitBlanks(std::string_view text);
// The text without blanks and tabs around it: the formats separate their
// fields by these two only, so a line's other control characters are kept.
inline std::string_view Trim(std::string_view text) { return TrimBlanks(text, " \t"); }
// A decimal number as the formats write them: blanks, a sign and the digits
// up to the first other character; 0 without digits; past the range, its end.
long long ReadDecimal(std::string_view text);
// True for digits only (at least one).
bool IsDecimal(std::string_view text);

// The number fields of one line of a file, read as the formats mean them:
// a whole decimal number from 0 to the largest a long long holds, digits
// only ("1e9", "0x10", "-1", "-" and 20 digits are none). A field that is
// none gives nothing, and the reason, naming the file, the line and the
// field, is kept for the import's failure box.
class CNumberFields {
public:
    CNumberFields(CImportContext& context, const std::string& path, size_t line)
        : context_(context), path_(path), line_(line) {}
    std::optional<long long> Whole(std::string_view what, std::string_view field) const;
    // Keeps the reason `field` is not `expected` ("a whole number from 0 to N").
    void Refuse(std::string_view what, std::string_view field, std::string_view expected) const;

private:
    CImportContext& context_;
    const std::string& path_;
    size_t line_;
};

// `pattern` with its one "%s" or "%d" replaced by `value`.
std::string FillIn(std::string_view pattern, std::string_view value);

// A message box titled "Stimulus"; task-modal ones have no owner window.
void Box(CImportContext& context, const std::string& text, MsgIcon icon, bool taskModal);

// One conversion run of an importer: the source name is the path without its
// suffix. Processes are passed as they are made; Finish ends the run when at
// least one was passed.
class CConversionRun {
public:
    CConversionRun(CImportContext& context, const std::string& path, size_t suffixAt)
        : context_(context), source_(path.substr(0, suffixAt)), suffix_(path.substr(suffixAt)) {}
    void Pass(const std::string& process);
    bool Passed() const { return passed_; }
    // True when a process was passed and the run was written.
    bool Finish();

private:
    CImportContext& context_;
    std::string source_, suffix_;
    bool passed_ = false;
};

}  // namespace pulsebook::legacy
