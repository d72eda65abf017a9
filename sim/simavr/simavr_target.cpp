#include "sim/simavr/simavr_target.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <set>

#include "kdx/device_facts.h"

extern "C" {
#include <simavr/avr_adc.h>
#include <simavr/avr_ioport.h>
#include <simavr/avr_uart.h>
#include <simavr/sim_avr.h>
#include <simavr/sim_cycle_timers.h>
#include <simavr/sim_elf.h>
#include <simavr/sim_io.h>
#include <simavr/sim_irq.h>
#include <simavr/sim_regbit.h>
}

namespace pulsebook::sim {

namespace {

uint64_t Mask(unsigned width) { return width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1; }

std::string Hex(uint32_t v, int digits = 4) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, v);
    return text;
}

// simavr logs through one process-wide function; the target that is working
// at the time collects what it says, so a message reaches the run instead of
// the console.
thread_local std::vector<std::string>* g_log = nullptr;

void Logger(avr_t*, const int level, const char* format, va_list ap) {
    if (!g_log || level > LOG_WARNING) return;
    char text[512];
    std::vsnprintf(text, sizeof text, format, ap);
    std::string line(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) g_log->push_back(std::move(line));
}

struct CLogScope {
    std::vector<std::string>* before;
    explicit CLogScope(std::vector<std::string>& log) : before(g_log) {
        static const bool installed = (avr_global_logger_set(Logger), true);
        (void)installed;
        g_log = &log;
    }
    ~CLogScope() { g_log = before; }
};

// The simulated CPU runs as fast as the host can; it never waits in real time.
void NoSleep(avr_t*, avr_cycle_count_t) {}

// The receiver's queue as the UART model keeps it (a ring of a power-of-two
// size; read == write when empty).
bool FifoEmpty(const uart_fifo_t& f) { return f.read == f.write; }
bool FifoFull(const uart_fifo_t& f) { return f.read == ((f.write + 1) & (uart_fifo_fifo_size - 1)); }

avr_cycle_count_t StopHere(avr_t*, avr_cycle_count_t, void*) { return 0; }

avr_io_t* FindIo(avr_t* avr, const char* kind, char name) {
    for (avr_io_t* io = avr->io_port; io; io = io->next) {
        if (!io->kind || std::string_view(io->kind) != kind) continue;
        if (std::string_view(kind) == "uart" && reinterpret_cast<avr_uart_t*>(io)->name != name) continue;
        return io;
    }
    return nullptr;
}

}  // namespace

struct CSimavrTarget::CImpl {
    CSimavrTarget& self;
    avr_t* avr = nullptr;
    elf_firmware_t firmware{};
    bool loaded = false;
    ITargetListener* listener = nullptr;
    uint64_t cycle = 0;
    std::vector<std::string> log;

    // Resolved from the configuration and the device facts.
    std::map<uint32_t, std::pair<char, uint8_t>> pinOf;  // facts index -> port, bit
    std::map<uint32_t, char> portAt;                     // data address -> port
    struct CUart {
        char name = '0';
        uint32_t address = 0;
        std::deque<uint8_t> pending;
        bool active = false;  // a packet not yet wholly read
    };
    std::vector<CUart> uarts;
    std::set<uint32_t> adcAt;
    // The register the program is reading while a hook runs, or none.
    std::optional<uint32_t> reading;
    // The register the program has just written while a hook runs, and the
    // value: what a trace of that write reads, even where reading the
    // register gives something else (UDR0 reads the receiver, PINB the pins).
    std::optional<std::pair<uint32_t, uint8_t>> written;
    std::map<int32_t, uint64_t> fields;

