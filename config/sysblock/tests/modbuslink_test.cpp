// The Modbus link table: the grid shown from a table, every cell's check with its message,
// the whole-table check, the row commands and the CSV export and import, which replaces the
// table only with a file whose every row passes.
#include "config/sysblock/modbuslinkmodel.h"
#include "extlib/gorlen/csvdatamanager.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgridmodel.h"
#include "resources/quillet_strings.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
using M = CModbusLinkModel;

// Builds a record from plain numbers. The casts keep only the low bits, so a station of 300 would
// become 44; callers pass values that fit. The entry number is left alone, which matters when a
// table is compared after OnOK.
CMODLINKItem Item(int station, int function, int address, int length, int buffer, int mode = 0, int trigger = 0,
                  const QString& comment = {})
{
    CMODLINKItem it;
    it.nStation = std::uint8_t(station);
    it.nFunction = std::uint8_t(function);
    it.wSlaveAddr = std::uint16_t(address);
    it.wLength = std::uint16_t(length);
    // The top bit tells R from D and the other 15 bits are the number: 100 is D100, while 0x8000 |
    // 20 is R20. R32767 is therefore the highest R that fits.
    it.wBuffer = std::uint16_t(buffer);
    it.nMode = std::uint8_t(mode);
    it.wTrigger = std::uint16_t(trigger);
    it.strComment = comment;
    return it;
}

// Tests build a model with Make, then either Type into a cell, which runs the model's check, or
// write straight to the grid, which leaves the stored record behind until the whole table is
// checked. Grid row n shows table slot n - 1, as row 0 is the header.
class LinkTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
        // The comma and quotes in the comment put the CSV quoting to work. The empty slot has to
        // keep its place between the records, and the last record has the longest length its
        // function allows.
        table.Add(Item(1, 3, 0x64, 10, 100, 0, 0, QStringLiteral("温度, \"A\"")));
        table.Add(std::nullopt);
        table.Add(Item(17, 15, 0xFF, 1920, 0x8000 | 20, 1, 10));
    }
    // A model over a grid of its own (the one the test looks at from now on), shown as the
    // dialog shows it. The model's R range goes beyond what the buffer field can hold.
    std::unique_ptr<M> Make(const CModLinkArray& t, int format = M::emHex)
    {
        // The model goes on working with the grid it was given, so each grid is allocated
        // separately and kept until the test ends. A growing vector then moves only the pointers,
        // and an earlier model stays usable after another Make.
        grids.push_back(std::make_unique<CFlexGridModel>());
        g = grids.back().get();
        tagLinkRanges ranges;
        ranges.rHi = 65535;
        auto m = std::make_unique<M>(*g, t, format, ranges);
        m->InitGrid();
        return m;
    }
    // Reads the grid of the latest Make, whichever model the test is using.
    QString Cell(int row, int col) const { return g->TextMatrix(row, col); }
    // Types a cell as the editor would and lets the dialog react.
    void Type(M& m, int row, int col, const QString& text)
    {
        // The text has to be in the grid before the call, because AfterCellEdit receives only the
        // position and reads the cell itself.
        g->SetTextMatrix(row, col, text);
        m.AfterCellEdit(row, col);
    }
    std::vector<std::unique_ptr<CFlexGridModel>> grids;
    CFlexGridModel* g = nullptr;
    CModLinkArray table;
    CScopedScriptedPrompt prompt;
};
}  // namespace

