#pragma once
// Texts and codes the two register pages (Register Injection and Register
// Trace) share, in the component's own wording, exactly as written: cells show
// them and workbook files store them as they stand.
namespace pulsebook::regsheet {

// The triggers of a row, as its Trigger cell holds them.
inline constexpr const char* kDemand = "Demand";
inline constexpr const char* kPcTrigger = "PC = ";  // with its trailing blank
inline constexpr const char* kMessage = "Message";

// The trigger code each row keeps as its row data, beside its Trigger cell.
enum TriggerCode : long { kCodeDemand = 0, kCodePc = 1, kCodeMessage = 3 };

// Format lists of the Format column and the codes a new row starts with.
inline constexpr const char* kFormatList = "Hex\tASCII Hex|Raw\tRaw Image|KDX\tKDX format|Dec\tASCII Decimal";
inline constexpr const char* kPacketFormatList = "Pkt\tPacket";
inline constexpr const char* kHexFormat = "Hex";
inline constexpr const char* kPacketFormat = "Pkt";

// The column list that gives every cell of a column a browse button.
inline constexpr const char* kBrowseButtonList = "...";

}  // namespace pulsebook::regsheet