    // What to report.
    bool toldWatch = false;
    // Watched program addresses, one flag per flash word: the run looks at
    // it before every instruction.
    std::vector<uint8_t> pcWatch;
    bool PcWatched(uint32_t pc) const { return (pc >> 1) < pcWatch.size() && pcWatch[pc >> 1]; }
    // Set by whatever may give the instructions something to look at
    // (a new watch, a break, bytes for a UART).
    bool changed = false;
    // A report a waiting process may wake on ends the advance after its
    // instruction, so the process runs before the program goes on.
    bool woke = false;
    void Woke() {
        if (!wakes) return;
        woke = true;
        changed = true;
    }
    bool Plain() const {
        if (!toldWatch || everyPc || !pcWatch.empty() || breakAt) return false;
        for (const CUart& u : uarts)
            if (!u.pending.empty()) return false;
        return true;
    }
    bool everyPc = false;
    bool wakes = false;
    std::set<uint32_t> readWatch, writeWatch;
    // Pins whose level the program changes are told: one note per pin of
    // the configuration, so simavr's notify knows which.
    struct CPinNote {
        CImpl* impl = nullptr;
        uint32_t pin = 0;  // facts index
        bool watched = false;
        bool recorded = false;
        bool level = false;
    };
    std::function<void(const CRecordedChange&)> onRecord;
    std::map<uint32_t, uint8_t> recordedValue;  // register address -> the value last recorded
    std::optional<uint32_t> breakAt;
    std::optional<uint64_t> breakReached;
    std::vector<std::unique_ptr<CPinNote>> pinNotes;
    bool engineDriving = false;  // the engine's own writes are not told back

    // Chained I/O callbacks: ours, then simavr's own.
    struct CHook {
        CImpl* impl = nullptr;
        uint32_t address = 0;
        avr_io_read_t read = nullptr;
        void* readParam = nullptr;
        avr_io_write_t write = nullptr;
        void* writeParam = nullptr;
        bool onRead = false, onWrite = false;
    };
    std::map<uint32_t, std::unique_ptr<CHook>> hooks;

    explicit CImpl(CSimavrTarget& s) : self(s) {}
    ~CImpl() { Drop(); }

    void Drop() {
        if (!avr) return;
        CLogScope scope(log);
        avr_terminate(avr);
        std::free(avr);
        avr = nullptr;
        hooks.clear();
    }

    // Whether the engine must see the chip after every instruction: before
    // it is told what matters, while a process waits on the program counter,
    // and while a packet goes in (its end may wake one). PC-triggered and
    // demand-triggered rows are handled inside the hooks; a wait on a pin or
    // register ends the advance only where the program changed one.
    bool Watching() const {
        if (!toldWatch || everyPc) return true;
        for (const CUart& u : uarts)
            if (u.active) return true;
        return false;
    }

    bool Halted() const { return !avr || avr->state == cpu_Done || avr->state == cpu_Crashed; }

