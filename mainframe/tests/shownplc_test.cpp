// The controller dialogs as the user meets them: opened from their command, shown in their own
// modal loop, typed into and clicked, against nxsim as a process; the result checked in the
// controller and in the output pane.
#include "frametestutil.h"
#include "plcfixture.h"
#include "showndialog.h"
#include "extlib/tavrin/communicater.h"
#include "extlib/tavrin/updatefile.h"
#include "mainframe/plcdialogs.h"
#include "mainframe/plcupdatedlg.h"
#include "resources/quillet_ids.h"
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QDate>
#include <QProgressBar>
#include <QSpinBox>
#include <QTreeWidget>

using namespace frametest;

namespace {
QString WriteUpdateFile(const QTemporaryDir& dir, const QString& name, std::uint8_t type, std::uint16_t version)
{
    QByteArray payload(3000, '\x5A');
    payload[0] = static_cast<char>(version & 0xFF);
    payload[1] = static_cast<char>(version >> 8);
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(tavrin::MakeUpdateFile(type, 1, payload));
    return path;
}

// The texts of a property dialog's rows, "name=value".
QStringList PropertyRows(QTreeWidget* tree)
{
    QStringList rows;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        rows << (*it)->text(0) + u'=' + (*it)->text(1);
    return rows;
}
}

