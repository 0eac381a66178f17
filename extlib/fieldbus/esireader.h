#pragma once
// The reader of EtherCAT slave description files (XML): every device of a file with its identity,
// distributed-clock operation modes, PDOs, object dictionary, start-up commands and, for a modular
// device, its slots and the file's module types. A codec: bytes in, devices or an error code out.
// No document type is expanded and no outside entity is read; sizes and counts are capped.
#include "extlib/fieldbus/ecatinfo.h"

#include "platform/core/fileio.h"
#include <QByteArray>
#include <QStringList>

// One distributed-clock operation mode of a device.
struct tagEsiDcMode {
    QString strName;                 // "DC", "SM", "FreeRun", ...
    QString strDesc;
    std::uint16_t wAssignActivate = 0;
    int nSync0Factor = 0;            // CycleTimeSync0's Factor: 1 the master cycle, 0 none
    std::uint32_t dwSync0Shift = 0;  // microseconds
    int nSync1Factor = 0;
    std::uint32_t dwSync1Shift = 0;

    // The mode's text as the DC page lists it: name, description and "0x" with the four hex
    // digits of AssignActivate ("DC: DC-Synchron 0x0300").
    QString Text() const;
};

// One device of a description file.
struct tagEsiDevice {
    tagEtherCATSlaveInfo info;       // every identity field but the file name
    std::vector<tagEsiDcMode> dcModes;
    PdoList arrInputPdo;             // TxPDOs
    PdoList arrOutputPdo;            // RxPDOs
    EtherCATObjectMap mapObject;
    std::vector<tagStartParam> initCmds;   // the CoE start-up commands, value in m_dwValue
    bool bModular = false;
    std::vector<std::uint32_t> arrDefaultSlotIdent;   // one per slot, 0 = empty
};

struct tagEsiFile {
    std::vector<tagEsiDevice> devices;
};

namespace esi {
constexpr qint64 kMaxFileBytes = 32 * 1024 * 1024;
constexpr int kMaxDevices = 1024;
constexpr int kMaxInitCmds = 1024;
constexpr int kMaxDataTypes = 8192;

// notEsi: well-formed XML without an EtherCATInfo (or EtherCATInfoList) root. noDevices is no
// reader's result (a description may describe none): an import refuses such a file with it.
// cutShort: XML that breaks off before its end (elements left open, a tag cut), as a copy or a
// download stopped half-way leaves it.
enum Error { ok = 0, unreadable = 1, notXml = 2, notEsi = 3, tooLarge = 4, noDevices = 5, cutShort = 6 };
}  // namespace esi

// Parses a description. language: the LcId preferred for names (1033, 2052); 0 takes the user
// interface's. Returns esi::ok with the devices (possibly none), or the error with an empty file.
int g_ParseEsi(const QByteArray& bytes, tagEsiFile& out, int language = 0);
// Reads and parses a regular file within the caps (esi::tooLarge for a file over kMaxFileBytes).
// seen, when given, receives the stamp of the file read (g_ReadWholeFile).
int g_ReadEsiFile(const QString& path, tagEsiFile& out, int language = 0, tagFileStamp* seen = nullptr);

// "#x1A00" hexadecimal, otherwise decimal (also "0x" hexadecimal); false when it is no number.
bool g_ParseEsiNumber(QStringView text, std::uint32_t& value);
