#pragma once
// The KDX frame around the synchronous pages' processes: the configuration
// unit (shared labels and variables the processes use), the testbench unit
// (every synchronous page's processes, in the fixed page order), the comment
// headers of written files, and the writer that converts older stimulus files
// into a KDX file or merges them into the attached one.
#include <optional>
#include <string>

#include "core/module.h"
#include "core/text_io.h"
#include "platform/ui/ui_services.h"

namespace pulsebook {

bool WriteConfiguration(CModule& module, CTextWriter& out, int level);
bool WriteTestbench(CModule& module, CTextWriter& out, int level);
void WriteGenerationHeader(CModule& module, CTextWriter& out, const std::string& path);

// The whole text Apply hands to the simulator (line feeds only).
std::string BuildTestbenchText(CModule& module);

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

// Converts older stimulus files into KDX, one source at a time: kAppendText
// calls carry converted text, the first call of a run starts the target file,
// and a call with any other phase finishes it. The text is gathered in memory and
// the target is replaced in one write when the run finishes, so a failed write
// never leaves a half-written or lost file.
class CConversionWriter {
public:
    void WriteConverted(CModule& module, const std::string& sourceName, const std::string& suffix,
                        const std::string& text, int phase);  // a ConversionPhase
    bool IsOpen() const { return open_; }
    // False when the last finished run could not be written.
    bool LastWriteSucceeded() const { return lastWriteOk_; }

private:
    void Start(CModule& module, const std::string& sourceName, const std::string& suffix);

    bool open_ = false;
    bool lastWriteOk_ = true;
    bool failed_ = false;  // the run cannot be written (its merge target could not be read)
    std::string path_;
    std::string text_;  // line feeds; converted to CRLF when written
};

}  // namespace pulsebook
