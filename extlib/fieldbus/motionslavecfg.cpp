// The motion slaves' stored form.
#include "extlib/fieldbus/motionslavecfg.h"
#include "extlib/fieldbus/partcap.h"

#include "platform/core/archive.h"

#include <memory>

// Replaces bits 0-6 in one step and keeps bits 7-15 of the kind word. Each argument is masked to
// its own width, so an oversized one loses its high bits and can't spill into a neighbour: kind 2,
// mode 4, source 1 gives 2 | 16 | 32 = 0x32.
void tagMotionSlave::SetKindBits(int kind, int encoderMode, int sourceType)
{
    m_wKind = std::uint16_t((m_wKind & ~0x7Fu) | unsigned(kind & 3) | (unsigned(encoderMode & 7) << 2) |
                            (unsigned(sourceType & 3) << 5));
}

// Holds 10 bits, 0 to 1023; a larger number wraps, 1024 becoming 0, and the flags below and above
// the field stay.
void tagMotionSlave::SetAxisNumber(int n)
{
    m_dwAxisFlags = (m_dwAxisFlags & ~kAxisNoMask) | ((std::uint32_t(n) << kAxisNoShift) & kAxisNoMask);
}

namespace {
constexpr std::uint32_t kMotionMagic = 0x564C534D;   // "MSLV"
constexpr std::uint16_t kMotionVersion = 1;

// Every plain field of a record in its order, for reading and writing alike.
template <class Ar, class Slave> void MotionFields(Ar& ar, Slave& s)
{
    // This order is the stored layout in both directions, so moving, adding or resizing a field
    // changes the format that kMotionVersion stands for.
    ar & s.m_wKind & s.m_wSourceReg & s.m_dwDescKey & s.m_dwAxisFlags & s.m_wModulo & s.m_fMaxPos & s.m_fMinPos &
        s.m_dwPulsePerRev & s.m_fLead & s.m_fCircumference & s.m_wGearM & s.m_wGearN & s.m_wMotionFlags &
        s.m_fMaxSpeed & s.m_fDec & s.m_fAccTime & s.m_fAccSmooth & s.m_fDiameter & s.m_wHomeMethod & s.m_wHomeSpeed1 &
        s.m_wHomeSpeed2 & s.m_wRxPdoStart & s.m_wTxPdoStart;
}

// Gives writing the same & spelling as MotionIn gives reading, which lets MotionFields serve both.
struct MotionOut {
    CArchive& ar;
    template <class T> MotionOut& operator&(const T& v)
    {
        ar << v;
        return *this;
    }
};

struct MotionIn {
    CArchive& ar;
    template <class T> MotionIn& operator&(T& v)
    {
        ar >> v;
        return *this;
    }
};
}  // namespace

QByteArray g_WriteMotionSlaves(const MotionSlaveArray& slaves)
{
    if (slaves == MotionSlaveArray())
        return {};
    QByteArray out;
    CArchive ar(&out);
    ar << kMotionMagic << kMotionVersion << std::uint32_t(slaves.size());
    for (const tagMotionSlave& s : slaves) {
        MotionOut o{ar};
        MotionFields(o, s);
        ar << s.m_strName;
        g_WritePdoList(ar, s.m_arrTxPdo);
        g_WritePdoList(ar, s.m_arrRxPdo);
        g_WriteStartParams(ar, s.m_listStartParam);
    }
    ar.Flush();
    return out;
}

bool g_ReadMotionSlaves(const QByteArray& stored, MotionSlaveArray& slaves)
{
    if (stored.isEmpty()) {
        slaves = MotionSlaveArray();
        return true;
    }
    if (stored.size() > sysblockcap::kMaxPartBytes)
        return false;
    // Filled apart from the caller's array, so that a failure at the last record still leaves
    // slaves untouched.
    auto read = std::make_unique<MotionSlaveArray>();
    try {
        CArchive ar(stored);
        ar.SetLimit(ecat::kMaxText);
        std::uint32_t magic, count;
        std::uint16_t version;
        ar >> magic >> version >> count;
        // The count must be the array's fixed 32, as the loop below reads exactly that many
        // records.
        if (magic != kMotionMagic || version == 0 || version > kMotionVersion || count != slaves.size())
            return false;
        for (tagMotionSlave& s : *read) {
            MotionIn in{ar};
            MotionFields(in, s);
            s.m_strName = g_ReadCappedText(ar);
            g_ReadPdoList(ar, s.m_arrTxPdo);
            g_ReadPdoList(ar, s.m_arrRxPdo);
            g_ReadStartParams(ar, s.m_listStartParam);
        }
        // A form that goes on behind the last record is refused too.
        if (ar.BytesLeft() != 0)
            return false;
    } catch (const std::exception&) {
        return false;
    }
    slaves = std::move(*read);
    return true;
}
