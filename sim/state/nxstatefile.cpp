/*
 * Saves and restores what the simulated controller keeps across a restart. g_NxCopyAreas takes the
 * element areas out of the running memory into an NxStoredState, g_EncodeNxState turns that into
 * bytes with a checksum at the end, g_DecodeNxState reads them back, and g_NxRestoreAreas moves
 * the areas into the memory again. Encoder and decoder share one field order with no tags between
 * the fields, so a new field needs a new version and a version test in the decoder. Decoding fills
 * its result as it goes, so the result counts only after true.
 */
#include "sim/state/nxstatefile.h"
#include "extlib/gorlen/pwdverifier.h"
#include "extlib/tavrin/wirehelpers.h"
#include "sim/memory/nxmemory.h"
#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>

namespace {
constexpr std::uint32_t kStateMagic = 0x5453584E;  // "NXST"
// 1: without inverter, update versions and relay areas; 2: salted passwords, no failure counts,
// no checksum; 3: verifiers, failure counts, checksum; 4: the devices' parts.
constexpr std::uint32_t kStateVersion = 4;
constexpr int kChecksumSize = 32;

// Writes the element count and then the elements' raw memory, so T must be a plain type. The bytes
// keep the machine's own order, unlike the streamed fields, and GetArray copies them back the same
// way.
template <typename T>
void PutArray(QDataStream& out, const std::vector<T>& v)
{
    out << quint32(v.size());
    out.writeRawData(reinterpret_cast<const char*>(v.data()), static_cast<int>(v.size() * sizeof(T)));
}

// An area of the model's size. A file of an earlier simulator may hold an area of another size
// (its element counts did not yet follow the model descriptions): what fits is taken, the rest
// starts at 0. A count the bytes left cannot hold is damage.
template <typename T>
bool GetArray(QDataStream& in, std::vector<T>& v, std::size_t size)
{
    quint32 n = 0;
    in >> n;
    // The product is taken in 64 bits: 0x40000001 elements of 4 bytes would come to 4 in 32 bits
    // and pass. Testing before the resize keeps a damaged count from allocating gigabytes.
    if (in.status() != QDataStream::Ok || static_cast<qint64>(n) * static_cast<qint64>(sizeof(T)) > in.device()->bytesAvailable())
        return false;
    v.resize(n);
    const auto bytes = static_cast<int>(n * sizeof(T));
    if (in.readRawData(reinterpret_cast<char*>(v.data()), bytes) != bytes)
        return false;
    // The stored elements were read in full, so the stream already stands at the next field. With
    // 3 stored and 5 wanted, two zeros follow; with 5 stored and 3 wanted, the last two go.
    v.resize(size);
    return true;
}
}

void g_NxCopyAreas(const CNxMemory& memory, NxStoredState& st)
{
    st.d = memory.words[CElemAddr::D];
    st.r = memory.words[CElemAddr::R];
    st.m = memory.bits[CElemAddr::M];
    st.s = memory.bits[CElemAddr::S];
    st.t = memory.bits[CElemAddr::T];
    st.c = memory.bits[CElemAddr::C];
    st.tv = memory.words[CElemAddr::TV];
    st.cv = memory.words[CElemAddr::CV];
    st.cv32 = memory.cv32;
}

// Moves the vectors, so the areas in st are not to be used afterwards. Sizes are not compared
// here; they fit when st comes from g_DecodeNxState, which brings each area to the length in its
// sizes argument.
void g_NxRestoreAreas(NxStoredState& st, CNxMemory& memory)
{
    memory.words[CElemAddr::D] = std::move(st.d);
    memory.words[CElemAddr::R] = std::move(st.r);
    memory.bits[CElemAddr::M] = std::move(st.m);
    memory.bits[CElemAddr::S] = std::move(st.s);
    memory.bits[CElemAddr::T] = std::move(st.t);
    memory.bits[CElemAddr::C] = std::move(st.c);
    memory.words[CElemAddr::TV] = std::move(st.tv);
    memory.words[CElemAddr::CV] = std::move(st.cv);
    memory.cv32 = std::move(st.cv32);
}

