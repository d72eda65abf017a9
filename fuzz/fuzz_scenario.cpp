// Scenario files and workspace streams through the real component. The first
// byte picks what the rest is: a scenario file for the Load command, the
// scenario stream the host's stimulus controller leaves in the workspace, or
// the header of the workbook stream (its text naming a workbook made of the
// bytes after the header); for a stream, also whether the workspace is
// opened before or after Initialize.
//
// A scenario is refused with one of its own messages or loaded, and what it
// loaded into the Asynch sheet loads again from a scenario into the same
// rows. A stream is read without reading past its end, the scenario stream is
// gone once read, nothing restored is left pending after Initialize, and the
// workbook stream a save writes names the workbook the component holds.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "files/scenario_file.h"
#include "files/workspace_stream.h"
#include "fuzz/fuzz_session.h"
#include "platform/file_io.h"
#include "sheets/asynch/asynch_page.h"

using namespace pulsebook;

namespace {

constexpr const char* kHeader = "## Stimulus Control File: Do not edit!!\n\n\n## DEVICE:  DEMO8\n## KDXFILE\n\n\n";

// The real component on a bench host, embedded now or when the test says.
struct CSession {
    explicit CSession(bool embed)
        : embedding({.device = fuzz::DemoDevice(), .embed = embed},
                    [](IUiServices& ui) -> ObjectPtr { return CPulsebookDlg::Create(ui); }) {}
    CPulsebookDlg& Component() { return *embedding.As<CPulsebookDlg>(); }
    CAsynchPage& Asynch() { return *dynamic_cast<CAsynchPage*>(Component().Module().Page(PageId::Asynch)); }
    std::string AsynchSection() {
        CStringWriter out;
        Asynch().SaveSection(out);
        return out.Take();
    }

    CBenchEmbedding embedding;
};

// The boxes reading a scenario or a workbook may show.
bool IsReadMessage(const RecordedMessageBox& box) {
    static const std::set<std::string> scenario = {scenario_messages::kErrNotScenario, scenario_messages::kErrDevice};
    if (box.title == scenario_messages::kTitle) return scenario.count(box.text) != 0;
    // The Asynch page's packet files, the workbook file's refusals, an older
    // injection row migrated: the workbook fuzzer checks those texts.
    return box.title == "Stimulus";
}

void CheckBoxes(CSession& session) {
    for (const auto& box : session.embedding.Ui().Boxes())
        if (!IsReadMessage(box)) fuzz::Broken("a read showed \"" + box.title + ": " + box.text + "\"");
}

void CheckDecoded(std::string_view bytes) {
    const std::string text = DecodeWorkspaceStream(bytes);
    const size_t after = bytes.size() > kStreamHeaderSize ? bytes.size() - kStreamHeaderSize : 0;
    if (text.size() > after ||
        bytes.substr(kStreamHeaderSize < bytes.size() ? kStreamHeaderSize : bytes.size(), text.size()) != text)
        fuzz::Broken("a stream's text is not what follows its header");
    if (text.find('\0') != std::string::npos) fuzz::Broken("a stream's text holds a NUL");
    if (DecodeWorkspaceStream(EncodeWorkspaceStream(text)) != text) fuzz::Broken("a text does not survive its stream");
}

void FuzzScenarioFile(const uint8_t* data, size_t size) {
    static const std::string input = fuzz::ScratchFile("input.stc");
    fuzz::WriteScratch(input, data, size);
    CSession session(true);
    CPulsebookDlg& component = session.Component();
    const bool loaded = component.LoadScenarioFile(input);
    CheckBoxes(session);
    const CWorkbookState& wb = component.Module().workbook;
    if (!loaded) {
        if (session.embedding.Ui().Boxes().empty()) fuzz::Broken("a scenario was refused without a message");
        if (session.Asynch().HasData() || !wb.path.empty()) fuzz::Broken("a refused scenario changed the workbook");
        return;
    }
    if (wb.path != fuzz::ScratchFile("input.sbs")) fuzz::Broken("a scenario did not name the workbook: " + wb.path);

    // The rows read are the rows a scenario of them gives again, written with
    // the CRLF line ends of a file (a cell that ends in CR keeps it then).
    const std::string section = session.AsynchSection();
    CSession again(true);
    const std::string text = ToCrlf(kHeader + section);
    if (!ApplyScenarioText(again.Component().Module(), text, [&](CLineReader& in) { again.Asynch().ReadSection(in); }))
        fuzz::Broken("a scenario of the rows read is refused");
    if (again.AsynchSection() != section)
        fuzz::Broken("the rows read do not read again as they were:\n" + section + "\n----\n" + again.AsynchSection());
}

void FuzzScenarioStream(const uint8_t* data, size_t size, bool beforeInitialize) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckDecoded(bytes);
    CSession session(!beforeInitialize);
    CBenchHost& host = session.embedding.Host();
    host.Streams()[kScenarioStreamName] = bytes;
    CPulsebookDlg& component = session.Component();
    if (component.Load(session.embedding.HostPtr()) != Status::Ok) fuzz::Broken("a scenario stream failed the load");
    if (host.Streams().count(kScenarioStreamName)) fuzz::Broken("the scenario stream is still there after a load");
    if (beforeInitialize) session.embedding.Embed();
    if (!component.Restored().scenarioText.empty()) fuzz::Broken("a scenario is still pending after Initialize");
    CheckBoxes(session);
}

void FuzzWorkbookStream(const uint8_t* data, size_t size, bool beforeInitialize) {
    static const std::string workbook = fuzz::ScratchFile("stream.sbs");
    const size_t header = size < kStreamHeaderSize ? size : kStreamHeaderSize;
    fuzz::WriteScratch(workbook, data + header, size - header);
    const std::string bytes = std::string(reinterpret_cast<const char*>(data), header) + workbook;
    CheckDecoded(bytes);

    CSession session(!beforeInitialize);
    CBenchHost& host = session.embedding.Host();
    host.Streams()[kWorkbookStreamName] = bytes;
    CPulsebookDlg& component = session.Component();
    const Status status = component.Load(session.embedding.HostPtr());
    if (beforeInitialize) {
        if (status != Status::Ok) fuzz::Broken("a workbook stream read before Initialize failed the load");
        session.embedding.Embed();
        if (component.Restored().reloadWorkbook) fuzz::Broken("a reload is still pending after Initialize");
    }
    CheckBoxes(session);
    // Whatever was named, the workbook is the one named or none: a cut name names
    // a folder above it or nothing at all.
    const std::string& path = component.Module().workbook.path;
    if (!path.empty() && path != workbook) fuzz::Broken("the workspace named another workbook: " + path);

    // What a save writes names the workbook held; the workbook has a name or
    // the offer to save is answered, so no question waits for an answer.
    if (component.Save(session.embedding.HostPtr(), true) != Status::Ok) fuzz::Broken("a save failed");
    if (DecodeWorkspaceStream(host.Streams().at(kWorkbookStreamName)) != component.Module().workbook.path)
        fuzz::Broken("the saved stream does not name the workbook");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzz::CCurrentDirectoryGuard cwd;
    const unsigned mode = data[0] % 3;
    const bool beforeInitialize = (data[0] / 3) % 2 == 1;
    if (mode == 0) FuzzScenarioFile(data + 1, size - 1);
    if (mode == 1) FuzzScenarioStream(data + 1, size - 1, beforeInitialize);
    if (mode == 2) FuzzWorkbookStream(data + 1, size - 1, beforeInitialize);
    return 0;
}
