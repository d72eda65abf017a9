#pragma once
// The check of a loaded workbook, as the command line's check reports it:
// what the workbook would let pass without a word. Each page answers for its
// own rows (IStimPage::Findings); the workbook adds the sections of its file
// that the load left unread, the process names two places would share and
// the signals two processes would drive.
#include <initializer_list>
#include <string>
#include <vector>

#include "core/finding.h"
#include "core/module.h"

namespace pulsebook {

// Every finding of the workbook `module` holds, in the file's order: the
// workbook itself, its unread sections by line, then the pages' sections; in
// a section, the section itself, its columns, then its rows, triggers and
// conditions by number. Reads the workbook file again for its sections; one
// that cannot be read has none unread.
std::vector<CFinding> WorkbookFindings(const CModule& module);

// The findings of the rows that generation or a fire leaves out (not
// ready), of the pages `pages` only, in the file's order: what the commands
// that generate or fire say in a note, where check says it among the rest.
std::vector<CFinding> LeftOutRows(const CModule& module, std::initializer_list<PageId> pages);

// The finding of a workbook that does not load; `reason` is what its user
// was told (empty: nothing).
CFinding NotLoadedFinding(const std::string& reason);

}  // namespace pulsebook