TEST_F(LinkTable, GridShowsTheTableAndOKGivesItBack)
{
    auto m = Make(table);
    ASSERT_EQ(g->Rows(), 4);
    EXPECT_EQ(Cell(0, 5), QStringLiteral("从站寄存器地址(H)"));
    // Numbers in the first column start at 0, so grid row 1 shows 0. A cyclic record has a blank
    // trigger, and address 0x64 appears as four hexadecimal digits.
    const QStringList row1 = {"0", "1", "循环", "读寄存器(03)", "", "16#0064", "10", "D100", "温度, \"A\""};
    for (int c = 0; c < M::emColCount; ++c)
        EXPECT_EQ(Cell(1, c), row1[c]) << c;
    // The row number doesn't count as content: the row is empty although its first cell shows 1.
    EXPECT_TRUE(m->IsRowEmpty(2));
    EXPECT_EQ(Cell(2, 0), QStringLiteral("1"));
    const QStringList row3 = {"2", "17", "触发", "写线圈(15)", "M10", "16#00FF", "1920", "R20"};
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(Cell(3, c), row3[c]) << c;
    ASSERT_TRUE(m->OnOK());
    // The blank row stays an empty slot; entry numbers follow the rows.
    ASSERT_EQ(m->Table().GetSize(), 3);
    EXPECT_EQ(m->Table().GetAt(1), nullptr);
    CModLinkArray want = table;
    // Item sets no entry number, while OnOK numbers records by slot from 0. The record in slot 2
    // is the one that has to be adjusted before comparing.
    want.GetAt(2)->wEntry = 2;
    EXPECT_TRUE(m->Table() == want);
    EXPECT_TRUE(prompt->Records().empty());

    // A new table shows the header alone and confirms empty.
    auto empty = Make(CModLinkArray{});
    EXPECT_EQ(g->Rows(), 1);
    EXPECT_TRUE(empty->OnOK());
    EXPECT_EQ(empty->Table().GetSize(), 0);
}

TEST_F(LinkTable, EveryCellIsCheckedWithItsMessage)
{
    struct Case {
        int col;
        const char* text;
        UINT message;       // 0: accepted
        const char* shown;  // the cell afterwards (null: as typed)
    };
    // All are typed into row 3, which is in trigger mode, so its trigger cell may be filled, and
    // writes coils, so its length limit is 1920. A wrong kind of register and a number out of
    // range give different messages, and a lower-case letter is accepted.
    const Case cases[] = {
        {M::emColStation, "0", 62745, nullptr},
        {M::emColStation, "256", 62745, nullptr},
        {M::emColStation, "255.9", 0, nullptr},
        {M::emColLength, "1921", 62745, nullptr},
        {M::emColAddress, "0x00FF", 0, "16#00FF"},
        {M::emColAddress, "16#10000", 62745, nullptr},
        {M::emColTrigger, "D10", 64217, nullptr},
        {M::emColTrigger, "m8192", 62843, nullptr},
        {M::emColBuffer, "r5", 0, "R5"},
        {M::emColBuffer, "M5", 64218, nullptr},
        {M::emColBuffer, "D8000", 62843, nullptr},
        {M::emColBuffer, "R32768", 62843, nullptr},  // beyond what the field can hold
        {M::emColFunction, "读寄存器", 64216, nullptr},  // no such name: refused naming the field
    };
    for (const Case& c : cases) {
        auto m = Make(table);
        prompt->Clear();
        // A copy, not the pointer, since the edit may change the record in place.
        const CMODLINKItem before = *m->Table().GetAt(2);
        Type(*m, 3, c.col, QString::fromUtf8(c.text));
        const bool stored = !(*m->Table().GetAt(2) == before);
        if (c.message) {
            EXPECT_EQ(prompt->Ids(), std::vector<UINT>{c.message}) << c.text;
            EXPECT_FALSE(stored) << c.text;
            EXPECT_EQ(g->Row(), 3);
            EXPECT_EQ(g->Col(), c.col) << "the refused cell becomes current";
        } else {
            EXPECT_TRUE(prompt->Records().empty()) << c.text;
        }
        // Accepted text is rewritten in the grid's own form, such as 0x00FF to 16#00FF.
        if (c.shown) {
            EXPECT_EQ(Cell(3, c.col), QString::fromUtf8(c.shown));
        }
    }
    // The values stored and the ranges the messages give.
    auto m = Make(table);
    prompt->Clear();
    Type(*m, 3, M::emColStation, QStringLiteral("255.9"));
    Type(*m, 3, M::emColAddress, QStringLiteral("0x00FF"));
    Type(*m, 3, M::emColBuffer, QStringLiteral("r5"));
    Type(*m, 3, M::emColTrigger, QStringLiteral("m10"));
    const CMODLINKItem* it = m->Table().GetAt(2);
    // The fraction is dropped before the range check: 255.9 becomes 255 and passes, though 256 is
    // refused.
    EXPECT_EQ(it->nStation, 255);
    EXPECT_EQ(it->wSlaveAddr, 255);
    EXPECT_EQ(it->wBuffer, 0x8000 | 5);
    EXPECT_EQ(Cell(3, M::emColTrigger), QStringLiteral("M10"));
    Type(*m, 3, M::emColStation, QStringLiteral("0"));
    Type(*m, 3, M::emColBuffer, QStringLiteral("R32768"));
    // The four edits before these two were accepted without a message.
    ASSERT_EQ(prompt->Records().size(), 2u);
    EXPECT_TRUE(prompt->Records()[0].text.contains(QStringLiteral("【1～255】")));
    // The range given ends at 32767 although the model's R range was set to 65535: the smaller of
    // that and what the buffer field can hold applies.
    EXPECT_TRUE(prompt->Records()[1].text.contains(QStringLiteral("分别为0和32767")));
}

