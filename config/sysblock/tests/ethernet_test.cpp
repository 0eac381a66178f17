// The controller's Ethernet settings: the address checks and what OK writes into the record,
// the dialog's controls following the model and the model's capabilities, the service the
// project tree calls. With QUILLET_SCREENSHOT_DIR set, pictures in Chinese and English.
#include "config/sysblock/ethernetdlg.h"
#include "config/sysblock/portwidgets.h"
#include "config/sysblock/sysblockdocs.h"
#include "config/sysblock/tests/sheetscreens.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/testing/testpaths.h"
#include "platform/widgets/ipaddressedit.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_strings.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QResource>
#include <gtest/gtest.h>

namespace {
class Ethernet : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
        record.SetU8(CEthernetModel::nRole, 1);
        record.SetU8(CEthernetModel::nCustom, 1);
        for (int i = 0; i < 4; ++i) {
            record.SetU8(CEthernetModel::nAddress + i, std::uint8_t(std::array{192, 168, 1, 10}[size_t(i)]));
            record.SetU8(CEthernetModel::nMask + i, std::uint8_t(std::array{255, 255, 255, 0}[size_t(i)]));
            record.SetU8(CEthernetModel::nGateway + i, std::uint8_t(std::array{192, 168, 1, 1}[size_t(i)]));
        }
        record.SetU16(CEthernetModel::nPort1, 502);
        record.SetU16(CEthernetModel::nPort2, 8000);
    }
    tagSysBlockInfo record;
    CScopedScriptedPrompt prompt;
};
}  // namespace

TEST_F(Ethernet, AddressPartsAreCheckedBeforeAnythingIsWritten)
{
    struct Case {
        int part;
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {3, "0", false},  {3, "255", false}, {3, "1", true}, {3, "254", true}, {0, "0", true},
        {0, "255", true}, {2, "256", false}, {1, "", false}, {1, "x", false},  {2, " 7 ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in part " + std::to_string(c.part));
        prompt->Clear();
        tagSysBlockInfo r = record;
        CEthernetModel m(&r, {});
        m.SetPart(c.part, QString::fromLatin1(c.text));
        m.SetGateway({10, 0, 0, 1});
        EXPECT_EQ(m.OnOK(), c.ok);
        EXPECT_EQ(m.FocusPart(), c.ok ? -1 : c.part);
        if (c.ok) {
            EXPECT_TRUE(prompt->Ids().empty());
            EXPECT_EQ(r.GetU8(CEthernetModel::nGateway), 10);
        } else {
            EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62884});
            EXPECT_EQ(prompt->Records()[0].text,
                      c.part == 3 ? QStringLiteral("IP地址：请输入一个1~254之间的整数") : QStringLiteral("IP地址：请输入一个0~255之间的整数"));
            EXPECT_EQ(r, record) << "a refused OK leaves the record as it was";
        }
    }
}

TEST_F(Ethernet, OkWritesEveryFieldAndKeepsTheStoredPortsAndUntouchedBytes)
{
    record.SetU16(tagSysBlockInfo::nEthernet, 0xBEEF);
    CEthernetModel m(&record, {});
    EXPECT_EQ(m.GetPart(0), QStringLiteral("192"));
    EXPECT_EQ(m.GetRole(), 1);
    m.SetPart(3, QStringLiteral("20"));
    m.SetMask({255, 255, 0, 0});
    m.SetRole(0);
    ASSERT_TRUE(m.OnOK());
    EXPECT_EQ(record.GetRegion(CEthernetModel::nAddress, 4), QByteArray("\xC0\xA8\x01\x14", 4));
    EXPECT_EQ(record.GetRegion(CEthernetModel::nMask, 4), QByteArray("\xFF\xFF\x00\x00", 4));
    EXPECT_EQ(record.GetU8(CEthernetModel::nRole), 0);
    EXPECT_EQ(record.GetU8(CEthernetModel::nCustom), 1);
    EXPECT_EQ(record.GetU16(CEthernetModel::nPort1), 502);
    EXPECT_EQ(record.GetU16(CEthernetModel::nPort2), 8000);
    EXPECT_EQ(record.GetU16(tagSysBlockInfo::nEthernet), 0xBEEF);
}

