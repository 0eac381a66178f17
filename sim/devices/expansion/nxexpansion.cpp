/*
 * Keeps, for each configured slot, a module's register words and channel values, and exchanges
 * them with the controller's D registers. Configure builds the map from a downloaded system block
 * and sizes each buffer, so nothing can be set or read for a slot before it has run. SetChannel
 * and SetErrorState change the stored values from outside; BeforeScan then lets Refresh carry them
 * to D and fetch the output channels from D. FillInfo reads the same map to describe the modules
 * in the controller's information record.
 */
#include "sim/devices/expansion/nxexpansion.h"
#include "extlib/gorlen/moduleentry.h"
#include "extlib/tavrin/communicater.h"
#include "sim/controller/nxcontroller.h"
#include "sim/exec/nxdescription.h"
#include "sim/memory/nxmemory.h"
#include <algorithm>

namespace {
// Bounds both ends, so a negative number or one from 256 up neither indexes a buffer nor enlarges
// one.
bool HasRegister(int reg)
{
    return reg >= 0 && reg < CNxExpansionModules::kMaxBufferWords;
}

// The D register an item names, when its set flag is on.
std::optional<int> TargetOf(const QByteArray& record, int offset)
{
    const auto v = modentry::ItemValue(record, offset);
    // A negative number counts as no target, which lets WriteD and Refresh test the upper bound
    // only.
    if (!v || *v < 0)
        return std::nullopt;
    return int(*v);
}

// An unset target or one past the end of D is skipped silently. The cast keeps the bits: -1 lands
// in D as 0xFFFF.
void WriteD(CNxMemory& mem, std::optional<int> d, std::int16_t value)
{
    if (d && *d < mem.Size(CElemAddr::D))
        mem.SetWord(CElemAddr::D, *d, std::uint16_t(value));
}
}  // namespace

// Keeps only the model's address, so the model must outlive this device. The default constructor
// leaves the pointer null, and FillInfo then has no type table to ask.
CNxExpansionModules::CNxExpansionModules(CNxController& controller) : m_model(&controller.Model()) {}

void CNxExpansionModules::FillInfo(tagGCMInfo& info) const
{
    // A module word: class (bits 12-15), outputs (8-11), a sub-type or the inputs (4-7) and the
    // version in tens (0-3); types 8-23 are class 8, 192-207 class 12, the others their own class.
    // A module the model's type table does not name goes as class 0, which reads as unknown.
    int inputs = 0, outputs = 0;
    std::size_t at = 0;
    for (const auto& [slot, m] : m_modules) {
        const NxModuleDescription d = m_model ? g_NxDescribeModule(*m_model, m.entry.m_strName) : NxModuleDescription{};
        inputs += d.inputs;
        outputs += d.outputs;
        // Skips the word but does not end the loop: modules beyond the list still add their points
        // to the totals above.
        if (at >= std::size(info.wExtModule))
            continue;
        const int outChannels = int(std::count_if(m.entry.m_channels.begin(), m.entry.m_channels.end(),
                                                   [](const QByteArray& c) { return !modentry::IsInputChannel(c); }));
        int cls = 0, a = 0, b = 0;
        // The order of the ranges matters: codes 8 to 15 would also pass the last test, so the
        // class 8 range has to come before it. For example, type 194 with two output channels
        // becomes class 12, sub-type 2, outputs 2, and with version 10 the word is 0xC22A.
        if (d.typeCode >= 192 && d.typeCode < 208) {
            cls = 12;
            b = d.typeCode - 192;
            a = outChannels;
        } else if (d.typeCode >= 8 && d.typeCode < 24) {
            cls = 8;
            b = d.typeCode - 8;
            a = outChannels;
        } else if (d.typeCode > 0 && d.typeCode < 16) {
            cls = d.typeCode;
            a = d.outputs;
            b = d.inputs;
        }
        // 100 / 10 gives 10, which fits the four bits; a kVersion of 160 would wrap to 0.
        const int version = (kVersion / 10) & 0xF;
        // Both counts stop at 15, so that a module with 20 inputs cannot spill into the outputs
        // field.
        info.wExtModule[at++] = std::uint16_t((cls << 12) | (std::min(a, 15) << 8) | (std::min(b, 15) << 4) | version);
    }
    // Inputs go to the high byte and outputs to the low one, each capped at 255: 8 inputs and 6
    // outputs give 0x0806.
    info.wExtIO = std::uint16_t(std::min(outputs, 255) | (std::min(inputs, 255) << 8));
}

