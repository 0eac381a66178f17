#include "extlib/fieldbus/ethercatcfg.h"
#include "platform/core/archive.h"
#include <cstring>
#include <algorithm>
#include <bit>
#include <utility>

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

namespace {
// Axes and groups are numbered records: the number names them, the place in the list does not.
template <class Record> const Record* FindNumbered(const std::vector<Record>& list, int number)
{
    for (const Record& r : list)
        if (r.nNumber == number)
            return &r;
    return nullptr;
}

template <class Record> int LowestFree(const std::vector<Record>& list, int max)
{
    for (int n = 0; n < max; ++n)
        if (!FindNumbered(list, n))
            return n;
    return -1;
}

// Appends the record with the lowest free number; that number, -1 when the list is full.
template <class Record> int AppendNumbered(std::vector<Record>& list, int max, Record made)
{
    const int number = int(list.size()) < max ? LowestFree(list, max) : -1;
    if (number >= 0) {
        made.nNumber = std::uint16_t(number);
        list.push_back(std::move(made));
    }
    return number;
}

template <class Record> bool EraseNumbered(std::vector<Record>& list, int number)
{
    const auto it = std::find_if(list.begin(), list.end(), [number](const Record& r) { return r.nNumber == number; });
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}
}  // namespace

int tagEtherCATCfg::LowestFreeAxisNumber() const { return LowestFree(axes, nMaxAxes); }

int tagEtherCATCfg::LowestFreeGroupNumber() const { return LowestFree(groups, nMaxGroups); }

const tagEtherCATAxis* tagEtherCATCfg::FindAxis(int number) const { return FindNumbered(axes, number); }

tagEtherCATAxis* tagEtherCATCfg::FindAxis(int number)
{
    return const_cast<tagEtherCATAxis*>(std::as_const(*this).FindAxis(number));
}

const tagEtherCATAxisGroup* tagEtherCATCfg::FindGroup(int number) const { return FindNumbered(groups, number); }

void tagEtherCATCfg::DeleteAllSlaves()
{
    slaves.clear();
    for (auto& a : axes)
        if (a.nKind == 0 && a.nSlave != tagEtherCATAxis::nNoSlave)
            a.Unbind();
}

bool tagEtherCATCfg::MoveSlave(int from, int to)
{
    const int n = int(slaves.size());
    if (from < 0 || to < 0 || from >= n || to >= n || from == to)
        return false;
    tagEtherCATSlave moved = std::move(slaves[size_t(from)]);
    slaves.erase(slaves.begin() + from);
    slaves.insert(slaves.begin() + to, std::move(moved));
    // The slaves between the two places shift by one towards the place the moved one left.
    for (auto& a : axes) {
        if (a.nKind != 0 || a.nSlave == tagEtherCATAxis::nNoSlave)
            continue;
        const int s = a.nSlave;
        if (s == from)
            a.nSlave = std::uint16_t(to);
        else if (from < to && s > from && s <= to)
            a.nSlave = std::uint16_t(s - 1);
        else if (to < from && s >= to && s < from)
            a.nSlave = std::uint16_t(s + 1);
    }
    return true;
}

bool tagEtherCATCfg::PasteSlave(int source)
{
    if (source < 0 || source >= int(slaves.size()) || int(slaves.size()) >= nMaxSlaves)
        return false;
    slaves.push_back(slaves[size_t(source)]);
    return true;
}

bool tagEtherCATCfg::DeleteSlave(int index)
{
    if (index < 0 || index >= int(slaves.size()))
        return false;
    slaves.erase(slaves.begin() + index);
    for (auto& a : axes) {
        if (a.nKind != 0 || a.nSlave == tagEtherCATAxis::nNoSlave)
            continue;
        if (a.nSlave == index)
            a.Unbind();
        else if (a.nSlave > index)
            --a.nSlave;
    }
    return true;
}

int tagEtherCATCfg::AddAxis() { return AppendNumbered(axes, nMaxAxes, tagEtherCATAxis()); }

int tagEtherCATCfg::PasteAxis(int source)
{
    const tagEtherCATAxis* from = FindAxis(source);
    if (!from)
        return -1;
    tagEtherCATAxis copy = *from;
    const std::uint8_t binding = copy.nBinding;
    copy.Unbind();
    copy.nBinding = binding;   // the binding byte is copied as it is
    copy.strName.clear();
    return AppendNumbered(axes, nMaxAxes, std::move(copy));
}

bool tagEtherCATCfg::DeleteAxis(int number)
{
    const tagEtherCATAxis* axis = FindAxis(number);
    const bool groupable = axis && IsGroupableKind(axis->nKind);
    if (!EraseNumbered(axes, number))
        return false;
    if (groupable)
        for (auto& g : groups)
            for (auto& m : g.members)
                if (m == std::uint32_t(number) + tagEtherCATAxisGroup::nMemberBase)
                    m = 0;
    return true;
}

void tagEtherCATCfg::DeleteAllAxes()
{
    axes.clear();
    for (auto& g : groups)
        g.members.fill(0);
}

int tagEtherCATCfg::AddGroup() { return AppendNumbered(groups, nMaxGroups, tagEtherCATAxisGroup()); }

int tagEtherCATCfg::PasteGroup(int source)
{
    const tagEtherCATAxisGroup* from = FindGroup(source);
    return from ? AppendNumbered(groups, nMaxGroups, *from) : -1;
}

bool tagEtherCATCfg::DeleteGroup(int number) { return EraseNumbered(groups, number); }
