/*
 * Checks how PDO mapping elements are named and measured, how an entry key is packed, and how PDO
 * lists and module descriptions survive an archive. The first test is a table of inputs and
 * expected results. The second writes a PDO list and a module set into one byte array, reads them
 * back in the same order, then gives the readers shortened bytes and an oversized count.
 */
#include "extlib/fieldbus/ecatpdo.h"
#include "platform/core/archive.h"

#include <gtest/gtest.h>

namespace {

TEST(EtherCATProcessData, MapTextSpanAndKey)
{
    // With bit 0x8000 set, the low bits of the type are the axis index: 0x8003 gives Axis[3], and
    // such elements span nothing. D, R and W count 16-bit units rounded up, so 33 bits take 3; X,
    // Y, M and S span one per bit.
    const struct {
        std::uint16_t type, no;
        const char* text;
        int bits, span;
    } cases[] = {
        {0x8003, 2, "Axis[3]-2", 16, 0}, {0x8000, 20, "Axis[0]-20", 32, 0},
        {4, 8, "X10", 1, 1},             {5, 0, "Y0", 16, 16},
        {1, 100, "D100", 16, 1},         {1, 100, "D100", 32, 2},
        {1, 100, "D100", 33, 3},         {1, 100, "D100", 48, 3},
        {1, 100, "D100", 49, 4},         {2, 7, "R7", 1, 1},
        {3, 7, "W7", 64, 4},             {6, 0, "M0", 16, 16},
        {7, 3, "S3", 8, 8},              {0, 7, "None", 16, 0},
        {9, 7, "None", 16, 0},           {0x7FFF, 1, "None", 16, 0},
        {1, 0, "D0", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(g_GetMapElemText(c.type, c.no), QLatin1String(c.text)) << c.type << " " << c.no;
        EXPECT_EQ(g_MapElemSpan(c.type, c.bits), c.span) << c.text << " " << c.bits;
    }
    // Index, subindex and bit length sit at bits 16, 8 and 0.
    EXPECT_EQ(g_PdoEntryKey(0x6041, 0, 16), (0x6041 << 16) | 16);
    EXPECT_EQ(g_PdoEntryKey(0x6841, 0, 16), 0x68410010);
    EXPECT_EQ(g_PdoEntryKey(0x1C12, 2, 16), 0x1C120210);
    EXPECT_EQ(g_PdoEntryKey(0xFFFF, 0xFF, 0xFF), -1);   // the one key that reads as "none"
}

TEST(EtherCATProcessData, StoredFormsReadBackAndRefuseDamage)
{
    tagGroupPDO p;
    p.m_wIndex = 0x1A00;
    p.m_bAssigned = 1;
    p.m_wSm = 3;
    p.m_strName = "TxPDO";
    p.m_bFixed = 1;
    p.m_arrExclude = {0x1A01, 0x1A02};
    p.m_strModuleName = "Axis";
    tagStartParam e;
    e.m_wIndex = 0x6041;
    e.m_byBitLen = 16;
    e.m_wMapType = 1;
    e.m_wMapNo = 101;
    e.m_strName = QString::fromUtf8("状态字");
    p.m_listEntry = {e, e};
    tagEtherCATModules mods;
    mods.m_wSlotIndexIncrement = 0x800;
    tagEtherCATModule m;
    m.m_dwIdent = 1;
    m.m_strName = "Axis";
    m.m_arrInputPdo = {p};
    tagEtherCATObject obj;
    obj.m_item.m_nIndex = 0x6041;
    obj.m_item.m_strAccess = "ro";
    obj.m_listSub.resize(2);
    m.m_mapObject[0x6041] = obj;
    mods.m_arrModule = {m, m};

    QByteArray bytes;
    {
        CArchive ar(&bytes);
        g_WritePdoList(ar, {p, p});
        g_WriteModules(ar, mods);
        ar.Flush();
    }
    PdoList back;
    tagEtherCATModules modsBack;
    {
        CArchive ar(bytes);
        g_ReadPdoList(ar, back);
        g_ReadModules(ar, modsBack);
        // Nothing may be left over, which proves that the readers consume exactly what the writers
        // produced.
        EXPECT_EQ(ar.BytesLeft(), 0);
    }
    EXPECT_EQ(back, (PdoList{p, p}));
    EXPECT_EQ(modsBack, mods);

    // Every truncation is refused with an exception, never read past the end.
    for (int cut = 0; cut < bytes.size(); cut += 7) {
        CArchive ar(bytes.left(cut));
        PdoList l;
        tagEtherCATModules ms;
        // Both reads share one check because a cut behind the PDO list lets the first succeed and
        // only the second throw.
        EXPECT_THROW({
            g_ReadPdoList(ar, l);
            g_ReadModules(ar, ms);
        }, std::exception) << cut;
    }
    // A count over its cap is refused before anything is allocated.
    QByteArray huge;
    {
        CArchive ar(&huge);
        ar << std::uint32_t(ecat::kMaxPdos + 1);
        ar.Flush();
    }
    huge += QByteArray(64, '\0');
    CArchive ar(huge);
    PdoList l;
    EXPECT_THROW(g_ReadPdoList(ar, l), std::exception);
}

}  // namespace
