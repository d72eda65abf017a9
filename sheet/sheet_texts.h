#pragma once
// Texts the sheets share, in the component's own wording, exactly as written:
// users see them in cells, and the workbook file stores the placeholders as
// they stand.
//
// The separator item of the name lists is kSeparatorItem (core/module.h); the
// unit lists are kUnitListWithHms and kUnitListWithoutHms (core/notation.h).
namespace pulsebook {

// Title of the column whose click opens the signal picker.
inline constexpr const char* kAddSignalsTitle = "Click here to Add Signals";
// Placeholders: shown in an empty cell, never taken as a value.
inline constexpr const char* kOptionalHint = "(optional)";
inline constexpr const char* kBrowseForFilename = "Browse for Filename";
// The tool-tip item that means "no tip for this column".
inline constexpr const char* kEmptyTip = "EMPTY_TIP";

}  // namespace pulsebook
