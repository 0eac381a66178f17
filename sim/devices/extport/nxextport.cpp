/*
 * Answers the link's two extension-port commands. A send hands its frame to m_module and either
 * returns the answer at once or queues it in m_waiting; a receive takes the oldest queued answer,
 * or reports an error if there is none.
 */
#include "sim/devices/extport/nxextport.h"
#include "extlib/tavrin/wirehelpers.h"

using namespace tavrin;

std::optional<QByteArray> g_NxExtensionFrame(PayloadReader& rd)
{
    if (rd.Remaining() == 0 || rd.Remaining() > kMaxExtendFrame)
        return std::nullopt;
    return ToQByteArray(rd.Raw(rd.Remaining()));
}

void g_NxPutExtensionAnswer(PayloadWriter& w, const QByteArray& answer)
{
    w.Raw(ToBytes(answer.left(static_cast<qsizetype>(kMaxExtendFrame))));
}

CNxExtensionModule::CNxExtensionModule() : m_module([](const QByteArray& f) { return f; }) {}

std::optional<std::uint16_t> CNxExtensionModule::Answer(NxSession&, std::uint16_t cmd, PayloadReader rd, PayloadWriter& w)
{
    if (cmd == kCmdExtendSend) {
        const std::optional<QByteArray> frame = g_NxExtensionFrame(rd);
        if (!frame)
            return kResBadRequest;
        const QByteArray answer = m_module ? m_module(*frame) : QByteArray();
        // A read's answer goes back even when empty and is never queued, so a later receive cannot
        // deliver it twice.
        if (g_NxIsExtensionRead(*frame)) {
            g_NxPutExtensionAnswer(w, answer);
        } else if (!answer.isEmpty()) {
            m_waiting.push_back(answer.left(static_cast<qsizetype>(kMaxExtendFrame)));
            // One answer is added per send, so dropping one, the oldest, is enough to keep the
            // limit.
            if (m_waiting.size() > kMaxWaiting)
                m_waiting.pop_front();
        }
        return kResOk;
    }
    if (cmd == kCmdExtendRev) {
        if (m_waiting.empty())
            return kResError;
        g_NxPutExtensionAnswer(w, m_waiting.front());
        m_waiting.pop_front();
        return kResOk;
    }
    return std::nullopt;
}
