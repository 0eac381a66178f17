#pragma once
// The expansion modules to the right of the controller, as the downloaded system block lists
// them. Each configured module has a buffer of words addressed by the module's own register
// numbers: its identification code, version and error state, a cold-junction temperature where
// it measures one, and a value per channel. Every scan exchanges them with the D registers the
// module's configuration names: the module's words go to their D registers, an output channel
// takes its value from its D register. An input channel's value is set from outside (standard
// input: "module <slot> channel <n> <value>"); nothing else changes it.
#include "extlib/gorlen/sysblockinfo.h"
#include "sim/devices/nxdevice.h"
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class CNxMemory;

class CNxController;
struct NxModel;

class CNxExpansionModules : public INxDevice {
public:
    CNxExpansionModules() = default;
    // On a controller the information record lists the modules by the model's descriptions.
    explicit CNxExpansionModules(CNxController& controller);
    // Version a simulated module reports (1.00), and its cold junction (25.0 °C).
    static constexpr std::int16_t kVersion = 100, kColdJunction = 250;
    // Module registers beyond this are not simulated (an entry naming one is left without it).
    static constexpr int kMaxBufferWords = 256;

    // Takes the module map of a system block (an empty one removes every module).
    void Configure(const tagSysBlockInfo& info);
    void Clear() { m_modules.clear(); }
    bool Empty() const { return m_modules.empty(); }
    int Count() const { return int(m_modules.size()); }

    // One scan's exchange with the element memory.
    void Refresh(CNxMemory& mem);

    // The value of an input channel of the module in a slot; false for no such module or channel.
    bool SetChannel(int slot, int channel, std::int16_t value);
    bool SetErrorState(int slot, std::uint16_t state);
    // A word of a module's buffer (nullopt outside it or without the module).
    std::optional<std::int16_t> Buffer(int slot, int reg) const;
    // The value an output channel last took from the controller.
    std::optional<std::int16_t> Channel(int slot, int channel) const;

    // "module <slot> channel <n> <value>", "module <slot> error <state>", "module list";
    // false when the words are no module command (then nothing is said).
    bool HandleCommand(const QStringList& words, const NxSay& say) override;

    // The device: the modules of the stored system block, exchanged with D every scan in RUN.
    QString CommandPrefix() const override { return QStringLiteral("module"); }
    void Configure(const NxDownload& download) override;
    void BeforeScan(NxDeviceScan& scan) override;
    // The modules in slot order as the first eight module words (type, outputs, version) and
    // the digital modules' points as the extension I/O points.
    void FillInfo(tagGCMInfo& info) const override;

private:
    struct Module {
        SpecModal entry;
        std::vector<std::int16_t> buffer;
        std::vector<std::int16_t> channels;  // the channel values, by channel index
    };
    void Put(Module& m, int reg, std::int16_t value);
    std::map<int, Module> m_modules;
    const NxModel* m_model = nullptr;
};
