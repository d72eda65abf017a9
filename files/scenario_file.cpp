// Reading scenario files and scenario texts. A file is read whole into
// memory and walked line by line from there; the KDX file section and the
// Asynch section share one reader, so each finds its keyword from where the
// one before left off.
#include "files/scenario_file.h"

#include <cstring>
#include <filesystem>

#include "platform/file_io.h"
#include "platform/ui/ui_services.h"

namespace pulsebook {

namespace {

constexpr const char* kFirstLine = "## Stimulus Control File: Do not edit!!";
constexpr const char* kDeviceLine = "## DEVICE:  ";
constexpr const char* kKdxFileLine = "## KDXFILE";

using namespace scenario_messages;

// A file's refused header carries where and why: "FILE: line N: reason".
void ShowHeaderError(const CModule& module, const char* text, const std::string& name, size_t line,
                     const std::string& why) {
    if (!module.ui) return;
    if (name.empty())
        module.ui->MessageBox(module.messageOwner, text, kTitle, MsgIcon::Error, MsgButtons::Ok);
    else
        module.ui->FileErrorBox(module.messageOwner, text, kTitle,
                                name + ": line " + std::to_string(line == 0 ? 1 : line) + ": " + why);
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

bool ReadScenario(CModule& module, CLineReader& in, const AsynchSectionReader& readAsynch,
                  const std::string& name = {}) {
    if (!ReadScenarioHeader(module, in, name)) return false;
    ReadKdxFileSection(module, in);
    if (readAsynch) readAsynch(in);
    return true;
}

// The scenario's KDX file takes the place of whatever is attached.
void AttachScenarioKdx(CModule& module, const std::string& path) {
    CWorkbookState& wb = module.workbook;
    if (!module.stimCtrl) {
        // Nothing to attach it to: the workbook still names it.
        wb.attachedKdxPath = path;
        return;
    }
    // One attached before goes first, as when a workbook names its file; when
    // the simulator keeps it, the scenario's is not attached over it.
    if (!wb.attachedKdxPath.empty() && (!module.services || !module.services->DetachKdxFile())) return;
    if (!module.services || !module.services->AttachKdxFile(path)) wb.attachedKdxPath.clear();
}

}  // namespace

bool ReadScenarioHeader(CModule& module, CLineReader& in, const std::string& name) {
    std::string line;
    if (!in.ReadLine(line) || line != kFirstLine) {
        ShowHeaderError(
            module, kErrNotScenario, name, in.LineNumber(),
            in.LineNumber() == 0 ? std::string("the file is empty") : "the first line is not " + Quoted(kFirstLine));
        return false;
    }
    for (int i = 0; i < 3; ++i)
        if (!in.ReadLine(line)) {
            line.clear();  // a text that ends before its device line names no device
            break;
        }
    if (line != std::string(kDeviceLine) + module.device.name) {
        const std::string loaded = "the device loaded is " + Quoted(module.device.name);
        ShowHeaderError(
            module, kErrDevice, name, in.LineNumber(),
            line.starts_with(kDeviceLine)
                ? "the scenario is for the device " + Quoted(line.substr(std::strlen(kDeviceLine))) + "; " + loaded
                : "no " + Quoted(kDeviceLine) + " line naming the scenario's device (" + loaded + ")");
        return false;
    }
    return true;
}

void ReadKdxFileSection(CModule& module, CLineReader& in) {
    // Without the section the reader stays put, so the Asynch section after
    // the header is still found.
    const size_t start = in.Position();
    std::string line;
    do {
        if (!in.ReadLine(line)) {
            in.Seek(start);
            return;
        }
    } while (line != kKdxFileLine);
    std::string path;
    if (!in.ReadLine(path)) return;
    if (!path.empty()) AttachScenarioKdx(module, path);
    in.ReadLine(line);
}

std::optional<std::string> WorkbookPathOfScenario(const std::string& scenarioPath) {
    std::filesystem::path p(scenarioPath);
    if (!p.has_extension()) return std::nullopt;
    return p.replace_extension(".sbs").string();
}

bool LoadScenario(CModule& module, const std::string& requested, const AsynchSectionReader& readAsynch) {
    // Held absolute: attaching the scenario's KDX file moves the current directory.
    const std::string path = AbsolutePath(requested);
    auto text = ReadWholeFile(path);
    if (!text) {
        ShowFileError(module, kErrLoading, text.error());
        return false;
    }
    CLineReader in(std::move(*text));
    if (!ReadScenario(module, in, readAsynch, path)) return false;
    if (module.workbook.path.empty())
        if (auto workbook = WorkbookPathOfScenario(path)) module.workbook.path = *workbook;
    return true;
}

bool ApplyScenarioText(CModule& module, std::string text, const AsynchSectionReader& readAsynch) {
    CLineReader in(std::move(text));
    return ReadScenario(module, in, readAsynch);
}

}  // namespace pulsebook
