// The left extension modules page: rows of module kinds, the refusals of OK with the row they
// name, what is written back, the Profibus buffer area's range and the RS485 module's protocol,
// and the page in the sheet with its module dialogs. With QUILLET_SCREENSHOT_DIR set, pictures
// of the page and of both module dialogs in Chinese and English.
#include "config/sysblock/commmoddlgs.h"
#include "config/sysblock/commmodmodel.h"
#include "config/sysblock/portdlgs.h"
#include "config/sysblock/sysblockdlg.h"
#include "config/sysblock/tests/sheetscreens.h"
#include "platform/core/prompt.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/modalrunner.h"
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {
tagSysBlockCaps LeftModulesModel(bool canopen = true)
{
    tagSysBlockCaps caps;
    caps.commModalSupport = 1;
    caps.supportCanOpenModal = canopen ? 1 : 0;
    return caps;
}

CCommModal Module(std::uint16_t kind, std::uint16_t id)
{
    CCommModal m = CCommModulesModel::NewModule(kind);
    m.wId = id;
    return m;
}

class CommModules : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    }
    CScopedScriptedPrompt prompt;
};
}  // namespace

TEST_F(CommModules, OkRefusesALonelyRs485BreachAndRepeatedIdsOfOneKind)
{
    using M = CCommModal;
    const struct {
        std::vector<CCommModal> modules;
        UINT refusal;  // 0: accepted
        int row;
        const char* text;
    } cases[] = {
        {{Module(M::emProfibus, 1), Module(M::emCanOpen, 1)}, 0, 0, ""},
        {{Module(M::emProfibus, 1), Module(M::emProfibus, 2), Module(M::emProfibus, 1)},
         63253,
         3,
         "第3行的模块ID与第1行重复，请重新设置"},
        {{Module(M::emSerial, 0)}, 0, 0, ""},
        {{Module(M::emCanOpen, 0), Module(M::emSerial, 1)}, 63259, 2, "485模块只能配置一个且不能与其他通信模块共存"},
        // A fifth module is kept unseen but still counts against the RS485 module.
        {{Module(M::emSerial, 0), {}, {}, {}, Module(M::emProfibus, 0)}, 63259, 1, ""},
    };
    for (const auto& c : cases) {
        tagSysBlockInfo record;
        record.m_commModals = c.modules;
        if (c.modules.size() == 5)
            for (int i = 1; i < 4; ++i)
                record.m_commModals[size_t(i)].wKind = 9;  // no kind: an empty row
        CCommModulesModel m(LeftModulesModel());
        m.Load(record);
        tagPageRefusal r;
        EXPECT_EQ(m.Check(&r), c.refusal == 0) << c.modules.size();
        if (!c.refusal)
            continue;
        EXPECT_EQ(r.stringId, c.refusal);
        EXPECT_EQ(r.field, (c.row - 1) * CCommModulesModel::colCount + CCommModulesModel::colSettings);
        if (*c.text) {
            EXPECT_EQ(r.text, QString::fromUtf8(c.text));
        }
    }
}

TEST_F(CommModules, RowsTakeFreshModulesAndStoreRowsOneToFour)
{
    tagSysBlockInfo record;
    CCommModal p = Module(CCommModal::emProfibus, 2);
    CProfibusModel::SetStartRegister(p, 7100);
    record.m_commModals = {p};
    CCommModulesModel m(LeftModulesModel(false));
    m.Load(record);
    EXPECT_EQ(m.KindText(1), QStringLiteral("Profibus模块"));
    EXPECT_EQ(m.SettingsText(1), QStringLiteral("设置—>"));
    EXPECT_EQ(m.KindList(), QStringLiteral("485通信模块|Profibus模块"));
    // Deleting and choosing the kind again gives the defaults.
    m.SetKindText(1, QString());
    EXPECT_FALSE(m.HasShownModule());
    m.SetKindText(1, QStringLiteral("Profibus模块"));
    EXPECT_EQ(m.Module(1)->wId, 0);
    EXPECT_EQ(CProfibusModel::StartRegister(*m.Module(1)), 7000);
    // A model without CANopen modules takes none; text naming no kind leaves the row empty.
    m.SetKindText(3, QStringLiteral("CANopen 模块"));
    m.SetKindText(4, QStringLiteral("其他"));
    EXPECT_EQ(m.Module(3), nullptr);
    EXPECT_EQ(m.Module(4), nullptr);
    m.SetKindText(4, QStringLiteral("Profibus模块"));
    m.Module(4)->wId = 3;
    CProfibusModel::SetStartRegister(*m.Module(4), 7100);
    // The same kind committed again keeps the module; another kind starts afresh.
    m.SetKindText(4, QStringLiteral("Profibus模块"));
    EXPECT_EQ(m.Module(4)->wId, 3);
    EXPECT_EQ(CProfibusModel::StartRegister(*m.Module(4)), 7100);
    ASSERT_TRUE(m.Check(nullptr));
    m.Store(record);
    ASSERT_EQ(record.m_commModals.size(), 2u);
    EXPECT_EQ(record.m_commModals[1].wId, 3);
    EXPECT_EQ(record.m_commModals[0].body.size(), CCommModal::BodySize(CCommModal::emProfibus));
}

