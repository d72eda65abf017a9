// The script commands that act inside a window, as the user's hands do: on the
// cells of a grid (its user API), on the keyboard focus, on the controls of the
// dialog open on top (their user API), and `show`, which reads what the windows
// show.
//
// Where a command acts: the modal dialog open on top, else the workbook
// dialog with its current page. A page's grids (and a dialog's) are its
// window's grid controls in tab order; `grid N` chooses among them.
#include <algorithm>
#include <functional>
#include <stdexcept>

#include "apps/cli/script_runner.h"
#include "component/advanced_ops.h"
#include "component/pulsebook_dlg.h"
#include "component/signal_picker.h"
#include "component/workbook_dlg.h"
#include "host/bench/bench_embedding.h"
#include "platform/text.h"
#include "platform/ui/headless_ui.h"
#include "sheet/grid.h"
#include "sheets/clock/clock_page.h"
#include "sheets/pinreg/pinreg_page.h"

namespace pulsebook::cli {

namespace {

// Command ids a dialog's OK and Cancel buttons send, which Enter and Escape give.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

// The controls of `kind` in a window, in tab order, including those of the
// visible dialogs inside it.
template <class T>
void CollectControls(const CDialogModel& dialog, ControlKind kind, std::vector<T*>& out) {
    // Walks the children depth first. A control of the wanted kind is taken and not looked into
    // further. Hidden inner dialogs are passed over, so their controls get no place in the
    // numbering.
    for (CControl* control : dialog.Children()) {
        if (control->Kind() == kind) {
            // The kind alone does not prove the class: a control that reports the kind but is no T
            // is left out without an error.
            if (auto* typed = dynamic_cast<T*>(control)) out.push_back(typed);
        } else if (control->Kind() == ControlKind::Dialog && control->IsVisible()) {
            // The inner dialog's controls are appended at this point, so they stand in the list
            // between the siblings before and after that dialog.
            CollectControls(static_cast<const CDialogModel&>(*control), kind, out);
        }
    }
}

// T cannot be deduced from the arguments, so the caller names it, and it has to be the class that
// goes with `kind`; a mismatch gives an empty list. The pointers belong to the window and serve
// for the command at hand, so each command collects them anew.
template <class T>
std::vector<T*> ControlsOf(const CDialogModel& dialog, ControlKind kind) {
    std::vector<T*> out;
    CollectControls(dialog, kind, out);
    return out;
}

// A button's text as it reads: blanks in runs taken as one, arrows left out.
std::string ButtonWords(std::string_view text) {
    std::string words;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
        const std::string_view word = text.substr(i, end - i);
        // An arrow is dropped when it stands as a word of its own: "Move   up  >>" reads "Move
        // up", while "Add=>" is one word and stays whole.
        if (word != "=>" && word != "<=" && word != "->" && word != "<-" && word != ">>" && word != "<<")
            words += (words.empty() ? "" : " ") + std::string(word);
        i = end;
    }
    return words;
}

// The control with that id in a window (not one of its dialogs), or in the
// visible dialogs inside it too.
CControl* FindIn(const CDialogModel& dialog, int id, bool inside) {
    // Gives the first match in child order. A dialog's own id is not compared; a dialog is either
    // entered or skipped.
    for (CControl* control : dialog.Children()) {
        if (control->Kind() == ControlKind::Dialog) {
            // With `inside` false no inner dialog is searched. With it true the hidden ones are
            // still skipped, so an id that a hidden dialog also uses does not hide the visible
            // control.
            if (!inside || !control->IsVisible()) continue;
            if (CControl* found = FindIn(static_cast<const CDialogModel&>(*control), id, inside)) return found;
        } else if (control->Id() == id) {
            return control;
        }
    }
    return nullptr;
}

std::string Cell(int row, int col) { return std::to_string(row) + "," + std::to_string(col); }

// Texts on one line: tabs as "\t" and line breaks as "\n".
std::string Escaped(const std::string& text, bool tabs) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The CR of a CR LF pair is dropped and its LF writes the break, so "a\r\nb" becomes a\nb
        // with one break. A CR on its own writes a break itself.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (c == '\n' || c == '\r')
            out += "\\n";
        else if (c == '\t' && tabs)
            out += "\\t";
        else
            out += c;
    }
    return out;
}

template <class T, class F>
std::string Joined(const std::vector<T>& items, F text) {
    std::string out;
    for (const T& item : items) out += (out.empty() ? "" : "|") + text(item);
    return out;
}

