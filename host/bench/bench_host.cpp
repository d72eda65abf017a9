// The bench host's objects: stimulus controller, device, project, symbol
// table and the panel framework, all answering from one device description.
#include "host/bench/bench_host.h"

#include <algorithm>

#include "kdx/reserved_words.h"
#include "platform/text.h"

namespace pulsebook {

// The list is filled on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<std::string>& DefaultKdxReservedWords() {
    static const std::vector<std::string> words(kdx::ReservedWords().begin(), kdx::ReservedWords().end());
    return words;
}

namespace {

class CBenchSignal : public IStimSignal {
public:
    CBenchSignal(std::string name, unsigned bits) : name_(std::move(name)), bits_(bits) {}
    Status Name(std::u16string& name) override {
        name = Widen(name_);
        return Status::Ok;
    }
    Status BitLen(unsigned& bits) override {
        bits = bits_;
        return Status::Ok;
    }

private:
    std::string name_;
    unsigned bits_;
};

// Hands out a fixed list one signal at a time, with next_ as the position of the signal to come.
class CBenchSignalEnum : public IEnumStimSignals {
public:
    explicit CBenchSignalEnum(std::vector<std::shared_ptr<IStimSignal>> signals) : signals_(std::move(signals)) {}
    Status Reset() override {
        next_ = 0;
        return Status::Ok;
    }
    // Gives at most one signal however many are asked for, so callers must loop and go by fetched.
    // With two signals, three calls return Ok, Ok and False; the last sets fetched to 0 and leaves
    // signal as it was. A count of 0 returns False without moving on.
    Status Next(unsigned count, std::shared_ptr<IStimSignal>& signal, unsigned& fetched) override {
        fetched = 0;
        if (count == 0 || next_ >= signals_.size()) return Status::False;
        signal = signals_[next_++];
        fetched = 1;
        return Status::Ok;
    }

private:
    std::vector<std::shared_ptr<IStimSignal>> signals_;
    size_t next_ = 0;
};

// Copies the name and properties when it is made, so an object already handed out keeps its
// answers after ChangeDevice.
class CBenchDevice : public IDevice {
public:
    explicit CBenchDevice(const CDeviceDescription& d) : name_(d.name), properties_(d.properties) {}
    Status GetName(std::u16string& name) override {
        name = Widen(name_);
        return Status::Ok;
    }
    // An id the description lacks gives 0 with Ok, so the caller cannot tell it from a property
    // whose value is 0.
    Status GetProperty(unsigned id, unsigned& value) override {
        auto it = properties_.find(id);
        value = it == properties_.end() ? 0 : it->second;
        return Status::Ok;
    }

private:
    std::string name_;
    std::map<unsigned, unsigned> properties_;
};

// Without a folder there is no open project: IsOpen answers False, which is an answer, while
// GetDirectory answers Fail. An empty folder string still counts as open.
class CBenchProject : public IProject {
public:
    explicit CBenchProject(std::optional<std::string> folder) : folder_(std::move(folder)) {}
    Status IsOpen() override { return folder_ ? Status::Ok : Status::False; }
    Status GetDirectory(std::u16string& directory) override {
        if (!folder_) return Status::Fail;
        directory = Widen(*folder_);
        return Status::Ok;
    }

private:
    std::optional<std::string> folder_;
};

class CBenchSymbol : public ISymbol {
public:
    explicit CBenchSymbol(const CSymbolEntry& e) : entry_(e) {}
    uint8_t GetTypeFlags() override { return static_cast<uint8_t>(entry_.flags); }
    int GetKind() override { return entry_.kind; }
    std::u16string GetName() override { return Widen(entry_.name); }

private:
    CSymbolEntry entry_;
};

class CBenchSymbolEnum : public ISymbolEnum {
public:
    explicit CBenchSymbolEnum(std::vector<CSymbolEntry> symbols) : symbols_(std::move(symbols)) {}
    // Wraps an entry only when it is fetched, one per call as in CBenchSignalEnum. There is no way
    // back to the start; a new walk needs a new enumerator from EnumSymbols.
    Status Next(unsigned count, std::shared_ptr<ISymbol>& symbol, unsigned& fetched) override {
        fetched = 0;
        if (count == 0 || next_ >= symbols_.size()) return Status::False;
        symbol = std::make_shared<CBenchSymbol>(symbols_[next_++]);
        fetched = 1;
        return Status::Ok;
    }

private:
    std::vector<CSymbolEntry> symbols_;
    size_t next_ = 0;
};

class CBenchSymbolTable : public ISymbolTable {
public:
    explicit CBenchSymbolTable(std::vector<CSymbolEntry> symbols) : symbols_(std::move(symbols)) {}
    // Both filter arguments are ignored: the enumerator gets its own copy of the full list and
    // starts at the first symbol.
    Status EnumSymbols(unsigned, unsigned, std::shared_ptr<ISymbolEnum>& symbols) override {
        symbols = std::make_shared<CBenchSymbolEnum>(symbols_);
        return Status::Ok;
    }

private:
    std::vector<CSymbolEntry> symbols_;
};

// A symbol source that offers no symbol table.
class CBareObject : public IObject {};

}  // namespace