    // A fresh chip with the firmware in it, at cycle 0.
    std::string Boot() {
        Drop();
        CLogScope scope(log);
        avr = avr_make_mcu_by_name(self.config_.mcu.c_str());
        if (!avr) return "simavr has no chip \"" + self.config_.mcu + "\"";
        avr_init(avr);
        avr->sleep = NoSleep;
        avr->frequency = self.config_.frequency;
        avr->vcc = avr->avcc = avr->aref = self.config_.millivolts;
        avr_load_firmware(avr, &firmware);
        // The firmware's own tags may name another clock or voltage; the
        // device file is what the run's time is counted in.
        avr->frequency = self.config_.frequency;
        avr->vcc = avr->avcc = avr->aref = self.config_.millivolts;
        for (CUart& u : uarts) {
            uint32_t flags = 0;  // no console echo, no waiting when the program polls
            avr_ioctl(avr, AVR_IOCTL_UART_SET_FLAGS(u.name), &flags);
            if (avr_irq_t* out = avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ(u.name), UART_IRQ_OUTPUT))
                avr_irq_register_notify(out, &CImpl::UartOut, &u);
            u.pending.clear();
            u.active = false;
        }
        cycle = 0;
        fields.clear();
        recordedValue.clear();
        breakReached.reset();
        for (auto& n : pinNotes) {
            n->level = false;
            if (n->watched || n->recorded) Notify(*n, true);
        }
        InstallHooks();
        return {};
    }

    // Only watched pins are hooked: a notify on every pin costs the chip's
    // every port write a call, and the run a fifth of its speed.
    void Notify(CPinNote& n, bool on) {
        if (!avr) return;
        const auto& [port, bit] = pinOf.at(n.pin);
        avr_irq_t* irq = avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ(port), bit);
        if (!irq) return;
        if (on) {
            n.level = irq->value != 0;
            avr_irq_register_notify(irq, &CImpl::PinOut, &n);
        } else {
            avr_irq_unregister_notify(irq, &CImpl::PinOut, &n);
        }
    }

    static void PinOut(avr_irq_t*, uint32_t value, void* param) {
        CPinNote* n = static_cast<CPinNote*>(param);
        CImpl* impl = n->impl;
        const bool level = value != 0;
        const bool changed = level != n->level;
        n->level = level;
        // Told at once, from inside the instruction: the port's PIN register
        // follows the level only after this notify, so a watched pin reads
        // the level noted here (ReadPin).
        if (!changed || impl->engineDriving) return;
        if (n->recorded && impl->onRecord) impl->onRecord({impl->avr->cycle, true, n->pin, level ? 1u : 0u});
        if (n->watched && impl->listener) {
            impl->listener->OnPinChange(impl->avr->cycle, n->pin);
            impl->Woke();
        }
    }

    const CPinNote* Note(uint32_t pin) const {
        for (const auto& n : pinNotes)
            if (n->pin == pin && (n->watched || n->recorded)) return n.get();
        return nullptr;
    }

    static void UartOut(avr_irq_t*, uint32_t value, void* param) {
        CUart* u = static_cast<CUart*>(param);
        // The notify carries no target; the one working now is the one.
        if (!g_current) return;
        g_current->self.uartOut_.push_back({g_current->avr->cycle, u->name, static_cast<uint8_t>(value)});
    }
    static thread_local CImpl* g_current;

    struct CCurrent {
        CImpl* before;
        explicit CCurrent(CImpl* i) : before(g_current) { g_current = i; }
        ~CCurrent() { g_current = before; }
    };

    // --- I/O hooks -------------------------------------------------------

    CUart* UartAt(uint32_t address) {
        for (CUart& u : uarts)
            if (u.address == address) return &u;
        return nullptr;
    }

    bool IsIo(uint32_t address) const {
        return avr && address >= 32 && address < 32u + MAX_IOs && address <= avr->ioend;
    }

    void InstallHooks() {
        if (!avr) return;
        std::set<uint32_t> reads = readWatch, writes = writeWatch;
        if (!toldWatch)
            for (uint32_t a = 32; a < 32u + MAX_IOs && a <= avr->ioend; ++a) reads.insert(a), writes.insert(a);
        for (const CUart& u : uarts) reads.insert(u.address);
        std::set<uint32_t> all = reads;
        all.insert(writes.begin(), writes.end());
        for (uint32_t a : all) {
            if (!IsIo(a)) continue;
            auto& h = hooks[a];
            if (!h) {
                h = std::make_unique<CHook>();
                h->impl = this;
                h->address = a;
                auto& io = avr->io[AVR_DATA_TO_IO(a)];
                h->read = io.r.c;
                h->readParam = io.r.param;
                h->write = io.w.c;
                h->writeParam = io.w.param;
                io.r.c = &CImpl::HookRead;
                io.r.param = h.get();
                io.w.c = &CImpl::HookWrite;
                io.w.param = h.get();
            }
            h->onRead = reads.count(a) != 0;
            h->onWrite = writes.count(a) != 0;
        }
    }

    static uint8_t HookRead(avr_t* avr, avr_io_addr_t addr, void* param) {
        CHook* h = static_cast<CHook*>(param);
        CImpl* impl = h->impl;
        if (h->onRead && impl->listener && (!impl->toldWatch || impl->readWatch.count(addr))) {
            impl->reading = addr;
            impl->listener->OnProgramRead(avr->cycle, addr);
            impl->reading.reset();
        }
        const uint8_t v = h->read ? h->read(avr, addr, h->readParam) : avr->data[addr];
        if (CUart* u = impl->UartAt(addr)) impl->AfterUartRead(*u);
        return v;
    }

    static void HookWrite(avr_t* avr, avr_io_addr_t addr, uint8_t v, void* param) {
        CHook* h = static_cast<CHook*>(param);
        CImpl* impl = h->impl;
        if (h->write)
            h->write(avr, addr, v, h->writeParam);
        else
            avr->data[addr] = v;
        if (impl->onRecord && impl->toldWatch && impl->writeWatch.count(addr)) {
            const auto [last, first] = impl->recordedValue.try_emplace(addr, v);
            if (first || last->second != v) {
                last->second = v;
                impl->onRecord({avr->cycle, false, addr, v});
            }
        }
        if (h->onWrite && impl->listener && (!impl->toldWatch || impl->writeWatch.count(addr))) {
            impl->written = {addr, v};
            impl->listener->OnProgramWrite(avr->cycle, addr, v);
            impl->Woke();
            impl->written.reset();
        }
    }

    // --- the UART's receiver ----------------------------------------------

    avr_uart_t* Uart(char name) const {
        return avr ? reinterpret_cast<avr_uart_t*>(FindIo(avr, "uart", name)) : nullptr;
    }

    // Hands the receiver what it can take now; a receiver that is off would
    // drop the bytes, so they wait for the program to switch it on.
    void Feed(CUart& u) {
        if (u.pending.empty()) return;
        avr_uart_t* uart = Uart(u.name);
        if (!uart || !avr_regbit_get(avr, uart->rxen)) return;
        avr_irq_t* in = avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ(u.name), UART_IRQ_INPUT);
        while (!u.pending.empty() && !FifoFull(uart->input)) {
            const uint8_t b = u.pending.front();
            u.pending.pop_front();
            avr_raise_irq(in, b);
        }
    }

    void AfterUartRead(CUart& u) {
        Feed(u);
        avr_uart_t* uart = Uart(u.name);
        if (!u.active || !u.pending.empty() || !uart || !FifoEmpty(uart->input)) return;
        // The last byte was read, unless the receiver still holds one whose
        // flag is up.
        u.active = false;
        if (listener) listener->OnPacketConsumed(avr->cycle, u.address);
    }

    // --- pins and ports ----------------------------------------------------

    uint8_t PortPins(char port) const {
        avr_ioport_state_t state{};
        if (!avr || avr_ioctl(avr, AVR_IOCTL_IOPORT_GETSTATE(port), &state) != 0) return 0;
        return static_cast<uint8_t>(state.pin);
    }

    void DrivePin(char port, uint8_t bit, bool level) {
        if (!avr) return;
        const bool before = engineDriving;
        engineDriving = true;
        if (avr_irq_t* irq = avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ(port), bit)) avr_raise_irq(irq, level ? 1 : 0);
        engineDriving = before;
    }

    // --- the ADC -----------------------------------------------------------

    void SetSample(uint64_t value) {
        avr_adc_t* adc = avr ? reinterpret_cast<avr_adc_t*>(FindIo(avr, "adc", 0)) : nullptr;
        if (!adc) return;
        const uint8_t mux = avr_regbit_get_array(avr, adc->mux, ARRAY_SIZE(adc->mux));
        const avr_adc_mux_t& m = adc->muxmode[mux & 63];
        if (m.kind != ADC_MUX_SINGLE) return;
        const uint8_t ref = avr_regbit_get_array(avr, adc->ref, ARRAY_SIZE(adc->ref));
        uint32_t vref = ref < ARRAY_SIZE(adc->ref_values) ? adc->ref_values[ref] : 0;
        if (vref == ADC_VREF_AREF)
            vref = avr->aref;
        else if (vref == ADC_VREF_VCC)
            vref = avr->vcc;
        else if (vref == ADC_VREF_AVCC)
            vref = avr->avcc;
        const uint64_t sample = std::min<uint64_t>(value, 0x3FF);
        // The converter gives floor(mV * 1023 / vref): the least voltage that
        // gives `sample` is the rounded-up inverse.
        const uint32_t mv = static_cast<uint32_t>((sample * vref + 1022) / 1023);
        avr_raise_irq(avr_io_getirq(avr, AVR_IOCTL_ADC_GETIRQ, ADC_IRQ_ADC0 + m.src), mv);
    }

    // --- running -----------------------------------------------------------

    void AdvanceTo(uint64_t to) {
        if (to <= cycle && !(to == 0 && avr && avr->cycle == 0)) return;
        CLogScope scope(log);
        CCurrent current(this);
        if (avr && !Halted()) {
            // Sleep jumps to the next timer of the chip; one at `to + 1`
            // keeps it from sleeping past the stimulus. Set only once the
            // chip sleeps: most steps are one instruction of a running CPU.
            bool bounded = false;
            const uint64_t from = avr->cycle;
            // One instruction a turn; what is looked at before it is kept to
            // flags, since this loop is the target's whole cost over simavr's.
            while (avr->cycle <= to) {
                const int state = avr->state;
                if (state == cpu_Done || state == cpu_Crashed) break;
                if (state == cpu_Running) {
                    // The instruction a run resumes at is not a break again.
                    if (breakAt && avr->pc == *breakAt &&
                        !(breakReached && *breakReached == avr->cycle && avr->cycle == from)) {
                        breakReached = avr->cycle;
                        cycle = std::max(cycle, static_cast<uint64_t>(avr->cycle));
                        if (bounded) avr_cycle_timer_cancel(avr, StopHere, this);
                        if (listener) listener->OnBreak(cycle);
                        return;
                    }
                    if (listener && (everyPc || !toldWatch || PcWatched(avr->pc)))
                        listener->OnProgramCounter(avr->cycle, avr->pc);
                    if (Plain()) {
                        // Nothing to look at between instructions until a hook
                        // changes that (`changed`): simavr's own loop.
                        changed = false;
                        uint64_t start = 0;
                        do {
                            start = avr->cycle;
                            avr_run(avr);
                        } while (!changed && avr->cycle <= to && avr->state == cpu_Running);
                        if (woke) return StopShort(start, bounded, to);
                        continue;
                    }
                } else if (!bounded && state == cpu_Sleeping) {
                    avr_cycle_timer_register(avr, to + 1 - avr->cycle, StopHere, this);
                    bounded = true;
                }
                for (CUart& u : uarts)
                    if (!u.pending.empty()) Feed(u);
                const uint64_t start = avr->cycle;
                avr_run(avr);
                if (woke) return StopShort(start, bounded, to);
            }
            if (bounded) avr_cycle_timer_cancel(avr, StopHere, this);
        }
        cycle = to;
    }

    // Ends an advance at the cycle of the instruction whose report may have
    // woken a process (or at `to`, if that came first).
    void StopShort(uint64_t at, bool bounded, uint64_t to) {
        woke = false;
        if (bounded) avr_cycle_timer_cancel(avr, StopHere, this);
        cycle = std::max(cycle, std::min(at, to));
    }
};

