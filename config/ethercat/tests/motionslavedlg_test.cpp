// The motion-slave sheet as the application's opener runs it: pages by axis kind, OK and Cancel
// through the widgets, the curves of the motion page in its charts, the browser from the start-up
// page. With QUILLET_SCREENSHOT_DIR set, pictures in Chinese and English.
#include "app/strovikapp.h"
#include "config/ethercat/axis/mechpicture.h"
#include "config/ethercat/document/ecatcontrols.h"
#include "config/ethercat/motionslave/motionpage.h"
#include "config/ethercat/motionslave/motionslavedlg.h"
#include "config/ethercat/motionslave/motiontablepages.h"
#include "config/ethercat/tests/rangequeryer.h"
#include "extlib/fieldbus/esilibrary.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/chart/stgrid.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/testing/screenshots.h"
#include "platform/testing/testpaths.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_strings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <set>

using dlgtext::T;

namespace {

// The environment with a data centre of its own, as an open project gives it, and the
// descriptions of a folder of its own: the drive of the description library's test file.
class MotionHostApp : public CStrovikApp {
public:
    // The data centre pointer of the base class is aimed at the member dc, and the description map
    // is filled from a temporary folder, so the tests depend on one known drive file. If that file
    // cannot be copied the map is not set here, and key 0xAB1 will be missing.
    MotionHostApp()
    {
        g_RegisterAppServices(*this);
        m_pDataCenter = &dc;
        dc.SetHardwareFile(QString(), &queryer);
        if (QFile::copy(g_SourcePath("extlib/fieldbus/tests/data/esi/drives.xml"), esi.filePath("drives.xml")))
            m_pEsiMap = std::make_unique<EsiDescriptionMap>(LoadESIMap({esi.path()}));
    }
    // Runs before the members and the base class are destroyed. dc is a member and goes before the
    // base, which must not find a pointer to it.
    ~MotionHostApp() override { m_pDataCenter = nullptr; }
    tagMotionSlave& Slave(int n) { return dc.GetSysBlockInfoPtr()->m_motionSlaves[size_t(n)]; }
    QTemporaryDir esi;
    testutil::CStubHardware queryer = SmallModelRanges();
    // Declared after queryer, to which SetHardwareFile got a pointer, and so destroyed before it.
    CDataManageCenter dc;
};

// Looks in a square of 2d + 1 pixels a side, 5 × 5 by default, clipped at the image's edge. The
// alpha byte is masked off the pixel but not off colour, so colour must come without alpha or
// nothing matches.
bool MotionNear(const QImage& image, QPoint p, QRgb colour, int d = 2)
{
    for (int y = p.y() - d; y <= p.y() + d; ++y)
        for (int x = p.x() - d; x <= p.x() + d; ++x)
            if (image.rect().contains(x, y) && (image.pixel(x, y) & 0xFFFFFF) == colour)
                return true;
    return false;
}

using motion::CMotionSheetModel;

class MotionSlaveSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
        // The cache belongs to the library and not to a test, while each MotionHostApp reads from
        // a temporary folder of its own.
        CEsiLibrary::ClearCache();
    }
};

}  // namespace