// ---- CBenchHost ----------------------------------------------------------

CBenchHost::CBenchHost(CDeviceDescription device) : device_(std::move(device)) {}

// The host must be owned by a shared_ptr from the start, because Embed and StimCtrl call
// shared_from_this, which throws on an object without such an owner.
std::shared_ptr<CBenchHost> CBenchHost::Create(CDeviceDescription device) {
    return std::shared_ptr<CBenchHost>(new CBenchHost(std::move(device)));
}

std::shared_ptr<CBenchHost> CBenchHost::FromFile(const std::string& path) { return Create(LoadDeviceFile(path)); }

// The new description is in place before the panel is told, so whatever the panel asks during
// OnDeviceChanged is answered from it. The failing operations are part of the description, so
// those set through SetFailing are replaced too. Without a living panel only the description
// changes.
void CBenchHost::ChangeDevice(CDeviceDescription device) {
    device_ = std::move(device);
    hasDevice_ = true;
    if (auto panel = panel_.lock()) panel->OnDeviceChanged(0);
}

// The operation is the exact string that the methods below pass to IsFailing, such as "GetDevice".
// Setting or clearing the same one twice changes nothing further.
void CBenchHost::SetFailing(const std::string& operation, bool fail) {
    if (fail)
        device_.failing.insert(operation);
    else
        device_.failing.erase(operation);
}

// Walks a copy of the sink list, so a sink that is removed during the walk is still told if it is
// alive. Sinks that have been destroyed are skipped.
void CBenchHost::RaiseHostEvent(unsigned code, unsigned value, unsigned extra) {
    auto sinks = sinks_;  // a sink may unadvise while it is told
    for (auto& weak : sinks)
        if (auto sink = weak.lock()) sink->OnHostEvent(value, code, extra);
}

// Both interfaces are looked up before anything changes, so a component that lacks one is refused
// with the host untouched. The panel then gets the host first, the device notice second and
// Initialize last, and the status of Initialize is the result.
Status CBenchHost::Embed(const ObjectPtr& component) {
    auto panel = Query<IPanelControl>(component);
    auto builder = Query<IKDXBuilderDlg>(component);
    if (!panel || !builder) return Status::InvalidArgument;
    panel_ = panel;
    panel->AttachHost(shared_from_this());
    panel->OnDeviceChanged(0);
    return builder->Initialize(nullptr, StimCtrl());
}

// The host holds its controller weakly: callers share one as long as somebody keeps it, and after
// that the next call makes a new one. The attachments and the call log are stored in the host, so
// a new controller continues with them.
std::shared_ptr<CBenchStimCtrl> CBenchHost::StimCtrl() {
    auto ctrl = stimCtrl_.lock();
    if (!ctrl) {
        ctrl = std::make_shared<CBenchStimCtrl>(shared_from_this());
        stimCtrl_ = ctrl;
    }
    return ctrl;
}

std::vector<std::string> CBenchHost::CallsOf(const std::string& method) const {
    std::vector<std::string> out;
    for (const auto& c : calls_)
        if (c.method == method) out.push_back(c.text);
    return out;
}

void CBenchHost::ClearCalls() {
    // attachedCall_ is an index into calls_, so the attached text is moved out before the log is
    // emptied; AttachedBuffer then finds it in attachedKept_. On a second ClearCalls the index is
    // already unset and the kept text stays.
    if (attachedCall_) attachedKept_ = std::move(calls_[*attachedCall_].text);
    attachedCall_.reset();
    calls_.clear();
}

// The text is either still in the log or was saved by ClearCalls; null means no text is held. Use
// the pointer before the next recorded call, ClearCalls or detach, since these can move or drop
// the text.
const std::string* CBenchHost::AttachedBuffer() const {
    if (attachedCall_) return &calls_[*attachedCall_].text;
    return attachedKept_ ? &*attachedKept_ : nullptr;
}

// The entry is stored before onCall runs, so the callback already finds it in the log.
void CBenchHost::Record(const std::string& method, std::string text) {
    calls_.push_back({method, std::move(text)});
    if (onCall) onCall(calls_.back());
}

