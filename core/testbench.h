#pragma once
// The KDX frame around the synchronous pages' processes: the configuration
// unit (shared labels and variables the processes use), the testbench unit
// (every synchronous page's processes, in the fixed page order), the comment
// headers of written files, and the writer that converts older stimulus files
// into a KDX file or merges them into the attached one.
#include <map>
#include <optional>
#include <string>

#include "core/module.h"
#include "core/text_io.h"
#include "platform/result.h"
#include "platform/ui/ui_services.h"

namespace pulsebook {

bool WriteConfiguration(CModule& module, CTextWriter& out, int level);
bool WriteTestbench(CModule& module, CTextWriter& out, int level);
void WriteGenerationHeader(CModule& module, CTextWriter& out, const std::string& path);

// The whole text Apply hands to the simulator (line feeds only): the
// configuration and the testbench at level 0.
void WriteTestbenchText(CModule& module, CTextWriter& out);
std::string BuildTestbenchText(CModule& module);
// The same text as it crosses the host boundary, wide: written wide as the
// pages generate it, so the text is never held narrow as well.
void BuildWideTestbenchText(CModule& module, CWideTextWriter& out);

// What Generate KDX file writes into the file `path`: the comment header that
// names it, then the testbench text (line feeds only; the file gets CRLF).
std::string KdxFileText(CModule& module, const std::string& path);

// Generate KDX file. Shows "Error writing to KDX file." and returns false when
// the file cannot be written; the old file is then left as it was.
bool WriteKdxFile(CModule& module, const std::string& path);

// The time stamped into comment headers: the UI services' clock, or, when the
// environment sets SOURCE_DATE_EPOCH, that moment in UTC (reproducible output).
LocalTime HeaderTime(IUiServices* ui);

// "7/3/2009 09:05:03" (separator between date and time given by the caller).
std::string FormatHeaderTime(const LocalTime& t, const char* betweenDateAndTime);

// What a call of the conversion writer does: append converted text, or finish
// the run. The importers pass these numbers as they always have (2 and 1);
// any number but kAppendText finishes.
enum ConversionPhase : int { kFinishConversion = 1, kAppendText = 2 };

// Converts older stimulus files into KDX, one source at a time. A run starts
// with the first call, whatever phase it names: that call starts the target
// (a new file named after the source, or the attached file to merge into),
// adds its text and leaves the run open; kAppendText calls add their text;
// a call with any other phase finishes the run (its text is not written).
// The text is gathered in memory and the target is replaced in one write when
// the run finishes, so a failed write never leaves a half-written or lost file.
//
// Holding: between Hold() and Commit() or Discard() finished runs are kept in
// memory instead of being written, and a run that merges into a held file
// reads the held text. An import of several files that fails part way is
// then dropped whole and changes no file.
class CConversionWriter {
public:
    void WriteConverted(CModule& module, const std::string& sourceName, const std::string& suffix,
                        const std::string& text, int phase);  // a ConversionPhase
    bool IsOpen() const { return open_; }
    // How the last finished run went: an error, with the file's reason, when
    // it could not be written (or, held, cannot be: its merge target could
    // not be read).
    const Result<void>& LastWrite() const { return lastWrite_; }

    void Hold();
    // Writes every held run and stops holding; the first reason a file could
    // not be written (each held file is tried all the same).
    Result<void> Commit();
    // Drops the held runs and any open run; no file is touched.
    void Discard();
    bool IsHolding() const { return holding_; }

private:
    void Start(CModule& module, const std::string& sourceName, const std::string& suffix);
    void Finish();

    bool open_ = false;
    Result<void> lastWrite_;
    Result<void> target_;  // an error while the run cannot be written (its merge target could not be read)
    bool holding_ = false;
    std::string path_;
    std::string text_;                         // line feeds; converted to CRLF when written
    std::map<std::string, std::string> held_;  // path -> finished text (line feeds)
};

}  // namespace pulsebook
