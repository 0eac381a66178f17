// The interrupt priority and inverter link pages: which rows they show, the row commands, each
// refusal of the inverter list with its message, and what they store. The pages appear only for
// a model that asks for them, as the small model description below does.
#include "config/sysblock/intmdimodels.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_strings.h"
#include <gtest/gtest.h>

namespace {
// A model description with both pages: three named interrupts (0, 2, 5) and their defaults.
tagSysBlockCaps PageModel()
{
    tagSysBlockCaps caps;
    caps.intPriSupport = 1;
    caps.mdiConfigSupport = 1;
    // The numbers leave gaps so that a row index and an interrupt number can't be mixed up
    // unnoticed: row 1 is interrupt 2 and row 2 is interrupt 5.
    caps.interrupts = {{0, QStringLiteral("X0上升沿")}, {2, QStringLiteral("X2上升沿")}, {5, QStringLiteral("定时中断")}};
    // The length is given because the bytes include zeros; built from the literal alone, the array
    // would end before the first zero and hold one byte.
    caps.intDefaults = QByteArray("\x01\x00\x01\x00\x00\x01", 6);
    return caps;
}

class SheetPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests compare Chinese texts literally, so the strings and the language have to be
        // set before a model produces any text.
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    }
    CScopedScriptedPrompt prompt;
};

// An inverter page with rows of (station, model, port).
CInverterModel Inverters(std::initializer_list<CInverterModel::Row> rows, int manufacturer = 0)
{
    // Loading an empty record leaves five blank rows and no manufacturer. The rows are deleted
    // first, so that row numbers in the refusals count just the rows a test gives.
    CInverterModel m(PageModel());
    tagSysBlockInfo empty;
    m.Load(empty);
    m.DeleteRows(0, m.RowCount() - 1);
    m.SetManufacturer(manufacturer);
    for (const CInverterModel::Row& r : rows) {
        // The new row goes to the end, which is why its cells are reached through RowCount() - 1.
        m.AddRow();
        for (int c = 0; c < CInverterModel::colCount; ++c)
            m.SetText(m.RowCount() - 1, c, r[size_t(c)]);
    }
    return m;
}
}  // namespace

TEST_F(SheetPages, TheSheetOffersThePagesOnlyWhenTheModelAsks)
{
    tagSysBlockInfo r;
    tagSysBlockCaps plain;
    // IndexOf gives -1 for a page the sheet doesn't have. For the pages present only that is ruled
    // out, since their position depends on the pages before them.
    EXPECT_EQ(CSystemBlockSheetModel(plain, &r, true).IndexOf(CSysBlockPageModel::emIntPriority), -1);
    EXPECT_EQ(CSystemBlockSheetModel(plain, &r, true).IndexOf(CSysBlockPageModel::emInverters), -1);
    CSystemBlockSheetModel sheet(PageModel(), &r, true);
    EXPECT_GE(sheet.IndexOf(CSysBlockPageModel::emIntPriority), 0);
    EXPECT_GE(sheet.IndexOf(CSysBlockPageModel::emInverters), 0);
}

TEST_F(SheetPages, InterruptRowsAreTheNamedOnesAndOthersKeepTheirPriority)
{
    tagSysBlockInfo r;
    // Entries are indexed by interrupt number. Entries 1, 3, 4 and 6 belong to no named interrupt
    // and must come through Store unchanged.
    r.m_intPriority = {0, 1, 1, 1, 0, 0, 1};
    CIntPriorityModel m(PageModel());
    m.Load(r);
    ASSERT_EQ(m.Rows().size(), 3u);
    EXPECT_EQ(m.Rows()[1].number, 2);
    EXPECT_EQ(m.Rows()[1].name, QStringLiteral("X2上升沿"));
    EXPECT_TRUE(m.Rows()[1].high);
    EXPECT_FALSE(m.Rows()[2].high);
    // The first argument is the row, not the interrupt number: row 1 set to low changes entry 2.
    // Store then turns {0,1,1,1,0,0,1} into {1,1,0,1,0,0,1}.
    m.SetPriorityText(0, CIntPriorityModel::PriorityText(true));
    m.SetPriorityText(1, QStringLiteral("低"));
    m.Store(r);
    EXPECT_EQ(r.m_intPriority, (std::vector<std::uint8_t>{1, 1, 0, 1, 0, 0, 1}));

    // The model's defaults for every named interrupt; the array keeps its size.
    m.Defaults();
    // Entries 2 and 5 go from 0 to 1 and entry 0 is 1 already. Entry 6 lies past the six defaults
    // and stays.
    m.Store(r);
    EXPECT_EQ(r.m_intPriority, (std::vector<std::uint8_t>{1, 1, 1, 1, 0, 1, 1}));

    // Without a hardware queryer: no rows, nothing changes.
    CIntPriorityModel bare(tagSysBlockCaps{});
    bare.Load(r);
    EXPECT_TRUE(bare.Rows().empty());
    bare.Store(r);
    EXPECT_EQ(r.m_intPriority, (std::vector<std::uint8_t>{1, 1, 1, 1, 0, 1, 1}));
}

