#pragma once
// The component's numbered string table: its own wording, exactly as users and
// stored files see it.
#include <string>

namespace pulsebook {

enum StringId : int {
    IDS_INJ_REGVAR_TITLE = 102,
    IDS_INJ_DATAFILE_TITLE = 103,
    IDS_INJ_FORMAT_TITLE = 104,
    IDS_INJ_WRAP_TITLE = 105,
    IDS_TRACE_REGVAR_TITLE = 107,
    IDS_TRACE_FILE_TITLE = 108,
    IDS_TRACE_FORMAT_TITLE = 109,
    IDS_TRACE_TRIGGER_TITLE = 110,
    IDS_LABEL_TITLE = 122,
    IDS_COL_LABEL = 126,
    IDS_COL_PIN = 127,
    IDS_COL_INITIAL = 128,
    IDS_COL_COMMENTS = 131,
    IDS_COL_BEGIN = 132,
    IDS_COL_END = 133,
    IDS_COL_HIGH_CYCLES = 135,
    IDS_COL_LOW_CYCLES = 136,
    IDS_NO_DEVICE = 137,
    IDS_TIPS_ADV_TRIGGER = 139,
    IDS_TIPS_ADV_CONDITION = 140,
    IDS_TIP_BINARY = 141,
    IDS_TIP_HEX = 142,
    IDS_TIP_DECIMAL = 143,
    IDS_TIPS_CLOCK = 144,
    IDS_TIPS_INJECTION = 145,
    IDS_TIPS_TRACE = 146,
    IDS_TIPS_ASYNCH = 147,
};

// The text of a string resource; empty for an id the table does not hold.
const std::string& LoadString(int id);

}  // namespace pulsebook
