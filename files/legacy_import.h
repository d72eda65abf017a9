#pragma once
// Importers of the older stimulus files, and the merge of a KDX file into the
// attached one.
//
// Four text formats, told apart by their suffix (compared without regard to
// case; the rest of the path is used as given):
//   .sti   pin values by cycle, in columns under a "CYCLE" title line;
//   .ssti  ";"-separated records: pin values by cycle, register data files by
//          program address;
//   .psti  clock records and asynchronous pin records of nine fields;
//   .fsti  a list of .ssti files, one a line.
// Each importer turns the records into KDX processes and passes them, one
// process at a time, to the conversion writer (core/testbench.h): the first
// starts the run, a finishing call ends it once at least one was passed. The
// writer makes a new KDX file named after the source (its path without the
// suffix, then ".kdx") or, while the workbook has an attached KDX file, merges
// them into that one. The asynchronous records of a .psti file are handed
// back as records; the importer knows nothing of the sheet they become rows
// of (the component gives them to the Asynch page, which writes its cells).
//
// Limits of the formats: a line longer than kMaxLineLength characters ends the
// reading of a file; a .sti file has at most kMaxColumns columns and a .ssti
// file at most kMaxCycles distinct cycles (the rest is dropped, with the
// format's message). Fields and process texts have no limit of their own: they
// are taken whole, however long.
//
// Messages are boxes titled "Stimulus"; the importers' warnings are
// task-modal, as they were shown while no dialog of the workbook could go on.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/module.h"
#include "core/testbench.h"

namespace pulsebook {

namespace legacy {
inline constexpr size_t kMaxLineLength = 259;
inline constexpr size_t kMaxColumns = 320;
inline constexpr size_t kMaxCycles = 10000;
inline constexpr size_t kMaxMergedBytes = 100000;
}  // namespace legacy

// An asynchronous record of a .psti file, as the format has it: a pin, what
// its action field says, and a comment.
struct CPstiAsynchRecord {
    // The first of the words "Low", "High", "Toggle", "Pulse" that the action
    // field holds, in that order ("PulseLow" says Low); None for none of them.
    enum class Action { None, Low, High, Toggle, Pulse };
    std::string pin;
    Action action = Action::None;
    std::string comment;
};

// What an import works on.
struct CImportContext {
    CModule& module;            // device name, attached KDX file, message boxes
    CConversionWriter& writer;  // where the converted processes go
    // Where the asynchronous records of a .psti file go, in file order; null:
    // those records are not taken over.
    std::vector<CPstiAsynchRecord>* asynchRecords = nullptr;
    // Why a file of this import could not be read or written, once one could
    // not: the reason the failure box of the import carries.
    std::optional<Error> fileError = std::nullopt;
};

enum class LegacyFormat { Sti, Ssti, Psti, Fsti };

struct CLegacySuffix {
    LegacyFormat format;
    size_t at;  // where the suffix starts in the path
};

// The older format a path names by its suffix; none for any other file.
std::optional<CLegacySuffix> FindLegacySuffix(std::string_view path);
// True when the path ends in ".kdx", in any case.
bool IsKdxFileName(std::string_view path);

// Converts an older stimulus file by its suffix; false when nothing was
// converted (or the path names no older format).
bool ImportLegacyFile(CImportContext& context, const std::string& path);

// The importers, given the path and where its suffix starts. True on success.
bool ImportSti(CImportContext& context, const std::string& path, size_t suffixAt);
bool ImportSsti(CImportContext& context, const std::string& path, size_t suffixAt);
bool ImportPsti(CImportContext& context, const std::string& path, size_t suffixAt);
bool ImportFsti(CImportContext& context, const std::string& path, size_t suffixAt);

// Merges the processes of a KDX file's testbench into the attached KDX file
// (the writer's merge); the testbench must be for the component's device.
// True when something was merged.
bool MergeKdxFile(CImportContext& context, const std::string& path);

}  // namespace pulsebook