// The middle of a cell, scrolled into view, as the pointer reaches it; nothing
// for a cell that cannot be shown.
std::optional<std::pair<int, int>> CellMiddle(CGrid& grid, int row, int col) {
    // The scroll has to come before the rectangle is read, since it can move the cell.
    grid.EnsureVisible(row, col);
    const auto rect = grid.CellRect(row, col);
    if (!rect || rect->width == 0) return std::nullopt;
    // The middle is that of the part inside the window. With x 180, width 100 and a window 220
    // wide, min(100, 40) / 2 is 20, so the pointer goes to 200; the middle of the whole cell, 230,
    // would be outside.
    return std::pair{rect->x + std::min(rect->width, grid.WindowWidth() - rect->x) / 2,
                     rect->y + std::min(rect->height, grid.WindowHeight() - rect->y) / 2};
}

// An editor open on another cell of the same grid counts as no.
bool IsEditingAt(const CGrid& grid, int row, int col) {
    return grid.IsEditing() && grid.EditRow() == row && grid.EditCol() == col;
}

// The user types into a text field: it takes the focus, then gives it back.
void TypeInto(CControl& field, const std::function<bool()>& type) {
    // The focus holder is noted before the field takes the focus, or there would be nothing to
    // give back. Typing may have disabled that control, so it is asked again whether it is usable.
    // If it is not, or the field had the focus from the start, the field's parent is given the
    // focus instead.
    CDialogModel* root = field.Root();
    CControl* before = root ? root->FocusedControl() : nullptr;
    field.SetFocus();
    if (!type()) throw std::runtime_error("control " + std::to_string(field.Id()) + " takes no typing");
    if (before && before != &field && before->IsUsable())
        before->SetFocus();
    else if (field.Parent())
        field.Parent()->SetFocus();
}

}  // namespace

// Gives nothing for a name it does not know. Key() takes the result without a test, so a script
// line's key name has to pass through here before it is run.
std::optional<int> ScriptKeyCode(std::string_view name) {
    static const std::pair<std::string_view, int> kKeys[] = {
        {"Tab", kKeyTab},      {"Escape", kKeyEscape}, {"Delete", kKeyDelete}, {"Insert", kKeyInsert},
        {"Enter", kKeyReturn}, {"F1", kKeyF1},         {"Up", kKeyUp},         {"Down", kKeyDown},
        {"Left", kKeyLeft},    {"Right", kKeyRight},   {"F2", kKeyF2},
    };
    // Names match exactly, capitals included: "Tab" is a key, "tab" is not.
    for (const auto& [keyName, code] : kKeys)
        if (name == keyName) return code;
    // A single capital letter is its own key code, as in Windows key codes: "C" gives 67. A small
    // letter gives nothing.
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') return name[0];
    return std::nullopt;
}

// ---------------------------------------------------------------- where commands act

CDialogModel& CScriptRunner::Workbook() const { return Component().Dialog().Window(); }

// Relies on Fail not returning: the page is dereferenced right after the test. Callers get a
// reference to the page shown now, so it should not be kept across a command that changes the
// page.
CDialogModel& CScriptRunner::PageWindow() const {
    IStimPage* page = Component().Dialog().CurrentPage();
    if (!page || !page->Window()) Fail("the workbook has no page");
    return *page->Window();
}

// The last entry of `modals_` is the dialog on top. While one is open the page is not asked for,
// so cell commands work there even without a page.
CDialogModel& CScriptRunner::CellWindow() const { return modals_.empty() ? PageWindow() : *modals_.back().dialog; }

// Returned by reference so that Grid() can store through it. Each open dialog keeps its own
// number, so the page's choice is still there once the dialog has closed.
int& CScriptRunner::GridIndex() { return modals_.empty() ? grid_ : modals_.back().grid; }

// Told apart by address, not by title, so another window with the same title is still named by its
// title.
std::string CScriptRunner::WindowName(const CDialogModel& dialog) const {
    if (&dialog == &Workbook()) return "the workbook dialog";
    return "\"" + dialog.Text() + "\"";
}

// Looks the grid up again at each call instead of keeping a pointer, because the page or dialog
// may have changed since the last command.
CGrid& CScriptRunner::CurrentGrid() {
    CDialogModel& window = CellWindow();
    const auto grids = ControlsOf<CGrid>(window, ControlKind::Grid);
    const int index = GridIndex();
    if (grids.empty()) Fail(WindowName(window) + " has no grid");
    // Grid() checked the number when it was chosen, but the window may show fewer grids by now, so
    // it is checked again before it is used as an index.
    if (static_cast<size_t>(index) >= grids.size()) Fail(WindowName(window) + " has no grid " + std::to_string(index));
    return *grids[static_cast<size_t>(index)];
}