// Does not test the limits g_DecodeNxState sets, so the state must keep within them: 4 passwords,
// 4 failure records, kNxMaxHistory faults, kNxMaxDeviceParts devices. An empty result means the
// writing failed.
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
        out << qint32(kind) << p.salt << p.key << qint32(p.iterations);
    out << quint32(st.passwordFailures.size());
    for (const auto& [kind, f] : st.passwordFailures)
        out << qint32(kind) << qint32(f.count) << qint64(f.lastWallMs);
    out << st.uploadAllowed << st.clockOffsetMs;
    PutArray(out, st.d);
    PutArray(out, st.r);
    out << quint32(st.history.size());
    for (const tagErrorInfo& e : st.history)
        out << e.wCode << e.nStep << e.bTimeOnly << e.wYear << e.wMonth << e.wDay << e.wHour << e.wMinute << e.wSecond;
    out << st.inverterAttached;
    // No count goes before these words, so the decoder relies on wField having the same length as
    // when the file was written.
    for (std::uint16_t w : st.inverter.wField)
        out << w;
    out << st.firmwareVersion << st.fpgaVersion;
    for (const auto* v : {&st.m, &st.s, &st.t, &st.c})
        PutArray(out, *v);
    PutArray(out, st.tv);
    PutArray(out, st.cv);
    PutArray(out, st.cv32);
    out << quint32(st.devices.size());
    for (const auto& [name, part] : st.devices)
        out << name << part;
    if (out.status() != QDataStream::Ok)
        return {};
    return bytes + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

