/*
 * Checks the way from the XML of a device description to parsed tagEsiDevice records, and from
 * folders of such files to a library that finds a device by vendor, product and revision. The
 * EsiReader tests parse fixtures or inline XML directly and mostly flatten the result into
 * strings, so one comparison covers many fields. The EsiLibraryTest cases copy fixtures into two
 * temporary folders and ask a CEsiLibrary about them. Parsed files sit in a static cache that
 * library objects share, so it has to be cleared before each of these cases.
 */
#include "extlib/fieldbus/ecattypes.h"
#include "extlib/fieldbus/esilibrary.h"
#include "platform/testing/testpaths.h"
#include "platform/testing/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Uses EXPECT because the ASSERT macros need a function returning void. A failed read is therefore
// recorded, but the caller still gets whatever the parser left in f.
tagEsiFile ReadFixture(const char* name, int language = 1033)
{
    tagEsiFile f;
    EXPECT_EQ(g_ReadEsiFile(g_TestDataPath(QStringLiteral("esi/") + QLatin1String(name)), f, language), esi::ok);
    return f;
}

// Flattens a PDO into one line so that a mismatch shows the whole PDO. Indices and excluded PDOs
// are hexadecimal; sub-indices and bit lengths are decimal, so 6040:0/16 is a 16-bit entry.
QString PdoRow(const tagGroupPDO& p)
{
    QStringList entries;
    for (const auto& e : p.m_listEntry)
        entries << QStringLiteral("%1:%2/%3").arg(e.m_wIndex, 4, 16, QLatin1Char('0')).arg(e.m_bySubIndex).arg(e.m_byBitLen);
    QStringList ex;
    for (auto x : p.m_arrExclude)
        ex << QString::number(x, 16);
    // The three texts go into one arg() call, which fills %5 to %7 in a single pass. Chained calls
    // would take a percent sign and digit inside a PDO name for a placeholder.
    return QStringLiteral("%1 a%2 sm%3 f%4 x[%5] %6 {%7}")
        .arg(p.m_wIndex, 4, 16, QLatin1Char('0'))
        .arg(p.m_bAssigned)
        .arg(p.m_wSm)
        .arg(p.m_bFixed)
        .arg(ex.join(','), p.m_strName, entries.join(' '));
}

TEST(EsiReader, DevicesOfTwoVendorsInOneFile)
{
    const tagEsiFile f = ReadFixture("drives.xml");
    ASSERT_EQ(f.devices.size(), 2u);
    const tagEtherCATSlaveInfo& a = f.devices[0].info;
    EXPECT_EQ(a.m_dwVendorId, 0xAB1u);
    EXPECT_EQ(a.m_strVendorName, "Quillet Drives");
    EXPECT_EQ(a.m_dwProductCode, 0x1001u);
    EXPECT_EQ(a.m_dwRevisionNo, 0x10000u);
    EXPECT_EQ(a.m_strName, "QD-100 Servo Drive");
    // The catalog name equals the plain name here; a revision is added only where devices would
    // otherwise look alike, as TwoRevisionsOfOneDeviceAreToldApart shows.
    EXPECT_EQ(a.m_strCatalogName, "QD-100 Servo Drive");
    EXPECT_EQ(a.m_strType, "QD100");
    EXPECT_EQ(a.m_strNodeName, "QD100");
    EXPECT_EQ(a.m_wProfileNo, 402);
    // Reading does not put the file's name into the identity. Code that makes a slave from a
    // device has to set m_strEsiFile itself.
    EXPECT_TRUE(a.m_strEsiFile.isEmpty());
    const tagEtherCATSlaveInfo& b = f.devices[1].info;
    EXPECT_EQ(b.m_dwVendorId, 2850u);   // decimal
    EXPECT_EQ(b.m_strVendorName, "Other Vendor");
    EXPECT_EQ(b.m_dwProductCode, 0x16u);

    // The names in the language asked for.
    const tagEsiFile zh = ReadFixture("drives.xml", 2052);
    EXPECT_EQ(zh.devices[0].info.m_strVendorName, QString::fromUtf8("奎利驱动"));
    EXPECT_EQ(zh.devices[0].info.m_strName, QString::fromUtf8("QD-100 伺服驱动器"));
}

