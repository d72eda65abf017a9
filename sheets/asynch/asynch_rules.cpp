// The Asynch page's cell rules, shared by its editing and the check.
#include "sheets/asynch/asynch_rules.h"

#include <string>

#include "core/notation.h"
#include "platform/text.h"
#include "sheet/grid.h"

namespace pulsebook {

CCellVerdict AsynchWidthRule(std::string_view typed) {
    if (typed.find_first_not_of("0123456789") == std::string_view::npos) return {.written = std::string(typed)};
    // The generator waits for the width as it stands; firing reads its leading digits.
    return {.written = "0",
            .reason = "\"" + std::string(typed) + "\" is not a width",
            .asStored = "the testbench writes it as it stands"};
}

CCellVerdict AsynchUnitsRule(std::string_view typed, std::string_view current) {
    if (typed.empty()) return {};
    const std::string want = AsciiLower(TrimBlanks(typed));
    for (const CListItem& item : ParseListString(kUnitListWithoutHms))
        if (!item.value.empty() && AsciiLower(item.value) == want) return {.written = item.value};
    return {.written = std::string(current),
            .reason = "\"" + std::string(typed) + "\" is not a time unit",
            .asStored = "the testbench writes it as it stands"};
}

}  // namespace pulsebook