thread_local CSimavrTarget::CImpl* CSimavrTarget::CImpl::g_current = nullptr;

CSimavrTarget::CSimavrTarget(CSimavrConfig config, const kdx::CDeviceFacts& facts)
    : config_(std::move(config)), impl_(std::make_unique<CImpl>(*this)) {
    std::map<std::string, uint32_t> registerAt;
    for (const kdx::CSignalFact& s : facts.signals)
        if (s.kind == kdx::ESignalKind::Register && s.address) registerAt[s.name] = *s.address;
    auto addressOf = [&](const std::string& name, const char* what) -> std::optional<uint32_t> {
        const auto it = registerAt.find(name);
        if (it != registerAt.end()) return it->second;
        configErrors_.push_back(std::string(what) + " " + name + ": the device has no register of that name");
        return std::nullopt;
    };
    for (uint32_t i = 0; i < facts.signals.size(); ++i) {
        const kdx::CSignalFact& s = facts.signals[i];
        if (s.kind != kdx::ESignalKind::Pin) continue;
        const auto it = std::find_if(config_.pins.begin(), config_.pins.end(),
                                     [&](const CSimavrConfig::CPin& p) { return p.name == s.name; });
        if (it == config_.pins.end())
            configErrors_.push_back("pin " + s.name + ": the simulator section gives it no port bit");
        else
            impl_->pinOf[i] = {it->port, it->bit};
    }
    for (const auto& [name, port] : config_.ports)
        if (auto a = addressOf(name, "port")) impl_->portAt[*a] = port;
    for (const auto& [name, uart] : config_.uarts)
        if (auto a = addressOf(name, "UART")) {
            CImpl::CUart u;
            u.name = uart;
            u.address = *a;
            impl_->uarts.push_back(std::move(u));
        }
    for (const std::string& name : config_.adcs)
        if (auto a = addressOf(name, "ADC")) impl_->adcAt.insert(*a);
    for (const auto& [pin, place] : impl_->pinOf) {
        auto n = std::make_unique<CImpl::CPinNote>();
        n->impl = impl_.get();
        n->pin = pin;
        impl_->pinNotes.push_back(std::move(n));
    }
}