TEST(EsiReader, PdosDcModesAndStartUpCommands)
{
    // The device is copied, because the tagEsiFile that owns it is a temporary destroyed at the
    // end of this statement. A reference to the element would dangle.
    const tagEsiDevice d = ReadFixture("drives.xml").devices[0];
    QStringList out, in;
    for (const auto& p : d.arrOutputPdo)
        out << PdoRow(p);
    for (const auto& p : d.arrInputPdo)
        in << PdoRow(p);
    // In both directions the first PDO is assigned, with a sync manager of 2 or 3, and the second
    // is unassigned with 0. The two exclude each other, which x[...] shows from both sides.
    EXPECT_EQ(out, QStringList({"1600 a1 sm2 f1 x[1601] RxPDO 1 {6040:0/16 607a:0/32}",
                                "1601 a0 sm0 f0 x[1600] RxPDO 2 {6040:0/16 6060:0/8}"}));
    EXPECT_EQ(in, QStringList({"1a00 a1 sm3 f1 x[1a01] TxPDO 1 {6041:0/16 6064:0/32}",
                               "1a01 a0 sm0 f0 x[1a00] TxPDO 2 {6041:0/16}"}));
    QStringList modes;
    for (const auto& m : d.dcModes)
        modes << m.Text();
    EXPECT_EQ(modes, QStringList({"FreeRun: Free run 0x0000", "SM: SM-Synchron 0x0000", "DC: DC-Synchron 0x0300"}));
    // Index 2 is the DC mode, the last of the three in file order. A new slave takes its clock
    // settings from the first mode, so the order has to survive parsing.
    EXPECT_EQ(d.dcModes[2].nSync0Factor, 1);
    EXPECT_EQ(d.dcModes[2].dwSync0Shift, 10u);
    ASSERT_EQ(d.initCmds.size(), 1u);
    EXPECT_EQ(d.initCmds[0].m_wIndex, 0x6060);
    EXPECT_EQ(d.initCmds[0].m_dwValue, 8u);
    EXPECT_EQ(d.initCmds[0].m_byBitLen, 8);
    EXPECT_EQ(d.initCmds[0].m_strName, "Cyclic position mode");
    EXPECT_EQ(d.initCmds[0].m_strDataType, "SINT");
    EXPECT_FALSE(d.bModular);

    // Fixed PDOs of the second vendor's block, with a gap entry.
    const tagEsiDevice io = ReadFixture("drives.xml").devices[1];
    // The gap is kept as an entry with index 0: 1 output bit + 7 filler bits = 8. Dropping it
    // would shift whatever is mapped behind it. The at() call throws on an empty list, which fails
    // the test cleanly.
    EXPECT_EQ(PdoRow(io.arrOutputPdo.at(0)), "1600 a1 sm2 f1 x[] Outputs {7000:1/1 0000:0/7}");
    EXPECT_TRUE(io.dcModes.empty());
}