TEST_F(MotionSlaveSheet, OpenerRunsTheSheetOnTheRecordWithItsDescription)
{
    MotionHostApp app;
    CScopedScriptedPrompt prompt;
    // Without an editor the user is told; numbers past 31 open nothing.
    EXPECT_EQ(app.EditMotionSlave(0, "x"), 0);
    EXPECT_EQ(prompt->Records().size(), 1u);
    g_RegisterMotionSlaveEditor(app.Services());
    EXPECT_EQ(app.EditMotionSlave(32, "x"), 0);
    const CStrovikApp::EsiDescriptionMap& map = app.GetESIMap();
    // ASSERT, because at() below throws for a missing key.
    ASSERT_TRUE(map.count(0xAB1));
    EXPECT_EQ(map.at(0xAB1)->m_strEsiFile, "drives.xml");
    EXPECT_EQ(map.at(0xAB1)->m_mapObject.count(0x6060), 1u);
    EXPECT_EQ(&app.GetESIMap(), &map) << "loaded once";

    tagMotionSlave& r = app.Slave(4);
    // The key in the record is what finds the description; hadDescription checks inside the dialog
    // that it did.
    r.m_dwDescKey = 0xAB1;
    r.m_strName = "feed";
    // Filled by the callback and compared after it, so a dialog that never opened fails the test
    // instead of passing unchecked.
    std::vector<QString> pages;
    bool hadDescription = false;
    {
        // The callback plays the user while the dialog is modal, and its return value is the
        // result the opener sees. A dialog of another type is rejected at once.
        CScopedModalRunner runner([&](QDialog& d) {
            auto* sheet = dynamic_cast<CMotionSlaveDlg*>(&d);
            if (!sheet)
                return int(QDialog::Rejected);
            for (int i = 0; i < sheet->GetPageCount(); ++i)
                pages.push_back(sheet->GetPage(i)->GetCaption());
            hadDescription = sheet->Model().Description() != nullptr;
            EXPECT_EQ(sheet->windowTitle(), "轴 5");
            EXPECT_EQ(sheet->GetTree()->topLevelItem(0)->text(0), g_LoadString(62709));
            EXPECT_FALSE(sheet->GetButton(ID_APPLY_NOW)->isVisible());
            auto* base = static_cast<CMotionSlaveBasePage*>(sheet->Page(CMotionSheetModel::emBasic));
            base->m_name->setText("spindle");
            sheet->PressButton(IDCANCEL);
            return sheet->result();
        });
        EXPECT_EQ(app.EditMotionSlave(4, "轴 5"), 0);
        EXPECT_EQ(runner.Dialogs(), QStringList{"CMotionSlaveDlg"});
    }
    EXPECT_TRUE(hadDescription);
    EXPECT_EQ(pages, (std::vector<QString>{"基本设置", "运动参数", "原点回归", "启动参数", "PDO映射"}));
    EXPECT_EQ(r.m_strName, "feed") << "Cancel writes nothing";
    EXPECT_FALSE(app.dc.IsModified());

    // OK through the widgets writes the record and marks the project modified.
    {
        CScopedModalRunner runner([&](QDialog& d) {
            auto* sheet = dynamic_cast<CMotionSlaveDlg*>(&d);
            auto* base = static_cast<CMotionSlaveBasePage*>(sheet->Page(CMotionSheetModel::emBasic));
            base->m_name->setText("spindle");
            // Changing the page and pressing OK both have to hand over what the widgets hold: the
            // name from the page left, the transmit start from the page still shown.
            EXPECT_TRUE(sheet->SetActivePage(sheet->Page(CMotionSheetModel::emPdo)));
            auto* pdo = static_cast<CMotionSlavePDOPage*>(sheet->Page(CMotionSheetModel::emPdo));
            EXPECT_GT(pdo->m_grids[0]->rowCount(), 0);
            pdo->m_start[1]->setText("500");
            sheet->PressButton(IDOK);
            return sheet->result();
        });
        // 1 means OK; Cancel above gave 0, the same as when nothing opened.
        EXPECT_EQ(app.EditMotionSlave(4, "轴 5"), 1);
    }
    EXPECT_EQ(r.m_strName, "spindle");
    EXPECT_EQ(r.m_wTxPdoStart, 500);
    EXPECT_EQ(r.m_arrRxPdo.size(), 1u);
    EXPECT_TRUE(app.dc.IsModified());
}