TEST_F(LinkTable, AddressesAreStoredAsTypedInTheTablesFormat)
{
    struct Case {
        int format;
        const char* text;
        int stored;         // -1: refused
        const char* shown;  // the cell afterwards
    };
    // In hexadecimal format bare digits are read as hexadecimal, so 64 is stored as 100; the
    // prefixes 16# and 0x, a trailing h and outer spaces are accepted too. A prefix without
    // digits, a space inside and a sign are refused. In decimal format a leading zero changes
    // nothing, and hexadecimal notation is refused.
    const Case cases[] = {
        {M::emHex, "0064", 0x64, "16#0064"},
        {M::emHex, "64", 0x64, "16#0064"},
        {M::emHex, "16#64", 0x64, "16#0064"},
        {M::emHex, "0x64", 0x64, "16#0064"},
        {M::emHex, " 64h ", 0x64, "16#0064"},
        {M::emHex, "ffff", 0xFFFF, "16#FFFF"},
        {M::emHex, "16#10000", -1, "16#10000"},
        {M::emHex, "G1", -1, "G1"},
        {M::emHex, "16#", -1, "16#"},
        {M::emHex, "6 4", -1, "6 4"},
        {M::emHex, "-1", -1, "-1"},
        {M::emDec, "0100", 100, "100"},
        {M::emDec, "65535", 65535, "65535"},
        {M::emDec, "0x10", -1, "0x10"},
        {M::emDec, "65536", -1, "65536"},
    };
    for (const Case& c : cases) {
        auto m = Make(table, c.format);
        prompt->Clear();
        Type(*m, 1, M::emColAddress, QString::fromLatin1(c.text));
        // A refused text stays in the cell as typed, so the user can correct it.
        EXPECT_EQ(Cell(1, M::emColAddress), QString::fromLatin1(c.shown)) << c.text;
        if (c.stored >= 0) {
            EXPECT_EQ(m->Table().GetAt(0)->wSlaveAddr, c.stored) << c.text;
            EXPECT_TRUE(prompt->Records().empty()) << c.text;
            continue;
        }
        // The record keeps the address it had from the fixture's table.
        EXPECT_EQ(m->Table().GetAt(0)->wSlaveAddr, 0x64) << c.text;
        ASSERT_EQ(prompt->Records().size(), 1u) << c.text;
        // The refusal names the column and the range in the table's format.
        const QString text = prompt->Records()[0].text;
        EXPECT_TRUE(text.startsWith(Cell(0, M::emColAddress).trimmed() + QString::fromUtf8("："))) << text.toStdString();
        EXPECT_TRUE(text.contains(c.format == M::emHex ? QString::fromUtf8("【16#0000～16#FFFF】")
                                                       : QString::fromUtf8("【0～65535】")))
            << text.toStdString();
        EXPECT_EQ(g->Col(), M::emColAddress);
    }
}