TEST(EsiReader, DictionaryAsATable)
{
    const tagEsiDevice d = ReadFixture("drives.xml").devices[0];
    QStringList rows;
    // The rows are compared in order, so the test also relies on the map being walked by ascending
    // index.
    for (const auto& [index, obj] : d.mapObject) {
        auto row = [&](const tagEtherCATItem& it) {
            rows << QStringLiteral("%1:%2 %3 %4b %5 %6 map=%7 def=%8")
                        .arg(it.m_nIndex, 4, 16, QLatin1Char('0'))
                        .arg(it.m_nSubIndex)
                        .arg(it.m_strName)
                        .arg(it.m_nBitLen)
                        .arg(it.m_strDataType, it.m_strAccess, it.m_strPdoMapping)
                        .arg(it.m_nDefault);
        };
        // The object's own row comes first, then its sub-items, so 1c12:0 appears twice: once as
        // the whole object of 48 bits and once as sub-index 0 of 8 bits. An object without
        // sub-items gives a single row.
        row(obj.m_item);
        for (const auto& s : obj.m_listSub)
            row(s);
    }
    // Defaults print in decimal whatever the file's notation: 5632 is 0x1600, the PDO that
    // sub-index 1 of 0x1C12 assigns.
    EXPECT_EQ(rows, QStringList({
                        "1c12:0 RxPDO assign 48b DT1C12  map= def=0",
                        "1c12:0 SubIndex 000 8b USINT rw map= def=1",
                        "1c12:1 SubIndex 001 16b UINT rw map= def=5632",
                        "1c12:2 SubIndex 002 16b UINT rw map= def=0",
                        "6040:0 Controlword 16b UINT rw map=R def=0",
                        "6041:0 Statusword 16b UINT ro map=T def=0",
                        "6060:0 Modes of operation 8b SINT rw map=R def=8",
                        "6064:0 Position actual value 32b DINT ro map=T def=0",
                        "607a:0 Target position 32b DINT rw map=RT def=16",
                    }));
    const tagEtherCATObject& assign = d.mapObject.at(0x1C12);
    EXPECT_EQ(assign.m_item.m_nObjectCode, 9u);
    EXPECT_EQ(assign.Find(2)->m_strName, "SubIndex 002");
    // Find gives null for a sub-index the object lacks, so callers have to test the result before
    // using it.
    EXPECT_EQ(assign.Find(3), nullptr);
    EXPECT_TRUE(d.mapObject.at(0x6041).m_item.IsReadOnly());
    // The argument picks the direction. 0x6041 has map=T and passes for true but not for false;
    // 0x607A has map=RT and so passes for false as well.
    EXPECT_TRUE(d.mapObject.at(0x6041).m_item.IsMappable(true));
    EXPECT_FALSE(d.mapObject.at(0x6041).m_item.IsMappable(false));
    EXPECT_TRUE(d.mapObject.at(0x607A).m_item.IsMappable(false));
}

// A type the file names on top of another comes down to the basic type through its DataType
// entries (a chain, a record's member, an array's element, a PDO entry); a name that comes down to
// none, or a loop of names, stays as the file writes it.
TEST(EsiReader, TypesOfTheFileComeDownToTheirBasicType)
{
    const QByteArray xml = R"(<EtherCATInfo><Vendor><Id>1</Id></Vendor><Descriptions><Devices><Device>
      <Type ProductCode="1" RevisionNo="1">T</Type>
      <Profile><Dictionary>
        <DataTypes>
          <DataType><Name>USINT</Name><BitSize>8</BitSize></DataType>
          <DataType><Name>DT_TEMP</Name><BaseType>REAL</BaseType><BitSize>32</BitSize></DataType>
          <DataType><Name>DT_LIMIT</Name><BaseType>DT_TEMP</BaseType><BitSize>32</BitSize></DataType>
          <DataType><Name>DT_A</Name><BaseType>DT_B</BaseType><BitSize>16</BitSize></DataType>
          <DataType><Name>DT_B</Name><BaseType>DT_A</BaseType><BitSize>16</BitSize></DataType>
          <DataType><Name>DT_ARR</Name><BaseType>DT_TEMP</BaseType><BitSize>64</BitSize><ArrayInfo><LBound>1</LBound><Elements>2</Elements></ArrayInfo></DataType>
          <DataType><Name>DT_REC</Name><BitSize>80</BitSize>
            <SubItem><SubIdx>0</SubIdx><Name>Count</Name><Type>USINT</Type><BitSize>8</BitSize></SubItem>
            <SubItem><SubIdx>1</SubIdx><Name>Limit</Name><Type>DT_LIMIT</Type><BitSize>32</BitSize></SubItem>
            <SubItem><Name>Elements</Name><Type>DT_ARR</Type><BitSize>64</BitSize></SubItem>
          </DataType>
        </DataTypes>
        <Objects>
          <Object><Index>#x8000</Index><Name>a</Name><Type>DT_LIMIT</Type><BitSize>32</BitSize></Object>
          <Object><Index>#x8001</Index><Name>b</Name><Type>DT_A</Type><BitSize>16</BitSize></Object>
          <Object><Index>#x8002</Index><Name>c</Name><Type>REAL32</Type><BitSize>32</BitSize></Object>
          <Object><Index>#x8003</Index><Name>d</Name><Type>DT_REC</Type><BitSize>80</BitSize></Object>
        </Objects>
      </Dictionary></Profile>
      <RxPdo><Index>#x1600</Index><Entry><Index>#x8000</Index><SubIndex>0</SubIndex><BitLen>32</BitLen><DataType>DT_LIMIT</DataType></Entry></RxPdo>
    </Device></Devices></Descriptions></EtherCATInfo>)";
    // Parsing from memory takes the same route to devices as a file does, so the small dictionary
    // above can hold exactly the type chains under test.
    tagEsiFile f;
    ASSERT_EQ(g_ParseEsi(xml, f, 1033), esi::ok);
    ASSERT_EQ(f.devices.size(), 1u);
    const EtherCATObjectMap& m = f.devices[0].mapObject;
    // Two steps are needed here: DT_LIMIT is based on DT_TEMP, which is based on REAL.
    EXPECT_EQ(m.at(0x8000).m_item.m_strDataType, "REAL");
    // DT_A and DT_B name each other. The resolver has to notice the loop and end, and it gives
    // back the name it started from, not the last one it reached.
    EXPECT_EQ(m.at(0x8001).m_item.m_strDataType, "DT_A");
    // REAL32 has no DataType entry, so there is nothing to follow and the name stays.
    EXPECT_EQ(m.at(0x8002).m_item.m_strDataType, "REAL32");
    QStringList subs;
    for (const tagEtherCATItem& s : m.at(0x8003).m_listSub)
        subs << QStringLiteral("%1 %2").arg(s.m_nSubIndex).arg(s.m_strDataType);
    // The member Elements has no SubIdx of its own. Its array of 2 elements takes the sub-indices
    // after Limit, which is 1, and so becomes rows 2 and 3, both with the element type DT_TEMP
    // brought down to REAL.
    EXPECT_EQ(subs, (QStringList{"0 USINT", "1 REAL", "2 REAL", "3 REAL"}));
    EXPECT_EQ(f.devices[0].arrOutputPdo.at(0).m_listEntry.at(0).m_strDataType, "REAL");
    // A space or an underscore before the width and the case of the letters do not matter. A name
    // that matches no type, here one with a length in parentheses, gives 0.
    EXPECT_EQ(ecat::TypeCode(u"Integer 64"), 0x15);
    EXPECT_EQ(ecat::TypeCode(u"unsigned_32"), 0x07);
    EXPECT_EQ(ecat::TypeCode(u"STRING(8)"), 0);
}

