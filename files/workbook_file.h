#pragma once
// The workbook file (.sbs): a fixed header naming the format version and the
// device, one section per page in a fixed order, and the workbook-level KDX
// settings. Reading dispatches on the format version, compared byte by byte;
// each page finds and reads its own section.
#include <string>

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

// The section keyword of each page ("## CLOCK", ...).
const char* SectionKeyword(PageId id);
// Reads lines until one is the page's keyword: true with the reader just after
// it. Otherwise the reader goes back to where it was, so that the sections of
// the pages read after this one are still found.
bool FindSection(CLineReader& in, PageId id);

bool SaveWorkbook(CModule& module, const std::string& path);
bool LoadWorkbook(CModule& module, const std::string& path);
bool ReadWorkbookHeader(CModule& module, CLineReader& in);
void SaveAdvancedSection(CModule& module, CTextWriter& out);
void LoadAdvancedSection(CModule& module, CLineReader& in, const std::string& version);

}  // namespace pulsebook