// Counts from 0 and includes the fixed rows and columns: in a grid of 10 rows, row 9 passes and
// row 10 fails. Just the upper bounds are tested, so callers pass numbers that are not negative.
void CScriptRunner::CheckCell(CGrid& grid, int row, int col) {
    if (row < grid.Rows() && col < grid.Cols()) return;
    Fail("cell " + Cell(row, col) + " is outside grid " + std::to_string(GridIndex()) + " of " +
         WindowName(CellWindow()) + " (" + std::to_string(grid.Rows()) + " rows, " + std::to_string(grid.Cols()) +
         " columns)");
}

// Tells whether the grid really ended up on the cell. The grid may refuse to leave its current
// one, and the callers then do nothing more, as a user who could not get there.
bool CScriptRunner::ClickCell(CGrid& grid, int row, int col) {
    grid.SetFocus();
    if (grid.CurrentRow() != row || grid.CurrentCol() != col) grid.UserMoveTo(row, col);
    return grid.CurrentRow() == row && grid.CurrentCol() == col;
}

// Built at the first call and kept to the program's end, so the reference stays good. ControlIdOf
// takes the first entry that matches, so a name must stand here once; this is why the picker's
// button is "remove-signal" beside the workbook's "remove".
const std::vector<CScriptControlName>& ScriptControlNames() {
    static const std::vector<CScriptControlName> names = {
        {"apply", IDC_APPLY, kWorkbookWindow},
        {"remove", IDC_REMOVE, kWorkbookWindow},
        {"delete-row", IDC_DELETE_ROW, kWorkbookWindow},
        {"save", IDC_SAVE, kWorkbookWindow},
        {"advanced", IDC_ADVANCED, kWorkbookWindow},
        {"help", IDC_HELP, kWorkbookWindow},
        {"exit", IDC_EXIT, kWorkbookWindow},
        {"repeat", IDC_PINREG_REPEAT, "Pin / Register Actions"},
        {"repeat-delay", IDC_PINREG_DELAY, "Pin / Register Actions"},
        {"restart", IDC_PINREG_RESTART, "Pin / Register Actions"},
        {"begin-at-start", IDC_BEGIN_AT_START, "Clock Stimulus"},
        {"begin-pc", IDC_BEGIN_PC, "Clock Stimulus"},
        {"begin-cycle", IDC_BEGIN_CYCLE, "Clock Stimulus"},
        {"begin-pin", IDC_BEGIN_PIN, "Clock Stimulus"},
        {"begin-pc-value", IDC_BEGIN_PC_VALUE, "Clock Stimulus"},
        {"begin-cycles", IDC_BEGIN_CYCLES, "Clock Stimulus"},
        {"begin-cycles-from", IDC_BEGIN_CYCLES_FROM, "Clock Stimulus"},
        {"begin-pin-name", IDC_BEGIN_PIN_NAME, "Clock Stimulus"},
        {"begin-pin-level", IDC_BEGIN_PIN_LEVEL, "Clock Stimulus"},
        {"end-never", IDC_END_NEVER, "Clock Stimulus"},
        {"end-pc", IDC_END_PC, "Clock Stimulus"},
        {"end-cycle", IDC_END_CYCLE, "Clock Stimulus"},
        {"end-pin", IDC_END_PIN, "Clock Stimulus"},
        {"end-pc-value", IDC_END_PC_VALUE, "Clock Stimulus"},
        {"end-cycles", IDC_END_CYCLES, "Clock Stimulus"},
        {"end-cycles-from", IDC_END_CYCLES_FROM, "Clock Stimulus"},
        {"end-pin-name", IDC_END_PIN_NAME, "Clock Stimulus"},
        {"end-pin-level", IDC_END_PIN_LEVEL, "Clock Stimulus"},
        {"filter", IDC_PICK_FILTER, kPickerWindow},
        {"available", IDC_PICK_AVAILABLE, kPickerWindow},
        {"chosen", IDC_PICK_CHOSEN, kPickerWindow},
        {"add", IDC_PICK_ADD, kPickerWindow},
        {"remove-signal", IDC_PICK_REMOVE, kPickerWindow},
        {"move-up", IDC_PICK_UP, kPickerWindow},
        {"move-down", IDC_PICK_DOWN, kPickerWindow},
        {"ok", IDC_PICK_OK, kPickerWindow},
        {"cancel", IDC_PICK_CANCEL, kPickerWindow},
        {"attached-path", IDC_OPS_ATTACHED_PATH, kOpsWindow},
        {"attach", IDC_OPS_ATTACH, kOpsWindow},
        {"import", IDC_OPS_IMPORT, kOpsWindow},
        {"generate", IDC_OPS_GENERATE, kOpsWindow},
    };
    return names;
}

