#pragma once
// The workbook file (.sbs): a fixed header naming the format version and the
// device, one section per page in a fixed order, and the workbook-level KDX
// settings. Reading dispatches on the format version, compared byte by byte;
// each page finds and reads its own section.
#include <optional>
#include <string>
#include <vector>

#include "core/module.h"
#include "core/text_io.h"

namespace pulsebook {

inline constexpr const char* kWorkbookFormat = "v2.00.01";

// Format versions where layouts changed (byte-wise comparison).
namespace format {
inline constexpr const char* kOldest = "v1.00.01";
inline constexpr const char* kOldLayout = "v1.10.00";
inline constexpr const char* kPinRegBoundary = "v1.20.00";
inline constexpr const char* kInjectionBoundary = "v1.20.50";
inline constexpr const char* kTraceBoundary = "v1.30.00";
inline constexpr const char* kNoAsynch = "v1.40.00";
inline constexpr const char* kNoAppliedLine = "v2.00.00";
inline constexpr const char* kCurrent = "v2.00.01";
}  // namespace format

// Byte-wise comparison of version texts: <0, 0, >0.
int CompareVersion(const std::string& a, const std::string& b);

// The sections of a workbook file, in the order a load reads them: the old
// configuration section (skipped), the pages' sections, the KDX settings.
enum class FileSection : uint8_t { OldConfig, PinReg, Advanced, Clock, Injection, Trace, Asynch, AdvancedKdx };
inline constexpr FileSection kLoadOrder[] = {FileSection::OldConfig, FileSection::PinReg,     FileSection::Advanced,
                                             FileSection::Clock,     FileSection::Injection,  FileSection::Trace,
                                             FileSection::Asynch,    FileSection::AdvancedKdx};

// The layouts of the workbook file's own sections.
enum class OwnLayout : uint8_t {
    OldConfigSkipped,           // "## CONFIG" up to its "&", read past
    AdvancedKdxWithoutApplied,  // attached path only
    AdvancedKdxCurrent,         // attached path and applied line
};

// One row of the format table: a file whose version V is up to (or below)
// `version` holds `section` in `layout`. The first row of a section that V
// meets decides; a row without a layout means the section is not read; past
// a section's last row it is not read either.
struct CFormatRow {
    enum Bound : uint8_t { UpTo, Below };
    FileSection section;
    Bound bound;
    const char* version;
    int layout;  // a SectionLayout for a page's section, an OwnLayout otherwise; -1: not read
};

// The one table of format versions: which layout each section has in which
// range of versions. Versions before format::kOldest never get here (the
// header refuses them).
const std::vector<CFormatRow>& FormatTable();
// The layout of `section` in a file of `version`; nothing when it is not read.
std::optional<SectionLayout> PageLayout(FileSection section, const std::string& version);
std::optional<OwnLayout> OwnSectionLayout(FileSection section, const std::string& version);
// The section of a page, and the page of a section (none for the file's own).
FileSection SectionOf(PageId id);
std::optional<PageId> PageOf(FileSection section);
// The layout a save writes for a page.
SectionLayout CurrentLayout(PageId id);

// The section keyword of each page ("## CLOCK", ...).
const char* SectionKeyword(PageId id);
// The keyword without its "## " ("CLOCK"), as a check's findings name the section.
std::string SectionName(PageId id);
// Reads lines until one is the page's keyword: true with the reader just after
// it. Otherwise the reader goes back to where it was, so that the sections of
// the pages read after this one are still found.
bool FindSection(CLineReader& in, PageId id);

// A section of a workbook file that a load does not take in.
struct CUnreadSection {
    std::string keyword;    // its keyword line ("## ASYNCH")
    size_t line = 0;        // where it stands, from 1
    bool readPast = false;  // the old configuration section: read over, nothing of it kept
};
// The sections of the workbook text `text`, of format `version`, that a load
// of it leaves unread, in file order: a section that files of that version do
// not hold in this build's reading (a later layout in an older file, any
// section of a newer format), and the old configuration section, read past.
std::vector<CUnreadSection> UnreadSections(std::string_view text, const std::string& version);

// The messages of saving and loading, as the user sees them.
namespace workbook_messages {
inline constexpr const char* kErrSaving = "Error saving Stimulus Workbook.";
inline constexpr const char* kErrLoading = "Error loading Stimulus Workbook.";
inline constexpr const char* kErrNotWorkbook = "This file does not seem to be an Stimulus Workbook File.";
inline constexpr const char* kErrFormat = "Incompatible Stimulus Workbook File format.";
inline constexpr const char* kErrDevice =
    "The device in Stimulus Workbook File does not match the current device selected.";
}  // namespace workbook_messages

bool SaveWorkbook(CModule& module, const std::string& path);
// The text a save writes, to `out` (give it CRLF line ends for the file's own).
void WriteWorkbookText(CModule& module, CTextWriter& out);
bool LoadWorkbook(CModule& module, const std::string& path);
// The same load of a text already read: `path` is the file the workbook
// takes as its own (empty: none, as for standard input), `name` what the
// messages call it. A refused header's box carries "NAME: line N: reason".
bool LoadWorkbookFrom(CModule& module, CLineReader& in, const std::string& path, const std::string& name);
bool ReadWorkbookHeader(CModule& module, CLineReader& in, const std::string& name);
void SaveAdvancedSection(CModule& module, CTextWriter& out);
void LoadAdvancedSection(CModule& module, CLineReader& in, OwnLayout layout);

}  // namespace pulsebook