// Drops a write to a register the buffer does not hold, so callers pass the result of ItemRegister
// without checking it first.
void CNxExpansionModules::Put(Module& m, int reg, std::int16_t value)
{
    if (HasRegister(reg) && reg < int(m.buffer.size()))
        m.buffer[size_t(reg)] = value;
}

// Rebuilds the map from nothing: channel values and error states set earlier are lost and start
// again at 0.
void CNxExpansionModules::Configure(const tagSysBlockInfo& info)
{
    m_modules.clear();
    for (const auto& [slot, entry] : info.m_specModals) {
        Module m;
        m.entry = entry;
        // The buffer reaches the highest register the entry names.
        int top = 31;
        // A register outside the simulated range is passed over here, so it costs the module that
        // one word and not its whole buffer.
        const auto note = [&top](int reg) {
            if (HasRegister(reg))
                top = std::max(top, reg);
        };
        for (int item :
             {modentry::nSpeed, modentry::nIdentify, modentry::nVersion, modentry::nErrorState, modentry::nColdJunction})
            note(modentry::ItemRegister(entry.m_entry, item));
        for (const QByteArray& c : entry.m_channels)
            for (int item : {modentry::nSamples, modentry::nCurrent})
                note(modentry::ItemRegister(c, item));
        // top is an index, hence the extra word: 32 words at least, and 41 when the highest
        // register named is 40.
        m.buffer.assign(size_t(top) + 1, 0);
        m.channels.assign(entry.m_channels.size(), 0);
        // These writes must follow the sizing of the buffer, since Put discards what lies outside
        // it.
        Put(m, modentry::ItemRegister(entry.m_entry, modentry::nIdentify), std::int16_t(entry.GetIdentifier()));
        Put(m, modentry::ItemRegister(entry.m_entry, modentry::nVersion), kVersion);
        Put(m, modentry::ItemRegister(entry.m_entry, modentry::nColdJunction), kColdJunction);
        m_modules.emplace(int(slot), std::move(m));
    }
}

// Walks the modules in slot order, so when two of them name the same D register for a word they
// report, the higher slot's value is the one that stays.
void CNxExpansionModules::Refresh(CNxMemory& mem)
{
    for (auto& [slot, m] : m_modules) {
        const QByteArray& e = m.entry.m_entry;
        for (int item : {modentry::nIdentify, modentry::nVersion, modentry::nErrorState, modentry::nColdJunction}) {
            // A word is copied only if the entry names both a register within the buffer and a D
            // register to receive it.
            const int reg = modentry::ItemRegister(e, item);
            if (HasRegister(reg) && reg < int(m.buffer.size()))
                WriteD(mem, TargetOf(e, item), m.buffer[size_t(reg)]);
        }
        for (size_t k = 0; k < m.entry.m_channels.size(); ++k) {
            const QByteArray& c = m.entry.m_channels[k];
            const int reg = modentry::ItemRegister(c, modentry::nCurrent);
            // The buffer needs no update for an input, because SetChannel has already put the
            // value there.
            if (modentry::IsInputChannel(c)) {
                // A steady input averages to itself.
                WriteD(mem, TargetOf(c, modentry::nCurrent), m.channels[k]);
                WriteD(mem, TargetOf(c, modentry::nAverage), m.channels[k]);
                continue;
            }
            // Without a usable D register the output keeps its previous value in both the channel
            // list and the buffer.
            if (const auto d = TargetOf(c, modentry::nCurrent); d && *d < mem.Size(CElemAddr::D)) {
                m.channels[k] = std::int16_t(mem.GetWord(CElemAddr::D, *d));
                Put(m, reg, m.channels[k]);
            }
        }
    }
}