// Turns a word into an id without looking at the windows. Whether the control is there now is
// found out by FindControl.
int CScriptRunner::ControlIdOf(const std::string& word) const {
    if (!word.empty() && word.find_first_not_of("0123456789") == std::string::npos) {
        // Nine digits at most keep std::stoi in range: 999999999 fits an int, while ten digits may
        // not.
        if (word.size() > 9) Fail("no control " + word);
        return std::stoi(word);
    }
    for (const CScriptControlName& c : ScriptControlNames())
        if (word == c.name) return c.id;
    Fail("no control named \"" + word + "\" (docs/scripting.md lists them)");
}

// Searches from the top window down: the open dialog, the current page, then the workbook. An id
// used in more than one of them means the one nearest the top.
CControl& CScriptRunner::FindControl(int id) const {
    CControl* found = modals_.empty() ? nullptr : FindIn(*modals_.back().dialog, id, true);
    if (!found) found = FindIn(PageWindow(), id, true);
    // Inner dialogs are left out here, since the page has just been searched by itself.
    if (!found) found = FindIn(Workbook(), id, false);
    if (!found) {
        const std::string where = modals_.empty() ? "" : WindowName(*modals_.back().dialog) + ", ";
        Fail("no control " + std::to_string(id) + " in " + where + WindowName(PageWindow()) +
             " or the workbook dialog");
    }
    return *found;
}

// ---------------------------------------------------------------- cells

void CScriptRunner::Grid(const CScriptLine& line) {
    CDialogModel& window = CellWindow();
    const size_t count = ControlsOf<CGrid>(window, ControlKind::Grid).size();
    const int index = line.numbers[0];
    // Numbers count from 0, so with two grids 0 and 1 pass and 2 fails. The test comes before the
    // store, so a refused number leaves the earlier choice in place.
    if (static_cast<size_t>(index) >= count)
        Fail(WindowName(window) + " has no grid " + std::to_string(index) + " (it has " + std::to_string(count) + ")");
    GridIndex() = index;
}

void CScriptRunner::Edit(const CScriptLine& line) {
    CGrid& grid = CurrentGrid();
    const int row = line.numbers[0], col = line.numbers[1];
    CheckCell(grid, row, col);
    // A refused move ends the command without an error, and nothing is typed into the cell the
    // grid stayed on. The text is dereferenced untested, so the line must carry one.
    if (ClickCell(grid, row, col)) grid.UserEdit(row, col, *line.text);
}

// Works through the cell's editor: go to the cell, open the editor unless it is open already,
// check that the value is on offer, pick it and commit.
void CScriptRunner::Choose(const CScriptLine& line) {
    CGrid& grid = CurrentGrid();
    const int row = line.numbers[0], col = line.numbers[1];
    const std::string& value = *line.text;
    CheckCell(grid, row, col);
    if (!ClickCell(grid, row, col)) return;
    if (!IsEditingAt(grid, row, col) && !grid.UserBeginEdit(row, col)) return;  // a refused edit
    // Beginning an edit may report success and still leave no editor on this cell. Without this
    // test the items read below could be those of another cell.
    if (!IsEditingAt(grid, row, col)) return;
    const auto items = grid.EditItems();
    // kButtonList stands for a cell button and not for a list to choose from, so it is refused
    // like an empty list.
    if (grid.EditList().empty() || grid.EditList() == kButtonList) Fail("cell " + Cell(row, col) + " has no list");
    // Compares the items' values, which are also what the message lists, so a script can copy a
    // name from the message.
    if (std::none_of(items.begin(), items.end(), [&](const CListItem& item) { return item.value == value; }))
        Fail("no item \"" + value + "\" in the list of cell " + Cell(row, col) +
             " (items: " + Joined(items, [](const CListItem& item) { return item.value; }) + ")");
    grid.UserChooseValue(row, col, value);
    // The pick commits the cell, as Enter does.
    if (IsEditingAt(grid, row, col)) grid.UserKeyPress(kCharReturn);
}