TEST(EsiReader, ModularDeviceAndItsSlots)
{
    const tagEsiDevice d = ReadFixture("modular.xml").devices.at(0);
    EXPECT_TRUE(d.bModular);
    // One module identity per slot: slots 0 and 1 start with module 1, and the 0 leaves slot 2
    // empty.
    EXPECT_EQ(d.arrDefaultSlotIdent, (std::vector<std::uint32_t>{1, 1, 0}));
    const tagEtherCATModules& mods = d.info.m_modules;
    // Slot n moves a module's objects by n * 0x800 and its PDOs by n * 0x10. In slot 1 object
    // 0x6041 becomes 0x6841 and PDO 0x1A00 becomes 0x1A10.
    EXPECT_EQ(mods.m_wSlotIndexIncrement, 0x800);
    EXPECT_EQ(mods.m_wSlotPdoIncrement, 0x10);
    ASSERT_EQ(mods.m_arrModule.size(), 2u);
    // A slot's module is named for its slot, and its PDOs after it.
    EXPECT_EQ(mods.GetModuleName(2, 0), "IO (1)");
    // Slots count from 0 in the call and from 1 in the name, so slot 2 reads "IO (3)". An unknown
    // module or a negative slot gives an empty name.
    EXPECT_EQ(mods.GetModuleName(2, 2), "IO (3)");
    EXPECT_TRUE(mods.GetModuleName(7, 0).isEmpty());
    EXPECT_TRUE(mods.GetModuleName(2, -1).isEmpty());

    tagEtherCATModule m;
    ASSERT_TRUE(mods.GetModuleData(1, 1, m));
    EXPECT_EQ(PdoRow(m.m_arrInputPdo.at(0)), "1a10 a1 sm3 f1 x[] Axis inputs {6841:0/16 6864:0/32}");
    EXPECT_EQ(m.m_arrInputPdo[0].m_strModuleName, "Axis (2)");
    // The key packs index, sub-index and bit length into 32 bits: 0x6841 in the upper half, 0 in
    // the next byte and 16 = 0x10 in the lowest.
    EXPECT_EQ(m.m_arrInputPdo[0].m_listEntry[0].Key(), std::int32_t(0x68410010));
    EXPECT_EQ(m.m_mapObject.count(0x6841), 1u);
    // m still holds the data of slot 1. GetModuleData has to replace it, not append to it, or the
    // first output PDO would still be the one placed for slot 1 instead of 0x1600.
    ASSERT_TRUE(mods.GetModuleData(1, 0, m));
    EXPECT_EQ(m.m_arrOutputPdo.at(0).m_wIndex, 0x1600);
    EXPECT_FALSE(mods.GetModuleData(9, 0, m));
}