bool g_DecodeNxState(const QByteArray& bytes, const QString& model, const NxStoredState& sizes, NxStoredState& st,
                     QString* error)
{
    const QString damaged = QStringLiteral("damaged state file");
    quint32 magic = 0, version = 0, slotCount = 0;
    QString name;
    {
        // The version decides whether a checksum ends the file, so the header is read once on its
        // own and then again with the body.
        QDataStream head(bytes);
        head.setVersion(QDataStream::Qt_6_0);
        head >> magic >> version >> name;
    }
    if (magic != kStateMagic || version < 1 || version > kStateVersion || name != model) {
        *error = QStringLiteral("not a state file of this model");
        return false;
    }
    // Since version 3 the whole file is checked before any of it is read.
    QByteArray body = bytes;
    if (version >= 3) {
        if (bytes.size() < kChecksumSize ||
            !g_ConstantTimeEqual(QCryptographicHash::hash(bytes.left(bytes.size() - kChecksumSize), QCryptographicHash::Sha256),
                                 bytes.right(kChecksumSize))) {
            *error = damaged;
            return false;
        }
        // Without the digest the body ends at its last field, which the atEnd test below needs.
        body.chop(kChecksumSize);
    }
    QDataStream in(body);
    in.setVersion(QDataStream::Qt_6_0);
    in >> magic >> version >> name;
    in >> slotCount;
    // After a change of kSlotCount, files written with the former count fail here.
    if (slotCount != CNxFileStore::kSlotCount) {
        *error = damaged;
        return false;
    }
    for (int i = 0; i < CNxFileStore::kSlotCount; ++i) {
        in >> st.memory.has[i] >> st.memory.data[i] >> st.card.has[i] >> st.card.data[i];
        // No slot holds more than one transfer brings.
        if (st.memory.data[i].size() > CNxFileStore::MaxSlotBytes(i) || st.card.data[i].size() > CNxFileStore::MaxSlotBytes(i)) {
            *error = damaged;
            return false;
        }
    }
    quint32 npwd = 0;
    in >> npwd;
    if (npwd > 4) {
        *error = damaged;
        return false;
    }
    // Cleared first, as entries st already had would look like duplicates below.
    st.passwords.clear();
    for (quint32 i = 0; i < npwd; ++i) {
        qint32 kind = 0;
        NxPasswordKey p;
        in >> kind >> p.salt >> p.key;
        // Versions 1 and 2 store no iteration count; there the conversion replaces the whole
        // record. A key of another length goes unconverted to the IsUsable test.
        if (version >= 3) {
            qint32 iterations = 0;
            in >> iterations;
            p.iterations = iterations;
        } else if (p.key.size() == qsizetype(tavrin::kPwdKeySize)) {
            p = CNxPasswords::FromLegacyKey(p.salt, p.key);
        }
        // A record that cannot be used is damage, not a missing password: dropping it would
        // leave its kind unprotected.
        if (!CNxPasswords::IsUsable(kind, p) || st.passwords.count(kind)) {
            *error = damaged;
            return false;
        }
        st.passwords[kind] = p;
    }
    st.passwordFailures.clear();
    if (version >= 3) {
        quint32 nfail = 0;
        in >> nfail;
        if (nfail > 4) {
            *error = damaged;
            return false;
        }
        for (quint32 i = 0; i < nfail; ++i) {
            qint32 kind = 0, count = 0;
            qint64 last = 0;
            in >> kind >> count >> last;
            if (!tavrin::IsPasswordKind(kind) || count <= 0 || st.passwordFailures.count(kind)) {
                *error = damaged;
                return false;
            }
            st.passwordFailures[kind] = NxPasswordFailures{count, last};
        }
    }
    in >> st.uploadAllowed >> st.clockOffsetMs;
    if (!GetArray(in, st.d, sizes.d.size()) || !GetArray(in, st.r, sizes.r.size())) {
        *error = damaged;
        return false;
    }
    quint32 nh = 0;
    in >> nh;
    // Tested before the assign, so a damaged count cannot ask for more than kNxMaxHistory entries.
    if (nh > kNxMaxHistory) {
        *error = damaged;
        return false;
    }
    st.history.assign(nh, tagErrorInfo{});
    for (tagErrorInfo& e : st.history)
        in >> e.wCode >> e.nStep >> e.bTimeOnly >> e.wYear >> e.wMonth >> e.wDay >> e.wHour >> e.wMinute >> e.wSecond;
    if (version >= 2) {
        in >> st.inverterAttached;
        for (std::uint16_t& w : st.inverter.wField)
            in >> w;
        in >> st.firmwareVersion >> st.fpgaVersion;
        // The && runs the reads from left to right, in the order they were written, and stops at
        // the first failure.
        const bool ok = GetArray(in, st.m, sizes.m.size()) && GetArray(in, st.s, sizes.s.size()) &&
                        GetArray(in, st.t, sizes.t.size()) && GetArray(in, st.c, sizes.c.size()) &&
                        GetArray(in, st.tv, sizes.tv.size()) && GetArray(in, st.cv, sizes.cv.size()) &&
                        GetArray(in, st.cv32, sizes.cv32.size());
        if (!ok) {
            *error = damaged;
            return false;
        }
    } else {
        // Version 1 has none of these areas: they take the contents of sizes as well as its
        // lengths, while the inverter and firmware fields keep what st came with.
        st.m = sizes.m;
        st.s = sizes.s;
        st.t = sizes.t;
        st.c = sizes.c;
        st.tv = sizes.tv;
        st.cv = sizes.cv;
        st.cv32 = sizes.cv32;
    }
    st.devices.clear();
    if (version >= 4) {
        quint32 nparts = 0;
        in >> nparts;
        if (nparts > kNxMaxDeviceParts) {
            *error = damaged;
            return false;
        }
        for (quint32 i = 0; i < nparts; ++i) {
            QString name;
            QByteArray part;
            in >> name >> part;
            if (name.isEmpty() || name.size() > kNxMaxDeviceName || st.devices.count(name)) {
                *error = damaged;
                return false;
            }
            st.devices[name] = part;
        }
    }
    // The plain reads above are not tested one by one; the stream keeps its first error, so a file
    // cut short in one of them is caught here. Bytes left over are refused too.
    if (in.status() != QDataStream::Ok || !in.atEnd()) {
        *error = damaged;
        return false;
    }
    return true;
}