TEST_F(LinkTable, LengthLimitFollowsTheFunctionCell)
{
    const std::pair<const char*, int> limits[] = {{"读线圈(01)", 1920},
                                                  {"写线圈(15)", 1920},
                                                  {"读寄存器(03)", 120},
                                                  {"写寄存器(16)", 120},
                                                  {"读离散量输入(02)", 255},
                                                  {"读输入寄存器(04)", 255},
                                                  {"", 255}};
    for (const auto& [name, limit] : limits) {
        EXPECT_EQ(M::LengthLimit(QString::fromUtf8(name)), limit) << name;
        auto m = Make(table);
        // Written without AfterCellEdit, so the record still says function 3 with its limit of
        // 120. A length of 1920 passes for 读线圈(01) only if the limit comes from the cell's text.
        g->SetTextMatrix(1, M::emColFunction, QString::fromUtf8(name));
        prompt->Clear();
        Type(*m, 1, M::emColLength, QString::number(limit));
        EXPECT_TRUE(prompt->Records().empty()) << name;
        Type(*m, 1, M::emColLength, QString::number(limit + 1));
        // One message for two edits: the limit itself is accepted and one more is refused.
        EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62745}) << name;
    }
}

TEST_F(LinkTable, ModeAndTriggerFollowEachOther)
{
    auto m = Make(table);
    Type(*m, 1, M::emColMode, QStringLiteral("触发"));
    // Switching to trigger mode fills in M0, so the row has a valid trigger at once; switching
    // back to cyclic below clears M10.
    EXPECT_EQ(Cell(1, M::emColTrigger), QStringLiteral("M0"));
    EXPECT_EQ(m->Table().GetAt(0)->nMode, 1);
    Type(*m, 3, M::emColMode, QStringLiteral("循环"));
    EXPECT_EQ(Cell(3, M::emColTrigger), QString());
    EXPECT_EQ(m->Table().GetAt(2)->nMode, 0);
    prompt->Clear();
    Type(*m, 3, M::emColTrigger, QStringLiteral("M5"));
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{64226});
    // Unlike other refused texts, a trigger typed into a cyclic row is removed from the cell.
    EXPECT_EQ(Cell(3, M::emColTrigger), QString());
}

TEST_F(LinkTable, BlankRowsAndTheWholeTableCheck)
{
    auto m = Make(table);
    // A row holding only a comment and a trigger is blank: its slot stays empty.
    g->SetTextMatrix(2, M::emColComment, QStringLiteral("only a note"));
    // No message comes for this trigger, though the row has no mode: a blank row is passed over
    // without checking its cells.
    g->SetTextMatrix(2, M::emColTrigger, QStringLiteral("M3"));
    // The first refused cell stops the check, with the cell made current.
    g->SetTextMatrix(3, M::emColLength, QStringLiteral("9999"));
    // CheckAllRows returns the refused cell through these two, in grid coordinates with the header
    // as row 0.
    int row = 0, col = 0;
    EXPECT_FALSE(m->CheckAllRows(row, col));
    EXPECT_EQ(row, 3);
    EXPECT_EQ(col, M::emColLength);
    // Row 2 was passed before the check stopped at row 3, and its note did not create a record.
    EXPECT_EQ(m->Table().GetAt(1), nullptr);
    g->SetTextMatrix(3, M::emColLength, QStringLiteral("8"));
    EXPECT_TRUE(m->OnOK());
    EXPECT_EQ(m->Table().GetSize(), 3);
    EXPECT_EQ(m->Table().GetAt(1), nullptr);
    EXPECT_EQ(m->Table().GetAt(2)->wLength, 8);
}