TEST_F(MotionSlaveSheet, RefusedAndReadOnlyOkLeaveTheRecord)
{
    CScopedScriptedPrompt prompt;
    testutil::CStubHardware queryer = SmallModelRanges();
    tagMotionSlave r;
    r.SetKindBits(tagMotionSlave::emVirtual, 0, 0);
    MotionSlaveArray before;
    before[0] = r;
    {
        CMotionSlaveDlg sheet("x", r, nullptr, true, &queryer);
        EXPECT_EQ(sheet.GetPageCount(), 3);
        auto* base = static_cast<CMotionSlaveBasePage*>(sheet.Page(CMotionSheetModel::emBasic));
        EXPECT_EQ(base->m_device->text(), "虚轴");
        // The sheet is not shown in this test, so isVisible would be false for everything;
        // isVisibleTo asks whether the box would appear along with its page.
        EXPECT_FALSE(base->m_encoderBox->isVisibleTo(base));
        EXPECT_EQ(base->m_axisNo->maximum(), 32);
        base->m_maxPos->setText("0");
        base->m_minPos->setText("0");
        base->m_limits->setChecked(false);
        // Leaving the basic page raises no refusal here: the single id below comes from OK, which
        // then goes back to the page that failed.
        EXPECT_TRUE(sheet.SetActivePage(sheet.Page(CMotionSheetModel::emHoming)));
        sheet.PressButton(IDOK);
        EXPECT_EQ(prompt->Ids(), std::vector<UINT>{63464});
        EXPECT_EQ(sheet.GetActivePage(), sheet.Page(CMotionSheetModel::emBasic)) << "the refusing page is shown";
        EXPECT_EQ(sheet.result(), 0);
    }
    MotionSlaveArray after;
    after[0] = r;
    EXPECT_EQ(g_WriteMotionSlaves(after), g_WriteMotionSlaves(before));
    {
        CMotionSlaveDlg sheet("x", r, nullptr, false, &queryer);
        EXPECT_FALSE(sheet.GetButton(IDOK)->isEnabled());
        auto* base = static_cast<CMotionSlaveBasePage*>(sheet.Page(CMotionSheetModel::emBasic));
        base->m_name->setText("changed");
        EXPECT_TRUE(sheet.SetActivePage(1));
        // The button is disabled, so the handler is called directly; it has to hold back by
        // itself.
        sheet.OnOK();
        EXPECT_FALSE(sheet.Model().Committed());
    }
    after[0] = r;
    EXPECT_EQ(g_WriteMotionSlaves(after), g_WriteMotionSlaves(before));
}

TEST_F(MotionSlaveSheet, PicturesFollowTheMechanismAndTheHomingMethod)
{
    testutil::CStubHardware queryer = SmallModelRanges();
    tagMotionSlave r;
    r.SetKindBits(tagMotionSlave::emServo, 0, 0);
    CMotionSlaveDlg sheet("x", r, nullptr, true, &queryer);
    auto* base = static_cast<CMotionSlaveBasePage*>(sheet.Page(CMotionSheetModel::emBasic));
    ASSERT_TRUE(base->m_mechanismPicture);
    const QImage screw = base->m_mechanismPicture->Render();
    EXPECT_GT(screw.convertToFormat(QImage::Format_Indexed8).colorCount(), 4) << "a drawing, not an empty frame";
    base->m_mechanism->setCurrentIndex(1);
    const QImage disc = base->m_mechanismPicture->Render();
    EXPECT_NE(disc, screw);
    // The setting has two entries, so 1 minus the index flips it whichever one the record started
    // with.
    base->m_disc->setCurrentIndex(1 - base->m_disc->currentIndex());
    EXPECT_NE(base->m_mechanismPicture->Render(), disc) << "diameter and circumference are named apart";
    base->m_mechanism->setCurrentIndex(0);
    // Back at mechanism 0 the image must be identical: the drawing depends on the choice made and
    // not on the ones before it.
    EXPECT_EQ(base->m_mechanismPicture->Render(), screw);
    // Each homing method has its picture, sharp at twice the scale too.
    ASSERT_TRUE(sheet.SetActivePage(sheet.Page(CMotionSheetModel::emHoming)));
    auto* home = static_cast<CMotionSlaveOriginPage*>(sheet.Page(CMotionSheetModel::emHoming));
    ASSERT_TRUE(home->m_picture);
    std::set<QByteArray> seen;
    for (int i = 0; i < home->m_method->count(); ++i) {
        home->m_method->setCurrentIndex(i);
        const QImage img = home->m_picture->Render();
        // The constructor with pointer and size copies the pixels, which is needed because img
        // ends with the loop pass. Equal pictures fall together in the set, so its size reaches
        // the number of methods just when all of them differ.
        seen.insert(QByteArray(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes()));
    }
    EXPECT_EQ(int(seen.size()), home->m_method->count());
    EXPECT_EQ(home->m_picture->Render(2).size(), 2 * home->m_picture->size());
}