CSimavrTarget::~CSimavrTarget() = default;

std::string CSimavrTarget::Load(const std::string& elfPath) {
    CElfSymbolsResult symbols = ReadElfSymbols(elfPath);
    if (!symbols.error.empty()) return symbols.error;
    std::vector<std::string> readLog;
    CLogScope readScope(readLog);  // the ELF reader's chatter stays off the console
    elf_firmware_t fw{};
    if (elf_read_firmware(elfPath.c_str(), &fw) != 0) return elfPath + ": simavr cannot read the firmware";
    const elf_firmware_t before = impl_->firmware;
    const bool wasLoaded = impl_->loaded;
    impl_->log.clear();
    CLogScope scope(impl_->log);
    impl_->firmware = fw;
    std::string error = impl_->Boot();
    if (!error.empty()) {
        impl_->firmware = before;
        if (wasLoaded) impl_->Boot();
        return elfPath + ": " + error;
    }
    impl_->loaded = true;
    symbols_ = std::move(symbols.symbols);
    uartOut_.clear();
    for (const CSimavrConfig::CPin& p : config_.pins) {
        avr_ioport_state_t state{};
        if (avr_ioctl(impl_->avr, AVR_IOCTL_IOPORT_GETSTATE(p.port), &state) != 0 || p.bit > 7)
            configErrors_.push_back("pin " + p.name + ": simavr's " + config_.mcu + " has no port " + p.port + " bit " +
                                    std::to_string(p.bit));
    }
    std::sort(configErrors_.begin(), configErrors_.end());
    configErrors_.erase(std::unique(configErrors_.begin(), configErrors_.end()), configErrors_.end());
    return {};
}

