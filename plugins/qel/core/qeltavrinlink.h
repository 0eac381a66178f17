#pragma once
// The command objects' link in the running program: the communication library's controller
// link, every call blocking.
#include "plugins/qel/core/qelcommcheck.h"

namespace qel {

class CTavrinQelLink final : public IQelCheckLink {
public:
    long ExtendSend(std::uint8_t* frame, int length, int capacity) override;
    long ExtendReceive(std::uint8_t* buffer, int capacity) override;
    bool WriteWords(int firstD, const QVector<std::int16_t>& values) override;
    bool WriteBits(int firstM, const QVector<bool>& values) override;
    bool ReadWords(int firstD, int count, QVector<std::int16_t>& values) override;
    bool ReadBits(int firstM, int count, QVector<bool>& values) override;
    long GetModelCode(std::uint16_t* code) override;
    long GetRunState(int* state) override;
    QString LinkName() const override;
    long UploadSystemBlock(const QString& path) override;
    bool ReadSpecialBits(int first, int count, QVector<bool>& values) override;
};

// The known model of a model code from the configuration folder's model list; empty when none.
QString g_QelModelName(std::uint16_t modelCode);

}  // namespace qel