// A refused confirmation, and the row commands after it, keep every text the grid shows: the rows
// after the refused one, a row typed into a blank slot, a refused length left to be corrected.
TEST_F(LinkTable, ARefusedConfirmationAndTheRowCommandsAfterItKeepTheTypedTexts)
{
    auto m = Make(table);
    // A station alone makes the row count as filled, though its other cells are still missing.
    Type(*m, 2, M::emColStation, QStringLiteral("5"));
    Type(*m, 2, M::emColComment, QStringLiteral("pump"));
    Type(*m, 3, M::emColLength, QStringLiteral("9999"));
    prompt->Clear();
    EXPECT_FALSE(m->OnOK());
    // Both row 2 and row 3 could be refused, so the test asks only that a message was shown.
    EXPECT_FALSE(prompt->Ids().empty()) << "the refusal is told";
    g->SetRow(1);
    m->OnInsert();
    ASSERT_EQ(g->Rows(), 5);
    // The new row 1 comes with a default function, and the old rows 1, 2 and 3 are now 2, 3 and 4.
    // The text 9999 was never stored, so a redraw from the records would lose it.
    const struct {
        int row, col;
        const char* text;
    } cases[] = {
        {1, M::emColFunction, "读寄存器(03)"}, {2, M::emColStation, "1"},     {2, M::emColComment, "温度, \"A\""},
        {3, M::emColStation, "5"},     {3, M::emColComment, "pump"},  {4, M::emColStation, "17"},
        {4, M::emColLength, "9999"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cell(c.row, c.col), QString::fromUtf8(c.text)) << c.row << "," << c.col;
    // The cursor is still on the inserted row 1, which changes places with row 2.
    m->OnMoveDown();   // the new row down past the first record
    EXPECT_EQ(Cell(1, M::emColComment), QStringLiteral("温度, \"A\""));
    EXPECT_EQ(Cell(2, M::emColComment), QString());
    EXPECT_EQ(Cell(3, M::emColComment), QStringLiteral("pump"));
    g->SetRow(3);
    m->OnDelete();
    // With the pump row deleted, the row of station 17 moves up from 4 to 3, its refused length
    // included.
    EXPECT_EQ(Cell(3, M::emColStation), QStringLiteral("17"));
    EXPECT_EQ(Cell(3, M::emColLength), QStringLiteral("9999"));
}

TEST_F(LinkTable, RowCommandsAndTheLimitOf128)
{
    auto m = Make(table);
    g->SetRowCol(1, 2);
    m->OnMoveUp();  // the first row does not move
    EXPECT_EQ(Cell(1, M::emColStation), QStringLiteral("1"));
    m->OnMoveDown();
    // The cursor goes with the moved row, so repeated moves carry the same row on.
    EXPECT_EQ(g->Row(), 2);
    EXPECT_EQ(g->Col(), 2) << "row commands keep the column";
    EXPECT_TRUE(m->IsRowEmpty(1));
    EXPECT_EQ(Cell(2, M::emColStation), QStringLiteral("1"));
    g->SetRow(3);
    m->OnMoveDown();  // the last row does not move
    EXPECT_EQ(g->Row(), 3);
    m->OnDelete();  // deleting the last row moves the cursor up
    EXPECT_EQ(g->Rows(), 3);
    EXPECT_EQ(g->Row(), 2);
    m->OnInsert();
    EXPECT_EQ(g->Rows(), 4);
    // The insertion goes in at the cursor, row 2, and pushes the row of station 1 down to row 3.
    EXPECT_EQ(Cell(2, M::emColFunction), QStringLiteral("读寄存器(03)"));
    EXPECT_EQ(Cell(3, M::emColStation), QStringLiteral("1"));
    m->OnClear();
    EXPECT_EQ(g->Rows(), 1);

    // 128 slots, blank ones included, are the most a table holds.
    CModLinkArray full;
    // Odd slots are empty, leaving 64 records in 127 slots. A limit that counted records alone
    // would let many more rows in.
    for (int i = 0; i < 127; ++i)
        full.Add(i % 2 ? std::optional<CMODLINKItem>() : Item(1, 3, i, 1, i));
    auto big = Make(full);
    prompt->Clear();
    big->OnAdd();
    // 128 slots and the header row. The cursor goes to the row just added.
    EXPECT_EQ(g->Rows(), 129);
    EXPECT_EQ(g->Row(), 128);
    big->OnAdd();
    g->SetRow(5);
    big->OnInsert();
    EXPECT_EQ(g->Rows(), 129);
    // Adding and inserting are each refused with the same message, and neither changes the grid.
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{64241, 64241}));
}