std::string CSimavrTarget::CannotHookAccess(uint32_t address) const {
    if (impl_->avr ? impl_->IsIo(address) : (address >= 32 && address < 32u + MAX_IOs)) return {};
    return "data address " + Hex(address) + " is no I/O register: simavr cannot see the program read or write it";
}

std::string CSimavrTarget::CannotHook(const CDataRef& at, bool) const {
    for (uint32_t b = 0; b < (at.bitOffset + at.width + 7u) / 8u; ++b)
        if (std::string why = CannotHookAccess(at.address + b); !why.empty()) return why;
    return {};
}

void CSimavrTarget::Watch(const CWatch& watch) {
    impl_->toldWatch = true;
    impl_->changed = true;
    impl_->pcWatch.clear();
    for (uint32_t pc : watch.pc) {
        if (pc & 1) continue;  // instructions start at even byte addresses: never reached
        if ((pc >> 1) >= impl_->pcWatch.size()) impl_->pcWatch.resize((pc >> 1) + 1);
        impl_->pcWatch[pc >> 1] = 1;
    }
    impl_->everyPc = watch.everyPc;
    impl_->wakes = watch.wakes;
    impl_->readWatch = {watch.reads.begin(), watch.reads.end()};
    impl_->writeWatch = {watch.writes.begin(), watch.writes.end()};
    for (auto& n : impl_->pinNotes) {
        const bool watched = std::find(watch.pins.begin(), watch.pins.end(), n->pin) != watch.pins.end();
        if (watched != n->watched && !n->recorded) impl_->Notify(*n, watched);
        n->watched = watched;
    }
    impl_->InstallHooks();
}