TEST(EsiReader, NumbersAndRefusedFiles)
{
    // Hexadecimal takes either prefix in either case, and blanks around a number are ignored. A
    // minus sign wraps, so -1 is 0xFFFFFFFF. Trailing letters, an empty text, a bare prefix and
    // 2^32, one more than 32 bits hold, are refused.
    const struct {
        const char* text;
        bool ok;
        std::uint32_t value;
    } numbers[] = {{"#x1A", true, 26}, {"#X1a", true, 26}, {"0x1A", true, 26}, {"12", true, 12},
                   {" 7 ", true, 7},   {"-1", true, 0xFFFFFFFF}, {"12abc", false, 0}, {"", false, 0},
                   {"#x", false, 0},   {"#x100000000", false, 0}};
    for (const auto& n : numbers) {
        std::uint32_t v = 0;
        EXPECT_EQ(g_ParseEsiNumber(QString::fromLatin1(n.text), v), n.ok) << n.text;
        // The value is compared on success only, so nothing is promised here about the output of a
        // refused number.
        if (n.ok) {
            EXPECT_EQ(v, n.value) << n.text;
        }
    }

    tagEsiFile f;
    EXPECT_EQ(g_ReadEsiFile(g_TestDataPath("esi/broken.xml"), f), esi::notXml);
    {
        // A description that breaks off (a copy or download stopped half-way) is told as cut
        // short, wherever it stops; markup broken in its middle is no XML.
        QFile whole(g_TestDataPath("esi/drives.xml"));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        const QByteArray bom = "\xEF\xBB\xBF";
        // The cuts fall in the middle of the file, before a closing tag, inside the tag "<Obj",
        // before the root's closing tag with blank lines after it, and behind a byte order mark.
        // The last three cases are complete but wrong texts and must not be reported as cut short.
        const struct {
            QByteArray text;
            int error;
        } cases[] = {
            {bytes.left(bytes.size() / 2), esi::cutShort},
            {bytes.left(bytes.indexOf("</Device>")), esi::cutShort},
            {bytes.left(bytes.indexOf("<Object>") + 4), esi::cutShort},
            {bytes.left(bytes.lastIndexOf("</EtherCATInfo>")) + "\n\n", esi::cutShort},
            {bom + bytes.left(bytes.size() - 30), esi::cutShort},
            {"<a><b></a><c/>", esi::notXml},
            {"plain text that ends in >", esi::notXml},
            {"<?xml version=\"1.0\"?><Other/>", esi::notEsi},
        };
        for (const auto& c : cases) {
            // The tail names the case in a failure, since the cut fixtures begin alike and differ
            // in where they end.
            SCOPED_TRACE(c.text.right(40).toStdString());
            EXPECT_EQ(g_ParseEsi(c.text, f), c.error);
            // Before the cut at the root's closing tag both devices are already complete, yet none
            // may be handed out: a refused text leaves the list empty.
            EXPECT_TRUE(f.devices.empty());
        }
    }
    EXPECT_EQ(g_ReadEsiFile(g_TestDataPath("esi/notesi.xml"), f), esi::notEsi);
    EXPECT_EQ(g_ReadEsiFile(g_TestDataPath("esi/missing.xml"), f), esi::unreadable);
    EXPECT_EQ(g_ReadEsiFile(g_TestDataPath("esi"), f), esi::unreadable);   // a folder
    // One byte over the limit. Blanks alone are no XML either, so this result shows that the size
    // is judged ahead of the content.
    EXPECT_EQ(g_ParseEsi(QByteArray(esi::kMaxFileBytes + 1, ' '), f), esi::tooLarge);
    EXPECT_TRUE(f.devices.empty());
    {
        // A file over the cap is told as too large, not as unreadable (a sparse file: no bytes written).
        QTemporaryDir big;
        QFile huge(big.filePath(QStringLiteral("huge.xml")));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(esi::kMaxFileBytes + 1));
        huge.close();
        EXPECT_EQ(g_ReadEsiFile(huge.fileName(), f), esi::tooLarge);
    }

    // Entities are neither expanded nor fetched: the text stays as written.
    const QByteArray entities = R"(<?xml version="1.0"?>
