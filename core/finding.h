#pragma once
// What a check of a workbook reports: one finding for each thing the workbook
// would otherwise let pass without a word. Each page tells its own
// (IStimPage::Findings, beside its generator) and the names its processes
// take in the testbench (IStimPage::ProcessNames); the component adds what
// belongs to the workbook as a whole (sections a load leaves unread, one
// process name in two places, one signal that two processes drive) and lists
// them in the file's order.
//
// A new rule is one more finding a page returns: a kind below, a place, a
// message. A new place is one more FindingPlace, named in FindingPlaceName.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pulsebook {

// Where in its section a finding stands, in the order findings are listed
// within a section.
enum class FindingPlace { Section, Line, Column, Row, Trigger, Condition };
// The word a report writes before the number or column: "line", "column",
// "row", "trigger", "condition"; empty for the whole section.
const char* FindingPlaceName(FindingPlace place);

// The kinds of finding, as reports spell them for the scripts that read them.
namespace finding_kind {
inline constexpr const char* kNotLoaded = "not-loaded";
inline constexpr const char* kUnreadSection = "unread-section";
inline constexpr const char* kUnknownSignal = "unknown-signal";
inline constexpr const char* kUnknownCondition = "unknown-condition";
inline constexpr const char* kNotReady = "not-ready";
inline constexpr const char* kLoopWithoutTime = "loop-without-time";
inline constexpr const char* kFileNotFound = "file-not-found";
inline constexpr const char* kLabelCollision = "label-collision";
inline constexpr const char* kNarrowPortField = "narrow-port-field";
inline constexpr const char* kKdxError = "kdx-error";
inline constexpr const char* kTwoDrivers = "two-drivers";
inline constexpr const char* kCellRule = "cell-rule";
}  // namespace finding_kind

// The section of the findings about the workbook file as a whole.
inline constexpr const char* kWorkbookFindingSection = "workbook";

struct CFinding {
    // Every member has its initializer, so that a finding is written with
    // the designated members alone.
    std::string section{};  // the section keyword without "## ", or kWorkbookFindingSection
    FindingPlace place = FindingPlace::Section;
    size_t number = 0;     // Line, Row, Trigger, Condition: counted from 1
    std::string column{};  // Column: the signal that heads it; Row, Trigger, Condition: the cell's column, if any
    std::string kind{};    // one of finding_kind
    std::string message{};

    // "row 3", "column PORTB", "row 3 column Time"; empty for the whole section.
    std::string Where() const;
    bool operator==(const CFinding&) const = default;
};

// The name one process takes in the testbench, and the row that makes it.
struct CProcessName {
    std::string name{};
    std::string section{};  // as CFinding's
    FindingPlace place = FindingPlace::Row;
    size_t number = 0;
    bool madeUp = false;  // the name the testbench gives a clock without a label
    bool operator==(const CProcessName&) const = default;
};

// A signal one process drives, and the row or column that makes the process.
struct CDrivenSignal {
    std::string signal{};
    std::string section{};  // as CFinding's
    FindingPlace place = FindingPlace::Row;
    size_t number = 0;     // as CFinding's
    std::string column{};  // as CFinding's
    bool operator==(const CDrivenSignal&) const = default;
};

// What a page's rule for one cell makes of a text: the rule the grid runs
// when a user types into the cell, and the check runs over what a load put
// there (a file is read as written, so a cell may hold what no user could
// have typed). Each page keeps its rules in one table that both use.
struct CCellVerdict {
    std::string written{};  // what the cell holds once the rule has run
    // Why the rule changed what the text means: `"7" is not a binary value`.
    // Empty when the written text means what the typed one did (blanks,
    // letter case, leading zeros, digits filled in): nothing to tell.
    std::string reason{};
    // What generation makes of the text as it stands, for the check:
    // "the testbench writes '1'".
    std::string asStored{};

    bool Tells() const { return !reason.empty(); }
};

// What the host is told when a typed text was rewritten:
// `RB0 row 3: "2" is not a binary value; 0 was written`. `where` names the
// cell as the user sees it.
std::string RewriteNotice(const std::string& where, const CCellVerdict& verdict);

// The check's finding of a stored cell whose rule tells something:
// `"fortnights" is not a time unit; the testbench writes it as it stands`.
// Nothing when the rule has nothing to tell.
std::optional<CFinding> CellRuleFinding(CFinding at, const CCellVerdict& verdict);

struct CSignalCatalog;
// A signal column whose port register the testbench writes through a field
// narrower than the register: nothing when `name` is no such column.
std::optional<CFinding> NarrowPortFinding(const CSignalCatalog& catalog, const std::string& section,
                                          std::string_view name);

// Two processes of one name: a finding at each holder after the first, in
// the order given.
std::vector<CFinding> SharedProcessNames(const std::vector<CProcessName>& names);

// One signal that two processes drive (a clock and the timetable, two
// clocks on one pin): their writes interleave, and whichever comes last in a
// cycle holds. A finding at each driver after the first, in the order given.
std::vector<CFinding> SharedDrivenSignals(const std::vector<CDrivenSignal>& drivers);

}  // namespace pulsebook