void CSimavrTarget::Record(const std::vector<uint32_t>& pins, std::function<void(const CRecordedChange&)> onChange) {
    impl_->onRecord = std::move(onChange);
    for (auto& n : impl_->pinNotes) {
        const bool recorded = impl_->onRecord && std::find(pins.begin(), pins.end(), n->pin) != pins.end();
        if (recorded != n->recorded && !n->watched) impl_->Notify(*n, recorded);
        n->recorded = recorded;
    }
}

void CSimavrTarget::BreakAt(std::optional<uint32_t> address) {
    impl_->breakAt = address;
    impl_->changed = true;
    impl_->breakReached.reset();
}

std::optional<uint64_t> CSimavrTarget::BreakReached() const { return impl_->breakReached; }

EFirmwareState CSimavrTarget::State() const {
    if (!impl_->avr) return EFirmwareState::Done;
    switch (impl_->avr->state) {
        case cpu_Crashed: return EFirmwareState::Crashed;
        case cpu_Done: return EFirmwareState::Done;
        case cpu_Sleeping: return EFirmwareState::Sleeping;
        default: return EFirmwareState::Running;
    }
}

std::string CSimavrTarget::StateText() const {
    if (!impl_->avr) return "no firmware is loaded";
    const std::string pc = Hex(impl_->avr->pc);
    switch (impl_->avr->state) {
        case cpu_Crashed: return "the firmware crashed at PC " + pc;
        case cpu_Done: return "the firmware stopped at PC " + pc + ": it sleeps with interrupts off";
        default: return {};
    }
}

void CSimavrTarget::SetListener(ITargetListener* listener) { impl_->listener = listener; }

CTargetAbilities CSimavrTarget::Abilities() const {
    CTargetAbilities a;
    a.programCounterMoves = true;
    a.reportsRegisterAccess = true;
    for (const CFirmwareSymbol& s : symbols_.code) a.codeAddresses.emplace(s.name, s.address);
    return a;
}

void CSimavrTarget::Reset() {
    if (impl_->loaded) impl_->Boot();
    impl_->cycle = 0;
    uartOut_.clear();
}

uint64_t CSimavrTarget::Cycle() const { return impl_->cycle; }

uint64_t CSimavrTarget::NextEventCycle() const {
    if (impl_->Halted() || !impl_->Watching()) return kNever;
    return std::max<uint64_t>(impl_->avr->cycle, impl_->cycle + 1);
}

void CSimavrTarget::AdvanceTo(uint64_t cycle) { impl_->AdvanceTo(cycle); }

bool CSimavrTarget::ReadPin(uint32_t pin) const {
    const auto it = impl_->pinOf.find(pin);
    if (it == impl_->pinOf.end()) return false;
    if (const CImpl::CPinNote* n = impl_->Note(pin)) return n->level;
    return (impl_->PortPins(it->second.first) >> it->second.second) & 1;
}

void CSimavrTarget::WritePin(uint32_t pin, bool level) {
    const auto it = impl_->pinOf.find(pin);
    if (it == impl_->pinOf.end()) return;
    CLogScope scope(impl_->log);
    impl_->DrivePin(it->second.first, it->second.second, level);
}

uint64_t CSimavrTarget::ReadData(const CDataRef& at) const {
    if (at.field >= 0) {
        const auto it = impl_->fields.find(at.field);
        return it == impl_->fields.end() ? 0 : it->second & Mask(at.width);
    }
    avr_t* avr = impl_->avr;
    const auto port = impl_->portAt.find(at.address);
    uint64_t word = 0;
    if (impl_->written && impl_->written->first == at.address && at.bitOffset + at.width <= 8) {
        word = impl_->written->second;
    } else if (port != impl_->portAt.end()) {
        word = impl_->PortPins(port->second);
    } else if (avr) {
        const unsigned bytes = (at.bitOffset + at.width + 7u) / 8u;
        for (unsigned i = 0; i < bytes && i < 8; ++i) {
            const uint32_t a = at.address + i;
            if (a <= avr->ramend) word |= uint64_t{avr->data[a]} << (8 * i);
        }
    }
    return (word >> at.bitOffset) & Mask(at.width);
}