TEST_F(MotionSlaveSheet, MotionPageDrawsThePlannersCurves)
{
    CScopedScriptedPrompt prompt;
    tagMotionSlave r;
    r.m_fMaxSpeed = 100;
    r.m_fAccTime = 0.5f;
    r.m_fAccSmooth = 0.5f;
    CMotionSlaveDlg sheet("x", r, nullptr, true, nullptr);
    // The charts get their width from the layout, so the sheet is sized and shown and events are
    // processed before PlotWidth is read.
    sheet.resize(900, 700);
    sheet.show();
    ASSERT_TRUE(sheet.SetActivePage(sheet.Page(CMotionSheetModel::emMotion)));
    QApplication::processEvents();
    auto* page = static_cast<CMotionSlaveMotionPage*>(sheet.Page(CMotionSheetModel::emMotion));
    page->DrawCurves();
    const int w = page->PlotWidth();
    ASSERT_GT(w, 50);
    const motion::tagRampPreview& acc = page->Side(false);
    ASSERT_TRUE(acc.planned);
    // t_ja = 0.125 is a quarter of T_a = 0.5 and t_ca = 0.25 is half of it, so on a plot 400 wide
    // the ramp ends at 100 and the constant part at 300.
    EXPECT_NEAR(acc.rampEnd, w / 4.0, 0.01);
    EXPECT_NEAR(acc.cruiseEnd, 3 * w / 4.0, 0.01);
    EXPECT_TRUE(page->Status().isEmpty());

    chart::CSTGrid* c = page->m_charts[CMotionSlaveMotionPage::emAcc];
    c->RebuildImage();
    const QImage image = c->GetImage();
    const chart::CSTGridAxis* bottom = c->GetBottomAxis();
    const chart::CSTGridAxis* left = c->GetLeftAxis();
    // The acceleration reaches v at the first marker and keeps it to the second; a grey marker
    // line stands at each.
    for (float at : {acc.rampEnd, acc.cruiseEnd}) {
        // The first sample on the flat top at the first marker, the last one at the second.
        const size_t i = size_t(at == acc.rampEnd ? std::ceil(at) : std::floor(at));
        // The samples follow the units of the plot width, so a position serves as an index.
        // Rounding inward matters: one sample further out can already be on a slope, below v.
        EXPECT_NEAR(acc.accel[i], acc.v, 1e-3) << at;
        const int y = left->ValueToScreen(double(acc.accel[i]));
        EXPECT_TRUE(MotionNear(image, {bottom->ValueToScreen(double(i)), y}, CMotionSlaveMotionPage::kCurveColour)) << at;
        // Half the height is clear of the flat top, so the colour found there is the vertical
        // marker's. A straight line needs just one pixel of tolerance.
        const int mid = left->ValueToScreen(acc.v / 2);
        EXPECT_TRUE(MotionNear(image, {bottom->ValueToScreen(double(at)), mid}, CMotionSlaveMotionPage::kMarkerColour, 1))
            << at;
    }
    // At the start the curve is at 0.
    EXPECT_TRUE(MotionNear(image, {bottom->ValueToScreen(0), left->ValueToScreen(0)}, CMotionSlaveMotionPage::kCurveColour));

    // An entry through the edit: a planning that fails shows its text.
    page->m_edits[motion::CMotionParamModel::emV]->setText("-5");
    page->Pull();
    EXPECT_EQ(page->m_edits[motion::CMotionParamModel::emV]->text(), "100.000");
    ASSERT_EQ(prompt->Records().size(), 1u);
    EXPECT_EQ(prompt->Records()[0].text, T("最大速度：") + T("请输入一个大于 0 的数字。"));
    prompt->Clear();
    page->m_direct->setChecked(true);
    // This entry is a valid number, so no box appears; that no curve can be planned for it is told
    // by the status text on the page.
    page->m_edits[motion::CMotionParamModel::emA]->setText("100000");
    page->Pull();
    EXPECT_FALSE(page->Status().isEmpty());
    EXPECT_TRUE(prompt->Records().empty());
}

