#pragma once
// The "## ASYNCH" section of the workbook file and its reader.
//
// A save writes one seven-line record per row: "Pin", the Pin / SFR name, the
// action, width and units on one line, the comment as shown (a hint or a
// packet file name included), the position of a pulse's unit among the KDX
// unit words (-1 otherwise) and "--". The reader gives the records back as
// plain fields; the page makes its rows from them what its cell rules make
// of typed rows.
#include <string>
#include <vector>

#include "core/text_io.h"
#include "sheets/asynch/asynch_row.h"

namespace pulsebook {

// One record of the section as read.
struct CAsynchRecord {
    std::string pin;
    std::string action;
    // The record had a width line: width is its first word, units the rest,
    // both without the blanks around them; a line of one word that is not a
    // number is all units. Without one, both cells are left alone.
    bool hasWidth = false;
    std::string width;
    std::string units;
    std::string comment;
};

// Writes the section: its keyword, a record for each row, and "&".
void WriteAsynchSection(CTextWriter& out, const std::vector<CAsynchRow>& rows);

// Reads the records of the section in its current layout, from the line after
// the keyword up to the closing "&" (read too) or the end of the text. A
// record cut short keeps the fields it has; one that lacks its "--" does not
// swallow the line after it.
std::vector<CAsynchRecord> ReadAsynchCurrent(CLineReader& in);

}  // namespace pulsebook