TEST_F(Ethernet, DialogFollowsTheRecordAndTheModelCapabilities)
{
    record.SetU8(CEthernetModel::nCustom, 0);
    CEthernetDlg plain(&record, {true, false});
    EXPECT_FALSE(plain.PartEdit(3)->isEnabled()) << "the switch sets the last part";
    EXPECT_EQ(plain.PartEdit(3)->text(), QStringLiteral("10"));
    EXPECT_TRUE(plain.PartEdit(0)->isEnabled());
    EXPECT_TRUE(plain.PortEdit(0)->isReadOnly());
    EXPECT_EQ(plain.PortEdit(0)->focusPolicy(), Qt::NoFocus) << "nothing to type into";
    EXPECT_EQ(plain.PortEdit(1)->text(), QStringLiteral("8000"));
    // A new project's record holds no ports: the controller's own are shown, and kept unwritten.
    tagSysBlockInfo fresh;
    CEthernetDlg none(&fresh, {false, false});
    EXPECT_EQ(none.PortEdit(0)->text(), QStringLiteral("502"));
    EXPECT_EQ(none.PortEdit(1)->text(), QStringLiteral("9016"));
    none.PartEdit(3)->setText(QStringLiteral("5"));
    Q_EMIT none.PartEdit(3)->textEdited(QStringLiteral("5"));
    none.accept();
    EXPECT_EQ(none.result(), int(QDialog::Accepted));
    EXPECT_EQ(fresh.GetU16(CEthernetModel::nPort1), 0);
    EXPECT_EQ(fresh.GetU16(CEthernetModel::nPort2), 0);
    EXPECT_FALSE(plain.Note()->isHidden());
    EXPECT_TRUE(plain.RoleBox()->isEnabled());
    EXPECT_EQ(plain.RoleBox()->currentIndex(), 1);

    CEthernetDlg slave(&record, {false, true});
    EXPECT_TRUE(slave.Note()->isHidden());
    EXPECT_FALSE(slave.RoleBox()->isEnabled());
    slave.Model().SetRole(0);  // the role of a slave-only model stays as stored
    EXPECT_EQ(slave.Model().GetRole(), 1);

    // A bad part typed in keeps the dialog open with its field focused.
    CEthernetDlg dlg(&record, {});
    dlg.show();
    dlg.PartEdit(1)->setText(QStringLiteral("300"));
    Q_EMIT dlg.PartEdit(1)->textEdited(QStringLiteral("300"));
    dlg.MaskEdit()->SetAddress({255, 0, 0, 0});
    Q_EMIT dlg.MaskEdit()->Edited();
    dlg.accept();
    EXPECT_EQ(dlg.result(), int(QDialog::Rejected));
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62884});
    EXPECT_EQ(record.GetU8(CEthernetModel::nAddress + 1), 168);
    dlg.PartEdit(1)->setText(QStringLiteral("0"));
    Q_EMIT dlg.PartEdit(1)->textEdited(QStringLiteral("0"));
    dlg.accept();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(record.GetU8(CEthernetModel::nAddress + 1), 0);
    EXPECT_EQ(record.GetU8(CEthernetModel::nMask + 1), 0);
}

