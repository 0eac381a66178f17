/*
 * Turns the slots of a storage card into one byte image and back. The encoder writes a header,
 * then a flag and the bytes of each slot; the decoder reads the same order into a local copy and
 * hands it over only once everything has passed. The field order is the format, so both change
 * together.
 */
#include "sim/state/nxcardimage.h"
#include "extlib/tavrin/protocol.h"
#include <QDataStream>
#include <QIODevice>

namespace {
constexpr quint32 kCardMagic = 0x44435851;  // "QXCD"
constexpr quint32 kCardVersion = 1;
}

qint64 g_MaxNxCardImageSize()
{
    // One copy of each slot at its largest, plus 64 KiB; the frame itself takes 3 * 4 + 8 * (1 +
    // 4) = 52 bytes.
    return CNxFileStore::MaxAllSlotsBytes() + (1 << 16);
}

QByteArray g_EncodeNxCard(const CNxFileStore::Slots& card)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kCardMagic << kCardVersion << quint32(CNxFileStore::kSlotCount);
    for (int i = 0; i < CNxFileStore::kSlotCount; ++i)
        out << card.has[i] << card.data[i];
    return out.status() == QDataStream::Ok ? bytes : QByteArray();
}

bool g_DecodeNxCard(const QByteArray& bytes, CNxFileStore::Slots& out, QString* error)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, version = 0, slotCount = 0;
    in >> magic >> version >> slotCount;
    if (magic != kCardMagic || version != kCardVersion || slotCount != CNxFileStore::kSlotCount) {
        *error = QStringLiteral("not a storage card image");
        return false;
    }
    CNxFileStore::Slots card;
    for (int i = 0; i < CNxFileStore::kSlotCount; ++i) {
        in >> card.has[i] >> card.data[i];
        if (card.data[i].size() > CNxFileStore::MaxSlotBytes(i) || (!card.has[i] && !card.data[i].isEmpty()))
            in.setStatus(QDataStream::ReadCorruptData);
    }
    // The stream keeps its first error, so one test here covers the whole loop; atEnd refuses
    // bytes after the last slot.
    if (in.status() != QDataStream::Ok || !in.atEnd()) {
        *error = QStringLiteral("damaged storage card image");
        return false;
    }
    out = std::move(card);
    return true;
}