TEST_F(MotionSlaveSheet, BrowserAddsToTheStartupPage)
{
    MotionHostApp app;
    CScopedScriptedPrompt prompt;
    g_RegisterMotionSlaveEditor(app.Services());
    tagMotionSlave& r = app.Slave(0);
    r.m_dwDescKey = 0xAB1;
    // One callback serves both dialogs: the click on the add button opens the browser while the
    // sheet is still modal, so this runs again inside itself and takes the first branch before
    // click returns.
    CScopedModalRunner runner([&](QDialog& d) {
        if (auto* browser = dynamic_cast<CEthObjectsDlg*>(&d)) {
            EXPECT_GT(browser->m_grid->rowCount(), 0);
            for (int row = 0; row < browser->m_grid->rowCount(); ++row) {
                const uint index = browser->m_grid->item(row, 0)->text().section(':', 0, 0).toUInt(nullptr, 16);
                EXPECT_TRUE(index >= 0x2000 && index <= 0x6FFF) << index;
                // No break after the match: the loop goes on to check the index of the remaining
                // rows.
                if (browser->m_grid->item(row, 0)->text() == "6060:00")
                    browser->m_grid->setCurrentCell(row, 0);
            }
            EXPECT_EQ(browser->m_index->text(), "6060");
            browser->m_value->setText("1g");
            EXPECT_FALSE(browser->OnAdd());
            browser->m_value->setText("8");
            EXPECT_TRUE(browser->OnAdd());
            // Closing with Rejected takes nothing back, since OnAdd has already handed the entry
            // to the page.
            return int(QDialog::Rejected);
        }
        auto* sheet = dynamic_cast<CMotionSlaveDlg*>(&d);
        EXPECT_TRUE(sheet->SetActivePage(sheet->Page(CMotionSheetModel::emStartup)));
        auto* page = static_cast<CMotionSlaveStartupPage*>(sheet->Page(CMotionSheetModel::emStartup));
        page->m_add->click();
        EXPECT_EQ(page->m_grid->rowCount(), 1);
        EXPECT_EQ(page->m_grid->item(0, 4)->text(), "RW");
        sheet->PressButton(IDOK);
        return sheet->result();
    });
    EXPECT_EQ(app.EditMotionSlave(0, "轴 1"), 1);
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{63453});
    ASSERT_EQ(r.m_listStartParam.size(), 1u);
    EXPECT_EQ(r.m_listStartParam[0].m_wIndex, 0x6060);
    // The RW seen in the grid is stored as 0x80 in the length byte, next to the length 8.
    EXPECT_EQ(r.m_listStartParam[0].m_byBitLen, 0x88);
    EXPECT_EQ(r.m_listStartParam[0].m_dwValue, 8u);
}

