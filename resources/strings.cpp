// The string table.
#include "resources/strings.h"

#include <map>

namespace pulsebook {

// Looks up a text by its numeric id in a constant map that is built on the first call and kept for
// the rest of the program. Callers get a reference into that map, or to one shared empty string
// for an unknown id, so the result stays valid after the call and a miss raises no error.
const std::string& LoadString(int id) {
    static const std::map<int, std::string> table = {
        {IDS_INJ_REGVAR_TITLE, "Reg / Var"},
        {IDS_INJ_DATAFILE_TITLE, "Data Filename"},
        {IDS_INJ_FORMAT_TITLE, "Format"},
        {IDS_INJ_WRAP_TITLE, "Wrap"},
        {IDS_TRACE_REGVAR_TITLE, "Reg / Var"},
        {IDS_TRACE_FILE_TITLE, "Trace Filename"},
        {IDS_TRACE_FORMAT_TITLE, "Format"},
        {IDS_TRACE_TRIGGER_TITLE, "Trigger"},
        {IDS_LABEL_TITLE, "Label"},
        {IDS_COL_LABEL, "Label"},
        {IDS_COL_PIN, "Pin"},
        {IDS_COL_INITIAL, "Initial"},
        {IDS_COL_COMMENTS, "Comments"},
        {IDS_COL_BEGIN, "Begin"},
        {IDS_COL_END, "End"},
        {IDS_COL_HIGH_CYCLES, "High Cycles"},
        {IDS_COL_LOW_CYCLES, "Low Cycles"},
        {IDS_NO_DEVICE, "Stimulus - No device"},
        {IDS_TIPS_ADV_TRIGGER, "EMPTY_TIP|EMPTY_TIP|EMPTY_TIP|decimal|EMPTY_TIP|"},
        {IDS_TIPS_ADV_CONDITION, "EMPTY_TIP|EMPTY_TIP|EMPTY_TIP|EMPTY_TIP|EMPTY_TIP|decimal|EMPTY_TIP|"},
        {IDS_TIP_BINARY, "binary|"},
        {IDS_TIP_HEX, "hex|"},
        {IDS_TIP_DECIMAL, "decimal|"},
        {IDS_TIPS_CLOCK, "EMPTY_TIP|EMPTY_TIP|EMPTY_TIP|decimal|decimal|"},
        {IDS_TIPS_INJECTION, "EMPTY_TIP|EMPTY_TIP|EMPTY_TIP|hex|"},
        {IDS_TIPS_TRACE, "EMPTY_TIP|EMPTY_TIP|EMPTY_TIP|hex|"},
        {IDS_TIPS_ASYNCH, "Fire Button|EMPTY_TIP|EMPTY_TIP|decimal|"},
    };
    // Static because the function returns a reference, which would dangle if it named a local
    // string.
    static const std::string none;
    auto it = table.find(id);
    return it == table.end() ? none : it->second;
}

}  // namespace pulsebook