TEST_F(SheetPages, InverterListOpensWithItsPortsAndManufacturer)
{
    tagSysBlockInfo r;
    // An entry holds a station and a model code but no port. The port follows from the counts
    // below: the first two entries are on COM1, the next one on COM2.
    r.m_mdiConfig = {{3, 1}, {4, 2}, {9, 3}};
    r.SetMDICount(1, 2);
    r.SetMDICount(2, 1);
    CInverterModel m(PageModel());
    m.Load(r);
    ASSERT_EQ(m.RowCount(), 3);
    EXPECT_EQ(m.GetRow(0), (CInverterModel::Row{"3", "RV1000", "COM1"}));
    EXPECT_EQ(m.GetRow(1)[CInverterModel::colPort], QStringLiteral("COM1"));
    EXPECT_EQ(m.GetRow(2), (CInverterModel::Row{"9", "SK", "COM2"}));
    // The record was given no manufacturer; it is found from the loaded model codes, here 1 to 3,
    // whose names are the list of manufacturer 1.
    EXPECT_EQ(m.GetManufacturer(), 1);
    EXPECT_EQ(CInverterModel::ModelList(1), QStringLiteral("RV1000|RV2000|SK"));

    CInverterModel empty(PageModel());
    empty.Load(tagSysBlockInfo{});
    EXPECT_EQ(empty.RowCount(), 5);
    EXPECT_EQ(empty.GetManufacturer(), -1);
    EXPECT_EQ(CInverterModel::ModelText(99), QString());
    EXPECT_EQ(CInverterModel::ModelCode(QStringLiteral("QP200")), 32);
    // An unknown name gives code 0, as an unknown code gives an empty name above.
    EXPECT_EQ(CInverterModel::ModelCode(QStringLiteral("X")), 0);
}

