#pragma once
// The download files the simulated controller keeps, by slot, in its memory and on its
// storage card.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

class CNxFileStore {
public:
    // File slots of the transfer codes.
    enum Slot { kSlotUCode, kSlotSysBlock, kSlotDataBlock, kSlotPOU, kSlotGVT, kSlotDatBlock, kSlotFirmware, kSlotFPGA, kSlotCount };
    // The slot of a download (93-98, 153, 157) or upload (99-104) code; -1 for others.
    static int SlotOfCode(int code);
    static const char* SlotFileName(int slot);
    // The largest file a slot takes: what one transfer brings (the system block's larger).
    static qint64 MaxSlotBytes(int slot);
    // The largest files of every slot together.
    static qint64 MaxAllSlotsBytes();

    struct Slots {
        std::array<QByteArray, kSlotCount> data;
        std::array<bool, kSlotCount> has{};
    };
    Slots memory;  // the controller's own
    Slots card;    // the storage card

    bool Has(int slot) const { return memory.has[slot]; }
    // The stored file; empty when the slot holds none.
    QByteArray File(int slot) const;
    void Store(int slot, QByteArray data);
    void Clear(const std::vector<int>& slotList);
    // The stored files by name ("PLCAPP.UCD", ...).
    std::map<QString, QByteArray> Files() const;
    // The slots of a storage card mask: 0x01 program, 0x02 system block, 0x04 POU, 0x08 data
    // blocks, 0x10 variable table.
    static std::vector<int> CardSlots(std::uint8_t mask);
    void CopyToCard(const std::vector<int>& slotList);
    void CopyFromCard(const std::vector<int>& slotList);
    void ClearCard(const std::vector<int>& slotList);
};
