/*
 * Stores and loads a device's identity as a flat run of fields followed by its module types; the
 * reader must take the fields in the writer's order, because no field name is stored.
 */
#include "extlib/fieldbus/ecatinfo.h"
#include "platform/core/archive.h"

void g_WriteSlaveInfo(CArchive& ar, const tagEtherCATSlaveInfo& i)
{
    ar << i.m_dwVendorId << i.m_strVendorName << i.m_dwProductCode << i.m_dwRevisionNo << i.m_strName
       << i.m_strCatalogName << i.m_strType << i.m_wProfileNo << i.m_strEsiFile << i.m_strNodeName;
    g_WriteModules(ar, i.m_modules);
}

void g_ReadSlaveInfo(CArchive& ar, tagEtherCATSlaveInfo& i)
{
    ar >> i.m_dwVendorId >> i.m_strVendorName >> i.m_dwProductCode >> i.m_dwRevisionNo >> i.m_strName >>
        i.m_strCatalogName >> i.m_strType >> i.m_wProfileNo >> i.m_strEsiFile >> i.m_strNodeName;
    g_ReadModules(ar, i.m_modules);
}