// Registers are searched before fields, so a register wins over a field of the same name. The
// pointer leads into device_ and must not be kept across ChangeDevice.
const CSfrEntry* CBenchHost::FindRegister(const std::string& name) const {
    for (const auto& e : device_.sfrs)
        if (e.name == name) return &e;
    for (const auto& e : device_.fields)
        if (e.name == name) return &e;
    return nullptr;
}

Status CBenchHost::GetDevice(std::shared_ptr<IDevice>& device) {
    if (!hasDevice_ || IsFailing("GetDevice")) return Status::Fail;
    device = std::make_shared<CBenchDevice>(device_);
    return Status::Ok;
}

// A device without a symbol table still gets Ok and an object; the caller notices the lack only
// when it asks that object for ISymbolTable.
Status CBenchHost::GetSymbolSource(ObjectPtr& source) {
    if (IsFailing("GetSymbolSource")) return Status::Fail;
    if (device_.hasSymbolTable)
        source = std::make_shared<CBenchSymbolTable>(device_.symbols);
    else
        source = std::make_shared<CBareObject>();
    return Status::Ok;
}

Status CBenchHost::GetProject(std::shared_ptr<IProject>& project) {
    if (IsFailing("GetProject")) return Status::Fail;
    project = std::make_shared<CBenchProject>(projectFolder_);
    return Status::Ok;
}

Status CBenchHost::SetPanelTitle(const std::shared_ptr<IPanelWindow>&, const std::u16string& title) {
    panelTitles_.push_back(Narrow(title));
    if (onPanelTitle) onPanelTitle(panelTitles_.back());
    return Status::Ok;
}

// Counts the request and passes it to the callback; the window itself is not touched here.
Status CBenchHost::ClosePanel(const std::shared_ptr<IPanelWindow>&) {
    ++closePanelCount_;
    if (onClosePanel) onClosePanel();
    return Status::Ok;
}

Status CBenchHost::QueryPanelInfo(const std::shared_ptr<IPanelWindow>&, unsigned&, unsigned) { return Status::Ok; }

Status CBenchHost::Advise(const std::shared_ptr<IHostEventSink>& sink, unsigned) {
    if (!sink) return Status::InvalidPointer;
    sinks_.push_back(sink);
    return Status::Ok;
}

// Compares owners, which works on weak pointers without locking them: two are the same when
// neither orders before the other. One registration is removed per call, so a sink advised twice
// must be unadvised twice.
Status CBenchHost::Unadvise(const std::shared_ptr<IHostEventSink>& sink, unsigned) {
    auto it = std::find_if(sinks_.begin(), sinks_.end(), [&](const std::weak_ptr<IHostEventSink>& w) {
        return !w.owner_before(sink) && !sink.owner_before(w);
    });
    if (it == sinks_.end()) return Status::Fail;
    sinks_.erase(it);
    return Status::Ok;
}

Status CBenchHost::Refresh(unsigned) {
    ++refreshCount_;
    return Status::Ok;
}

Status CBenchHost::ReadStream(const std::u16string& name, std::string& bytes) {
    auto it = streams_.find(name);
    if (it == streams_.end()) return Status::Fail;
    bytes = it->second;
    return Status::Ok;
}

// The failure check comes first, so a refused write leaves the stream's earlier bytes in place. A
// successful one replaces them whole.
Status CBenchHost::WriteStream(const std::u16string& name, const std::string& bytes) {
    if (IsFailing("WriteStream")) return Status::Fail;
    streams_[name] = bytes;
    return Status::Ok;
}

Status CBenchHost::DeleteStream(const std::u16string& name) {
    return streams_.erase(name) != 0 ? Status::Ok : Status::Fail;
}

// ---- CBenchStimCtrl -------------------------------------------------------

Status CBenchStimCtrl::GetStimNames(unsigned idType, std::shared_ptr<IEnumStimSignals>& names) {
    if (host_->IsFailing("GetStimNames")) return Status::Fail;
    auto it = host_->device_.stimNames.find(idType);
    // A type without a list in the description is a failure, not an empty enumeration.
    if (it == host_->device_.stimNames.end()) return Status::Fail;
    std::vector<std::shared_ptr<IStimSignal>> signals;
    for (const auto& n : it->second) {
        const CSfrEntry* reg = host_->FindRegister(n);
        // The width comes from the register or field of the same name. A name found in neither, or
        // one with width 0, counts as a single bit: a register 8 wide gives 8, an unlisted pin
        // gives 1.
        signals.push_back(std::make_shared<CBenchSignal>(n, reg && reg->width > 0 ? reg->width : 1));
    }
    names = std::make_shared<CBenchSignalEnum>(std::move(signals));
    return Status::Ok;
}

