/*
 * Writes small EDS texts into a temporary folder and loads that folder into a catalogue before
 * each test, so a test starts from known nodes. A test builds its sheet model over the fixture's
 * record, catalogue and environment. Answers to message boxes are scripted through the prompt, and
 * the fake environment stands in for the project and keeps count of what was asked of it. The
 * folder is read when Load is called, so a test that writes a further file loads the folder again.
 */
#pragma once
// What the tests of the older CANopen sheet share: EDS texts of small I/O nodes written from the
// format's rules, the sheet's surroundings, and a fixture with a folder of EDS files and a record.
#include "config/canopen/old/oldmappingmodel.h"
#include "config/canopen/old/oldsheetmodel.h"
#include "extlib/gorlen/projtables.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_strings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace oldsheettest {

// An I/O node: one transmit PDO (8 and 32 bits), one receive PDO (two 16-bit outputs).
inline QByteArray IoEds(const QByteArray& product, const QByteArray& code, const QByteArray& extraRx = {})
{
    // Sub-index 0 holds the number of mapped objects, so it has to agree with the entries that
    // follow: 2 for the built-in pair, 9 when extraRx brings sub-indexes 3 to 9. Any other number
    // of extra entries needs a change here.
    const int rx = extraRx.isEmpty() ? 2 : 9;
    // A mapping value packs index, sub-index and bit length: 0x64010120 is object 6401, sub-index
    // 01, 0x20 = 32 bits.
    QByteArray t = "[DeviceInfo]\nVendorName=Tessaly\nProductName=" + product +
                   "\n[FileInfo]\nDescription=I/O node\nModifiedBy=lab\nModificationDate=01-02-2026\n"
                   "[1000]\nDefaultValue=0x191\n[1018sub1]\nDefaultValue=0x77\n[1018sub2]\nDefaultValue=" + code +
                   "\n[1017]\nDefaultValue=0\n[100C]\nDefaultValue=0\n"
                   "[1400sub1]\nDefaultValue=$NODEID+0x200\n[1800sub1]\nDefaultValue=$NODEID+0x180\n"
                   "[1800sub2]\nDefaultValue=255\n"
                   "[1A00]\n[1A00sub0]\nDefaultValue=2\n[1A00sub1]\nDefaultValue=0x60000108\n[1A00sub2]\nDefaultValue=0x64010120\n"
                   "[1600]\n[1600sub0]\nDefaultValue=" + QByteArray::number(rx) +
                   "\n[1600sub1]\nDefaultValue=0x62000110\n[1600sub2]\nDefaultValue=0x62000210\n" + extraRx +
                   "[6000sub1]\nParameterName=Inputs 1-8\n[6401sub1]\nParameterName=Counter\n"
                   "[6200sub1]\nParameterName=Output word 1\n[6200sub2]\nParameterName=Output word 2\n";
    return t;
}

class FakeOldEnv : public IOldCanOpenEnv {
public:
    // Valid addresses are D0 to D7999; -1 and 8000 are the nearest refused ones.
    bool DExists(int n) override { return n >= 0 && n < 8000; }
    CGVTList* GlobalTable() override { return &list; }
    // The path is filled in and the call counted even when saveWorks is false, so a test of a
    // failing save can still check both.
    bool SaveGlobalTable(QString& path) override
    {
        path = QStringLiteral("/p/global.gvt");
        ++saves;
        return saveWorks;
    }
    void SetModified() override { modified = true; }
    CGVTList list;
    bool saveWorks = true;
    int saves = 0;
    bool modified = false;
};

class OldSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
        Write("io.eds", IoEds("IO-8", "0x10"));
        QByteArray nine;
        // Seven 8-bit entries: s = 3 gives 0x62000308. With the two 16-bit outputs the PDO maps 32
        // + 56 = 88 bits, more than the 64 bits of a CAN frame. The text is built from one digit,
        // so s must stay below 10.
        for (int s = 3; s <= 9; ++s)
            nine += "[1600sub" + QByteArray::number(s) + "]\nDefaultValue=0x62000" + QByteArray::number(s) + "08\n";
        Write("big.eds", IoEds("IO-BIG", "0x11", nine));
        catalogue.Load({dir.path()});
    }
    // ASSERT_TRUE returns from the function it stands in, so this has to stay void. The file is
    // closed when f goes out of scope, and the bytes are on disk before a following Load.
    void Write(const char* name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir dir;
    QTemporaryDir imports;
    COldEdsCatalogue catalogue;
    FakeOldEnv env;
    CScopedScriptedPrompt prompt;
    CCommCanOpen record;
};

// Vendor 0x77 is the same as in the other texts, but product code 0x12 keeps this node distinct
// from 0x10 and 0x11. Its objects vary AccessType (rw, rww, ro, wo, const) and PDOMapping, so that
// a test can tell which combinations are offered in which direction.
inline QByteArray RwEds()
{
    return "[DeviceInfo]\nProductName=IO-RW\n[1000]\nDefaultValue=0x191\n[1018sub1]\nDefaultValue=0x77\n"
           "[1018sub2]\nDefaultValue=0x12\n[1400sub2]\nAccessType=rw\n[1600]\nParameterName=RPDO 1 mapping\n[1600sub0]\nDefaultValue=2\nAccessType=rw\n"
           "[1600sub1]\nDefaultValue=0x62000110\n[1600sub2]\nDefaultValue=0x62000210\n"
           "[6000]\n[6200]\n[6401]\n[6000sub1]\nParameterName=Inputs\nDataType=0x0005\nAccessType=rw\nPDOMapping=1\n"
           "[6200sub1]\nParameterName=Out 1\nDataType=0x0006\nAccessType=rw\nPDOMapping=1\n"
           "[6200sub2]\nParameterName=Out 2\nDataType=0x0006\nAccessType=rww\nPDOMapping=1\n"
           "[6401sub1]\nParameterName=Counter\nDataType=0x0007\nAccessType=ro\nPDOMapping=1\n"
           "[6402]\nParameterName=Real\nDataType=0x0008\nAccessType=wo\nPDOMapping=1\n"
           "[6403]\nParameterName=Hidden\nDataType=0x0007\nAccessType=rw\nPDOMapping=0\n"
           "[6404]\nParameterName=Rated\nDataType=0x0006\nAccessType=const\nPDOMapping=1\n";
}

// The sections the mapping page offers for receive PDOs and for transmit PDOs; the page is left on
// the receive side.
inline std::pair<QStringList, QStringList> OfferedSections(COldMappingModel& map)
{
    std::pair<QStringList, QStringList> out;
    // AvailableObjects takes no direction, so the side has to be set before each reading.
    for (bool receive : {true, false}) {
        map.SetReceive(receive);
        for (const auto& a : map.AvailableObjects())
            (receive ? out.first : out.second) << a.strSection;
    }
    map.SetReceive(true);
    return out;
}

}  // namespace oldsheettest