void CScriptRunner::Move(const CScriptLine& line) {
    CGrid& grid = CurrentGrid();
    const int row = line.numbers[0], col = line.numbers[1];
    CheckCell(grid, row, col);
    grid.SetFocus();
    // Asks for the move even when the cell is already current, and does not look at the outcome: a
    // refused move passes silently.
    grid.UserMoveTo(row, col);
}

void CScriptRunner::DragRow(const CScriptLine& line) {
    CGrid& grid = CurrentGrid();
    const int row = line.numbers[0], to = line.numbers[1];
    // The first column after the fixed ones stands for the row, so the check also fails on a grid
    // that has no such column.
    CheckCell(grid, row, grid.FixedCols());
    CheckCell(grid, to, grid.FixedCols());
    // A drag the grid refuses is a line in the transcript and not a failure, so the script goes
    // on.
    if (!grid.UserDragRow(row, to)) Print("drag-row: row " + std::to_string(row) + " stays where it is");
}

void CScriptRunner::Press(const CScriptLine& line) {
    CGrid& grid = CurrentGrid();
    const int row = line.numbers[0], col = line.numbers[1];
    CheckCell(grid, row, col);
    // Where a cell button shows, the press lands on the button.
    const bool dataCell = row >= grid.FixedRows() && col >= grid.FixedCols();
    // The open editor is asked as well as the column, because an edited cell can show a button
    // where its column's list names none.
    const bool button =
        (IsEditingAt(grid, row, col) && grid.EditList() == kButtonList) || grid.ColumnList(col) == kButtonList;
    // A fixed cell of a button column shows no button to press, so it gets the plain click.
    if (dataCell && button) {
        grid.SetFocus();
        grid.UserPressCellButton(row, col);
    } else {
        grid.UserClick(row, col);
    }
}

void CScriptRunner::Select(const CScriptLine& line) {
    CGrid& grid = CurrentGrid();
    const int row1 = line.numbers[0], col1 = line.numbers[1], row2 = line.numbers[2], col2 = line.numbers[3];
    CheckCell(grid, row1, col1);
    CheckCell(grid, row2, col2);
    // A drag: press on the first cell, move to the last with the button held, release.
    const auto from = CellMiddle(grid, row1, col1);
    if (!from) Fail("cell " + Cell(row1, col1) + " cannot be shown");
    grid.UserMouseMove(from->first, from->second);
    grid.UserMouseDown(from->first, from->second);
    // A press on a fixed cell need not make it current, so the test below applies to data cells
    // alone.
    const bool dataCell = row1 >= grid.FixedRows() && col1 >= grid.FixedCols();
    // A press the grid did not follow (a refused move) selects nothing.
    if (dataCell && (grid.CurrentRow() != row1 || grid.CurrentCol() != col1)) return;
    // Worked out only after the press, because bringing the last cell into view can scroll the
    // grid and would make the first cell's coordinates stale.
    const auto to = CellMiddle(grid, row2, col2);
    if (!to) Fail("cell " + Cell(row2, col2) + " cannot be shown");
    // The held button is passed along, which makes this move a drag and not a hover.
    grid.UserMouseMove(to->first, to->second, kMouseLeft);
    grid.UserMouseUp(to->first, to->second);
    // Sets the range by cell numbers as well, so the result is the cells the script named,
    // wherever scrolling left the pointer.
    grid.SelectRange(row1, col1, row2, col2);
}

// ---------------------------------------------------------------- keyboard

