// The variable and monitor tables as stored: payloads that read back, damaged ones refused,
// uniqueness marks, and the local variable list's limits and addresses.
#include "extlib/gorlen/commtypes.h"
#include "extlib/gorlen/gvtcheck.h"
#include "extlib/gorlen/keyword.h"
#include "extlib/gorlen/projtables.h"
#include "extlib/gorlen/xmlsetting.h"
#include "modelfixture.h"
#include "platform/core/archive.h"
#include <gtest/gtest.h>

TEST(VarTables, GlobalTableRoundTripAndUniqueness)
{
    CGVTList gvt;
    gvt.AddElemToEnd(3);
    gvt.GetItem(0)->SetName("Start");
    gvt.GetItem(0)->SetAddress("X0");
    gvt.GetItem(0)->SetComment(QString::fromUtf8("启动"));
    gvt.GetItem(1)->SetName("start");
    gvt.GetItem(1)->SetAddress("X1");
    gvt.GetItem(2)->SetName("Speed");
    gvt.GetItem(2)->SetAddress("X1");
    gvt.CheckNameUnique();
    gvt.CheckAddressUnique();
    EXPECT_EQ(gvt.GetAt(0).GetCheckResult(), 0x01u);
    EXPECT_EQ(gvt.GetAt(1).GetCheckResult(), 0x11u);
    EXPECT_EQ(gvt.GetAt(2).GetCheckResult(), 0x10u);
    EXPECT_EQ(gvt.FindAddressByName("SPEED"), "X1");
    EXPECT_EQ(gvt.GetCommFromAddr("X0"), QString::fromUtf8("启动"));

    CGVTList back;
    ASSERT_TRUE(back.SetPayload(gvt.Payload()));
    ASSERT_EQ(back.GetCount(), 3);
    EXPECT_EQ(back.GetAt(0).GetComment(), QString::fromUtf8("启动"));
    EXPECT_EQ(back.GetAt(1).GetCheckResult(), 0x11u);
    // A count that the bytes cannot hold is refused and the table stays.
    QByteArray bad;
    {
        CArchive ar(&bad);
        ar.WriteCount(60000);
        ar << QString("x");
    }
    EXPECT_FALSE(back.SetPayload(bad));
    EXPECT_EQ(back.GetCount(), 3);
    EXPECT_FALSE(back.SetPayload(gvt.Payload().left(20)));
    EXPECT_EQ(back.GetCount(), 3);
}

// The one rule of the global table's rows, as a compile asks it: every row the window marks, and
// a named row without an address, is a fault naming its row; an element's comment (an address
// and no name) and an empty row are none. Addresses take their canonical form.
TEST(VarTables, GlobalTableFaultsNameTheirRows)
{
    ModelQueryers nx40("NX40");
    ASSERT_TRUE(nx40.hw);
    CKeyWord keywords;
    QString text;
    ASSERT_TRUE(g_fGetXMLSetting(CKeyWord::nResourceId, text) && keywords.LoadXMLSettingsFromBuffer(text));
    struct Row {
        const char* name;
        const char* address;
        const char* comment;
        quint32 bits;   // the check the window marks the row with
        bool fault;     // the compile refuses the row
    } rows[] = {
        {"start", "x0", "", 0x00, false},
        {"motor", "Y0", "", 0x01, true},            // the name twice
        {"MOTOR", "Y1", "", 0x01, true},
        {"far", "D99999", "", 0x20, true},          // beyond the model's registers
        {"same", "D10", "", 0x10, true},            // the address twice
        {"same2", "d10", "", 0x10, true},
        {"mov", "M0", "", 0x08, true},              // an instruction word
        {"X5", "M1", "", 0x08, true},               // reads as an element
        {"1st", "M2", "", 0x02, true},
        {"nowhere", "", "", 0x00, true},            // a variable without an address
        {"", "M3", "lamp test", 0x00, false},       // an element's comment
        {"", "", "", 0x00, false},                  // the row left to type into
        {"talk", "M4", "0123456789012345678901234567890123456789X", 0x40, true},
    };
    CGVTList table;
    table.AddElemToEnd(int(std::size(rows)));
    for (int i = 0; i < int(std::size(rows)); ++i) {
        table.GetItem(i)->SetName(QString::fromLatin1(rows[i].name));
        table.GetItem(i)->SetAddress(QString::fromLatin1(rows[i].address));
        table.GetItem(i)->SetComment(QString::fromLatin1(rows[i].comment));
    }
    const QVector<gvtcheck::tagRowFault> faults = gvtcheck::Faults(table, &keywords, nx40.hw);
    CGVTList checked = table;
    gvtcheck::CheckAll(checked, &keywords, nx40.hw);
    for (int i = 0; i < int(std::size(rows)); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(checked.GetAt(i).GetCheckResult(), rows[i].bits);
        const auto it = std::find_if(faults.begin(), faults.end(), [i](const gvtcheck::tagRowFault& f) { return f.row == i + 1; });
        ASSERT_EQ(it != faults.end(), rows[i].fault);
        if (it != faults.end()) {
            EXPECT_EQ(it->name, QString::fromLatin1(rows[i].name));
            EXPECT_EQ(it->address, QString::fromLatin1(rows[i].address));
            EXPECT_FALSE(it->why.isEmpty());
        }
    }
    EXPECT_EQ(checked.GetAt(0).GetAddress(), QStringLiteral("X0"));
    // The table itself is left as it was: a compile only reads it.
    EXPECT_EQ(table.GetAt(0).GetAddress(), QStringLiteral("x0"));
    EXPECT_EQ(table.GetAt(1).GetCheckResult(), 0u);
}