// A new project's record is all zero, its custom flag clear. With the switch (NX40) the last part
// is the switch's: shown, greyed, never checked, until the "custom" tick the note speaks of is
// ticked; then it is typed, checked and stored with the flag. Without the switch (NX20) there is
// no tick and no note, and the part is the user's to type: left as it is, OK confirms; typed, it
// is checked and stored as the address's own. Taken as the user does: clicks, typed keys and the
// OK button of the shown dialog.
TEST_F(Ethernet, ANewProjectConfirmsAndTheLastPartFollowsTheModel)
{
    CDataManageCenter dc;
    dc.ResetSysBlock();
    const tagSysBlockInfo before = *dc.GetSysBlockInfoPtr();
    auto ok = [](CEthernetDlg& dlg) {
        QPushButton* button = dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        QTest::mouseClick(button, Qt::LeftButton);
    };
    auto type = [](QLineEdit* e, const char* text) {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, QString::fromLatin1(text));
    };
    {
        tagSysBlockInfo fresh = before;
        CEthernetDlg dlg(&fresh, {true, false});
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        EXPECT_TRUE(dlg.CustomBox()->isVisible()) << "the note's tick is there";
        EXPECT_FALSE(dlg.CustomBox()->isChecked());
        EXPECT_FALSE(dlg.PartEdit(3)->isEnabled());
        EXPECT_TRUE(dlg.Note()->isVisible());
        type(dlg.PartEdit(0), "192");
        ok(dlg);
        EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
        EXPECT_TRUE(prompt->Ids().empty());
        EXPECT_EQ(fresh.GetU8(CEthernetModel::nAddress), 192);
        EXPECT_EQ(fresh.GetU8(CEthernetModel::nCustom), 0);
        EXPECT_EQ(fresh.GetU8(CEthernetModel::nAddress + 3), 0) << "the switch's part is left alone";
    }
    {
        // A record whose flag is set: the part is edited and checked like the others.
        tagSysBlockInfo custom = before;
        custom.SetU8(CEthernetModel::nCustom, 1);
        CEthernetDlg dlg(&custom, {true, false});
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        EXPECT_TRUE(dlg.PartEdit(3)->isEnabled());
        EXPECT_TRUE(dlg.CustomBox()->isChecked());
        ok(dlg);
        EXPECT_EQ(dlg.result(), int(QDialog::Rejected));
        EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62884});
        EXPECT_EQ(dlg.focusWidget(), dlg.PartEdit(3));
        type(dlg.PartEdit(3), "9");
        ok(dlg);
        EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
        EXPECT_EQ(custom.GetU8(CEthernetModel::nCustom), 1);
        EXPECT_EQ(custom.GetU8(CEthernetModel::nAddress + 3), 9);
    }
    {
        // The tick ticked: the last part is typed here and stored with the flag; unticked again,
        // the part shows the switch's stored one and is not written.
        prompt->Clear();
        tagSysBlockInfo ticked = before;
        ticked.SetU8(CEthernetModel::nAddress + 3, 7);
        CEthernetDlg dlg(&ticked, {true, false});
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        QTest::mouseClick(dlg.CustomBox(), Qt::LeftButton, {}, QPoint(8, dlg.CustomBox()->height() / 2));
        ASSERT_TRUE(dlg.CustomBox()->isChecked());
        EXPECT_TRUE(dlg.PartEdit(3)->isEnabled());
        type(dlg.PartEdit(3), "33");
        QTest::mouseClick(dlg.CustomBox(), Qt::LeftButton, {}, QPoint(8, dlg.CustomBox()->height() / 2));
        EXPECT_FALSE(dlg.PartEdit(3)->isEnabled());
        EXPECT_EQ(dlg.PartEdit(3)->text(), "7");
        QTest::mouseClick(dlg.CustomBox(), Qt::LeftButton, {}, QPoint(8, dlg.CustomBox()->height() / 2));
        type(dlg.PartEdit(3), "33");
        ok(dlg);
        EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
        EXPECT_TRUE(prompt->Ids().empty());
        EXPECT_EQ(ticked.GetU8(CEthernetModel::nCustom), 1);
        EXPECT_EQ(ticked.GetU8(CEthernetModel::nAddress + 3), 33);
    }
    {
        prompt->Clear();
        tagSysBlockInfo nx20 = before;
        CEthernetDlg dlg(&nx20, {false, true});
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        EXPECT_FALSE(dlg.CustomBox()->isVisible());
        EXPECT_FALSE(dlg.Note()->isVisible());
        EXPECT_TRUE(dlg.PartEdit(3)->isEnabled()) << "nothing else sets it";
        {
            tagSysBlockInfo untouched = before;
            CEthernetDlg look(&untouched, {false, true});
            look.show();
            ok(look);
            EXPECT_EQ(look.result(), int(QDialog::Accepted)) << "a new project confirms as it opens";
            EXPECT_TRUE(prompt->Ids().empty());
            EXPECT_EQ(untouched, before);
        }
        type(dlg.PartEdit(3), "255");
        ok(dlg);
        EXPECT_EQ(dlg.result(), int(QDialog::Rejected));
        EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62884});
        EXPECT_EQ(nx20, before);
        // The whole address typed in one go from the first part: the dots move on.
        dlg.PartEdit(0)->setFocus();
        dlg.PartEdit(0)->selectAll();
        for (const char* piece : {"10", ".", "1", ".", "200"})
            QTest::keyClicks(dlg.focusWidget(), QString::fromLatin1(piece));
        QApplication::processEvents();
        QTest::keyClicks(dlg.focusWidget(), QStringLiteral(".5"));
        EXPECT_EQ(dlg.PartEdit(1)->text(), "1");
        EXPECT_EQ(dlg.PartEdit(2)->text(), "200");
        EXPECT_EQ(dlg.PartEdit(3)->text(), "5");
        ok(dlg);
        EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
        EXPECT_EQ(nx20.GetRegion(CEthernetModel::nAddress, 4), QByteArray("\x0A\x01\xC8\x05", 4));
        EXPECT_EQ(nx20.GetU8(CEthernetModel::nCustom), 1);
    }
}

