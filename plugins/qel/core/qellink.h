#pragma once
// What the command objects need of the controller link. The running program hands them
// CTavrinQelLink (the communication library); tests hand them a scripted link. Every call
// blocks and may be made from the command object's worker thread.
#include <QString>
#include <QVector>
#include <cstdint>

namespace qel {

class IQelLink {
public:
    virtual ~IQelLink() = default;
    // A frame through the controller to a module; 1 on success. For frames that begin with
    // 0x03 the answer replaces the frame in the buffer (at most capacity bytes).
    virtual long ExtendSend(std::uint8_t* frame, int length, int capacity) = 0;
    // The answer of the last frame into buffer (at most capacity bytes); 1 when one was there.
    virtual long ExtendReceive(std::uint8_t* buffer, int capacity) = 0;

    // Element writes and reads for the N:N network. Words are D registers, bits M relays.
    virtual bool WriteWords(int firstD, const QVector<std::int16_t>& values) = 0;
    virtual bool WriteBits(int firstM, const QVector<bool>& values) = 0;
    virtual bool ReadWords(int firstD, int count, QVector<std::int16_t>& values) = 0;
    virtual bool ReadBits(int firstM, int count, QVector<bool>& values) = 0;
};

// The user-interface side of the command objects' module check, called on the thread that
// asked for the command kind.
class IQelCmdPrompts {
public:
    virtual ~IQelCmdPrompts() = default;
    // The configured type differs from the module's (57667 Qel, 57670 Quon).
    virtual void TypeMismatch(unsigned stringId, int configured, int reported) = 0;
    // The module is locked (57668): true to unlock it.
    virtual bool ConfirmUnlock() = 0;
    // A status line text (57669, 57654).
    virtual void Status(unsigned stringId) = 0;
};

}  // namespace qel