void CScriptRunner::Key(const CScriptLine& line) {
    // The name must be one ScriptKeyCode knows; an unknown one would be an empty optional here.
    const int key = *ScriptKeyCode(line.words[0]);
    // The two flags are separate bits, so a line with both sends Shift and Ctrl together.
    const int shift = (line.HasFlag("shift") ? kShift : 0) | (line.HasFlag("ctrl") ? kCtrl : 0);
    CDialogModel& root = modals_.empty() ? Workbook() : *modals_.back().dialog;
    // The focus is read before the key is sent, and the button press at the end goes to this
    // control.
    CControl* focus = root.FocusedControl();
    if (focus && focus->Kind() == ControlKind::Grid) {
        // A grid takes its keys itself; F1 then asks the dialog around it for help.
        static_cast<CGrid*>(focus)->UserKeyDown(key, shift);
        if (key == kKeyF1) root.UserRequestHelp();
        return;
    }
    if (modals_.empty()) {
        // The workbook's keyboard hook first, as dialog navigation runs.
        if (Component().Dialog().RouteKey(key, shift)) return;
    } else {
        // In a modal dialog these four keys do something and the others are dropped. The one way
        // out of the switch to the code below it is Enter on a focused button.
        switch (key) {
            case kKeyTab: root.FocusNextTabStop((shift & kShift) != 0); return;
            case kKeyEscape: root.SendCommand(kIdCancel); return;
            case kKeyF1: root.UserRequestHelp(); return;
            case kKeyReturn:
                // A focused button takes Enter for itself. Without this test Enter on Cancel would
                // send OK.
                if (focus && focus->Kind() == ControlKind::Button) break;
                root.SendCommand(kIdOk);
                return;
            default: return;
        }
    }
    // Enter presses the button that has the focus.
    if (focus && focus->Kind() == ControlKind::Button && key == kKeyReturn) static_cast<CButton*>(focus)->Click();
}

void CScriptRunner::Char(const CScriptLine& line) {
    const int code = line.numbers[0];
    CDialogModel& root = modals_.empty() ? Workbook() : *modals_.back().dialog;
    CControl* focus = root.FocusedControl();
    // With no focus the character goes nowhere, and that is no error.
    if (!focus) return;
    if (focus->Kind() == ControlKind::Grid) {
        static_cast<CGrid*>(focus)->UserKeyPress(code);
        return;
    }
    // A text field takes printable characters and Backspace.
    std::string text = focus->Text();
    if (code == kCharBackspace) {
        // Decoded first so that a whole character goes, not one byte: "aé" is three bytes but two
        // code points, and leaves "a".
        const std::u32string points = DecodeUtf8(text);
        text.clear();
        // Written as i + 1 < size because size - 1 would wrap round on an empty text; here the
        // loop just does not run.
        for (size_t i = 0; i + 1 < points.size(); ++i) AppendUtf8(text, points[i]);
    } else if (code >= 32 && code != 127) {
        // The code is a Unicode code point, stored as UTF-8: 233 adds the two bytes of "é". It
        // goes to the end of the text, wherever a caret may be.
        AppendUtf8(text, static_cast<char32_t>(code));
    } else {
        return;
    }
    // UserType is handed the whole new text, not the one character. When the focus is on a control
    // that is neither an edit nor a combo box, both casts give null and nothing happens.
    if (auto* edit = dynamic_cast<CEditBox*>(focus)) edit->UserType(text);
    if (auto* combo = dynamic_cast<CComboBox*>(focus)) combo->UserType(text);
}

// ---------------------------------------------------------------- controls

void CScriptRunner::Button(const CScriptLine& line) {
    CDialogModel& dialog = modals_.empty() ? Workbook() : *modals_.back().dialog;
    // Includes the buttons of visible dialogs inside the window, not just its direct children.
    const auto buttons = ControlsOf<CButton>(dialog, ControlKind::Button);
    // The text as the button shows it, else as it reads: "Add" for "Add        =>".
    auto found =
        std::find_if(buttons.begin(), buttons.end(), [&](const CButton* b) { return b->Text() == *line.text; });
    // The looser match is a second pass, so a button with exactly the text asked for wins over an
    // earlier one that merely reads the same.
    if (found == buttons.end())
        found = std::find_if(buttons.begin(), buttons.end(),
                             [&](const CButton* b) { return ButtonWords(b->Text()) == ButtonWords(*line.text); });
    if (found == buttons.end())
        Fail("no button \"" + *line.text + "\" in " + WindowName(dialog) +
             " (buttons: " + Joined(buttons, [](const CButton* b) { return b->Text(); }) + ")");
    // Tested before the click, so a script learns that the button was disabled instead of going on
    // as if it had been pressed.
    if (!(*found)->IsUsable()) Fail("button \"" + *line.text + "\" is disabled");
    (*found)->Click();
}

