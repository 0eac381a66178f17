#pragma once
// The module behind the controller's extension port, as the link's extension requests reach it:
// a frame sent, an answer received. Unless a test gives it another, the module echoes every
// frame. The answer to a read frame (0x03) comes back with the send; the others wait for the
// next receive, the latest 64 at most, so a client that never fetches them cannot make the
// controller grow.
#include "sim/devices/nxdevice.h"
#include <QByteArray>
#include <deque>
#include <functional>

// The frame of an extension-port send (nullopt: the request is malformed).
std::optional<QByteArray> g_NxExtensionFrame(tavrin::PayloadReader& rd);
// A frame's answer as the request carries it back (at most one frame long).
void g_NxPutExtensionAnswer(tavrin::PayloadWriter& w, const QByteArray& answer);
inline bool g_NxIsExtensionRead(const QByteArray& frame)
{
    return !frame.isEmpty() && static_cast<std::uint8_t>(frame[0]) == 0x03;
}

class CNxExtensionModule : public INxDevice {
public:
    using Module = std::function<QByteArray(const QByteArray&)>;
    static constexpr std::size_t kMaxWaiting = 64;

    CNxExtensionModule();
    // The module's answer to a frame (empty: none).
    void SetModule(Module module) { m_module = std::move(module); }

    std::optional<std::uint16_t> Answer(NxSession& session, std::uint16_t cmd, tavrin::PayloadReader rd,
                                        tavrin::PayloadWriter& w) override;

private:
    Module m_module;
    std::deque<QByteArray> m_waiting;
};