<!DOCTYPE EtherCATInfo [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">
<!ENTITY ext SYSTEM "file:///etc/passwd">]>
<EtherCATInfo><Vendor><Id>1</Id><Name>&b;&ext;</Name></Vendor><Descriptions><Devices>
<Device><Type ProductCode="1" RevisionNo="1">T</Type><Name>N</Name></Device></Devices></Descriptions></EtherCATInfo>)";
    ASSERT_EQ(g_ParseEsi(entities, f), esi::ok);
    // Expanded, &b; would become 10 * 10 = 100 letters and &ext; the content of a local file. Both
    // references stay as text, and the document type in front does not make the description
    // unreadable.
    EXPECT_EQ(f.devices.at(0).info.m_strVendorName, "&b;&ext;");

    // More devices than the cap: refused, not cut.
    QByteArray many = "<EtherCATInfo><Descriptions><Devices>";
    // The loop runs to kMaxDevices inclusive and so writes one device more than the cap.
    for (int i = 0; i <= esi::kMaxDevices; ++i)
        many += "<Device><Type ProductCode=\"1\">T</Type></Device>";
    many += "</Devices></Descriptions></EtherCATInfo>";
    EXPECT_EQ(g_ParseEsi(many, f), esi::tooLarge);
}

// Gives each test two empty folders, one for the user's files and one for the shipped ones. The
// order in which a test passes them to CEsiLibrary decides which is searched first.
class EsiLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The cache outlives a single library object. Without this call, files parsed by an
        // earlier test in the same process would upset the parse counts expected below.
        CEsiLibrary::ClearCache();
        ASSERT_TRUE(QDir().mkpath(m_user.path()));
        ASSERT_TRUE(QDir().mkpath(m_shipped.path()));
    }
    // Tests work on copies, so they can change or delete them freely. QFile::copy does not
    // overwrite, so a name can be used once per folder. A failed ASSERT leaves only this helper,
    // not the test that called it.
    void Copy(const char* fixture, const QTemporaryDir& dir, const QString& name)
    {
        ASSERT_TRUE(QFile::copy(g_TestDataPath(QStringLiteral("esi/") + QLatin1String(fixture)), dir.filePath(name)));
    }
    QTemporaryDir m_user, m_shipped;
};

TEST_F(EsiLibraryTest, FilesInCaseInsensitiveOrderUserFolderFirst)
{
    Copy("drives.xml", m_shipped, "b.xml");
    Copy("drives.xml", m_shipped, "A.xml");
    Copy("modular.xml", m_shipped, "c.XML");
    Copy("broken.xml", m_shipped, "0broken.xml");
    Copy("drives.xml", m_user, "z.xml");
    CEsiLibrary lib({m_user.path(), m_shipped.path()}, 1033);
    QStringList names;
    // The mark "!" stands for a listed file without parsed content: a file that cannot be read
    // stays visible in the list but describes no device.
    for (const auto& f : lib.Files())
        names << f.strName + (f.file ? "" : "!");
    // Folder order comes before name order, which is why z.xml precedes 0broken.xml. The extension
    // counts in either case, as c.XML shows.
    EXPECT_EQ(names, QStringList({"z.xml", "0broken.xml!", "A.xml", "b.xml", "c.XML"}));

    // The first file describing the device wins, the user's before the shipped ones.
    QString file;
    // A.xml and b.xml describe this device too, but z.xml lies in the folder given first.
    ASSERT_NE(lib.FindDevice(0xAB1, 0x1001, &file), nullptr);
    EXPECT_EQ(file, "z.xml");
    ASSERT_NE(lib.FindDevice(0xAB1, 0x2002, &file), nullptr);
    EXPECT_EQ(file, "c.XML");
    EXPECT_EQ(lib.FindDevice(0xAB1, 0x9999), nullptr);

    const struct {
        const char* name;
        bool found;
    } names2[] = {{"A.xml", true}, {"a.xml", false}, {"../A.xml", false}, {"x/A.xml", false},
                  {"0broken.xml", false}, {"", false}};
    // FindFile wants the exact name, case included, without any path. The broken file is in the
    // list, yet asking for it gives null because it has no content to return.
    for (const auto& n : names2)
        EXPECT_EQ(lib.FindFile(QString::fromUtf8(n.name)) != nullptr, n.found) << n.name;
    // DeviceInFile looks in the named file alone. The vendor and the product must both match, so
    // 0x17 finds nothing although the vendor is there.
    EXPECT_NE(lib.DeviceInFile("b.xml", 2850, 0x16), nullptr);
    EXPECT_EQ(lib.DeviceInFile("b.xml", 2850, 0x17), nullptr);
}