Status CBenchStimCtrl::AttachKDX(const std::u16string& file) {
    // Recorded before the failure check, so the log also shows attempts that were refused. The
    // attached file changes only on success.
    host_->Record("AttachKDX", Narrow(file));
    if (host_->IsFailing("AttachKDX")) return Status::Fail;
    host_->attachedFile_ = Narrow(file);
    return Status::Ok;
}

// When onAttachedText is set, the text goes to it and is not kept: the log gets an empty entry and
// AttachedBuffer returns null. Otherwise the log entry itself holds the attached text. A refused
// call is logged too but leaves the earlier attachment as it was.
Status CBenchStimCtrl::AttachKDXBuf(std::u16string_view text) {
    const bool passedOn = static_cast<bool>(host_->onAttachedText);
    host_->Record("AttachKDXBuf", passedOn ? std::string() : Narrow(text));
    if (host_->IsFailing("AttachKDXBuf")) return Status::Fail;
    host_->attachedKept_.reset();
    if (passedOn) {
        host_->attachedCall_.reset();
        host_->onAttachedText(text);
    } else {
        // The entry just recorded is the last one: with four calls in the log the index is 3. An
        // index stays valid as the log grows, where a pointer might not.
        host_->attachedCall_ = host_->calls_.size() - 1;
    }
    return Status::Ok;
}

Status CBenchStimCtrl::DetachKDX() {
    host_->Record("DetachKDX", "");
    if (host_->IsFailing("DetachKDX")) return Status::Fail;
    host_->attachedFile_.reset();
    return Status::Ok;
}

Status CBenchStimCtrl::DetachKDXBuf() {
    host_->Record("DetachKDXBuf", "");
    host_->attachedCall_.reset();
    host_->attachedKept_.reset();
    return Status::Ok;
}

// Only logs the text; what AttachedBuffer returns is not extended by it.
Status CBenchStimCtrl::AppendKDX(std::u16string_view text) {
    host_->Record("AppendKDX", Narrow(text));
    return host_->IsFailing("AppendKDX") ? Status::Fail : Status::Ok;
}

Status CBenchStimCtrl::IsKDXReservedWord(const std::u16string& token, int& reserved) {
    if (host_->IsFailing("IsKDXReservedWord")) return Status::Fail;
    const std::string t = Narrow(token);
    // The language's own words are always reserved, since the parser refuses
    // them as names; a device file's list adds the words its simulator
    // reserves besides.
    bool found = kdx::IsReservedWord(t);
    if (!found && host_->device_.reservedWords) {
        const auto& words = *host_->device_.reservedWords;
        found = std::find(words.begin(), words.end(), t) != words.end();
    }
    reserved = found ? 1 : 0;
    return Status::Ok;
}

// A name counts when it is a register, a field, or in the list held as pins. A device without that
// list is answered from the registers and fields alone.
Status CBenchStimCtrl::IsPinOrSFR(const std::u16string& name, int& isPinOrSfr) {
    const std::string n = Narrow(name);
    bool found = host_->FindRegister(n) != nullptr;
    auto pins = host_->device_.stimNames.find(7);
    if (!found && pins != host_->device_.stimNames.end())
        found = std::find(pins->second.begin(), pins->second.end(), n) != pins->second.end();
    isPinOrSfr = found ? 1 : 0;
    return Status::Ok;
}

Status CBenchStimCtrl::GetSFRFieldType(const std::u16string& field, unsigned& type, unsigned& width) {
    if (host_->IsFailing("GetSFRFieldType")) return Status::Fail;
    const CSfrEntry* reg = host_->FindRegister(Narrow(field));
    if (!reg) return Status::Fail;
    type = reg->type;
    width = reg->width;
    return Status::Ok;
}

// Looks through the registers only, so the name of a field fails here although GetSFRFieldType
// finds it.
Status CBenchStimCtrl::GetSFRType(const std::u16string& name, unsigned& type) {
    const std::string n = Narrow(name);
    for (const auto& e : host_->device_.sfrs)
        if (e.name == n) {
            type = e.type;
            return Status::Ok;
        }
    return Status::Fail;
}

// Entries without an address are passed over, and the first one with a matching address gives the
// name.
Status CBenchStimCtrl::GetSFRName(unsigned address, std::u16string& name) {
    if (host_->IsFailing("GetSFRName")) return Status::Fail;
    for (const auto& e : host_->device_.sfrs)
        if (e.address && *e.address == address) {
            name = Widen(e.name);
            return Status::Ok;
        }
    return Status::Fail;
}

Status CBenchStimCtrl::WriteSimMessage(const std::u16string& text) {
    host_->Record("WriteSimMessage", Narrow(text));
    return Status::Ok;
}

}  // namespace pulsebook