// Finds the control by name or number, then uses it as its kind requires. A disabled control fails
// before the value is looked at.
void CScriptRunner::Control(const CScriptLine& line) {
    const int id = ControlIdOf(line.words[0]);
    const std::string& value = *line.text;
    CControl& control = FindControl(id);
    const std::string name = "control " + std::to_string(id);
    if (!control.IsUsable()) Fail(name + " is disabled");
    // Gives the index of the item whose text is exactly the value, or fails with the items on
    // offer, so the callers can use the result unchecked.
    auto itemIndex = [&](const CItemControl& items) {
        const int index = items.FindStringExact(value);
        if (index < 0) {
            // Read as the box reads them: a list shown from an item source stays so.
            std::vector<std::string> texts;
            for (int i = 0; i < items.Count(); ++i) texts.push_back(items.ItemText(i));
            Fail("no item \"" + value + "\" in " + name +
                 " (items: " + Joined(texts, [](const std::string& t) { return t; }) + ")");
        }
        return index;
    };
    switch (control.Kind()) {
        case ControlKind::CheckBox: {
            auto& box = static_cast<CCheckBox&>(control);
            if (value != "on" && value != "off") Fail(name + " is a check box: on or off, not \"" + value + "\"");
            // A click toggles the box, so it is clicked only when its state differs: "on" for a
            // box already on does nothing.
            if (box.IsChecked() != (value == "on")) box.Click();
            return;
        }
        case ControlKind::RadioButton:
            // A radio button goes off when another of its group is chosen, so "off" is refused and
            // the script has to name that other one.
            if (value != "on") Fail(name + " is a radio button: on, not \"" + value + "\"");
            static_cast<CRadioButton&>(control).Click();
            return;
        case ControlKind::Edit: {
            auto& edit = static_cast<CEditBox&>(control);
            if (edit.IsReadOnly()) Fail(name + " is read-only");
            TypeInto(edit, [&] { return edit.UserType(value); });
            return;
        }
        case ControlKind::ComboBox: {
            auto& combo = static_cast<CComboBox&>(control);
            // A combo box of this style also accepts text that is not in its list, so such text is
            // typed. Text that is in the list is chosen as an item, and in the other styles it has
            // to be there.
            if (combo.Style() == ComboStyle::DropDown && combo.FindStringExact(value) < 0) {
                TypeInto(combo, [&] { return combo.UserType(value); });
                return;
            }
            combo.UserChoose(itemIndex(combo));
            return;
        }
        case ControlKind::ListBox: {
            auto& list = static_cast<CListBox&>(control);
            list.UserSelect(itemIndex(list));
            return;
        }
        case ControlKind::TabControl: {
            auto& tabs = static_cast<CTabControl&>(control);
            for (int i = 0; i < tabs.Count(); ++i)
                if (tabs.ItemText(i) == value) {
                    tabs.UserSelect(i);
                    // The grid number belonged to the page just left, so the new page starts at
                    // its first grid. With a dialog open the tabs are the dialog's, and the page's
                    // number is left alone.
                    if (modals_.empty()) grid_ = 0;
                    return;
                }
            Fail("no tab \"" + value + "\" in " + name);
        }
        default: Fail(name + " takes no value (use button, or the grid's commands)");
    }
}

// The first word decides which list is meant: the first in tab order that holds it. The remaining
// words must be in that same list.
void CScriptRunner::Pick(const CScriptLine& line) {
    if (modals_.empty()) Fail("no dialog is open");
    CDialogModel& dialog = *modals_.back().dialog;
    const auto lists = ControlsOf<CListBox>(dialog, ControlKind::ListBox);
    const std::string& first = line.words[0];
    const auto holder = std::find_if(lists.begin(), lists.end(),
                                     [&](const CListBox* list) { return list->FindStringExact(first) >= 0; });
    if (holder == lists.end()) Fail("no item \"" + first + "\" in the lists of " + WindowName(dialog));
    CListBox& list = **holder;
    // The names are all checked before the first click, so a wrong one leaves the selection as it
    // was.
    for (size_t i = 0; i < line.words.size(); ++i) {
        const std::string& name = line.words[i];
        if (list.FindStringExact(name) < 0) Fail("\"" + name + "\" is not in the list that holds \"" + first + "\"");
        // Searches the words before this one: for A B A, the third finds A among the first two and
        // fails. A second Ctrl+click on an item would normally take it out of the selection again.
        if (std::find(line.words.begin(), line.words.begin() + static_cast<long>(i), name) !=
            line.words.begin() + static_cast<long>(i))
            Fail("\"" + name + "\" is named twice");
    }
    if (line.words.size() > 1 && !list.IsMultipleSelection())
        Fail("the list that holds \"" + first + "\" takes one item");
    if (!list.IsUsable()) Fail("the list that holds \"" + first + "\" is disabled");
    // A click on the first, Ctrl+clicks on the others.
    list.UserSelect(list.FindStringExact(first));
    // Ctrl keeps what is already selected; a plain click would leave just the last item.
    for (size_t i = 1; i < line.words.size(); ++i) list.UserSelect(list.FindStringExact(line.words[i]), kCtrl);
}

