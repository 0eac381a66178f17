/*
 * Turns the controller's stored state into one byte stream and back. The stream has no field tags,
 * so the decoder has to read in exactly the order the encoder writes: header, file slots,
 * passwords, D and R words, error history, then the fields added by version 2. Counts read from
 * the stream are checked before anything is sized or looped by them.
 */
#include "sim/nxstatefile.h"
#include <QDataStream>
#include <QIODevice>

namespace {
constexpr std::uint32_t kStateMagic = 0x5453584E;  // "NXST"
// The encoder writes this version only, while the decoder accepts every version from 1 up to it. A
// new field therefore needs a higher number and a version test around its read.
constexpr std::uint32_t kStateVersion = 2;  // 1: without inverter and update versions
}

// Returns an empty array if the stream reported an error, so the caller must check for that before
// storing the result.
QByteArray g_EncodeNxState(const QString& model, const NxStoredState& st)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kStateMagic << kStateVersion << model;
    out << quint32(CNxFileStore::kSlotCount);
    for (int i = 0; i < CNxFileStore::kSlotCount; ++i)
        out << st.memory.has[i] << st.memory.data[i] << st.card.has[i] << st.card.data[i];
    out << quint32(st.passwords.size());
    for (const auto& [kind, p] : st.passwords)
        out << qint32(kind) << p.salt << p.key;
    out << st.uploadAllowed << st.clockOffsetMs;
    for (const auto* v : {&st.d, &st.r}) {
        out << quint32(v->size());
        out.writeRawData(reinterpret_cast<const char*>(v->data()), static_cast<int>(v->size() * 2));
    }
    out << quint32(st.history.size());
    for (const tagErrorInfo& e : st.history)
        out << e.wCode << e.nStep << e.bTimeOnly << e.wYear << e.wMonth << e.wDay << e.wHour << e.wMinute << e.wSecond;
    out << st.inverterAttached;
    for (std::uint16_t w : st.inverter.wField)
        out << w;
    out << st.firmwareVersion << st.fpgaVersion;
    return out.status() == QDataStream::Ok ? bytes : QByteArray();
}

// Fills st while reading, so after a false return it may hold a mix of old and new values and
// should be discarded. The error pointer is written without a test and must not be null.
bool g_DecodeNxState(const QByteArray& bytes, const QString& model, std::size_t dWords, std::size_t rWords,
                     NxStoredState& st, QString* error)
{
    const QString damaged = QStringLiteral("damaged state file");
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, version = 0, slotCount = 0;
    QString name;
    in >> magic >> version >> name;
    if (magic != kStateMagic || version < 1 || version > kStateVersion || name != model) {
        *error = QStringLiteral("not a state file of this model");
        return false;
    }
    in >> slotCount;
    if (slotCount != CNxFileStore::kSlotCount) {
        *error = damaged;
        return false;
    }
    for (int i = 0; i < CNxFileStore::kSlotCount; ++i)
        in >> st.memory.has[i] >> st.memory.data[i] >> st.card.has[i] >> st.card.data[i];
    quint32 npwd = 0;
    in >> npwd;
    if (npwd > 4) {
        *error = damaged;
        return false;
    }
    // Entries left from before would make the duplicate test below reject a good file.
    st.passwords.clear();
    for (quint32 i = 0; i < npwd; ++i) {
        qint32 kind = 0;
        NxPasswordKey p;
        in >> kind >> p.salt >> p.key;
        // A record that cannot be used is damage, not a missing password: dropping it would
        // leave its kind unprotected.
        if (!CNxPasswords::IsUsable(kind, p) || st.passwords.count(kind)) {
            *error = damaged;
            return false;
        }
        st.passwords[kind] = p;
    }
    in >> st.uploadAllowed >> st.clockOffsetMs;
    for (auto [v, size] : {std::pair{&st.d, dWords}, std::pair{&st.r, rWords}}) {
        quint32 n = 0;
        in >> n;
        // The count must equal the model's area size exactly: with dWords at 8000, a stored 7999
        // is refused as well as 8001.
        if (n != size) {
            *error = damaged;
            return false;
        }
        v->resize(n);
        if (in.readRawData(reinterpret_cast<char*>(v->data()), static_cast<int>(n * 2)) != static_cast<int>(n * 2)) {
            *error = damaged;
            return false;
        }
    }
    quint32 nh = 0;
    in >> nh;
    if (nh > kNxMaxHistory) {
        *error = damaged;
        return false;
    }
    st.history.assign(nh, tagErrorInfo{});
    for (tagErrorInfo& e : st.history)
        in >> e.wCode >> e.nStep >> e.bTimeOnly >> e.wYear >> e.wMonth >> e.wDay >> e.wHour >> e.wMinute >> e.wSecond;
    // A version 1 stream ends after the history, so these fields keep whatever st held on entry.
    if (version >= 2) {
        in >> st.inverterAttached;
        for (std::uint16_t& w : st.inverter.wField)
            in >> w;
        in >> st.firmwareVersion >> st.fpgaVersion;
    }
    // A failed read leaves the stream's status set, so this one test covers the unchecked reads
    // above. Bytes left over count as damage too.
    if (in.status() != QDataStream::Ok || !in.atEnd()) {
        *error = damaged;
        return false;
    }
    return true;
}