TEST_F(LinkTable, SwitchingTheAddressFormatRedrawsTheAddresses)
{
    auto m = Make(table);
    g->SetRow(3);
    m->SetAddrFormat(M::emDec);
    EXPECT_EQ(Cell(0, M::emColAddress), QStringLiteral("从站寄存器地址"));
    EXPECT_EQ(Cell(1, M::emColAddress), QStringLiteral("100"));
    EXPECT_EQ(g->Row(), 3);
    prompt->Clear();
    Type(*m, 1, M::emColAddress, QStringLiteral("65535"));
    Type(*m, 1, M::emColAddress, QStringLiteral("-1"));
    // The single message is for -1; 65535 is the highest address and was stored.
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62745});
    EXPECT_EQ(m->Table().GetAt(0)->wSlaveAddr, 65535);
    m->SetAddrFormat(M::emHex);
    // The addresses are redrawn from the records, so the refused -1 still in the cell gives way to
    // the stored 65535.
    EXPECT_EQ(Cell(1, M::emColAddress), QStringLiteral("16#FFFF"));
}

TEST_F(LinkTable, CsvRoundTripsInBothFormats)
{
    QTemporaryDir dir;
    for (int format : {M::emHex, M::emDec}) {
        auto m = Make(table, format);
        const QString path = dir.filePath(QStringLiteral("Modbus%1.csv").arg(format));
        ASSERT_TRUE(m->ExportTo(path));
        // Reads the file with the plain CSV reader first, so that a mistake made alike by export
        // and import can't hide.
        CCsvDataManager csv;
        ASSERT_TRUE(csv.ReadFile(path));
        ASSERT_EQ(csv.GetRowCount(), 4);
        // The (H) in the address heading is what tells a hexadecimal file from a decimal one.
        EXPECT_EQ(csv.GetField(0, 5),
                  format == M::emHex ? QStringLiteral("从站寄存器地址(H)") : QStringLiteral("从站寄存器地址"));
        EXPECT_EQ(csv.GetField(2, 0), QStringLiteral("1")) << "a blank row keeps its number";
        EXPECT_EQ(csv.GetField(2, 1), QString());
        // Imported into a table in the other format: the file's format and the same table.
        auto other = Make(CModLinkArray{}, format == M::emHex ? M::emDec : M::emHex);
        prompt->Clear();
        ASSERT_TRUE(other->ImportFrom(path));
        EXPECT_EQ(prompt->Ids(), std::vector<UINT>{64257});
        // The importing table was made in the opposite format, so this holds only if the file's
        // format replaces it.
        EXPECT_EQ(other->GetAddrFormat(), format);
        // Both are confirmed before the comparison, so that both have their records numbered by
        // slot. The first model still works on its own grid, though g now points to the other's.
        ASSERT_TRUE(other->OnOK());
        ASSERT_TRUE(m->OnOK());
        EXPECT_TRUE(other->Table() == m->Table());
    }
}

