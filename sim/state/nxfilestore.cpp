/*
 * Keeps one file per slot in two parallel sets, memory and card, and moves files between them.
 * Transfer codes become slot numbers through SlotOfCode, and a card mask becomes the slot list
 * that the clearing and copying methods walk. These methods change a slot's flag and bytes
 * together, so a stored empty file still differs from an absent one.
 */
#include "sim/state/nxfilestore.h"
#include "extlib/tavrin/protocol.h"

int CNxFileStore::SlotOfCode(int code)
{
    // Download codes fold onto the upload codes: 95 becomes 101, the data block. 153 and 157 have
    // no such pair.
    if (code >= 93 && code <= 98)
        code += 6;
    switch (code) {
    case 99: return kSlotUCode;
    case 100: return kSlotSysBlock;
    case 101: return kSlotDataBlock;
    case 102: return kSlotPOU;
    case 103: return kSlotGVT;
    case 104: return kSlotDatBlock;
    case 157: return kSlotFirmware;
    case 153: return kSlotFPGA;
    default: return -1;
    }
}

qint64 CNxFileStore::MaxSlotBytes(int slot)
{
    return qint64(slot == kSlotSysBlock ? tavrin::kMaxSysBlockTransferSize : tavrin::kMaxTransferSize);
}

qint64 CNxFileStore::MaxAllSlotsBytes()
{
    qint64 all = 0;
    for (int slot = 0; slot < kSlotCount; ++slot)
        all += MaxSlotBytes(slot);
    return all;
}

const char* CNxFileStore::SlotFileName(int slot)
{
    // Indexed by Slot, so the names must keep the enum's order.
    static const char* const names[kSlotCount] = {"PLCAPP.UCD", "PLCAPP.SSC", "PLCAPP.DB",    "PLCAPP.POU",
                                                  "PLCAPP.GVT", "DatBlock.DB", "FIRMWARE.BIN", "FPGA.BIN"};
    return slot >= 0 && slot < kSlotCount ? names[slot] : "";
}

QByteArray CNxFileStore::File(int slot) const
{
    return slot >= 0 && slot < kSlotCount && memory.has[slot] ? memory.data[slot] : QByteArray();
}

void CNxFileStore::Store(int slot, QByteArray data)
{
    // The slot is not range-checked here, so a caller must drop the -1 of SlotOfCode first.
    memory.data[slot] = std::move(data);
    memory.has[slot] = true;
}

void CNxFileStore::Clear(const std::vector<int>& slotList)
{
    for (int sl : slotList) {
        memory.data[sl].clear();
        memory.has[sl] = false;
    }
}

std::map<QString, QByteArray> CNxFileStore::Files() const
{
    std::map<QString, QByteArray> files;
    for (int i = 0; i < kSlotCount; ++i)
        if (memory.has[i])
            files[QString::fromLatin1(SlotFileName(i))] = memory.data[i];
    return files;
}

std::vector<int> CNxFileStore::CardSlots(std::uint8_t mask)
{
    // Mask 0x0A gives the system block, then both data block slots; firmware and FPGA have no bit.
    std::vector<int> slotList;
    if (mask & 0x01)
        slotList.push_back(kSlotUCode);
    if (mask & 0x04)
        slotList.push_back(kSlotPOU);
    if (mask & 0x02)
        slotList.push_back(kSlotSysBlock);
    if (mask & 0x08) {
        slotList.push_back(kSlotDataBlock);
        slotList.push_back(kSlotDatBlock);
    }
    if (mask & 0x10)
        slotList.push_back(kSlotGVT);
    return slotList;
}

void CNxFileStore::CopyToCard(const std::vector<int>& slotList)
{
    // The flag is copied too: a slot empty in memory also empties the card's.
    for (int sl : slotList) {
        card.data[sl] = memory.data[sl];
        card.has[sl] = memory.has[sl];
    }
}

void CNxFileStore::CopyFromCard(const std::vector<int>& slotList)
{
    // Unlike in CopyToCard, a slot the card lacks leaves the memory's file as it is.
    for (int sl : slotList)
        if (card.has[sl])
            Store(sl, card.data[sl]);
}

void CNxFileStore::ClearCard(const std::vector<int>& slotList)
{
    for (int sl : slotList) {
        card.data[sl].clear();
        card.has[sl] = false;
    }
}