// Refuses output channels, whose values come from D in Refresh. An accepted value shows in the
// buffer at once but reaches D only with the next Refresh.
bool CNxExpansionModules::SetChannel(int slot, int channel, std::int16_t value)
{
    const auto it = m_modules.find(slot);
    if (it == m_modules.end() || channel < 0 || channel >= int(it->second.channels.size()) ||
        !modentry::IsInputChannel(it->second.entry.m_channels[size_t(channel)]))
        return false;
    Module& m = it->second;
    m.channels[size_t(channel)] = value;
    Put(m, modentry::ItemRegister(m.entry.m_channels[size_t(channel)], modentry::nCurrent), value);
    return true;
}

// Also fails when the entry names no usable error register, since the state would have nowhere to
// go.
bool CNxExpansionModules::SetErrorState(int slot, std::uint16_t state)
{
    const auto it = m_modules.find(slot);
    if (it == m_modules.end())
        return false;
    const int reg = modentry::ItemRegister(it->second.entry.m_entry, modentry::nErrorState);
    if (!HasRegister(reg) || reg >= int(it->second.buffer.size()))
        return false;
    // The cast keeps the bit pattern: 0xFFFF is held as -1 and goes to D as 0xFFFF again.
    it->second.buffer[size_t(reg)] = std::int16_t(state);
    return true;
}

std::optional<std::int16_t> CNxExpansionModules::Buffer(int slot, int reg) const
{
    const auto it = m_modules.find(slot);
    if (it == m_modules.end() || reg < 0 || reg >= int(it->second.buffer.size()))
        return std::nullopt;
    return it->second.buffer[size_t(reg)];
}

std::optional<std::int16_t> CNxExpansionModules::Channel(int slot, int channel) const
{
    const auto it = m_modules.find(slot);
    if (it == m_modules.end() || channel < 0 || channel >= int(it->second.channels.size()))
        return std::nullopt;
    return it->second.channels[size_t(channel)];
}

// True means the line was a module command, even a faulty one, which is reported through say. Only
// another first word gives false.
bool CNxExpansionModules::HandleCommand(const QStringList& w, const NxSay& say)
{
    if (w.value(0) != QLatin1String("module"))
        return false;
    if (w.size() == 2 && w[1] == QLatin1String("list")) {
        for (const auto& [slot, m] : m_modules)
            say(QStringLiteral("module %1 %2 id %3 channels %4")
                    .arg(slot)
                    .arg(m.entry.m_strName)
                    .arg(m.entry.GetIdentifier())
                    .arg(m.channels.size()));
        say(QStringLiteral("modules %1").arg(m_modules.size()));
        return true;
    }
    // value() yields an empty string for a missing word, so a short line leaves its flag false
    // instead of reading past the end.
    bool slotOk = false, aOk = false, bOk = false;
    const int slot = w.value(1).toInt(&slotOk);
    const int a = w.value(3).toInt(&aOk);
    const int b = w.value(4).toInt(&bOk);
    bool done = false;
    // The range is checked before the cast: 40000 is refused here, where the cast would have
    // turned it into a negative value.
    if (slotOk && w.size() == 5 && w[2] == QLatin1String("channel") && aOk && bOk && b >= -32768 && b <= 32767)
        done = SetChannel(slot, a, std::int16_t(b));
    else if (slotOk && w.size() == 4 && w[2] == QLatin1String("error") && aOk && a >= 0 && a <= 0xFFFF)
        done = SetErrorState(slot, std::uint16_t(a));
    if (!done)
        say(QStringLiteral("bad module command: %1").arg(w.join(u' ')));
    return true;
}

// A download without a system block removes the modules of the previous one.
void CNxExpansionModules::Configure(const NxDownload& download)
{
    if (download.sysBlock)
        Configure(*download.sysBlock);
    else
        Clear();
}

// While the controller is stopped nothing is exchanged: outputs hold their last value, and inputs
// set meanwhile reach D in the first running scan.
void CNxExpansionModules::BeforeScan(NxDeviceScan& scan)
{
    if (scan.running)
        Refresh(scan.memory);
}
