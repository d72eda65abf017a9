#pragma once
// The interfaces that cross the boundary between the host (the IDE and its
// simulator) and the component. Every object is held by shared_ptr; asking an
// object for another of its interfaces is Query<T>(object). Text is UTF-16.
// A testbench text goes to the host as a view of the caller's wide buffer
// (counted, as the host's own strings are): the host copies what it keeps.
//
// Methods keep the order in which the host declares them; out-parameters come
// last and are written only on success.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace pulsebook {

class IObject {
public:
    virtual ~IObject() = default;
};
using ObjectPtr = std::shared_ptr<IObject>;

// Another interface of the same object, or null when it has none.
template <class T, class U>
std::shared_ptr<T> Query(const std::shared_ptr<U>& object) {
    return std::dynamic_pointer_cast<T>(object);
}

// ---- the simulator's stimulus controller -------------------------------

class IStimSignal : public virtual IObject {
public:
    virtual Status Name(std::u16string& name) = 0;
    virtual Status BitLen(unsigned& bits) = 0;
};

class IEnumStimSignals : public virtual IObject {
public:
    virtual Status Reset() = 0;
    // Fetches up to `count` signals (the component asks for one at a time).
    virtual Status Next(unsigned count, std::shared_ptr<IStimSignal>& signal, unsigned& fetched) = 0;
};

class IStimCtrl : public virtual IObject {
public:
    virtual Status GetStimNames(unsigned idType, std::shared_ptr<IEnumStimSignals>& names) = 0;
    virtual Status AttachKDX(const std::u16string& file) = 0;
    virtual Status AttachKDXBuf(std::u16string_view text) = 0;
    virtual Status DetachKDX() = 0;
    virtual Status DetachKDXBuf() = 0;
    virtual Status AppendKDX(std::u16string_view text) = 0;
    virtual Status IsKDXReservedWord(const std::u16string& token, int& reserved) = 0;
    virtual Status IsPinOrSFR(const std::u16string& name, int& isPinOrSfr) = 0;
    virtual Status GetSFRFieldType(const std::u16string& field, unsigned& type, unsigned& width) = 0;
    virtual Status GetSFRType(const std::u16string& name, unsigned& type) = 0;
    virtual Status GetSFRName(unsigned address, std::u16string& name) = 0;
    virtual Status WriteSimMessage(const std::u16string& text) = 0;
};

// ---- the host's panel framework --------------------------------------

class IPanelWindow;

class IHostEventSink : public virtual IObject {
public:
    virtual Status OnHostEvent(unsigned value, unsigned code, unsigned extra) = 0;
};

class IHostEventSource : public virtual IObject {
public:
    virtual Status Advise(const std::shared_ptr<IHostEventSink>& sink, unsigned cookie) = 0;
    virtual Status Unadvise(const std::shared_ptr<IHostEventSink>& sink, unsigned cookie) = 0;
};

// Device property ids the component reads.
enum DeviceProperty : unsigned {
    kPropProgramLow = 4,
    kPropProgramHigh = 5,
    kPropDataLow = 91,
    kPropDataHigh = 92,
    kPropDataWordWidth = 93,
};

class IDevice : public virtual IObject {
public:
    virtual Status GetName(std::u16string& name) = 0;
    virtual Status GetProperty(unsigned id, unsigned& value) = 0;
};

class IProject : public virtual IObject {
public:
    virtual Status IsOpen() = 0;  // Ok when a project is open
    virtual Status GetDirectory(std::u16string& directory) = 0;
};

class ISymbol : public virtual IObject {
public:
    virtual uint8_t GetTypeFlags() = 0;
    virtual int GetKind() = 0;
    virtual std::u16string GetName() = 0;
};

class ISymbolEnum : public virtual IObject {
public:
    // Ok while a symbol was fetched; anything else ends the walk.
    virtual Status Next(unsigned count, std::shared_ptr<ISymbol>& symbol, unsigned& fetched) = 0;
};

class ISymbolTable : public virtual IObject {
public:
    virtual Status EnumSymbols(unsigned a, unsigned b, std::shared_ptr<ISymbolEnum>& symbols) = 0;
};

class IProjectNotify : public virtual IObject {
public:
    virtual Status Refresh(unsigned what) = 0;
};

class IHostServices : public virtual IObject {
public:
    virtual Status GetDevice(std::shared_ptr<IDevice>& device) = 0;
    virtual Status GetSymbolSource(ObjectPtr& source) = 0;
    virtual Status GetProject(std::shared_ptr<IProject>& project) = 0;
    virtual Status SetPanelTitle(const std::shared_ptr<IPanelWindow>& panel, const std::u16string& title) = 0;
};

