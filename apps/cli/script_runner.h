#pragma once
// CScriptRunner: replays a pulsebook script against the component on the
// bench host and prints the transcript of what the component shows and sends.
//
// The script drives the component only as a user and the host do: the grids'
// user API, the control models and the host interfaces, through the one bench
// embedding. Everything the component shows or sends arrives through the
// hooks of the headless UI services and the bench host, one transcript line
// (or block) each, in the order it happens.
//
// Modal dialogs. The headless UI services hand every modal dialog to the
// runner (onModal) while the command that opened it is still under way; the
// runner then runs the script's following commands inside that dialog, until
// one of them ends it (it hides its window, as a dialog does when it ends) or
// the script ends (the dialog closes untouched, as with Cancel). Then the
// command that opened it finishes and the script goes on after the command
// that ended the dialog. Dialogs nest the same way.
//
// A script error stops the run: no further command is carried out and nothing
// further is printed; a dialog still open closes untouched. The transcript
// ends with the script: letting go of the component is no part of it.
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "apps/cli/script_parser.h"

namespace pulsebook {
class CBenchEmbedding;
class CControl;
class CDialogModel;
class CGrid;
class IKDXBuilderDlg;
class CPulsebookDlg;
struct CDeviceDescription;
struct CStimCall;
}  // namespace pulsebook

namespace pulsebook::cli {

// The key code of a key name of `key` ("Tab", "F1", "C", ...), or nothing.
std::optional<int> ScriptKeyCode(std::string_view name);

class CScriptRunner {
public:
    // `folder`: the script's folder as given ("" for the current folder);
    // relative paths in the script are taken from there.
    CScriptRunner(std::string folder, std::ostream& out);
    ~CScriptRunner();
    CScriptRunner(const CScriptRunner&) = delete;
    CScriptRunner& operator=(const CScriptRunner&) = delete;

    // Reads the whole script, then runs it. 0: done; 2: a script error,
    // reported on `err` as "error: LINE: what is wrong".
    int Run(std::string_view script, std::ostream& err);

    // The commands of a script, each checked against its syntax, and the
    // order of the set-up commands; nothing is run.
    static std::variant<std::vector<CScriptLine>, CScriptError> Parse(std::string_view script);

private:
    struct CCommand;
    static const CCommand* FindCommand(std::string_view name);

    // One open modal dialog and the grid of it that cell commands address.
    struct CModalFrame {
        CDialogModel* dialog;
        int grid = 0;
    };

    // ---- the run
    void RunLines(CDialogModel* modal);
    void Execute(const CScriptLine& line);
    void RunModal(CDialogModel& dialog);
    [[noreturn]] static void Fail(const std::string& what);
    std::string Resolve(const std::string& path) const;
    // A file dialog's answer: the path resolved, in full, as a dialog gives it.
    std::string DialogAnswer(const std::string& path) const;
    CPulsebookDlg& Component() const;
    IKDXBuilderDlg& Builder() const;  // the component as the host speaks to it
    void InstallHooks();

    // ---- the transcript
    void Print(const std::string& line);
    void PrintBlock(const char* open, const std::string& text, const char* close);
    void PrintCall(const CStimCall& call);

    // ---- where the commands act
    CDialogModel& Workbook() const;
    CDialogModel& PageWindow() const;
    // The open modal dialog on top, else the current page.
    CDialogModel& CellWindow() const;
    int& GridIndex();
    CGrid& CurrentGrid();
    void CheckCell(CGrid& grid, int row, int col);
    // The user clicks the cell: the grid takes the focus and the current cell
    // moves there. False when the move was refused.
    bool ClickCell(CGrid& grid, int row, int col);
    CControl& FindControl(int id) const;
    // A control's id as `control` names it: by its number or its name.
    int ControlIdOf(const std::string& word) const;
    std::string WindowName(const CDialogModel& dialog) const;

    // ---- commands
    void Device(const CScriptLine& line);
    void Project(const CScriptLine& line);
    void Load(const CScriptLine& line);
    void Save(const CScriptLine& line);
    void Mode(const CScriptLine& line);
    void Tab(const CScriptLine& line);
    void Grid(const CScriptLine& line);
    void Edit(const CScriptLine& line);
    void Choose(const CScriptLine& line);
    void Move(const CScriptLine& line);
    void Press(const CScriptLine& line);
    void Key(const CScriptLine& line);
    void Select(const CScriptLine& line);
    void Char(const CScriptLine& line);
    void Button(const CScriptLine& line);
    void Control(const CScriptLine& line);
    void Pick(const CScriptLine& line);
    void Answer(const CScriptLine& line);
    void File(const CScriptLine& line);
    void Clipboard(const CScriptLine& line);
    void Event(const CScriptLine& line);
    void SwitchDevice(const CScriptLine& line);
    // The Edit menu's Undo and Redo: a line says when there was nothing to take back or make again.
    void UndoStep(const CScriptLine& line);
    void RedoStep(const CScriptLine& line);
    // The Edit menu's Sort by Time, and a row dragged by its row number to
    // another row; a line says when the page left its rows as they were.
    void SortByTime(const CScriptLine& line);
    void DragRow(const CScriptLine& line);
    void TellDeviceWarnings(const CDeviceDescription& device);
    void Show(const CScriptLine& line);

    // ---- what `show` prints
    void ShowCells();
    void ShowFocus();
    void ShowState();
    void ShowControl(int id);

    std::string folder_;
    std::string startDir_;
    std::ostream& out_;
    std::optional<std::string> project_;
    std::unique_ptr<CBenchEmbedding> embedding_;
    std::vector<CScriptLine> lines_;
    size_t next_ = 0;
    std::vector<CModalFrame> modals_;
    int grid_ = 0;
    std::optional<CScriptError> error_;
    bool printing_ = true;
};

// The names `control NAME VALUE` takes for the controls' ids, with the
// window each is in (a page's caption, or one of the names below).
// docs/scripting.md lists them; a test holds the two to each other.
struct CScriptControlName {
    const char* name;
    int id;
    const char* window;
};
inline constexpr const char* kWorkbookWindow = "workbook dialog";
inline constexpr const char* kPickerWindow = "signal picker";
inline constexpr const char* kOpsWindow = "Advanced Operations";
const std::vector<CScriptControlName>& ScriptControlNames();

}  // namespace pulsebook::cli
