/*
 * Reads and writes the fixed-offset fields of module entry and channel records, and builds a new
 * entry from a module layout. Every item access goes through a bounds check, so a record too short
 * for the item reads as zero or unset and is not written. Numbers are stored low byte first.
 */
#include "extlib/gorlen/moduleentry.h"
#include "extlib/queryer/queryer.h"

namespace modentry {

namespace {
constexpr int kModuleItemBytes = 6;

bool InRecord(const QByteArray& record, int offset, int bytes)
{
    return offset >= 0 && offset + bytes <= record.size();
}

void SetRegister(QByteArray& record, int offset, int reg)
{
    // A register outside 0 to 65535 is stored as nNoRegister, so -1 becomes 65535.
    const auto r = std::uint16_t(reg < 0 || reg > 65535 ? nNoRegister : reg);
    if (!InRecord(record, offset, kModuleItemBytes))
        return;
    record[offset] = char(r);
    record[offset + 1] = char(r >> 8);
}
}  // namespace

std::int16_t GetI16(const QByteArray& record, int offset)
{
    if (!InRecord(record, offset, 2))
        return 0;
    // The casts to unsigned keep a low byte such as 0xFF from sign-extending over the high byte:
    // 0x34, 0x12 reads as 0x1234.
    return std::int16_t(std::uint8_t(record[offset]) | (std::uint8_t(record[offset + 1]) << 8));
}

void SetI16(QByteArray& record, int offset, std::int16_t value)
{
    if (!InRecord(record, offset, 2))
        return;
    record[offset] = char(value);
    record[offset + 1] = char(std::uint16_t(value) >> 8);
}

std::uint16_t ItemRegister(const QByteArray& record, int offset)
{
    // Back to unsigned, so that nNoRegister compares as 65535 and not as -1.
    return std::uint16_t(GetI16(record, offset));
}

std::optional<std::int16_t> ItemValue(const QByteArray& record, int offset)
{
    if (!InRecord(record, offset, kModuleItemBytes) || record[offset + 5] == 0)
        return std::nullopt;
    return GetI16(record, offset + 2);
}

void SetItemValue(QByteArray& record, int offset, std::optional<std::int16_t> value)
{
    if (!InRecord(record, offset, kModuleItemBytes))
        return;
    // Unsetting writes 0 as the value and clears the flag; the register in the item's first two
    // bytes stays.
    SetI16(record, offset + 2, value.value_or(0));
    record[offset + 5] = char(value ? 1 : 0);
}

bool IsInputChannel(const QByteArray& channel)
{
    return !channel.isEmpty() && channel[nInputFlag] != 0;
}

bool IsFourChannelModule(std::uint16_t identifier)
{
    switch (identifier) {
    case 4162:
    case 9218:
    case 12834:
    case 16450:
    case 20546: return true;
    default: return false;
    }
}

void InitEntry(const tagSpecModalLayout& layout, const QString& name, SpecModal& entry)
{
    // Starts from a fresh entry, so nothing of a reused one survives.
    entry = SpecModal();
    entry.m_strName = name;
    entry.SetIdentifier(std::uint16_t(layout.nIdentifier));
    entry.SetType(layout.nType);
    if (layout.nType == 255)
        return;
    // The temperature dialog asks for the cold-junction register only from a count of 2.
    SetI16(entry.m_entry, nCount, std::int16_t(layout.nColdJunctionReg != nNoRegister ? 2 : 1));
    SetRegister(entry.m_entry, nSpeed, layout.nSpeedReg);
    SetRegister(entry.m_entry, nIdentify, layout.nIdentifyReg);
    SetRegister(entry.m_entry, nVersion, layout.nVersionReg);
    SetRegister(entry.m_entry, nErrorState, layout.nErrorReg);
    SetRegister(entry.m_entry, nColdJunction, layout.nColdJunctionReg);
    for (const tagSpecModalLayout::Channel& c : layout.channels) {
        // Channels beyond the limit are dropped.
        if (int(entry.m_channels.size()) >= tagSysBlockInfo::nMaxChannels)
            break;
        QByteArray rec(SpecModal::nChannelBytes, 0);
        rec[nInputFlag] = char(c.bInput ? 1 : 0);
        // In the zero-filled record each of these items would name register 0, so they are marked
        // as having none first; the two the layout describes are then overwritten. The set flags
        // stay 0, leaving the items unset.
        for (int item : {nSamples, nAverage, nCurrent, nStandard1, nStandard2, nMeasured1, nMeasured2})
            SetRegister(rec, item, nNoRegister);
        SetRegister(rec, nSamples, c.nSampleReg);
        SetRegister(rec, nCurrent, c.nValueReg);
        entry.m_channels.push_back(rec);
    }
}

bool InitEntry(ISpecModalQueryer& queryer, const QString& name, SpecModal& entry)
{
    tagSpecModalLayout layout;
    // For an unknown module the caller's entry is left untouched.
    if (!queryer.GetModalLayout(name, layout))
        return false;
    InitEntry(layout, name, entry);
    return true;
}

}  // namespace modentry
