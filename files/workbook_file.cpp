// Saving and loading workbooks. The text is assembled in memory and written in
// one atomic replacement; a file is read whole before it is parsed.
#include "files/workbook_file.h"

#include <cstring>
#include <filesystem>

#include "platform/file_io.h"
#include "platform/ui/ui_services.h"
#include "platform/text.h"
#include "resources/version.h"
#include "host/interfaces.h"

namespace pulsebook {

namespace {
constexpr const char* kFirstLine = "## KDX Builder Setup File: Do not edit!!";
constexpr const char* kVersionLine = "## VERSION: ";
constexpr const char* kFormatLine = "## FORMAT:  ";
constexpr const char* kDeviceLine = "## DEVICE:  ";
constexpr const char* kAdvancedKdx = "## ADVANCEDKDX";

constexpr const char* kErrSaving = "Error saving Stimulus Workbook.";
constexpr const char* kErrLoading = "Error loading Stimulus Workbook.";
constexpr const char* kErrNotWorkbook = "This file does not seem to be an Stimulus Workbook File.";
constexpr const char* kErrFormat = "Incompatible Stimulus Workbook File format.";
constexpr const char* kErrDevice = "The device in Stimulus Workbook File does not match the current device selected.";

void LoadPage(CModule& module, PageId id, CLineReader& in, const std::string& version) {
    if (IStimPage* page = module.Page(id)) page->LoadSection(in, version);
}

// Everything of `path` but its suffix ("dir/name" of "dir/name.sbs").
std::string WithoutSuffix(const std::string& path) {
    std::filesystem::path p(path);
    if (!p.has_extension()) return path;
    return (p.parent_path() / p.stem()).string();
}
}  // namespace

int CompareVersion(const std::string& a, const std::string& b) {
    // std::string::compare compares char_traits<char>, which is unsigned byte order.
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

const char* SectionKeyword(PageId id) {
    switch (id) {
        case PageId::Asynch: return "## ASYNCH";
        case PageId::PinReg: return "## PINREGACTIONS";
        case PageId::Advanced: return "## ADVPINREGACTIONS";
        case PageId::Clock: return "## CLOCK";
        case PageId::Injection: return "## STIMULUSFILE";
        case PageId::Trace: return "## RESPONSEFILE";
    }
    return "";
}

bool FindSection(CLineReader& in, PageId id) {
    const size_t start = in.Position();
    const std::string keyword = SectionKeyword(id);
    std::string line;
    while (in.ReadLine(line))
        if (line == keyword) return true;
    in.Seek(start);
    return false;
}

bool SaveWorkbook(CModule& module, const std::string& requested) {
    const std::string path = AbsolutePath(requested);
    module.workbook.path = path;
    if (auto dot = path.rfind('.'); dot != std::string::npos) module.workbook.kdxPath = path.substr(0, dot) + ".kdx";

    CStringWriter out;
    out.Line(kFirstLine);
    out.Line("");
    out.Line(std::string(kVersionLine) + ComponentVersionText());
    out.Line(std::string(kFormatLine) + kWorkbookFormat);
    out.Line(std::string(kDeviceLine) + module.device.name);
    out.Line("");
    for (PageId id : kFileOrder)
        if (IStimPage* page = module.Page(id)) page->SaveSection(out);
    SaveAdvancedSection(module, out);

    if (!WriteFileAtomic(path, ToCrlf(out.Text()))) {
        ShowMessage(module, kErrSaving, MsgIcon::Error);
        return false;
    }
    if (module.services) module.services->FilesWritten();
    return true;
}

void SaveAdvancedSection(CModule& module, CTextWriter& out) {
    out.Line(kAdvancedKdx);
    out.Line(module.workbook.attachedKdxPath);
    out.Line(module.workbook.applied ? "1" : "0");
    out.Line("&");
}

bool ReadWorkbookHeader(CModule& module, CLineReader& in) {
    std::string line;
    if (!in.ReadNonEmptyLine(line) || line != kFirstLine) {
        ShowMessage(module, kErrNotWorkbook, MsgIcon::Error);
        return false;
    }
    // The version line: any text; its absence is caught by the next reads.
    in.ReadNonEmptyLine(line);
    if (!in.ReadNonEmptyLine(line)) line.clear();
    const size_t prefix = std::strlen(kFormatLine);
    const std::string version = line.size() > prefix ? line.substr(prefix) : std::string();
    if (CompareVersion(version, format::kOldest) < 0) {
        ShowMessage(module, kErrFormat, MsgIcon::Error);
        return false;
    }
    if (!in.ReadNonEmptyLine(line) || line != std::string(kDeviceLine) + module.device.name) {
        ShowMessage(module, kErrDevice, MsgIcon::Error);
        return false;
    }
    // A refused file leaves the workbook's state as it was.
    module.workbook.formatVersion = version;
    return true;
}

bool LoadWorkbook(CModule& module, const std::string& requested) {
    // Held absolute: the current directory moves with Apply and attaching.
    std::string path = AbsolutePath(requested);
    auto text = ReadWholeFile(path);
    if (!text) {
        if (auto alt = module.ProjectPathOf(path))
            if ((text = ReadWholeFile(*alt))) path = *alt;
    }
    if (!text) {
        ShowMessage(module, kErrLoading, MsgIcon::Error);
        return false;
    }
    CLineReader in(std::move(*text));
    // The workbook takes the file's name only once its header is accepted, so a
    // refused file can never be overwritten by the next Save.
    if (!ReadWorkbookHeader(module, in)) return false;
    module.workbook.path = path;
    module.workbook.kdxPath = WithoutSuffix(path) + ".kdx";
    module.workbook.appliedInFile = false;
    const std::string version = module.workbook.formatVersion;

    if (CompareVersion(version, format::kOldLayout) <= 0) {
        std::string line;
        while (in.ReadNonEmptyLine(line) && line != "## CONFIG") {
        }
        while (in.ReadNonEmptyLine(line) && line != "&") {
        }
        for (PageId id : {PageId::Advanced, PageId::Clock, PageId::Injection, PageId::Trace})
            LoadPage(module, id, in, version);
    } else if (CompareVersion(version, format::kCurrent) <= 0) {
        for (PageId id : kSyncPageOrder) LoadPage(module, id, in, version);
        if (CompareVersion(version, format::kNoAsynch) > 0) {
            LoadPage(module, PageId::Asynch, in, version);
            LoadAdvancedSection(module, in, version);
        }
    }

    if (module.stimCtrl)
        module.stimCtrl->WriteSimMessage(Widen("Workbook \"" + module.workbook.path + "\" loaded successfully."));
    return true;
}

void LoadAdvancedSection(CModule& module, CLineReader& in, const std::string& version) {
    std::string line;
    for (;;) {
        if (!in.ReadNonEmptyLine(line)) return;
        if (line == kAdvancedKdx) break;
    }
    std::string attached;
    if (!in.ReadLine(attached)) return;
    // The applied line asks for the testbench to be applied again when the
    // workbook is restored; the live applied flag always says what the
    // simulator has, so it is not taken from the file.
    if (CompareVersion(version, format::kNoAppliedLine) > 0 && in.ReadLine(line)) module.workbook.appliedInFile = line == "1";

    // The file names the attachment the workbook has: one attached before
    // goes first (when the simulator refuses, it stays as it was).
    CWorkbookState& wb = module.workbook;
    if (!wb.attachedKdxPath.empty() && (!module.services || !module.services->DetachKdxFile())) return;
    wb.attachedKdxPath.clear();
    if (!attached.empty()) {
        const bool ok = module.services && module.services->AttachKdxFile(attached);
        if (!ok) wb.attachedKdxPath.clear();
    }
}

}  // namespace pulsebook
