#pragma once
// A link that answers nothing and a command object that only records the kinds it is given.
#include "plugins/qel/core/qelcmd.h"
#include "plugins/qel/core/qelcommcheck.h"
#include "plugins/qel/wizard/varnmodel.h"
#include <functional>
#include <memory>
#include <chrono>
#include <thread>
#include <vector>

namespace qel {

// With a hold every send waits until the hold lets go (or a minute passes) before it fails, as a
// silent module's does: a test holds the link until it has seen what should happen meanwhile.
class CNullLink final : public IQelCheckLink {
public:
    CNullLink() = default;
    explicit CNullLink(std::function<bool()> hold) : m_hold(std::move(hold)) {}
    long GetModelCode(std::uint16_t*) override { return 0; }
    long GetRunState(int*) override { return 0; }
    long UploadSystemBlock(const QString&) override { return 0; }
    bool ReadSpecialBits(int, int, QVector<bool>&) override { return false; }
    long ExtendSend(std::uint8_t*, int, int) override
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (m_hold && !m_hold() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    }
    long ExtendReceive(std::uint8_t*, int) override { return 0; }
    bool WriteWords(int, const QVector<std::int16_t>&) override { return false; }
    bool WriteBits(int, const QVector<bool>&) override { return false; }
    bool ReadWords(int, int, QVector<std::int16_t>&) override { return false; }
    bool ReadBits(int, int, QVector<bool>&) override { return false; }

private:
    std::function<bool()> m_hold;
};

class CNullPrompts final : public IQelCmdPrompts {
public:
    void TypeMismatch(unsigned, int, int) override {}
    bool ConfirmUnlock() override { return false; }
    void Status(unsigned) override {}
};

struct Issued {
    int station;
    int kind;
    bool operator==(const Issued&) const = default;
};

// A command object that only records the kinds it is given; its worker has nothing to run.
class CRecordingCmd final : public CCmdBase {
public:
    CRecordingCmd(IQelLink& link, IQelCmdPrompts& prompts, std::vector<Issued>& log, QList<int> failingChecks,
                  std::uint8_t result)
        : CCmdBase(link, prompts, {}), m_log(log), m_failing(std::move(failingChecks)), m_flag(result)
    {
        Start();
    }
    ~CRecordingCmd() override { Stop(); }
    bool CheckModule(CVarnConfigData& r) override { return !m_failing.contains(r.nStation); }
    std::uint8_t AddCommand(CVarnConfigData* r, int kind, bool) override
    {
        m_log.push_back({r->nStation, kind});
        return m_flag;
    }

protected:
    void Run() override {}

private:
    std::vector<Issued>& m_log;
    QList<int> m_failing;
    std::uint8_t m_flag;
};

// A wizard window's host whose command objects only record what they were asked.
struct CVarnViewFixture {
    CVarnViewFixture()
    {
        host.makeCommand = [this](QelMode) -> std::unique_ptr<CCmdBase> {
            return std::make_unique<CRecordingCmd>(link, prompts, issued, QList<int>{}, 1);
        };
    }
    CNullLink link;
    CNullPrompts prompts;
    std::vector<Issued> issued;
    CVarnModel::Host host;
};

}  // namespace qel