TEST_F(CommModules, ProfibusBufferAreaMustFitTheDRange)
{
    const struct {
        const char* id;
        const char* start;
        int last;
        bool ok;
        int field;
    } cases[] = {
        {"0", "7000", 7074, true, -1},
        {"3", "7000", 7999, true, -1},
        {"0", "7000", 7073, false, 1},
        {"4", "7000", 7999, false, 0},
        {"", "7000", 7999, false, 0},
        {"1", "", 7999, false, 1},
        // A range shorter than the area accepts no start (no wrap below zero).
        {"1", "0", 50, false, 1},
    };
    for (const auto& c : cases) {
        CCommModal m = Module(CCommModal::emProfibus, 1);
        int field = -1;
        prompt->Clear();
        EXPECT_EQ(CProfibusModel::Apply(m, c.id, c.start, 0, c.last, &field), c.ok) << c.start << " " << c.last;
        EXPECT_EQ(field, c.field);
        if (c.ok) {
            EXPECT_EQ(CProfibusModel::StartRegister(m), QString(c.start).toInt());
            continue;
        }
        EXPECT_EQ(m, Module(CCommModal::emProfibus, 1)) << "a refusal leaves the module";
        if (c.field == 1) {
            EXPECT_EQ(prompt->Records().back().text,
                      QStringLiteral("请输入一个在0和%1之间的整数（BFM区共需占用75个D元件）").arg(c.last - 74));
        }
    }
}

TEST_F(CommModules, SheetPageOpensTheModuleDialogs)
{
    tagSysBlockInfo record;
    record.m_commModals = {Module(CCommModal::emSerial, 0)};
    // Opened on the page itself: the six common pages are not checked.
    CSystemBlockDlg sheet(QStringLiteral("系统块"), LeftModulesModel(), &record, 6, true);
    const int page = sheet.Model().IndexOf(CSysBlockPageModel::emCommModules);
    ASSERT_GE(page, 0);
    sheet.SetActivePage(page);
    CFlexGridModel& g = sheet.Page(page)->Grid()->Grid();
    ASSERT_EQ(g.Rows(), 5);
    EXPECT_EQ(g.TextMatrix(1, 0), QStringLiteral("485通信模块"));
    EXPECT_EQ(g.ColComboList(1), QStringLiteral("..."));
    // The RS485 module: Modbus chosen, its settings through the ports' Modbus dialog.
    QStringList dialogs;
    CScopedModalRunner runner([&](QDialog& d) {
        dialogs << d.metaObject()->className();
        if (auto* rs = qobject_cast<CComm485Dlg*>(&d)) {
            EXPECT_FALSE(rs->SettingsButton(CComm485Model::emModbus)->isEnabled());
            rs->Radio(CComm485Model::emModbus)->click();
            EXPECT_TRUE(rs->SettingsButton(CComm485Model::emModbus)->isEnabled());
            EXPECT_FALSE(rs->SettingsButton(CComm485Model::emFreePort)->isEnabled());
            rs->SettingsButton(CComm485Model::emModbus)->click();
            rs->accept();
            return rs->result();
        }
        if (auto* mb = qobject_cast<CModbusPortDlg*>(&d)) {
            mb->accept();
            return mb->result();
        }
        return int(QDialog::Rejected);
    });
    g.Events.CellButtonClick(1, 1);
    EXPECT_EQ(dialogs, QStringList({"CComm485Dlg", "CModbusPortDlg"}));
    // The row's kind changes to a CANopen module: its sheet comes with the CANopen configuration,
    // which this test does not register, so the button says it is not available.
    g.SetTextMatrix(1, 0, QStringLiteral("CANopen 模块"));
    g.Events.AfterEdit(1, 0);
    EXPECT_EQ(g.TextMatrix(1, 1), QStringLiteral("设置—>"));
    prompt->Clear();
    g.Events.CellButtonClick(1, 1);
    EXPECT_EQ(prompt->Records().size(), 1u);
    g.SetTextMatrix(2, 0, QStringLiteral("CANopen 模块"));
    g.Events.AfterEdit(2, 0);
    prompt->Clear();
    sheet.OnOK();
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{63253});
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.Col(), 1);
    int key = Qt::Key_Delete;
    g.SetRowCol(2, 0);
    g.Events.KeyDown(key, 0);
    EXPECT_EQ(g.TextMatrix(2, 0), QString());
    sheet.OnOK();
    ASSERT_EQ(record.m_commModals.size(), 1u);
    EXPECT_EQ(record.m_commModals[0].wKind, CCommModal::emCanOpen);
}