TEST_F(EsiLibraryTest, TwoRevisionsOfOneDeviceAreToldApart)
{
    const tagEsiFile f = ReadFixture("traits.xml");
    ASSERT_EQ(f.devices.size(), 2u);
    // Both devices carry the same name, so the catalog name adds the revision. The plain m_strName
    // stays as the file has it.
    EXPECT_EQ(f.devices[0].info.m_strCatalogName, "Traits Drive (Rev 0x00010000)");
    EXPECT_EQ(f.devices[1].info.m_strCatalogName, "Traits Drive (Rev 0x00020000)");
    EXPECT_EQ(f.devices[1].info.m_strName, "Traits Drive");
    // One type and one name: the slave names in the trees differ by the revision.
    EXPECT_EQ(f.devices[0].info.m_strNodeName, "TE402 (Rev 0x00010000)");
    EXPECT_EQ(f.devices[1].info.m_strNodeName, "TE402 (Rev 0x00020000)");
    // One type, two names ("Beta", "Beta r2"): each slave is named by its device.
    QFile fixture(g_TestDataPath(QStringLiteral("esi/traits.xml")));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    QByteArray two = fixture.readAll();
    two.replace("<Name>Traits Drive</Name>", "<Name>Beta</Name>");
    const qsizetype last = two.lastIndexOf("<Name>Beta</Name>");
    // 17 is the length of "<Name>Beta</Name>": 6 + 4 + 7. The last occurrence belongs to the
    // second device, so only that one is renamed.
    two.replace(last, 17, "<Name>Beta r2</Name>");
    tagEsiFile named;
    ASSERT_EQ(g_ParseEsi(two, named, 1033), esi::ok);
    ASSERT_EQ(named.devices.size(), 2u);
    EXPECT_EQ(named.devices[0].info.m_strNodeName, "Beta");
    EXPECT_EQ(named.devices[1].info.m_strNodeName, "Beta r2");
    // A slave of the second revision finds its own device again, in the file and by identity.
    Copy("traits.xml", m_shipped, "traits.xml");
    CEsiLibrary lib({m_shipped.path()}, 1033);
    const tagEsiDevice* second = lib.DeviceInFile("traits.xml", 2590, 0x1402, 0x20000);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->arrInputPdo.size(), 2u);
    // Without a revision the first device of that product is returned. An unknown revision such as
    // 0x30000 falls back to it as well instead of giving null, so a caller that needs the exact
    // revision has to compare m_dwRevisionNo itself.
    EXPECT_EQ(lib.DeviceInFile("traits.xml", 2590, 0x1402)->info.m_dwRevisionNo, 0x10000u);
    EXPECT_EQ(lib.DeviceInFile("traits.xml", 2590, 0x1402, 0x30000)->info.m_dwRevisionNo, 0x10000u);
    // The pointers are compared, not the contents: both lookups lead to the same device object
    // held by the library.
    EXPECT_EQ(lib.FindDevice(2590, 0x1402, nullptr, 0x20000), second);
}