// ---------------------------------------------------------------- show

void CScriptRunner::Show(const CScriptLine& line) {
    const std::string& what = line.words[0];
    if (what == "cells")
        ShowCells();
    else if (what == "page")
        Print("page: " + Component().Dialog().TabCaption(Component().Dialog().CurrentTab()));
    else if (what == "focus")
        ShowFocus();
    else if (what == "state")
        ShowState();
    else if (what == "clipboard")
        Print("clipboard: " + Escaped(embedding_->Ui().GetClipboardText(), true));
    else if (what == "control")
        ShowControl(line.numbers[0]);
}

void CScriptRunner::ShowCells() {
    const CGrid& grid = CurrentGrid();
    // Goes row by row, fixed cells included, and leaves out empty cells. A cell missing from the
    // output is therefore an empty one.
    for (int r = 0; r < grid.Rows(); ++r)
        for (int c = 0; c < grid.Cols(); ++c)
            if (const std::string& text = grid.Text(r, c); !text.empty())
                Print("cell " + Cell(r, c) + ": " + Escaped(text, false));
}

void CScriptRunner::ShowFocus() {
    CDialogModel& root = modals_.empty() ? Workbook() : *modals_.back().dialog;
    const CControl* focus = root.FocusedControl();
    if (!focus) {
        Print("focus: none");
        return;
    }
    if (focus->Kind() != ControlKind::Grid) {
        Print("focus: " + std::to_string(focus->Id()));
        return;
    }
    const auto& grid = static_cast<const CGrid&>(*focus);
    // Numbered as `grid` numbers them: among the grids of the window they are in.
    const CDialogModel* window = grid.Parent();
    // Climbs from the grid's own window to the root. If the window the cell commands act on lies
    // on that path, the count starts there, so the number printed is the one `grid` takes.
    // Otherwise the grid is numbered within its own parent.
    for (const CDialogModel* d = window; d; d = d->Parent())
        if (d == &CellWindow()) window = d;
    const auto grids = ControlsOf<CGrid>(*window, ControlKind::Grid);
    const auto index = std::find(grids.begin(), grids.end(), &grid) - grids.begin();
    Print("focus: grid " + std::to_string(index) + " " + Cell(grid.CurrentRow(), grid.CurrentCol()));
}

void CScriptRunner::ShowState() {
    const CModule& module = Component().Module();
    Print(std::string("state: applied ") + (module.workbook.applied ? "1" : "0"));
    const std::string& attached = module.workbook.attachedKdxPath;
    Print("state: attached " + (attached.empty() ? std::string("none") : attached));
    std::string enabled;
    // Looks at the workbook's direct children alone, so buttons on the pages are not listed.
    for (const CControl* control : Workbook().Children())
        if (control->Kind() == ControlKind::Button && control->IsEnabled())
            enabled += (enabled.empty() ? "" : "|") + control->Text();
    Print("state: enabled " + enabled);
}

void CScriptRunner::ShowControl(int id) {
    const CControl& control = FindControl(id);
    const std::string name = "control " + std::to_string(id) + ": ";
    // A disabled control prints this in place of its value, so its text or state cannot be read
    // here.
    if (!control.IsEnabled()) {
        Print(name + "disabled");
        return;
    }
    switch (control.Kind()) {
        case ControlKind::CheckBox:
            Print(name + (static_cast<const CCheckBox&>(control).IsChecked() ? "on" : "off"));
            return;
        case ControlKind::RadioButton:
            Print(name + (static_cast<const CRadioButton&>(control).IsChecked() ? "on" : "off"));
            return;
        case ControlKind::ListBox: {
            const auto& list = static_cast<const CListBox&>(control);
            std::string selected;
            for (int index : list.SelectedIndices()) selected += (selected.empty() ? "" : "|") + list.ItemText(index);
            Print(name + selected);
            return;
        }
        case ControlKind::TabControl: {
            const auto& tabs = static_cast<const CTabControl&>(control);
            Print(name + tabs.ItemText(tabs.CurSel()));
            return;
        }
        // Controls of the remaining kinds print their text with line breaks escaped, so the answer
        // stays on one transcript line; tabs are kept as they are.
        default: Print(name + Escaped(control.Text(), false)); return;
    }
}

}  // namespace pulsebook::cli
