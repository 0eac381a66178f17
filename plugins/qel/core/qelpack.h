#pragma once
// The register images of the module commands: which record fields travel in which words to
// which addresses. Each map is a pure function of (code, record): packing gives the transfers
// and their words, unpacking stores a read image back into the record.
#include "plugins/qel/core/qelrecord.h"
#include <QVector>
#include <cstdint>

namespace qel {

// One block of consecutive registers (MODBUS) or buffer-memory words (extension bus).
struct QelTransfer {
    int address = 0;
    int count = 0;
    bool operator==(const QelTransfer&) const = default;
};

// Codes below 32 write, codes above 32 read.
inline bool g_IsReadCode(int code)
{
    return code > 32;
}

struct QelImage {
    QVector<QelTransfer> transfers;  // in the order they are made
    QVector<std::int16_t> words;     // write codes: the words of every transfer in order
    int WordCount() const;           // the sum of the transfers' counts
};

// Qel modules addressed by MODBUS registers; no block holds more than 25 registers.
class CPackModbus {
public:
    static constexpr int kMaxBlock = 25;
    static QelImage Pack(int code, const CVarnConfigData& r);
    // image: the words read by the transfers of Pack(code, r), in order.
    static void Unpack(int code, const QVector<std::int16_t>& image, CVarnConfigData& r);
};

// Quon modules on the controller's extension bus, addressed by buffer-memory words.
class CPackParallel {
public:
    static QelImage Pack(int code, const CVarnConfigData& r);
    static void Unpack(int code, const QVector<std::int16_t>& image, CVarnConfigData& r);
};

// Qel modules on the N:N network: word images through the controller's data registers.
// Word 0 is the station, word 1 the command word; an answer's word i carries what word i + 1
// of the matching download carries.
class CPack {
public:
    static constexpr int kImageWords = 32;
    // The image written for code (at most 31 words; code 178: the 8 self-tuning bits).
    static QVector<std::int16_t> Pack(int code, const CVarnConfigData& r);
    // answer: the module's words D(7500+32s)... (code 177: the 8 + 64 bits as 0/1).
    static void Unpack(int code, const QVector<std::int16_t>& answer, CVarnConfigData& r);
    // The acknowledgement the module shows in D(7531+32s) once it has taken code.
    static int ExpectedAck(int code, const CVarnConfigData& r);
    // The download codes in order (12 images) and their upload codes.
    static const QVector<int>& DownloadCodes();
    static const QVector<int>& UploadCodes();
};

// Module identification at address 4095.
inline constexpr std::uint16_t kQel04Id = 0xB442, kQel08Id = 0xB882;
inline constexpr std::uint16_t kQuon04Id = 0x9442, kQuon08Id = 0x9882;

}  // namespace qel
