#pragma once
// The identity of an EtherCAT device as its description file gives it: the first part of a
// configured slave and of a device description, and an entry of the device library. Assigning an
// identity to the identity part of a slave (a base-class assignment) replaces exactly these fields.
#include "extlib/fieldbus/ecatpdo.h"

struct tagEtherCATSlaveInfo {
    std::uint32_t m_dwVendorId = 0;
    QString m_strVendorName;
    std::uint32_t m_dwProductCode = 0;
    std::uint32_t m_dwRevisionNo = 0;
    QString m_strName;
    QString m_strCatalogName;   // the device's text in the device library
    QString m_strType;
    std::uint16_t m_wProfileNo = 0;
    QString m_strEsiFile;       // file name in the description folder, without folder
    QString m_strNodeName = QStringLiteral("Unknown");
    tagEtherCATModules m_modules;

    bool SameDevice(const tagEtherCATSlaveInfo& other) const
    {
        return m_dwVendorId == other.m_dwVendorId && m_dwProductCode == other.m_dwProductCode;
    }
    bool operator==(const tagEtherCATSlaveInfo&) const = default;
};

void g_WriteSlaveInfo(CArchive& ar, const tagEtherCATSlaveInfo& info);
void g_ReadSlaveInfo(CArchive& ar, tagEtherCATSlaveInfo& info);
