#include "extlib/fieldbus/ethercatcfg.h"
#include "platform/core/archive.h"
#include <cstring>
#include <bit>

namespace {
constexpr std::uint32_t kMagic = 0x54414345;   // "ECAT"
constexpr std::uint16_t kVersion = 1;
constexpr quint32 kMaxBlob = 4u * 1024u * 1024u;

void WriteBlob(CArchive& ar, const QByteArray& b)
{
    ar << std::uint32_t(b.size());
    ar.Write(b.constData(), b.size());
}

QByteArray ReadBlob(CArchive& ar)
{
    std::uint32_t n;
    ar >> n;
    if (n > kMaxBlob || qint64(n) > ar.BytesLeft())
        throw CArchiveException(CArchiveException::badLength, "bad EtherCAT block");
    return ar.ReadBytes(n);
}



std::uint16_t ReadCount(CArchive& ar, int max)
{
    std::uint16_t n;
    ar >> n;
    if (n > max)
        throw CArchiveException(CArchiveException::badLength, "too many EtherCAT records");
    return n;
}
}  // namespace

QByteArray tagEtherCATCfg::Write() const
{
    QByteArray out;
    CArchive ar(&out);
    ar << kMagic << kVersion;
    WriteBlob(ar, master);
    ar << std::uint16_t(slaves.size());
    for (const auto& s : slaves) {
        ar << s.strName;
        WriteBlob(ar, s.extra);
    }
    ar << std::uint16_t(axes.size());
    for (const auto& a : axes) {
        ar << a.nNumber << a.nKind << a.nSlave << a.nBinding;
        for (auto o : a.objects)
            ar << o;
        for (auto o : a.moreObjects)
            ar << o;
        ar << a.strName;
        WriteBlob(ar, a.extra);
    }
    ar << std::uint16_t(groups.size());
    for (const auto& g : groups) {
        ar << g.nNumber;
        for (auto m : g.members)
            ar << m;
        ar << std::bit_cast<std::uint32_t>(g.fMaxVelocity) << std::bit_cast<std::uint32_t>(g.fMaxAcceleration) << std::bit_cast<std::uint32_t>(g.fMaxJerk) << g.nStopMode;
        WriteBlob(ar, g.extra);
    }
    ar.Flush();
    return out;
}

bool tagEtherCATCfg::Read(const QByteArray& stored)
{
    *this = tagEtherCATCfg();
    if (stored.isEmpty())
        return true;
    tagEtherCATCfg cfg;
    try {
        CArchive ar(stored);
        ar.SetLimit(4096);
        std::uint32_t magic;
        std::uint16_t version;
        ar >> magic >> version;
        if (magic != kMagic || version > kVersion)
            return false;
        cfg.master = ReadBlob(ar);
        for (int n = ReadCount(ar, nMaxSlaves); n > 0; --n) {
            tagEtherCATSlave s;
            ar >> s.strName;
            s.extra = ReadBlob(ar);
            cfg.slaves.push_back(s);
        }
        for (int n = ReadCount(ar, nMaxAxes); n > 0; --n) {
            tagEtherCATAxis a;
            ar >> a.nNumber >> a.nKind >> a.nSlave >> a.nBinding;
            for (auto& o : a.objects)
                ar >> o;
            for (auto& o : a.moreObjects)
                ar >> o;
            ar >> a.strName;
            a.extra = ReadBlob(ar);
            cfg.axes.push_back(a);
        }
        for (int n = ReadCount(ar, nMaxGroups); n > 0; --n) {
            tagEtherCATAxisGroup g;
            ar >> g.nNumber;
            for (auto& m : g.members)
                ar >> m;
            std::uint32_t v, acc, jerk;
            ar >> v >> acc >> jerk >> g.nStopMode;
            g.fMaxVelocity = std::bit_cast<float>(v);
            g.fMaxAcceleration = std::bit_cast<float>(acc);
            g.fMaxJerk = std::bit_cast<float>(jerk);
            g.extra = ReadBlob(ar);
            cfg.groups.push_back(g);
        }
    } catch (const std::exception&) {
        return false;
    }
    *this = std::move(cfg);
    return true;
}

int tagEtherCATCfg::LowestFreeAxisNumber() const
{
    for (int n = 0; n < nMaxAxes; ++n) {
        bool used = false;
        for (const auto& a : axes)
            used |= a.nNumber == n;
        if (!used)
            return n;
    }
    return -1;
}

int tagEtherCATCfg::LowestFreeGroupNumber() const
{
    for (int n = 0; n < nMaxGroups; ++n) {
        bool used = false;
        for (const auto& g : groups)
            used |= g.nNumber == n;
        if (!used)
            return n;
    }
    return -1;
}

tagEtherCATAxis* tagEtherCATCfg::FindAxis(int number)
{
    for (auto& a : axes)
        if (a.nNumber == number)
            return &a;
    return nullptr;
}