TEST_F(CommModules, Rs485ProtocolKeepsItsBlocks)
{
    CCommModal m = Module(CCommModal::emSerial, 0);
    CComm485Model rs(m);
    EXPECT_EQ(rs.GetProtocol(), CComm485Model::emNone);
    EXPECT_FALSE(rs.IsSettingsEnabled(CComm485Model::emFreePort));
    tagPortParam block;
    block.SetWord(tagPortParam::nStation, 17);
    rs.SetBlock(CComm485Model::emModbus, block);
    rs.SetProtocol(CComm485Model::emModbus);
    EXPECT_EQ(rs.Block(CComm485Model::emModbus).GetWord(tagPortParam::nStation), 17);
    EXPECT_EQ(rs.Block(CComm485Model::emFreePort), tagPortParam{});
    // A stored value that is no protocol chooses no radio and leaves both buttons on.
    m.body[0] = 7;
    CComm485Model odd(m);
    EXPECT_EQ(odd.GetProtocol(), -1);
    EXPECT_TRUE(odd.IsSettingsEnabled(CComm485Model::emFreePort));
    EXPECT_TRUE(odd.IsSettingsEnabled(CComm485Model::emModbus));
}

class CommModuleScreens : public ::testing::TestWithParam<int> {};

TEST_P(CommModuleScreens, PageAndDialogs)
{
    const int language = GetParam();
    QString why;
    const QString folder = sheetscreens::Prepare(language, why);
    if (folder.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString suffix = sheetscreens::Suffix(language);
    tagSysBlockInfo record;
    record.m_commModals = {Module(CCommModal::emProfibus, 0), Module(CCommModal::emCanOpen, 1)};
    CSystemBlockDlg sheet(g_LoadString(62187), LeftModulesModel(), &record, 0, true);
    sheet.resize(sheet.sizeHint().expandedTo(QSize(860, 560)));
    sheet.show();
    sheet.SetActivePage(sheet.Model().IndexOf(CSysBlockPageModel::emCommModules));
    QApplication::processEvents();
    EXPECT_TRUE(sheet.grab().save(folder + QStringLiteral("/commmodules-page") + suffix + QStringLiteral(".png")));
    CProfiBusComm profibus(&record.m_commModals[0], 0, 7999);
    profibus.show();
    QApplication::processEvents();
    EXPECT_TRUE(profibus.grab().save(folder + QStringLiteral("/commmodules-profibus") + suffix + QStringLiteral(".png")));
    CCommModal serial = Module(CCommModal::emSerial, 0);
    CComm485Dlg rs(&serial, tagPortCaps{});
    rs.Radio(CComm485Model::emModbus)->click();
    rs.show();
    QApplication::processEvents();
    EXPECT_TRUE(rs.grab().save(folder + QStringLiteral("/commmodules-rs485") + suffix + QStringLiteral(".png")));
}

INSTANTIATE_TEST_SUITE_P(Languages, CommModuleScreens, ::testing::Values(2052, 1033));