// A user's way through the sheet shown: the tree clicked, values typed with keys, a refusal on
// each page that checks, OK clicked at last; the record holds what was typed.
TEST_F(MotionSlaveSheet, AUserTypesThroughThePagesShown)
{
    MotionHostApp app;
    CScopedScriptedPrompt prompt;
    ASSERT_TRUE(app.GetESIMap().count(0xAB1));
    tagMotionSlave& r = app.Slave(0);
    r.m_dwDescKey = 0xAB1;
    // Built directly instead of through the opener, so the test runs beside the shown sheet and
    // can send it events step by step.
    CMotionSlaveDlg sheet("Axis 1", r, app.GetESIMap().at(0xAB1).get(), true, &app.queryer);
    sheet.resize(900, 700);
    sheet.show();
    // Clicks and keys go to a window on the screen; before that, focus and item positions are not
    // settled.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    // Ctrl+A selects the old text so that the first key replaces it. Real keys also run the checks
    // made at each key press, which the axis number below depends on.
    auto type = [](QWidget* w, const char* keys) {
        QTest::mouseClick(w, Qt::LeftButton);
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w, QString::fromUtf8(keys));
    };
    // Takes the Chinese caption and looks for its text in the current language. The viewport gets
    // the click because visualItemRect is in its coordinates. A caption not found is reported
    // without ending the test, so a later ASSERT on the active page is what stops it.
    auto open = [&](const char* caption) {
        QTreeWidget* tree = sheet.GetTree();
        QTreeWidgetItem* top = tree->topLevelItem(0);
        for (int i = 0; i < top->childCount(); ++i)
            if (top->child(i)->text(0) == T(caption)) {
                const QRect rect = tree->visualItemRect(top->child(i));
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
                QApplication::processEvents();
                return;
            }
        ADD_FAILURE() << caption;
    };
    auto refusals = [&] { return prompt->Records().size(); };
    QPushButton* ok = sheet.GetButton(IDOK);

    auto* base = static_cast<CMotionSlaveBasePage*>(sheet.Page(CMotionSheetModel::emBasic));
    type(base->m_name, "feed");
    // An axis number beyond the maximum is refused at the key that makes it, naming the field; the
    // box shows the number from before the typing, not the 7 the first key left.
    const int axisBefore = r.AxisNumber();
    // Both keys count: 7 is within 1 to 16 and 70 is not, so the refusal falls on the second key.
    ASSERT_LT(base->m_axisNo->maximum(), 70);
    type(base->m_axisNo, "70");
    ASSERT_FALSE(prompt->Records().empty());
    EXPECT_EQ(prompt->Records().back().text, QStringLiteral("轴号：请输入一个1~%1之间的整数").arg(base->m_axisNo->maximum()));
    EXPECT_EQ(base->m_axisNo->text(), QString::number(axisBefore));
    type(base->m_pulses, "0");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(prompt->Ids().back(), 63221u);
    EXPECT_TRUE(sheet.isVisible());
    // The refused OK left the sheet open with its other entries, so correcting the one field is
    // enough and the name typed before is still there to be stored.
    type(base->m_pulses, "5000");
    type(base->m_maxPos, "250.5");
    // Leaving the basic page stores it in the sheet's copy; the record takes it with OK.
    open("运动参数");
    EXPECT_EQ(sheet.Model().Copy().m_strName, "feed");
    EXPECT_EQ(sheet.Model().Copy().m_dwPulsePerRev, 5000u);
    EXPECT_FLOAT_EQ(sheet.Model().Copy().m_fMaxPos, 250.5f);
    EXPECT_EQ(r.m_strName, QString());

    auto* motionPage = static_cast<CMotionSlaveMotionPage*>(sheet.Page(CMotionSheetModel::emMotion));
    ASSERT_EQ(sheet.GetActivePage(), motionPage);
    QLineEdit* v = motionPage->m_edits[motion::CMotionParamModel::emV];
    QLineEdit* ta = motionPage->m_edits[motion::CMotionParamModel::emTa];
    QLineEdit* a = motionPage->m_edits[motion::CMotionParamModel::emA];
    // Tab leaves the field, and that takes the entry over: A = 200 ÷ (0.5 − 0.125) = 533.333.
    type(v, "200");
    QTest::keyClick(v, Qt::Key_Tab);
    EXPECT_EQ(v->text(), "200.000");
    EXPECT_EQ(a->text(), "533.333");   // t_ca 0.25 s, t_ja 0.125 s
    type(ta, "-1");
    QTest::keyClick(ta, Qt::Key_Tab);
    EXPECT_EQ(ta->text(), "0.500") << "a time of 0 or less is undone";
    EXPECT_EQ(a->text(), "533.333");

    open("原点回归");
    auto* home = static_cast<CMotionSlaveOriginPage*>(sheet.Page(CMotionSheetModel::emHoming));
    type(home->m_speed1, "2001");
    // Counted around the click, since the earlier refusals are still recorded.
    const size_t before = refusals();
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(refusals(), before + 1);
    EXPECT_EQ(sheet.GetActivePage(), home);
    type(home->m_speed1, "1500");

    open("PDO映射");
    auto* pdo = static_cast<CMotionSlavePDOPage*>(sheet.Page(CMotionSheetModel::emPdo));
    ASSERT_GT(pdo->m_grids[0]->rowCount(), 0);
    // The start field opens when the mappable box is ticked, so this click must come before the
    // typing. The ASSERT stops the test if the box was ticked already and the click has closed the
    // field.
    QTest::mouseClick(pdo->m_mappable[0], Qt::LeftButton);
    ASSERT_TRUE(pdo->m_start[0]->isEnabled());
    // The receive objects need more than the one register that is left at D7999.
    type(pdo->m_start[0], "7999");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(prompt->Ids().back(), 62683u);
    EXPECT_EQ(sheet.GetActivePage(), pdo);
    type(pdo->m_start[0], "300");
    QTest::mouseClick(pdo->m_renumber[0], Qt::LeftButton);
    EXPECT_EQ(pdo->m_grids[0]->item(0, 3)->text(), "D300");

    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(sheet.result(), int(QDialog::Accepted));
    EXPECT_EQ(r.m_strName, "feed");
    // The refused 70 has left no trace, nor has the 7 that was valid for a moment.
    EXPECT_EQ(r.AxisNumber(), axisBefore);
    EXPECT_EQ(r.m_dwPulsePerRev, 5000u);
    EXPECT_FLOAT_EQ(r.m_fMaxSpeed, 200.0f);
    EXPECT_EQ(r.m_wHomeSpeed1, 1500);
    EXPECT_EQ(r.m_wRxPdoStart, 300);
    EXPECT_TRUE(r.m_dwAxisFlags & tagMotionSlave::kRxMappable);
    EXPECT_EQ(r.m_arrRxPdo.size(), 1u);
}