// The update dialogs stay on the screen while the file goes to the controller, show its progress
// and cannot be closed until it is through; the controller then runs the new firmware.
TEST_F(PlcFixture, FirmwareAndFpgaUpdatesStayUpAndTransfer)
{
    QTemporaryDir files;
    const QString firmware = WriteUpdateFile(files, QStringLiteral("fw300.bin"), 1, 300);
    const QString fpga = WriteUpdateFile(files, QStringLiteral("fpga.bit"), 2, 140);
    bool stayedUp = true;
    int highest = 0;
    const bool shown = RunShownDialog<CFirmwareDlg>([&] { frame->Router().Route(33132); }, [&](CFirmwareDlg& dlg) {
        dlg.Model().waits = {0, 0, 0, 0, 0, 50};
        ASSERT_TRUE(ClickButton(dlg, g_DialogText(QStringLiteral("读取PLC信息"))));
        (*prompt)->AnswerFile(firmware);
        ASSERT_TRUE(ClickButton(dlg, QStringLiteral("…")));
        EXPECT_EQ(dlg.PathEdit()->text(), firmware);
        QTest::keyClicks(dlg.CodeEdit(), dlg.Model().Code());
        ASSERT_TRUE(ClickButton(dlg, g_DialogText(QStringLiteral("升级"))));
        EXPECT_TRUE(dlg.Transferring());
        // Escape and the window's close are refused while the file goes over.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        dlg.close();
        testutil::WaitFor([&] {
            stayedUp &= dlg.isVisible();
            highest = std::max(highest, dlg.Progress()->value());
            return !dlg.Transferring() || !dlg.isVisible();
        });
        EXPECT_FALSE(dlg.Transferring());
        EXPECT_EQ(dlg.StatusText(), g_LoadString(63392));
        EXPECT_EQ(dlg.VersionEdit()->text(), QStringLiteral("3.00"));
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_FALSE(dlg.isVisible());
    });
    ASSERT_TRUE(shown);
    EXPECT_TRUE(stayedUp);
    EXPECT_EQ(highest, 100);
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{63392});

    // PLC information shows the controller's new version.
    ASSERT_TRUE(RunShownDialog<CGCMInfoDlg>([&] { frame->Router().Route(32889); }, [&](CGCMInfoDlg& dlg) {
        EXPECT_TRUE(PropertyRows(dlg.Properties()).join(u'|').contains(QStringLiteral("3.00"))) << PropertyRows(dlg.Properties()).join(u'|').toStdString();
    }));

    (*prompt)->Clear();
    stayedUp = true;
    ASSERT_TRUE(RunShownDialog<CFPGADlg>([&] { frame->Router().Route(33133); }, [&](CFPGADlg& dlg) {
        dlg.Model().waits = {0, 0, 0, 0, 0, 0};
        (*prompt)->AnswerFile(fpga);
        ASSERT_TRUE(ClickButton(dlg, QStringLiteral("…")));
        QTest::keyClicks(dlg.CodeEdit(), dlg.Model().Code());
        QTest::keyClick(dlg.CodeEdit(), Qt::Key_Return);  // "下载" is the default button
        testutil::WaitFor([&] {
            stayedUp &= dlg.isVisible();
            return !dlg.Transferring() || !dlg.isVisible();
        });
        EXPECT_EQ(dlg.StatusText(), g_LoadString(63392));
        ASSERT_TRUE(ClickButton(dlg, g_DialogText(QStringLiteral("关闭"))));
        EXPECT_FALSE(dlg.isVisible());
    }));
    EXPECT_TRUE(stayedUp);
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{63392});
    tagGCMInfo info;
    ASSERT_EQ(CCommunicater::GetGCMInfo(&info, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(info.wCPUVersion, 300);
    EXPECT_EQ(info.wFPGAVersion, 140);
}

// A package path typed into its box, as one pasted from a file manager: the information box
// describes the package, and the upgrade takes that path.
TEST_F(PlcFixture, AFirmwarePathTypedIsDescribedAndUpgraded)
{
    QTemporaryDir files;
    const QString firmware = WriteUpdateFile(files, QStringLiteral("fw310.bin"), 1, 310);
    const QString fpga = WriteUpdateFile(files, QStringLiteral("fpga.bit"), 2, 140);
    ASSERT_TRUE(RunShownDialog<CFirmwareDlg>([&] { frame->Router().Route(33132); }, [&](CFirmwareDlg& dlg) {
        dlg.Model().waits = {0, 0, 0, 0, 0, 50};
        ASSERT_TRUE(ClickButton(dlg, g_DialogText(QStringLiteral("读取PLC信息"))));
        // The wrong file first: the box says why, the upgrade refuses it.
        QTest::mouseClick(dlg.PathEdit(), Qt::LeftButton);
        QTest::keyClicks(dlg.PathEdit(), fpga);
        QTest::keyClick(dlg.PathEdit(), Qt::Key_Tab);
        EXPECT_TRUE(dlg.InfoBox()->toPlainText().contains(g_DialogText(QStringLiteral("不是固件升级包（文件类型 %s）。")).left(6)))
            << dlg.InfoBox()->toPlainText().toStdString();
        QTest::mouseClick(dlg.PathEdit(), Qt::LeftButton);
        QTest::keyClick(dlg.PathEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dlg.PathEdit(), firmware);
        QTest::keyClick(dlg.PathEdit(), Qt::Key_Tab);
        EXPECT_TRUE(dlg.InfoBox()->toPlainText().contains(QStringLiteral("3.10"))) << dlg.InfoBox()->toPlainText().toStdString();
        QTest::keyClicks(dlg.CodeEdit(), dlg.Model().Code());
        ASSERT_TRUE(ClickButton(dlg, g_DialogText(QStringLiteral("升级"))));
        EXPECT_TRUE(dlg.Transferring());
        testutil::WaitFor([&] { return !dlg.Transferring(); });
        EXPECT_EQ(dlg.StatusText(), g_LoadString(63392));
        EXPECT_EQ(dlg.VersionEdit()->text(), QStringLiteral("3.10"));
    }));
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{63392});
}