TEST(VarTables, MonitorTableKeepsItsRowsAndReadsOlderFiles)
{
    CElemMonData data;
    CElemMonArray* a = data.GetElemMonArray();
    a->AddElem("D100", emGCMDataInt);
    a->AddElemtoEnd(1);
    a->Item(1)->SetElemName("M0");
    a->Item(1)->SetDataTypeStr("BOOL");
    a->Item(1)->SetNewValue("ON");
    a->Item(0)->SetDisplayType(2);
    a->Item(0)->SetErrorFlags(2);
    CElemMonData back;
    ASSERT_TRUE(back.SetPayload(data.Payload()));
    ASSERT_EQ(back.GetElemMonArray()->GetCount(), 2);
    EXPECT_EQ(back.GetElemMonArray()->GetAt(0).GetDisplayType(), 2);
    EXPECT_EQ(back.GetElemMonArray()->GetAt(0).GetErrorFlags(), 2u);
    EXPECT_EQ(back.GetElemMonArray()->GetAt(1).GetNewValue(), "ON");

    // A table written before display formats and new values were kept: names and types only.
    QByteArray old;
    {
        CArchive ar(&old);
        ar.WriteCount(1);
        ar << QString("D7") << quint32(emGCMDataDInt);
    }
    ASSERT_TRUE(back.SetPayload(old));
    ASSERT_EQ(back.GetElemMonArray()->GetCount(), 1);
    EXPECT_EQ(back.GetElemMonArray()->GetAt(0).GetDataTypeStr(), "DINT");
    EXPECT_EQ(back.GetElemMonArray()->GetAt(0).GetDisplayType(), 1);
    // A cut extension is refused.
    EXPECT_FALSE(back.SetPayload(data.Payload().chopped(3)));

    // The watch list reads a bit of a register through its register; a write sends the bit.
    CGVTList gvt;
    gvt.AddElemToEnd(1);
    gvt.GetItem(0)->SetName("Flag");
    gvt.GetItem(0)->SetAddress("D100.3");
    CElemMonItem bit;
    bit.SetElemName("Flag");
    bit.SetDataTypeStr("BOOL");
    bit.SetNewValue("ON");
    CSoftAddrMap watch, write;
    bit.PutIntoBuffer(&watch, &gvt, 0, 1);
    bit.PutIntoBuffer(&write, &gvt, 0, 0);
    EXPECT_NE(watch.Find(CSoftAddrMap::MakeKey(emGCMDataInt, "D100")), nullptr);
    const tagSoftAddr* w = write.Find(CSoftAddrMap::MakeKey(emGCMDataBool, "D100.3"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->strValue, "ON");
}

TEST(VarTables, LocalVariableLimitsAndAddresses)
{
    ModelQueryers nx20("NX20");
    CLVTList l;
    l.AddElemToEnd(4);
    l.GetAt(0)->SetDataTypeStr("BOOL");
    l.GetAt(1)->SetDataTypeStr("DINT");
    l.GetAt(2)->SetDataTypeStr("INT");
    l.GetAt(3)->SetDataTypeStr("BOOL");
    EXPECT_TRUE(l.ReAssignAddress(0, nx20.hw, -1).isEmpty());
    EXPECT_EQ(l.GetAt(0)->GetAddress(), "LM0");
    EXPECT_EQ(l.GetAt(1)->GetAddress(), "V0");
    EXPECT_EQ(l.GetAt(2)->GetAddress(), "V2");
    EXPECT_EQ(l.GetAt(3)->GetAddress(), "LM1");

    // Kinds order IN, IN_OUT, OUT, TEMP.
    l.GetAt(2)->SetIOTypeStr("OUT");
    l.GetAt(3)->SetIOTypeStr("IN");
    l.ReArrange();
    EXPECT_EQ(l.GetAt(0)->GetIOTypeStr(), "IN");
    EXPECT_EQ(l.GetAt(1)->GetIOTypeStr(), "OUT");
    l.ReSetIOTypeToTEMP();
    EXPECT_EQ(l.GetAt(0)->GetIOTypeStr(), "TEMP");

    // 64 variables at most, 16 parameters at most, the last one stays.
    EXPECT_TRUE(l.CanAddLine(60));
    EXPECT_FALSE(l.CanAddLine(61));
    l.AddElemToEnd(60);
    EXPECT_FALSE(l.CanInsertLine(0));
    for (int i = 0; i < 16; ++i)
        l.GetAt(i)->SetIOTypeStr("IN");
    EXPECT_FALSE(l.CanModifyIO(20, "OUT"));
    EXPECT_TRUE(l.CanModifyIO(20, "TEMP"));
    EXPECT_TRUE(l.CanModifyIO(3, "IN_OUT"));  // already a parameter
    CLVTList one;
    one.AddElemToEnd(1);
    EXPECT_FALSE(one.CanDelLine(0));

    CLVTList back;
    ASSERT_TRUE(back.SetPayload(l.Payload()));
    EXPECT_EQ(back.GetCount(), 64);
}

TEST(VarTables, EveryWatchListVersionIsItsOwn)
{
    // The communication library tells lists apart by buffer and version: a buffer made where
    // another one was must not repeat its version.
    CSoftAddrMap map;
    tagSoftAddr r;
    r.strAddr = QStringLiteral("D100");
    r.nDataType = emGCMDataInt;
    map.AddElem(r);
    std::uint32_t first = 0, second = 0;
    {
        CMonitElemBuffer a;
        a.WriteMonitBuf(&map, 0);
        a.GetElemList(&first);
    }
    {
        CMonitElemBuffer b;
        b.WriteMonitBuf(&map, 0);
        b.GetElemList(&second);
    }
    EXPECT_NE(first, second);
}
