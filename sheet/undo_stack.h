#pragma once
// CUndoStack: one workbook's undo and redo. A step is what one user action
// changed; it holds records, each able to take its change back and to make
// it again. The grids record their own changes (cells, checks, rows, columns,
// row and cell data) while a step is open; the component records what lies
// outside the grids (an attached KDX file) as records of its own.
//
// Steps: BeginStep/EndStep nest; the outermost pair is one step. Every user
// call of a grid opens one, so a typed cell with everything the page's rules
// wrote because of it is one step; a command of the workbook (Delete Row, the
// signal picker, Import VCD) opens one around the whole command. A step that
// recorded nothing is dropped. A new step drops the steps that were undone.
//
// Applying: Undo and Redo apply a step's records in reverse or in order with
// no step open, so nothing they write is recorded again; the grids' pages do
// not see the writes as user edits (the grids' event sinks are held off), and
// onRestored tells the owner which grids changed, so their pages can read
// their state from the cells again. The cursor goes back to where the step
// began (undo) or ended (redo).
//
// A change to a grid outside any step (a load, a clear, a page's own writes
// on a timer) leaves the recorded indexes meaningless: the grid reports it
// (ChangedOutsideStep) and the stack forgets every step. Clear() does the same
// and makes the present state the clean one; a load or New calls it.
//
// The clean point: MarkClean() after a save; IsClean() says whether the
// workbook is as it was then (undoing back to it counts).
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pulsebook {

class CGrid;

// Many texts in one buffer, read back in the order they were added: what a
// record keeps of a block of cells or a row. Each text is its length (one
// byte below 128, more above) and its bytes, so a short cell costs a byte
// or two more than its characters; a run of empty cells (the rows a load or
// an import fills) costs nothing until a text comes.
class CUndoTexts {
public:
    void Add(std::string_view text) {
        if (bytes_.empty() && text.empty()) {
            ++count_;
            return;
        }
        if (bytes_.empty()) bytes_.assign(count_, '\0');  // the empty run so far, one length byte each
        ++count_;
        size_t n = text.size();
        for (; n >= 0x80; n >>= 7) bytes_ += static_cast<char>((n & 0x7F) | 0x80);
        bytes_ += static_cast<char>(n);
        bytes_.append(text);
    }
    size_t Size() const { return count_; }
    size_t Bytes() const { return sizeof(*this) + bytes_.capacity(); }

    // Reads the texts from the first on.
    class CReader {
    public:
        explicit CReader(const CUndoTexts& texts) : texts_(texts) {}
        std::string_view Next() {
            const std::string& b = texts_.bytes_;
            if (at_ >= b.size()) return {};
            size_t n = 0;
            for (int shift = 0; at_ < b.size(); shift += 7) {
                const auto byte = static_cast<unsigned char>(b[at_++]);
                n |= static_cast<size_t>(byte & 0x7F) << shift;
                if (!(byte & 0x80)) break;
            }
            const std::string_view text = std::string_view(b).substr(at_, n);
            at_ += n;
            return text;
        }

    private:
        const CUndoTexts& texts_;
        size_t at_ = 0;
    };
    CReader Read() const { return CReader(*this); }

private:
    std::string bytes_;  // empty while every text is
    size_t count_ = 0;
};

class IUndoRecord {
public:
    virtual ~IUndoRecord() = default;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    // The grid the record changes, or null for a change outside the grids.
    virtual CGrid* Grid() const { return nullptr; }
    // About what the record holds, for the stack's memory bound.
    virtual size_t Bytes() const { return sizeof(*this); }
};

// A record of two functions, for a change the grids know nothing of.
class CFunctionRecord : public IUndoRecord {
public:
    CFunctionRecord(std::function<void()> undo, std::function<void()> redo)
        : undo_(std::move(undo)), redo_(std::move(redo)) {}
    void Undo() override { undo_(); }
    void Redo() override { redo_(); }

private:
    std::function<void()> undo_;
    std::function<void()> redo_;
};

class CUndoStack {
public:
    // Steps beyond this many bytes of records drop the oldest steps first.
    static constexpr size_t kDefaultByteLimit = size_t{256} << 20;

    CUndoStack() = default;
    CUndoStack(const CUndoStack&) = delete;
    CUndoStack& operator=(const CUndoStack&) = delete;

    void BeginStep();
    void EndStep();
    // A step is open and no step is being applied: changes are to be recorded.
    bool IsRecording() const { return depth_ > 0 && !applying_ && !discard_; }
    bool IsApplying() const { return applying_; }
    // A step is open, recorded or not (after a Clear its rest is not).
    bool InStep() const { return depth_ > 0; }
    // Adds a record to the open step (nothing when none is open). `grid` and
    // the cell are the cursor before the change, for the step's first record.
    void Record(std::unique_ptr<IUndoRecord> record);
    void NoteCursor(CGrid* grid, int row, int col);
    // The open step and the next one are one for the user: what a page wrote
    // as an editor opened goes with what the editor's commit writes.
    void JoinWithNext() {
        if (depth_ > 0) joinOpen_ = true;
    }
    // The editor closed: the step open now is the last one joined.
    void JoinEnds() {
        if (depth_ > 0) {
            joinOpen_ = false;  // an editor opened in this step has closed in it too
            joinEnding_ = true;
        } else {
            joinLast_ = false;
        }
    }

    bool CanUndo() const { return depth_ == 0 && done_ > 0; }
    bool CanRedo() const { return depth_ == 0 && done_ < steps_.size(); }
    // False when there is nothing to undo (or redo), or a step is open.
    bool Undo();
    bool Redo();
    size_t UndoCount() const { return done_; }
    size_t RedoCount() const { return steps_.size() - done_; }

    // Forgets every step; the present state is the clean one. Called in a
    // step (a load, New), the rest of that step is not recorded either.
    void Clear();
    // A grid changed outside any step, or goes away: every step is forgotten,
    // and the workbook is no longer in its saved state.
    void ChangedOutsideStep();
    void MarkClean();
    bool IsClean() const { return clean_ == static_cast<long long>(done_); }

    void SetByteLimit(size_t bytes) { byteLimit_ = bytes; }
    // Expires with the stack: for a scope that a handler may outlive it in.
    std::weak_ptr<const void> Alive() const { return life_; }
    size_t Bytes() const { return bytes_; }

    // After every change of what CanUndo, CanRedo or IsClean answer.
    std::function<void()> onChanged;
    // After a step was undone or redone: the grids it changed.
    std::function<void(const std::vector<CGrid*>&)> onRestored;

private:
    struct Cursor {
        CGrid* grid = nullptr;
        int row = -1, col = -1;
    };
    struct Step {
        std::vector<std::unique_ptr<IUndoRecord>> records;
        Cursor before, after;
        size_t bytes = 0;
    };
    void Apply(Step& step, bool undo);
    void Changed();
    void Trim();

    std::vector<Step> steps_;
    size_t done_ = 0;      // steps_[0, done_) are done; the rest were undone
    long long clean_ = 0;  // done_ at the clean point; -1: it cannot come back
    int depth_ = 0;
    bool applying_ = false;
    bool discard_ = false;     // the open step began before a Clear: it holds nothing to undo
    bool joinOpen_ = false;    // the open step joins the next one
    bool joinEnding_ = false;  // the open step ends a join
    bool joinLast_ = false;    // the last step takes the next one in
    Step open_;
    size_t bytes_ = 0;
    size_t byteLimit_ = kDefaultByteLimit;
    std::shared_ptr<char> life_ = std::make_shared<char>(0);
};

// Opens a step for the scope's life. A handler inside may end the stack's
// owner (a command that lets go of the component): the step then ends with it.
class CUndoStep {
public:
    explicit CUndoStep(CUndoStack* stack) : stack_(stack) {
        if (!stack_) return;
        alive_ = stack_->Alive();
        stack_->BeginStep();
    }
    ~CUndoStep() {
        if (stack_ && !alive_.expired()) stack_->EndStep();
    }
    CUndoStep(const CUndoStep&) = delete;
    CUndoStep& operator=(const CUndoStep&) = delete;

private:
    CUndoStack* stack_;
    std::weak_ptr<const void> alive_;
};

}  // namespace pulsebook