// The clock: read from the controller, typed and set; the controller keeps the new time and the
// output pane tells it in words.
TEST_F(PlcFixture, ClockTypedAndSetReachesTheControllerAndIsReportedInWords)
{
    ASSERT_TRUE(RunShownDialog<CSetGCMTimeDlg>([&] { EXPECT_TRUE(ClickMenuCommand(frame->menuBar(), 32890)); }, [&](CSetGCMTimeDlg& dlg) {
        auto type = [&](CGCMTimeModel::Field f, int value) {
            QSpinBox* spin = dlg.Spin(f);
            QTest::mouseClick(spin->findChild<QLineEdit*>(), Qt::LeftButton);
            QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(spin, QString::number(value));
        };
        const int typed[] = {2031, 4, 30, 13, 5, 0};
        for (int f = 0; f < CGCMTimeModel::emFieldCount; ++f)
            type(CGCMTimeModel::Field(f), typed[f]);
        // The month's end bounds the day's arrows: up from the 30th of April wraps to the 1st.
        QSpinBox* day = dlg.Spin(CGCMTimeModel::emDay);
        QTest::keyClick(day, Qt::Key_Up);
        EXPECT_EQ(day->value(), 1);
        QTest::keyClick(day, Qt::Key_Down);
        EXPECT_EQ(day->value(), 30);
        ASSERT_TRUE(ClickButton(dlg, g_DialogText(QStringLiteral("设置时间"))));
        EXPECT_FALSE(dlg.isVisible());
    }));
    tagGCMTime t;
    ASSERT_EQ(CCommunicater::GetGCMClock(&t, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(QDate(t.wYear, t.wMonth, t.wDay), QDate(2031, 4, 30));
    EXPECT_EQ(t.wHour, 13);
    const QStringList lines = CommPageTexts();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), g_LoadString(63139) + QStringLiteral("通讯命令执行正确"));
    for (const QString& l : lines)
        EXPECT_FALSE(l.contains(QStringLiteral("%s"))) << l.toStdString();
}

// PLC > PLC时钟 on the shown dialog: each field emptied with Ctrl+A and BackSpace, then 设置时间
// clicked or Enter pressed: one box names the emptied field, the field keeps the focus and stays
// empty, and the controller's clock is not written.
TEST_F(PlcFixture, AnEmptiedClockFieldIsRefusedNamingItAndNothingIsWritten)
{
    ClearReports();
    const bool shown = RunShownDialog<CSetGCMTimeDlg>([&] { ASSERT_TRUE(ClickMenuCommand(frame->menuBar(), 32890)); },
                                                      [&](CSetGCMTimeDlg& dlg) {
        QAbstractButton* set = ButtonByText(dlg, QStringLiteral("设置时间"));
        ASSERT_TRUE(set);
        for (int i = 0; i < CGCMTimeModel::emFieldCount; ++i) {
            for (bool byEnter : {false, true}) {
                const auto field = CGCMTimeModel::Field(i);
                SCOPED_TRACE(CGCMTimeModel::FieldLabel(field).toStdString() + (byEnter ? " Enter" : " click"));
                QSpinBox* spin = dlg.Spin(field);
                const int before = spin->value();
                QTest::mouseClick(spin->findChild<QLineEdit*>(), Qt::LeftButton);
                QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(spin, Qt::Key_Backspace);
                ASSERT_TRUE(spin->cleanText().isEmpty());
                (*prompt)->Clear();
                if (byEnter)
                    QTest::keyClick(spin, Qt::Key_Return);
                else
                    QTest::mouseClick(set, Qt::LeftButton);
                ASSERT_EQ((*prompt)->Records().size(), 1u);
                EXPECT_EQ((*prompt)->Records()[0].id, 63150u);
                EXPECT_TRUE((*prompt)->Records()[0].text.startsWith(g_FieldMessage(CGCMTimeModel::FieldLabel(field), {})))
                    << (*prompt)->Records()[0].text.toStdString();
                EXPECT_TRUE(dlg.isVisible());
                EXPECT_TRUE(spin->hasFocus());
                EXPECT_TRUE(spin->cleanText().isEmpty()) << spin->cleanText().toStdString();
                spin->setValue(before);
                spin->findChild<QLineEdit*>()->setText(QString::number(before));
            }
        }
        QTest::mouseClick(ButtonByText(dlg, QStringLiteral("关闭窗口")), Qt::LeftButton);
    });
    ASSERT_TRUE(shown);
    EXPECT_FALSE(Keys().contains(QStringLiteral("W2001"))) << Keys().join(u' ').toStdString();
}