TEST_F(MotionSlaveSheet, Screenshots)
{
    CScreenshots shots;
    if (!shots.Wanted())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
    MotionHostApp app;
    CScopedScriptedPrompt prompt;
    g_RegisterMotionSlaveEditor(app.Services());
    // Runs the whole body once for each language, so the records are filled anew inside it.
    shots.EachLanguage([&] {
        for (int kind : {0, 1, 2}) {
            tagMotionSlave& r = app.Slave(kind);
            // A new record for each pass, because the mechanism flag below is or-ed in and the
            // pass must not build on what the slot held before.
            r = tagMotionSlave();
            // Encoder mode 4 opens the data source fields, and mechanism 1 for the virtual axis
            // below gives the disc, so the three basic pages show different states.
            r.SetKindBits(kind, kind == 2 ? 4 : 0, 0);
            r.m_dwDescKey = 0xAB1;
            r.m_strName = QStringLiteral("Axis%1").arg(kind + 1);
            r.m_dwAxisFlags |= kind == 1 ? (1u << tagMotionSlave::kMechShift) : 0u;
            tagStartParam mode;
            mode.m_wIndex = 0x6060;
            mode.m_byBitLen = 0x88;
            mode.m_dwValue = 8;
            r.m_listStartParam = {mode};
            CScopedModalRunner runner([&](QDialog& d) {
                if (auto* browser = dynamic_cast<CEthObjectsDlg*>(&d)) {
                    shots.Save(*browser, QStringLiteral("motion-slave-browser"));
                    return int(QDialog::Rejected);
                }
                auto* sheet = dynamic_cast<CMotionSlaveDlg*>(&d);
                const QString kinds[] = {QStringLiteral("servo"), QStringLiteral("virtual"), QStringLiteral("encoder")};
                shots.Save(*sheet, QStringLiteral("motion-slave-basic-") + kinds[kind]);
                // Kind 0 is the one with all five pages; the other two end after the basic
                // picture.
                if (kind != 0)
                    return int(QDialog::Rejected);
                const struct {
                    CMotionSheetModel::EPage page;
                    const char* name;
                } pages[] = {{CMotionSheetModel::emMotion, "motion-slave-motion"},
                             {CMotionSheetModel::emHoming, "motion-slave-homing"},
                             {CMotionSheetModel::emPdo, "motion-slave-pdo"},
                             {CMotionSheetModel::emStartup, "motion-slave-startup"}};
                for (const auto& p : pages) {
                    sheet->SetActivePage(sheet->Page(p.page));
                    // The page needs its layout first, because the curves are drawn to the width
                    // of the plot.
                    QApplication::processEvents();
                    if (p.page == CMotionSheetModel::emMotion)
                        static_cast<CMotionSlaveMotionPage*>(sheet->Page(p.page))->DrawCurves();
                    if (p.page == CMotionSheetModel::emHoming)   // a method with switches to show
                        static_cast<CMotionSlaveOriginPage*>(sheet->Page(p.page))->m_method->setCurrentIndex(2);
                    shots.Save(*sheet, QString::fromLatin1(p.name));
                }
                // Opens the browser, which lands in the first branch of this callback and is saved
                // there before click returns.
                static_cast<CMotionSlaveStartupPage*>(sheet->Page(CMotionSheetModel::emStartup))->m_add->click();
                return int(QDialog::Rejected);
            });
            app.EditMotionSlave(UINT(kind), QStringLiteral("Axis %1").arg(kind + 1));
        }
    });
    // The language is shared by the whole test program, so the Chinese one is put back for the
    // tests that follow.
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
}