TEST(EsiReader, InfoItemsBelongToTheEntriesOfTheirNamesAndPaddingIsNoEntry)
{
    const tagEsiDevice d = ReadFixture("traits.xml").devices[0];
    const auto it = d.mapObject.find(0x7010);
    // Must be fatal, since the iterator is dereferenced next.
    ASSERT_NE(it, d.mapObject.end());
    QStringList subs;
    for (const tagEtherCATItem& s : it->second.m_listSub)
        subs << QStringLiteral("%1 %2 %3 %4").arg(s.m_nSubIndex).arg(s.m_strName).arg(s.m_nBitLen).arg(s.m_nDefault);
    // The columns are sub-index, name, bit length and default. A padding item counted as an entry
    // would add a row, and defaults handed out by position instead of by name could land on the
    // wrong entry.
    EXPECT_EQ(subs, QStringList({"0 SubIndex 000 8 2", "1 EnableBit 1 1", "2 Value 16 5"}));
}

TEST_F(EsiLibraryTest, UnchangedFilesAreNotParsedAgain)
{
    Copy("drives.xml", m_shipped, "a.xml");
    Copy("modular.xml", m_shipped, "b.xml");
    CEsiLibrary lib({m_shipped.path()}, 1033);
    // The constructor reads the folder by itself, one parse per file. The second library and its
    // Refresh find both files in the shared cache, so the count stays at 2.
    EXPECT_EQ(CEsiLibrary::CacheParses(), 2);
    CEsiLibrary again({m_shipped.path()}, 1033);
    again.Refresh();
    EXPECT_EQ(CEsiLibrary::CacheParses(), 2);

    // A changed file is read again; a removed one leaves the list.
    QFile f(m_shipped.filePath("a.xml"));
    ASSERT_TRUE(f.open(QIODevice::Append));
    // A comment after the root element is still well-formed XML. The file changes in size and
    // content but keeps its two devices.
    f.write("\n<!-- changed -->\n");
    f.close();
    QFile::remove(m_shipped.filePath("b.xml"));
    again.Refresh();
    // Only the changed file is parsed, 2 + 1 = 3. Dropping the removed one costs no parse.
    EXPECT_EQ(CEsiLibrary::CacheParses(), 3);
    ASSERT_EQ(again.Files().size(), 1u);
    EXPECT_EQ(again.Files()[0].file->devices.size(), 2u);

    // A rewrite in place of the same size whose modification time is set back, as an editor or a
    // copy that keeps times leaves it: the library shows what the file says now.
    const QByteArray path = QFile::encodeName(m_shipped.filePath("a.xml"));
    struct stat before {};
    ASSERT_EQ(::stat(path.constData(), &before), 0);
    QByteArray bytes;
    {
        QFile in(m_shipped.filePath("a.xml"));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        bytes = in.readAll();
    }
    ASSERT_TRUE(bytes.contains("#x607A"));
    // Both texts have six characters, so the size of the file stays the same.
    bytes.replace("#x607A", "#x60FF");
    {
        QFile out(m_shipped.filePath("a.xml"));
        // ReadWrite opens the file without truncating it, and the bytes are written over the old
        // ones. The block closes the file before the times are set back; a later flush would move
        // the modification time again.
        ASSERT_TRUE(out.open(QIODevice::ReadWrite));
        ASSERT_EQ(out.write(bytes), qint64(bytes.size()));
    }
    // utimensat expects the access time first, then the modification time.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(::stat(path.constData(), &after), 0);
    // These checks make sure the setup works: size, modification time and inode match the earlier
    // state, so the library has to notice the rewrite by something else.
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    ASSERT_EQ(after.st_ino, before.st_ino);
    again.Refresh();
    // One more parse, 3 + 1 = 4. The two checks on the object map then show that the new content
    // is delivered, not just counted.
    EXPECT_EQ(CEsiLibrary::CacheParses(), 4);
    ASSERT_EQ(again.Files().size(), 1u);
    const tagEsiDevice& drive = again.Files()[0].file->devices[0];
    EXPECT_EQ(drive.mapObject.count(0x607A), 0u);
    EXPECT_EQ(drive.mapObject.count(0x60FF), 1u);

    // A folder that does not exist acts like an empty one: no files, and lookups give null.
    CEsiLibrary empty({m_user.path() + "/none"}, 1033);
    EXPECT_TRUE(empty.Files().empty());
    EXPECT_EQ(empty.FindDevice(0xAB1, 0x1001), nullptr);
}

}  // namespace