TEST_F(SheetPages, InverterRowsAreRefusedWithTheirMessages)
{
    using Row = CInverterModel::Row;
    struct Case {
        std::vector<Row> rows;
        int manufacturer;
        UINT id;
        const char* text;
        // The refused cell counted through the whole list, row * 3 + column: the station of the
        // second row is 1 * 3 + 0 = 3, that of the third row 6.
        int field;
    };
    // Each case breaks one rule. A wholly blank row is passed over but still counts, so the row
    // after it is reported as row 2. For a repeated station the later row is the refused cell,
    // spaces around the number are ignored, and a different model makes no difference.
    const Case cases[] = {
        {{{"", "QE100", "COM1"}}, 0, 63248, "第1行，请设置变频器站号", 0},
        {{{"", "", ""}, {"0", "QE100", "COM1"}}, 0, 63250, "第2行，变频器站号必须为1到247之间的整数", 3},
        {{{"248", "QE100", "COM1"}}, 0, 63250, "第1行，变频器站号必须为1到247之间的整数", 0},
        {{{"x", "QE100", "COM1"}}, 0, 63250, "第1行，变频器站号必须为1到247之间的整数", 0},
        {{{"5", "", "COM1"}}, 0, 63249, "第1行，请设置变频器类型", 1},
        {{{"5", "SK", "COM1"}}, 0, 63377, "第1行，变频器类型与厂家不符，请重新选择", 1},
        {{{"5", "QE100", ""}}, 0, 63261, "第1行，请设置连接的串口", 2},
        {{{"5", "QE100", "COM1"}, {"6", "QE100", "COM1"}, {" 5", "QV180", "COM1"}},
         0,
         63262,
         "第1行的模块地址与第3行重复，请重新设置",
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CInverterModel m = Inverters({}, c.manufacturer);
        for (const Row& r : c.rows) {
            m.AddRow();
            for (int k = 0; k < CInverterModel::colCount; ++k)
                m.SetText(m.RowCount() - 1, k, r[size_t(k)]);
        }
        tagPageRefusal refusal;
        EXPECT_FALSE(m.Check(&refusal));
        EXPECT_EQ(refusal.stringId, c.id);
        EXPECT_EQ(refusal.text, QString::fromUtf8(c.text));
        EXPECT_EQ(refusal.field, c.field);
    }
    // One station on both ports passes; without a manufacturer any known model passes.
    EXPECT_TRUE(Inverters({{"5", "QE100", "COM1"}, {"5", "QE100", "COM2"}}).Check(nullptr));
    // The same SK row is refused under manufacturer 0 above; with -1 the manufacturer comparison
    // is left out.
    EXPECT_TRUE(Inverters({{"5", "SK", "COM1"}}, -1).Check(nullptr));
}

TEST_F(SheetPages, AtMostThirtyInvertersPerPortAndSixtyRows)
{
    CInverterModel m = Inverters({});
    for (int i = 1; i <= 31; ++i)
        ASSERT_TRUE(m.AddRow());
    // Stations 1 to 31 all differ and are in range, so the number of inverters on COM1 is the only
    // thing left to refuse.
    for (int i = 0; i < 31; ++i)
        for (int c = 0; c < CInverterModel::colCount; ++c)
            m.SetText(i, c, std::array<QString, 3>{QString::number(i + 1), "QE100", "COM1"}[size_t(c)]);
    tagPageRefusal refusal;
    EXPECT_FALSE(m.Check(&refusal));
    EXPECT_EQ(refusal.stringId, 62806u);
    EXPECT_EQ(refusal.text, QStringLiteral("每个串口最多只能连接30个变频器"));

    // 30 on COM1 and 30 on COM2 pass and are stored COM1's first with the counts.
    m.SetText(30, CInverterModel::colPort, QStringLiteral("COM2"));
    // Adds 29 rows, stations 32 to 60, which with station 31 make 30 on COM2. Inserting at row 0
    // puts them ahead of the COM1 rows, so Store has to reorder.
    for (int i = 31; i < 60; ++i) {
        ASSERT_TRUE(m.InsertRow(0));
        for (int c = 0; c < CInverterModel::colCount; ++c)
            m.SetText(0, c, std::array<QString, 3>{QString::number(i + 1), "QP200", "COM2"}[size_t(c)]);
    }
    ASSERT_EQ(m.RowCount(), 60);
    EXPECT_TRUE(m.Check(nullptr));
    EXPECT_FALSE(m.AddRow());
    EXPECT_FALSE(m.InsertRow(3));
    // AddRow and InsertRow each show the message once when the list is full.
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{63251, 63251}));
    tagSysBlockInfo r;
    m.Store(r);
    ASSERT_EQ(r.m_mdiConfig.size(), 60u);
    EXPECT_EQ(r.GetMDICount(1), 30);
    EXPECT_EQ(r.GetMDICount(2), 30);
    // Station 1 stands at row 29 of the list but is stored first. Entry 30 is the first of COM2, a
    // QP200 with code 32.
    EXPECT_EQ(r.m_mdiConfig[0].nStation, 1);
    EXPECT_EQ(r.m_mdiConfig[0].nType, 17);
    EXPECT_EQ(r.m_mdiConfig[30].nType, 32);

    // Both ends are included: 0 to 58 takes 59 of the 60 rows.
    m.DeleteRows(0, 58);
    EXPECT_EQ(m.RowCount(), 1);
}