// The inverter information is offered in the PLC menu; it reads the inverter through the
// controller and shows its groups.
TEST_F(PlcFixture, InverterInformationFromThePlcMenu)
{
    bool shown = RunShownDialog<CMDIInfoDlg>([&] { EXPECT_TRUE(ClickMenuCommand(frame->menuBar(), 33118)); }, [&](CMDIInfoDlg& dlg) {
        const QString rows = PropertyRows(dlg.Properties()).join(u'|');
        for (const char* text : {"运行", "正转", "变频器故障"})
            EXPECT_TRUE(rows.contains(g_DialogText(QString::fromUtf8(text)))) << rows.toStdString();
        QTest::keyClick(&dlg, Qt::Key_Return);
        EXPECT_FALSE(dlg.isVisible());
    });
    EXPECT_TRUE(shown);
    // Clearing the inverter's errors sits beside it and reports in the output pane.
    ClearReports();
    ASSERT_TRUE(ClickMenuCommand(frame->menuBar(), 33116));
    EXPECT_EQ(Keys(), QStringList{"W2001"});
}

// None of the shipped models allows over Modbus what the programming port alone may do: with a
// project of any of them the clock and the power calculator are offered, the inverter commands
// are not, and online modification over Modbus is refused before any question.
TEST_F(PlcFixture, TheShippedModelsOfferTheClockAndRefuseModbusOnlineModification)
{
    for (const char* model : {"NX40", "NX46", "NX60", "NX24", "NX20"}) {
        SCOPED_TRACE(model);
        nextModel = QString::fromLatin1(model);
        ASSERT_TRUE(NewProject(QStringLiteral("Caps") + nextModel));
        EXPECT_FALSE(MenuCommandOffered(frame->menuBar(), 33118));
        EXPECT_TRUE(MenuCommandOffered(frame->menuBar(), 33103));
        EXPECT_TRUE(RunShownDialog<CSetGCMTimeDlg>([&] { EXPECT_TRUE(ClickMenuCommand(frame->menuBar(), 32890)); },
                                                   [](CSetGCMTimeDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }));
        // The Modbus protocol as the stored link settings give it at start.
        CResourceCenter::Instance()->SetInt(QStringLiteral("CommunicaterProtocal"), emProtocalModbus);
        frame->ApplyDisplayAndLinkSettings();
        (*prompt)->Clear();
        frame->Router().Route(32899);
        EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{62864});
        CResourceCenter::Instance()->SetInt(QStringLiteral("CommunicaterProtocal"), emProtocalProgramPort);
        frame->ApplyDisplayAndLinkSettings();
        sim.Use();
    }
}

// PLC → Storage Card offers the card operations alone: the card password has no controller
// operation behind it, so no menu carries its two commands.
TEST_F(PlcFixture, TheStorageCardMenuOffersTheCardOperationsAlone)
{
    ASSERT_TRUE(NewProject(QStringLiteral("Card")));
    {
        QList<QAction*> chain;
        ASSERT_TRUE(FindMenuChain(frame->menuBar()->actions(), 33115, chain));
        ASSERT_GE(chain.size(), 2);
        QMenu* card = chain[chain.size() - 2]->menu();
        ASSERT_TRUE(card);
        QList<UINT> ids;
        for (QAction* a : card->actions())
            ids << CCommandActions::CommandId(a);
        EXPECT_EQ(ids, QList<UINT>{33115});
        EXPECT_FALSE(MenuCommandOffered(frame->menuBar(), 33121));
        EXPECT_FALSE(MenuCommandOffered(frame->menuBar(), 33122));
        EXPECT_TRUE(RunShownDialog<CStorageCardDlg>([&] { EXPECT_TRUE(ClickMenuCommand(frame->menuBar(), 33115)); },
                                                    [](CStorageCardDlg& d) { d.close(); }));
    }
}