TEST_F(Ethernet, ServiceRunsTheDialogOnTheProjectRecord)
{
    CDataManageCenter dc;
    dc.ResetSysBlock();
    dc.SetCapability(QStringLiteral("OnlySupportSlave"), 1);
    dc.SetCapability(QStringLiteral("EthernetDIPSwitch"), 0);
    CPortConfigService service;
    CScopedModalRunner runner([](QDialog& d) {
        auto* e = dynamic_cast<CEthernetDlg*>(&d);
        EXPECT_NE(e, nullptr);
        if (!e)
            return int(QDialog::Rejected);
        EXPECT_FALSE(e->RoleBox()->isEnabled());
        e->Model().SetPart(3, QStringLiteral("77"));
        e->accept();
        return d.result();
    });
    EXPECT_EQ(service.EditEthernet(dc), int(IDOK));
    EXPECT_EQ(dc.GetSysBlockInfoPtr()->GetU8(CEthernetModel::nAddress + 3), 77);
}

class EthernetScreens : public ::testing::TestWithParam<int> {};

TEST_P(EthernetScreens, Dialog)
{
    const int language = GetParam();
    QString why;
    const QString folder = sheetscreens::Prepare(language, why);
    if (folder.isEmpty())
        GTEST_SKIP() << why.toStdString();
    tagSysBlockInfo record;
    record.SetU8(CEthernetModel::nCustom, 1);
    for (int i = 0; i < 4; ++i)
        record.SetU8(CEthernetModel::nAddress + i, std::uint8_t(std::array{192, 168, 1, 10}[size_t(i)]));
    record.SetU16(CEthernetModel::nPort1, 502);
    record.SetU16(CEthernetModel::nPort2, 8000);
    CEthernetDlg dlg(&record, {});
    dlg.show();
    dlg.resize(dlg.sizeHint().expandedTo(dlg.size()));
    QApplication::processEvents();
    const QString path = folder + QStringLiteral("/ethernet%1.png").arg(sheetscreens::Suffix(language));
    EXPECT_TRUE(dlg.grab().save(path)) << path.toStdString();
}

// The dialog as a new NX40 project opens it: the last part on the switch.
TEST_P(EthernetScreens, NewProjectDialog)
{
    const int language = GetParam();
    QString why;
    const QString folder = sheetscreens::Prepare(language, why);
    if (folder.isEmpty())
        GTEST_SKIP() << why.toStdString();
    CDataManageCenter dc;
    dc.ResetSysBlock();
    CEthernetDlg dlg(dc.GetSysBlockInfoPtr(), {true, false});
    dlg.show();
    dlg.resize(dlg.sizeHint().expandedTo(dlg.size()));
    QApplication::processEvents();
    const QString path = folder + QStringLiteral("/commissioning-ethernet%1.png").arg(sheetscreens::Suffix(language));
    EXPECT_TRUE(dlg.grab().save(path)) << path.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, EthernetScreens, ::testing::Values(2052, 1033));

// A mask or gateway part typed beyond 255 as a user types it (a click into the part, the digits):
// refused at the key naming the field, the part shows what it held before the typing (not the
// "30" the keys on the way left), and OK stores the address as it was, never 255 in its place.
TEST_F(Ethernet, APartTypedBeyond255IsRefusedNamingItsFieldAndOkKeepsTheAddress)
{
    struct Case {
        bool gateway;
        int part;
        const char* typed;
        const char* shownAfter;
        const char* message;
    };
    const Case cases[] = {
        {false, 3, "300", "0", "子网掩码：请输入一个0~255之间的整数"},
        {false, 1, "256", "255", "子网掩码：请输入一个0~255之间的整数"},
        {true, 2, "999", "1", "网关地址：请输入一个0~255之间的整数"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.gateway ? " into the gateway" : " into the mask"));
        const tagSysBlockInfo before = record;
        prompt->Clear();
        CEthernetDlg dlg(&record, {true, false});
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        CIpAddressEdit* address = c.gateway ? dlg.GatewayEdit() : dlg.MaskEdit();
        QLineEdit* part = address->Field(c.part);
        QTest::mouseClick(part, Qt::LeftButton, {}, QPoint(part->width() - 3, part->height() / 2));
        ASSERT_TRUE(part->hasFocus());
        part->selectAll();
        QTest::keyClicks(part, QString::fromLatin1(c.typed));
        QApplication::processEvents();
        EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62884});
        ASSERT_FALSE(prompt->Records().empty());
        EXPECT_EQ(prompt->Records()[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(part->text(), QString::fromLatin1(c.shownAfter)) << "the value before the typing, not a prefix";
        EXPECT_TRUE(part->hasFocus()) << "the refused part keeps the focus";
        QTest::keyClick(part, Qt::Key_Tab);
        prompt->Clear();
        dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        EXPECT_TRUE(prompt->Records().empty());
        EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
        EXPECT_EQ(record, before) << "the stored address stays as it was";
    }
}