// A quantity typed into the motion parameters page is taken as a whole number or refused in one
// box naming the field, the edit showing the value it had and the record unchanged after OK:
// "12.5x" is no speed of 12.5.
TEST_F(MotionSlaveSheet, AQuantityThatIsNoWholeNumberIsRefusedNamingTheField)
{
    MotionHostApp app;
    CScopedScriptedPrompt prompt;
    ASSERT_TRUE(app.GetESIMap().count(0xAB1));
    tagMotionSlave& r = app.Slave(0);
    r.m_dwDescKey = 0xAB1;
    CMotionSlaveDlg sheet("Axis 1", r, app.GetESIMap().at(0xAB1).get(), true, &app.queryer);
    sheet.resize(900, 700);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QTreeWidget* tree = sheet.GetTree();
    QTreeWidgetItem* top = tree->topLevelItem(0);
    for (int i = 0; i < top->childCount(); ++i)
        if (top->child(i)->text(0) == T("运动参数"))
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(top->child(i)).center());
    auto* page = static_cast<CMotionSlaveMotionPage*>(sheet.Page(CMotionSheetModel::emMotion));
    ASSERT_EQ(sheet.GetActivePage(), page);
    using E = motion::CMotionParamModel;
    // Taken before the typing, since the test asks for no change at all and not for a certain
    // value.
    const float speed = r.m_fMaxSpeed, accTime = r.m_fAccTime;
    // The expected text is the field's label followed by the reason. 0 is a number and gets the
    // reason about being greater than 0; 1e999 overflows and counts as no number.
    struct Case {
        E::EEdit edit;
        const char* typed;
        const char* refusal;  // the box's text, or none
    } cases[] = {
        {E::emV, "12.5x", "最大速度：请输入一个数字。"},
        {E::emV, "abc", "最大速度：请输入一个数字。"},
        {E::emTa, "0.3s", "加速时间：请输入一个数字。"},
        {E::emTa, "0", "加速时间：请输入一个大于 0 的数字。"},
        {E::emV, "1e999", "最大速度：请输入一个数字。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        prompt->Clear();
        QLineEdit* edit = page->m_edits[size_t(c.edit)];
        // Read anew for each case: whatever the field showed before the typing has to come back.
        const QString shown = edit->text();
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QString::fromUtf8(c.typed));
        // Tab would move the focus on; the refusal has to bring it back, so the user can correct
        // the entry at once.
        QTest::keyClick(edit, Qt::Key_Tab);
        ASSERT_EQ(prompt->Records().size(), 1u);
        EXPECT_EQ(prompt->Records()[0].text, QString::fromUtf8(c.refusal));
        EXPECT_EQ(edit->text(), shown);
        EXPECT_TRUE(edit->hasFocus()) << "the refused field keeps the focus";
    }
    prompt->Clear();
    // The edits hold good values again after the refusals, so OK finds nothing to refuse and has
    // to store the same numbers as before.
    QTest::mouseClick(sheet.GetButton(IDOK), Qt::LeftButton);
    EXPECT_TRUE(prompt->Records().empty());
    EXPECT_EQ(sheet.result(), int(QDialog::Accepted));
    EXPECT_FLOAT_EQ(r.m_fMaxSpeed, speed);
    EXPECT_FLOAT_EQ(r.m_fAccTime, accTime);
}