class IPanelManager : public virtual IObject {
public:
    virtual Status ClosePanel(const std::shared_ptr<IPanelWindow>& panel) = 0;
    virtual Status QueryPanelInfo(const std::shared_ptr<IPanelWindow>& panel, unsigned& info, unsigned flags) = 0;
};

class ICallback : public virtual IObject {
public:
    virtual Status DoCallback(const ObjectPtr& argument) = 0;
};

// Offered by the parameter of the "open this workbook" command.
class IWorkbookFileSource : public virtual IObject {
public:
    virtual Status GetFileName(std::u16string& name) = 0;
};

// The host workspace's storage of the component: named byte streams.
class IWorkspaceStorage : public virtual IObject {
public:
    virtual Status ReadStream(const std::u16string& name, std::string& bytes) = 0;
    // Creates the stream, replacing one of the same name.
    virtual Status WriteStream(const std::u16string& name, const std::string& bytes) = 0;
    virtual Status DeleteStream(const std::u16string& name) = 0;
};

// The identifier of a creatable class.
struct CClassId {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    std::array<uint8_t, 8> data4{};
    bool operator==(const CClassId&) const = default;
};

// ---- interfaces the component implements -----------------------------

// The host's workbook commands, the `mode` of SetWorkbookModeParam. The host
// sends numbers; any number not named here is New.
enum WorkbookMode : unsigned {
    kWorkbookNew = 0,
    kWorkbookOpen = 1,      // asks for a file
    kWorkbookOpenPath = 2,  // the parameter offers IWorkbookFileSource
    kWorkbookExit = 3,
    kWorkbookSave = 4,
    kWorkbookSaveAs = 5,
};

class IKDXBuilderDlg : public virtual IObject {
public:
    virtual Status Initialize(const ObjectPtr& host, const std::shared_ptr<IStimCtrl>& stimCtrl) = 0;
    virtual Status Close() = 0;
    virtual Status SetCloseCallback(const std::shared_ptr<ICallback>& callback) = 0;
    virtual Status SetWorkbookMode(unsigned mode) = 0;
    virtual Status SetWorkbookModeParam(unsigned mode, const ObjectPtr& param) = 0;
};

class IPanelControl : public virtual IObject {
public:
    virtual Status GetTitle(std::u16string& title) = 0;
    virtual Status AttachHost(const ObjectPtr& host) = 0;
    virtual Status OnDeviceChanged(unsigned value) = 0;
    virtual Status DetachHost() = 0;
    virtual Status Reserved5() = 0;
};

class IPanelWindow : public virtual IObject {
public:
    virtual Status Reserved1(unsigned value) = 0;
    virtual Status QueryClose() = 0;
    virtual Status GetPanelInfo(unsigned* info) = 0;
    virtual Status GetPanelStyle(unsigned* style) = 0;
    virtual Status Close() = 0;
};

// How the host keeps the component's state in its workspace storage and
// brings it back when the workspace is opened again.
class IStoragePersistence : public virtual IObject {
public:
    virtual Status GetClassID(CClassId& id) = 0;
    // Ok when the component has something to save, False when not.
    virtual Status IsDirty() = 0;
    // A new workspace: `storage` is the component's from now on.
    virtual Status InitNew(const std::shared_ptr<IWorkspaceStorage>& storage) = 0;
    virtual Status Load(const std::shared_ptr<IWorkspaceStorage>& storage) = 0;
    virtual Status Save(const std::shared_ptr<IWorkspaceStorage>& storage, bool sameAsLoad) = 0;
    // The save is over; a non-null `storage` replaces the one held.
    virtual Status SaveCompleted(const std::shared_ptr<IWorkspaceStorage>& storage) = 0;
    // Lets go of the storage held until the host hands one over again.
    virtual Status HandsOffStorage() = 0;
};

// Not the IDE's: what our own hosts ask of the panel beyond it. A host that
// lets go of the panel with no one there to answer (a batch run ending, a test
// torn down) says so first; the DetachHost that follows then offers no save,
// as after a QueryClose the user has answered.
class IUnattendedClose : public virtual IObject {
public:
    virtual Status DontAskOnClose() = 0;
};

// Not the IDE's either: a host whose window system does not tell the panel
// that its window is gone (ours) tells it, before it detaches.
class IPanelWindowGone : public virtual IObject {
public:
    virtual void WindowDestroyed() = 0;
};

}  // namespace pulsebook