void CSimavrTarget::WriteData(const CDataRef& at, uint64_t value) {
    if (at.field >= 0) {
        impl_->fields[at.field] = value & Mask(at.width);
        return;
    }
    avr_t* avr = impl_->avr;
    if (!avr) return;
    CLogScope scope(impl_->log);
    const auto port = impl_->portAt.find(at.address);
    if (port != impl_->portAt.end()) {
        const uint64_t mask = Mask(at.width) << at.bitOffset;
        const uint8_t now = impl_->PortPins(port->second);
        const uint64_t levels = (now & ~mask) | ((value << at.bitOffset) & mask);
        for (uint8_t bit = 0; bit < 8; ++bit)
            if ((mask >> bit) & 1) impl_->DrivePin(port->second, bit, (levels >> bit) & 1);
        return;
    }
    if (CImpl::CUart* u = impl_->UartAt(at.address)) {
        u->pending.push_back(static_cast<uint8_t>(value));
        impl_->changed = true;
        impl_->Feed(*u);
        return;
    }
    if (impl_->adcAt.count(at.address)) {
        impl_->SetSample(value);
        // Written while the program reads the result (a demand-triggered
        // injection): this read gets the sample too, not only the next
        // conversion.
        const bool now = impl_->reading && *impl_->reading >= at.address && *impl_->reading < at.address + 2;
        if (!now) return;
    }
    const unsigned bytes = (at.bitOffset + at.width + 7u) / 8u;
    const uint64_t mask = Mask(at.width) << at.bitOffset;
    for (unsigned i = 0; i < bytes && i < 8; ++i) {
        const uint32_t a = at.address + i;
        if (a > avr->ramend) break;
        const uint8_t m = static_cast<uint8_t>(mask >> (8 * i));
        const uint8_t v = static_cast<uint8_t>((value << at.bitOffset) >> (8 * i));
        avr->data[a] = static_cast<uint8_t>((avr->data[a] & ~m) | (v & m));
    }
}

uint32_t CSimavrTarget::ProgramCounter() const { return impl_->avr ? impl_->avr->pc : 0; }

void CSimavrTarget::SendPacket(uint32_t address, std::string_view text, bool append) {
    CImpl::CUart* u = impl_->UartAt(address);
    if (!u) return;
    std::string error;
    const auto bytes = PacketBytes(text, &error);
    if (!bytes) impl_->log.push_back("packet to UART" + std::string(1, u->name) + ": " + error);
    if (!append) u->pending.clear();
    impl_->changed = true;
    if (bytes) {
        u->pending.insert(u->pending.end(), bytes->begin(), bytes->end());
        u->active = true;
    } else if (!append) {
        u->active = false;  // nothing the program could read: never taken
    }
    if (impl_->avr) {
        CLogScope scope(impl_->log);
        impl_->Feed(*u);
    }
}

const std::vector<std::string>& CSimavrTarget::Messages() const { return impl_->log; }

std::optional<std::vector<uint8_t>> PacketBytes(std::string_view text, std::string* error) {
    std::vector<uint8_t> out;
    size_t i = 0;
    auto fail = [&](const std::string& what) -> std::optional<std::vector<uint8_t>> {
        if (error) *error = what;
        return std::nullopt;
    };
    auto hexDigit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c == '"') {
            ++i;
            for (;;) {
                if (i >= text.size()) return fail("a quoted string is not closed");
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        out.push_back('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out.push_back(static_cast<uint8_t>(text[i++]));
            }
            continue;
        }
        size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != ',' && text[end] != '"')
            ++end;
        const std::string_view original = text.substr(i, end - i);
        std::string_view word = original;
        i = end;
        if (word.starts_with("16#") && word.ends_with("#") && word.size() > 4)
            word = word.substr(3, word.size() - 4);
        else if (word.starts_with("0x") || word.starts_with("0X"))
            word = word.substr(2);
        if (word.empty() || word.size() > 2 ||
            std::any_of(word.begin(), word.end(), [&](char d) { return hexDigit(d) < 0; }))
            return fail("\"" + std::string(original) + "\" is no quoted string and no hexadecimal byte");
        int v = 0;
        for (char d : word) v = v * 16 + hexDigit(d);
        out.push_back(static_cast<uint8_t>(v));
    }
    return out;
}

}  // namespace pulsebook::sim