TEST_F(LinkTable, DamagedFilesAreRefusedWhole)
{
    QTemporaryDir dir;
    // Writes a file and returns its path. The QFile closes when the lambda returns, so the bytes
    // are on disk before an import reads them.
    auto write = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    const QByteArray header = "编号,从站站号,通讯方式,功能,触发条件,从站寄存器地址(H), 数据长度 , 主站缓冲区地址,注释\r\n";
    // Put before a bad row, it shows that rows already read are dropped as well when a later one
    // is refused.
    const QByteArray good = "0,2,循环,读寄存器(03),,16#0010,4,D10,\r\n";
    QByteArray many = header;
    for (int i = 0; i < 129; ++i)
        many += good;
    // One box names the file, and for a refused value its line, its field and why.
    struct Case {
        const char* what;
        QString path;
        std::vector<UINT> messages;
        const char* said;
    };
    const Case cases[] = {
        {"not UTF-8", write("bytes.csv", header + "0,\xff\xfe,\r\n"), {65120}, "bytes.csv"},
        {"missing file", dir.filePath(QStringLiteral("none.csv")), {65120}, "none.csv"},
        {"a station out of range",
         write("station.csv", header + good + "1,300,循环,读寄存器(03),,16#0010,4,D10,\r\n"),
         {65120}, "第3行：从站站号：请输入一个取值范围在【1～255】之间的数"},
        {"an unknown function", write("function.csv", header + good + "1,2,循环,读全部,,16#0010,4,D10,\r\n"), {65120},
         "第3行：功能：“读全部”不是表中的功能"},
        {"an unknown mode", write("mode.csv", header + good + "1,2,每秒,读寄存器(03),,16#0010,4,D10,\r\n"), {65120},
         "第3行：通讯方式：“每秒”不是通讯方式"},
        {"a buffer of another kind", write("buffer.csv", header + "0,2,循环,读寄存器(03),,16#0010,4,X10,\r\n"), {65120},
         "第2行：主站缓冲区地址"},
        {"129 rows", write("many.csv", many), {64241}, ""},
    };
    for (const Case& c : cases) {
        auto m = Make(table);
        // Set without AfterCellEdit, so it exists only in the grid. A refused import that redrew
        // the table from its records would lose it.
        g->SetTextMatrix(1, M::emColComment, QStringLiteral("typed, not yet stored"));
        g->SetRowCol(3, 4);
        prompt->Clear();
        EXPECT_FALSE(m->ImportFrom(c.path)) << c.what;
        EXPECT_EQ(prompt->Ids(), c.messages) << c.what;
        if (!prompt->Records().empty()) {
            const QString text = prompt->Records().front().text;
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.said))) << c.what << ": " << text.toStdString();
        }
        EXPECT_EQ(m->GetAddrFormat(), M::emHex);
        EXPECT_EQ(g->Rows(), 4) << c.what;
        EXPECT_EQ(Cell(1, M::emColComment), QStringLiteral("typed, not yet stored")) << c.what;
        EXPECT_EQ(Cell(3, M::emColTrigger), QStringLiteral("M10")) << c.what;
        EXPECT_EQ(g->Row(), 3);
        // Confirming still works after the refusal and finds the same three slots.
        ASSERT_TRUE(m->OnOK());
        EXPECT_EQ(m->Table().GetSize(), 3) << c.what;
    }
    // A file with the header alone empties the table and keeps the format.
    auto m = Make(table, M::emDec);
    prompt->Clear();
    EXPECT_TRUE(m->ImportFrom(write("header.csv", header)));
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{64257});
    EXPECT_EQ(g->Rows(), 1);
    // The header written here has the (H) of a hexadecimal file, yet without any rows the table
    // stays decimal.
    EXPECT_EQ(m->GetAddrFormat(), M::emDec);
}

TEST_F(LinkTable, ExportAsksBeforeReplacingAFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Modbus.csv"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    auto m = Make(table);
    // Answers are queued before the command in the order it asks: first the file dialog, then the
    // question about replacing the file.
    prompt->AnswerFile(path);
    prompt->Answer(IDNO);
    m->OnExport();
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62199});
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
    // Closed again so that the export can write the file and f is free.
    f.close();
    prompt->Clear();
    prompt->AnswerFile(path);
    prompt->Answer(IDYES);
    m->OnExport();
    // The question about replacing comes first, then the message that the export is done.
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{62199, 64256}));
    // The file dialog is the first record, though Ids() doesn't list it.
    EXPECT_TRUE(prompt->Records().front().isFile);
}
