// The axis and group pages in an EtherCAT document's view: that the lists, buttons and edits reach
// their models and the record. With QUILLET_SCREENSHOT_DIR set, pictures in Chinese and English.
#include "config/ethercat/axis/axispages.h"
#include "config/ethercat/axis/mechpicture.h"
#include "config/ethercat/document/ecatcontrols.h"
#include "config/ethercat/document/ethercatdocs.h"
#include "config/ethercat/slave/slavepages.h"
#include "extlib/fieldbus/esilookup.h"
#include "extlib/fieldbus/esireader.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/testing/screenshots.h"
#include "platform/testing/testpaths.h"
#include "resources/quillet_strings.h"

#include <QApplication>
#include <QFocusEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>

namespace {

// A master with a servo drive, two motion axes, an encoder axis and a group, and the document of
// one axis or group (id) with its view.
struct CAxisDocView {
    // The master has to be complete before the document and view are attached, since the last step
    // fills the page list from them. By the tests below, ids 20500, 20501 and 20502 open the
    // first, second and third axis, and 21000 opens the first group.
    explicit CAxisDocView(int id)
    {
        tagEsiFile file;
        EXPECT_EQ(g_ReadEsiFile(g_SourcePath(QStringLiteral("config/ethercat/tests/data/axisdrives.xml")), file, 1033), esi::ok);
        // Only the device named QS100 becomes a slave. Its general data is copied through the
        // base-class part first, then named, and g_FillNewSlave completes the slave from the same
        // device entry.
        for (const tagEsiDevice& d : file.devices)
            if (d.info.m_strType == QLatin1String("QS100")) {
                tagEtherCATSlave slave;
                static_cast<tagEtherCATSlaveInfo&>(slave) = d.info;
                slave.m_strNodeName = QStringLiteral("QS100");
                g_FillNewSlave(slave, d);
                master.m_arrSlave.push_back(slave);
            }
        for (int n = 0; n < 3; ++n)
            master.AddAxis();
        // The device is the slave's index in the master, so 0 binds the first axis to the QS100
        // drive, which the device list shows as "0-QS100". This axis keeps the type AddAxis gave
        // it.
        master.m_arrAxis[0].m_wDevice = 0;
        master.m_arrAxis[1].m_wAxisType = 1;
        master.m_arrAxis[2].m_wAxisType = 3;
        master.m_arrAxis[2].m_wDevice = 2;
        master.AddGroup();
        // A member entry is 0x10000 plus the axis index, so 0x10000 is the first axis and 0x10001
        // the second. The high bit tells axis 0 apart from an empty slot, which holds 0.
        master.m_arrGroup[0].m_arrMember[0] = 0x10000;
        doc.UseMaster(&master);
        doc.SetFileID(id);
        // 0377 is an octal literal, 255 in decimal, while the other bounds are decimal. Dropping
        // its leading zero would widen that range.
        doc.Model().SetElemRanges({0, 0377, 0, 7679, 0, 1023});
        doc.AddView(&view);
        view.resize(900, 560);
        view.FillPageList();
    }
    // Opens a page and moves the list selection to the row whose user data carries the same page
    // number, so list and page agree. The result is null if the page is missing or of another
    // class than Page, which is why callers assert it before use. Calling it again for a page
    // brings it up once more after the record was changed directly.
    template <class Page> Page* Show(int page)
    {
        view.ShowPage(page);
        for (int r = 0; r < view.PageList()->count(); ++r)
            if (view.PageList()->item(r)->data(Qt::UserRole).toInt() == page)
                view.PageList()->setCurrentRow(r);
        return qobject_cast<Page*>(view.Page(page));
    }
    // The declaration order matters: members are destroyed in reverse, so the view goes first,
    // then the document, then the master whose address the document was given.
    tagEtherCATMaster master;
    CEtherCATDoc doc;
    CEtherCATView view;
};

class AxisViews : public ::testing::Test {
protected:
    // Runs before every test, so each starts in Simplified Chinese (2052), which the expected
    // Chinese texts rely on. The pages must be registered before a CAxisDocView is built, because
    // its constructor already fills the page list.
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
        g_RegisterEtherCATPages();
    }
    // Stands in for message boxes: it gives the scripted answer and records what was asked. Each
    // test gets its own fixture object, but within one test the records add up until Clear.
    CScopedScriptedPrompt prompt;
};

TEST_F(AxisViews, BasicPageBindsAndMapsThroughItsControls)
{
    CAxisDocView dv(20500);
    auto* page = dv.Show<CAxisBaseDlg>(ecatdoc::pgAxisBase);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->DeviceBox()->currentText(), "0-QS100");
    EXPECT_TRUE(page->AutoMapButton()->isEnabled());
    // The mapping rows are labelled as the objects are named, and the tab as the tree names the axis.
    QStringList labels;
    for (const QLabel* l : page->findChildren<QLabel*>())
        labels << l->text();
    EXPECT_TRUE(labels.contains("OperationMode") && labels.contains("ActOperationMode")) << labels.join(", ").toStdString();
    dv.doc.UpdateFrameTitle();   // as its frame does when it shows
    EXPECT_EQ(dv.doc.GetTitle(), "Axis0");
    // Writing the record alone does not alter the title; it is put together anew in
    // UpdateFrameTitle, as the name, an underscore and the text.
    dv.master.m_arrAxis[0].m_strText = "Feed";
    dv.doc.UpdateFrameTitle();
    EXPECT_EQ(dv.doc.GetTitle(), "Axis0_Feed");
    page->AutoMapButton()->click();
    // The reference packs an object as index, subindex and bit length: 0x6040, 0x00 and 0x10, that
    // is the 16-bit Controlword.
    EXPECT_EQ(dv.master.m_arrAxis[0].m_arrOutputRef[0], 0x60400010);
    EXPECT_EQ(page->OutputBox(0)->currentText(), "0x60400010-Controlword");
    // No to the question keeps the device in the list and the mapping; Yes drops them.
    prompt->Answer(IDNO);
    // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user, so the
    // signal is sent by hand. Row 0 is the entry without a device.
    page->DeviceBox()->setCurrentIndex(0);
    emit page->DeviceBox()->activated(0);
    EXPECT_EQ(page->DeviceBox()->currentText(), "0-QS100");
    EXPECT_EQ(dv.master.m_arrAxis[0].m_arrOutputRef[0], 0x60400010);
    prompt->Answer(IDYES);
    // After the refusal the box shows "0-QS100" again, yet row 0 is taken now, so the choice comes
    // from the signal's argument and not from the box's current row.
    emit page->DeviceBox()->activated(0);
    // The same question was asked twice, once per attempt; nothing cleared the record in between.
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{65006, 65006}));
    EXPECT_EQ(dv.master.m_arrAxis[0].m_wDevice, tagEtherCATAxis::kNoDevice);
    EXPECT_FALSE(page->AutoMapButton()->isEnabled());
    // Another type: the page list follows (queued).
    emit page->TypeBox()->activated(3);
    // The list is refilled by a queued call, so it changes only once the event loop has run.
    QApplication::processEvents();
    EXPECT_EQ(dv.view.PageList()->count(), 3);
    // With its new type the axis can no longer stay in the group: the slot that held 0x10000 is
    // back to empty.
    EXPECT_EQ(dv.master.m_arrGroup[0].m_arrMember[0], 0);
}

TEST_F(AxisViews, EditsCommitOrRestore)
{
    CAxisDocView dv(20500);
    auto* unit = dv.Show<CAxisUnitDlg>(ecatdoc::pgAxisUnit);
    ASSERT_TRUE(unit);
    unit->Edit(2)->setText("65536");
    // setText emits textChanged but not textEdited, so typing is imitated by sending the signal as
    // well. 65536 is one more than a 16-bit field holds, and the edit returns to the stored 1.
    emit unit->Edit(2)->textEdited("65536");
    EXPECT_EQ(unit->Edit(2)->text(), "1");
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62828});

    auto* mode = dv.Show<CAxisModeDlg>(ecatdoc::pgAxisMode);
    ASSERT_TRUE(mode);
    const QString torque = mode->TorqueEdit()->text();
    emit mode->TorqueEdit()->textEdited("30001");
    EXPECT_EQ(mode->TorqueEdit()->text(), torque);

    auto* conv = dv.Show<CAxisConvertDlg>(ecatdoc::pgAxisConvert);
    ASSERT_TRUE(conv);
    QLineEdit* target = conv->Edit(CAxisConvertModel::edTargetSpeed);
    target->setText("12.346");
    // This page stores a value when its edit loses the focus. The view is not on screen here, so
    // the event is sent directly; the value is rounded to two decimals in the record too, 12.346
    // becoming 12.35.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(target, &out);
    EXPECT_DOUBLE_EQ(dv.master.m_arrAxis[0].m_dTargetSpeed, 12.35);
    EXPECT_EQ(target->text(), "12.35");
    // The acceleration is worked out from the speed and times, so it cannot be typed.
    EXPECT_TRUE(conv->Edit(CAxisConvertModel::edAcc)->isReadOnly());
}

// Every number the pages store at each key and refuse when whole: the refusal names the field,
// and the edit and the record get back the value they had before the typing, never the prefix
// the keys before the refused one stored (7000 of 70000).
TEST_F(AxisViews, ARefusedNumberBringsBackTheValueBeforeTheTyping)
{
    // Each row names the document, the page and the keys to type. The edit is found through a
    // function because the page does not exist until the loop opens it. The label is the Chinese
    // field name with which the refusal must begin.
    const struct {
        const char* field;
        int id, page;
        std::function<QLineEdit*(CEtherCATPage*)> edit;
        const char* typed;
        const char* label;
    } cases[] = {
        {"gear numerator", 20500, ecatdoc::pgAxisUnit, [](CEtherCATPage* p) { return qobject_cast<CAxisUnitDlg*>(p)->Edit(2); },
         "70000", "齿轮比分子"},
        {"gear denominator", 20500, ecatdoc::pgAxisUnit, [](CEtherCATPage* p) { return qobject_cast<CAxisUnitDlg*>(p)->Edit(3); },
         "99999", "齿轮比分母"},
        {"gear denominator of 0", 20500, ecatdoc::pgAxisUnit, [](CEtherCATPage* p) { return qobject_cast<CAxisUnitDlg*>(p)->Edit(3); },
         "0", "齿轮比分母"},
        {"maximum torque", 20500, ecatdoc::pgAxisMode, [](CEtherCATPage* p) { return qobject_cast<CAxisModeDlg*>(p)->TorqueEdit(); },
         "30001", "最大转矩"},
        {"homing time-out", 20500, ecatdoc::pgAxisReturn,
         [](CEtherCATPage* p) { return qobject_cast<CAxisReturnDlg*>(p)->TimeoutEdit(); }, "70000", "原点返回超时时间"},
        {"origin input", 20501, ecatdoc::pgAxisReturn,
         [](CEtherCATPage* p) { return qobject_cast<CAxisReturnDlg*>(p)->InputNoEdit(0); }, "400", "原点输入选择"},
        {"compare width", 20502, ecatdoc::pgAxisEncoderMode,
         [](CEtherCATPage* p) { return qobject_cast<CAxisEncoderModeDlg*>(p)->CompareWidthEdit(); }, "1001", "比较输出宽度"},
    };
    // Every case gets a fresh document, so a value left by one cannot hide a failure in the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        CAxisDocView dv(c.id);
        // Distinct values are put in before the page is shown, so that a restored number can be
        // told from a default or a typed prefix. The origin signal and the compare output are
        // switched on as well, since the edits must be enabled to be typed into.
        for (tagEtherCATAxis& a : dv.master.m_arrAxis) {
            a.m_wGearNum = 3, a.m_wGearDen = 2, a.m_wMaxTorque = 1200, a.m_wHomeTimeout = 5;
            a.m_byOriginSignal = 1, a.m_dwOriginInput = 4;   // X4
            a.m_wCompareEnable = 1, a.m_wCompareWidth = 8;
        }
        CEtherCATPage* page = dv.Show<CEtherCATPage>(c.page);
        ASSERT_TRUE(page);
        dv.view.show();
        // Mouse, keys and focus need a window that is really on screen, unlike the tests that only
        // emit signals.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dv.view));
        QLineEdit* edit = c.edit(page);
        ASSERT_TRUE(edit && edit->isEnabled() && edit->isVisible());
        const QString before = edit->text();
        // A copy of the whole master, taken after the page has loaded, so the later comparison
        // also catches a change to any other compared field.
        const tagEtherCATMaster stored = dv.master;
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        prompt->Clear();
        // The keys arrive one at a time. For 30001 the edit passes through 3, 30, 300 and 3000,
        // which raise no prompt, and only the last key is refused; for the denominator 0 the first
        // key already is.
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        // This must be an ASSERT, because the next line reads the first record. More than one
        // would mean that a prefix was refused too, or that the refusal was repeated.
        ASSERT_EQ(prompt->Records().size(), 1u);
        EXPECT_TRUE(prompt->Records()[0].text.startsWith(QString::fromUtf8(c.label))) << prompt->Records()[0].text.toStdString();
        EXPECT_EQ(edit->text(), before);
        EXPECT_EQ(dv.master, stored);
        // The focus must still be in the edit after the prompt, so that the user can type again at
        // once.
        EXPECT_EQ(QApplication::focusWidget(), edit);
        dv.view.hide();
    }
}

// Letters typed into a number of the unit, mode or group pages never reach the record (they were
// stored as 0: a travel of 0 turned every move into a division by zero); an edit emptied and left
// shows its stored number again.
TEST_F(AxisViews, TypedLettersOrAnEmptiedEditLeaveTheStoredNumber)
{
    // Selects the old text and types over it with real key events, which pass the edit's input
    // checks where setText would go round them. With empty keys it only selects the text.
    auto typeInto = [](QLineEdit* e, const char* keys) {
        QTest::mouseClick(e, Qt::LeftButton);
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(e, QString::fromLatin1(keys));
    };
    {
        CAxisDocView dv(20500);
        dv.master.m_arrAxis[0].m_fTravelPerRev = 10;
        dv.master.m_arrAxis[0].m_fMaxSpeed = 300;
        auto* unit = dv.Show<CAxisUnitDlg>(ecatdoc::pgAxisUnit);
        ASSERT_TRUE(unit);
        dv.view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dv.view));
        QLineEdit* travel = unit->Edit(1);
        typeInto(travel, "abc");
        EXPECT_EQ(travel->text(), "10.00");
        EXPECT_FLOAT_EQ(dv.master.m_arrAxis[0].m_fTravelPerRev, 10.0f);
        // The refused letters left the old text selected, so a single Backspace empties the edit.
        // An empty edit stores nothing, and the record keeps 10.
        QTest::keyClick(travel, Qt::Key_Backspace);
        EXPECT_EQ(travel->text(), "");
        EXPECT_FLOAT_EQ(dv.master.m_arrAxis[0].m_fTravelPerRev, 10.0f);
        // Leaving the edit is what writes the stored number back into it, with two decimals.
        QTest::keyClick(travel, Qt::Key_Tab);
        EXPECT_EQ(travel->text(), "10.00");
        typeInto(travel, "2.5x");
        // The digits are taken and the x is dropped. The text stays as typed, "2.5" and not
        // "2.50", because the edit still has the focus, while the record already has the value.
        EXPECT_EQ(travel->text(), "2.5");
        EXPECT_FLOAT_EQ(dv.master.m_arrAxis[0].m_fTravelPerRev, 2.5f);
        QLineEdit* pulses = unit->Edit(0);
        const std::int32_t pulsesBefore = dv.master.m_arrAxis[0].m_nPulsePerRev;
        // No keys are typed here: the call selects the number, and Delete then removes it.
        typeInto(pulses, "");
        QTest::keyClick(pulses, Qt::Key_Delete);
        QTest::keyClick(pulses, Qt::Key_Tab);
        EXPECT_EQ(dv.master.m_arrAxis[0].m_nPulsePerRev, pulsesBefore);
        EXPECT_EQ(pulses->text(), QString::number(pulsesBefore));

        auto* mode = dv.Show<CAxisModeDlg>(ecatdoc::pgAxisMode);
        ASSERT_TRUE(mode);
        QLineEdit* speed = mode->MaxSpeedEdit();
        // A lone minus sign is not a number yet, so the record must keep 300 whether or not the
        // edit displays it.
        typeInto(speed, "-");
        EXPECT_FLOAT_EQ(dv.master.m_arrAxis[0].m_fMaxSpeed, 300.0f);
        QTest::keyClick(speed, Qt::Key_Tab);
        EXPECT_EQ(speed->text(), "300.00");
        typeInto(speed, "450");
        EXPECT_FLOAT_EQ(dv.master.m_arrAxis[0].m_fMaxSpeed, 450.0f);
        dv.view.hide();
    }
    // Group pages belong to another document id, so the same checks need a second document and
    // view.
    CAxisDocView dv(21000);
    dv.master.m_arrGroup[0].m_fMaxVel = 80;
    auto* param = dv.Show<CAxisGroupParamDlg>(ecatdoc::pgGroupParam);
    ASSERT_TRUE(param);
    dv.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dv.view));
    QLineEdit* vel = param->Edit(CAxisGroupParamModel::fdMaxVel);
    typeInto(vel, "q");
    QTest::keyClick(vel, Qt::Key_Backspace);
    QTest::keyClick(vel, Qt::Key_Tab);
    EXPECT_FLOAT_EQ(dv.master.m_arrGroup[0].m_fMaxVel, 80.0f);
    EXPECT_EQ(vel->text(), "80.00");
    dv.view.hide();
}

// The conversion page as typed: speed 1000 and acceleration time 0.1 s without smoothing give the
// acceleration 10000, and every value shows whole in its field (the jerk runs to ten digits).
TEST_F(AxisViews, TheConversionPageShowsTheRampItsTimesGive)
{
    CAxisDocView dv(20500);
    auto* conv = dv.Show<CAxisConvertDlg>(ecatdoc::pgAxisConvert);
    ASSERT_TRUE(conv);
    dv.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dv.view));
    // Ends with Tab because this page takes a value when its edit is left, not at each key.
    const auto type = [&](int edit, const char* text) {
        QLineEdit* e = conv->Edit(edit);
        QTest::mouseClick(e, Qt::LeftButton);
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(e, QLatin1String(text));
        QTest::keyClick(e, Qt::Key_Tab);
    };
    type(CAxisConvertModel::edTargetSpeed, "1000");
    // Going by way of 0.2 makes 0.1 a real change, whatever the field held before.
    type(CAxisConvertModel::edAccTime, "0.2");
    type(CAxisConvertModel::edAccTime, "0.1");
    // No smoothing counts as 0.01 %, solved and stored as such.
    EXPECT_EQ(conv->SmoothText(false)->text(), QStringLiteral("0.01"));
    // The smoothing is a percentage: 0.01 % raises 1000 / 0.1 = 10000 by one ten-thousandth, which
    // gives the 10001 expected below.
    EXPECT_DOUBLE_EQ(dv.master.m_arrAxis[0].m_dAccSmooth, 0.01);
    EXPECT_EQ(conv->Edit(CAxisConvertModel::edAcc)->text(), QStringLiteral("10001.000000"));
    // The jerk is the acceleration divided by the time left beside the ramp. 1000 / 10001 s is
    // just short of 0.1 s, by 0.1 / 10001 s, so the jerk is 10001 * 10001 / 0.1 = 1000200010, the
    // ten digits that must fit the field.
    EXPECT_NEAR(dv.master.m_arrAxis[0].m_dJerk, 10001 / (0.1 - 1000.0 / 10001), 1e-3);
    EXPECT_TRUE(conv->Edit(CAxisConvertModel::edJerk)->text().startsWith(QStringLiteral("10002000")));
    for (int k = 0; k < CAxisConvertModel::kEdits; ++k) {
        QLineEdit* e = conv->Edit(k);
        // The text must be narrower than the field's inner width less 4 pixels, or part of the
        // number would be cut off.
        EXPECT_LT(e->fontMetrics().horizontalAdvance(e->text()), e->contentsRect().width() - 4) << k << " " << e->text().toStdString();
        // A cursor at position 0 keeps the leading digits in sight. The edit with the focus is
        // left out, since its cursor is where the user put it.
        if (!e->hasFocus()) {
            EXPECT_EQ(e->cursorPosition(), 0) << k;
        }
    }
    dv.view.hide();
}

// A click into a smoothing bar's groove moves the handle a page and takes the new smoothing, as a
// drag does when it ends: record, text and curves follow.
TEST_F(AxisViews, AClickIntoTheSmoothingGrooveIsTaken)
{
    CAxisDocView dv(20500);
    auto* conv = dv.Show<CAxisConvertDlg>(ecatdoc::pgAxisConvert);
    ASSERT_TRUE(conv);
    dv.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dv.view));
    QApplication::processEvents();
    QSlider* bar = conv->SmoothBar(false);
    ASSERT_TRUE(bar->isEnabled() && bar->isVisible());
    const int before = bar->value();
    ASSERT_LT(before, 90);
    // The click lands 3 pixels from the right end, in the groove beyond the handle, because the
    // bar was just checked to stand below 90.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 3, bar->height() / 2));
    QApplication::processEvents();
    // How far a click moves the handle depends on the widget style, so only the change itself is
    // asserted, and later checks compare with the value the bar arrived at.
    ASSERT_NE(bar->value(), before) << "the handle moved";
    EXPECT_DOUBLE_EQ(dv.master.m_arrAxis[0].m_dAccSmooth, double(bar->value()));
    EXPECT_EQ(conv->SmoothText(false)->text(), conv->Model()->AccSmoothText());
    EXPECT_TRUE(conv->SmoothText(false)->text().startsWith(QString::number(bar->value())));
    // The arrow key moves it one step and is taken too.
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Left);
    EXPECT_DOUBLE_EQ(dv.master.m_arrAxis[0].m_dAccSmooth, double(bar->value()));
    dv.view.hide();
}

TEST_F(AxisViews, HomingPageShowsTheDrawnPictureOfItsMethod)
{
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    CAxisDocView dv(20500);
    auto* home = dv.Show<CAxisReturnDlg>(ecatdoc::pgAxisReturn);
    ASSERT_TRUE(home);
    // Only the end of the path is compared, as the directory before it depends on the machine. The
    // CN folder goes with the Chinese interface set up for the test.
    EXPECT_TRUE(home->PictureFile().endsWith("/pic/CN/Home1-N.jpg")) << home->PictureFile().toStdString();
    EXPECT_FALSE(home->Picture()->pixmap().isNull());
    // Choosing the third origin entry must disable the input direction, while the homing method
    // stays at the first one.
    emit home->SignalBox(axishome::sgOrigin)->activated(2);
    EXPECT_FALSE(home->SignalBox(axishome::sgOriginInputDir)->isEnabled());
    EXPECT_EQ(home->MethodBox()->currentText(), "回零方式1");
}

TEST_F(AxisViews, UnitPageShowsTheTwoMechanismsItsFormulaDescribes)
{
    CAxisDocView dv(20500);
    auto* unit = dv.Show<CAxisUnitDlg>(ecatdoc::pgAxisUnit);
    ASSERT_TRUE(unit);
    const QImage screw = unit->Picture(0)->Render(), disc = unit->Picture(1)->Render();
    // Converting to Indexed8 builds a colour table, and its size tells how many colours the
    // picture uses; a blank frame would need very few.
    EXPECT_GT(screw.convertToFormat(QImage::Format_Indexed8).colorCount(), 4) << "a drawing, not an empty frame";
    EXPECT_NE(screw, disc);
    // The window was never shown, so isVisible would be false; isVisibleTo asks whether the
    // picture would appear along with its page.
    EXPECT_TRUE(unit->Picture(0)->isVisibleTo(unit));
    // The pictures speak the interface language.
    g_SetStringLanguage(QStringLiteral("quillet"), 1033);
    // The same page object is used, so Render must look up the language at each call and not keep
    // the first image.
    EXPECT_NE(unit->Picture(0)->Render(), screw);
    // The string language is shared by the whole process, so it is set back to Chinese before the
    // page goes away.
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
}

TEST_F(AxisViews, GroupPagesListMembersAndShowTheStopMode)
{
    CAxisDocView dv(21000);
    auto* base = dv.Show<CAxisGroupBaseDlg>(ecatdoc::pgGroupBase);
    ASSERT_TRUE(base);
    EXPECT_EQ(base->MemberBox(0)->currentText(), "Axis0");
    // The first axis is already in slot 0 and the encoder axis is not offered, which leaves one
    // axis beside the "unassigned" entry.
    EXPECT_EQ(base->MemberBox(1)->count(), 2);   // "未分配", Axis_1
    emit base->MemberBox(1)->activated(1);
    EXPECT_EQ(dv.master.m_arrGroup[0].m_arrMember[1], 0x10001);
    auto* param = dv.Show<CAxisGroupParamDlg>(ecatdoc::pgGroupParam);
    ASSERT_TRUE(param);
    // The stop mode cannot be chosen here, but the disabled box must still show the mode in force,
    // "stop immediately".
    EXPECT_FALSE(param->StopModeBox()->isEnabled());
    EXPECT_EQ(param->StopModeBox()->currentText(), "立即停止");
}

TEST_F(AxisViews, Screenshots)
{
    CScreenshots shots;
    if (!shots.Wanted())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    // The documents are built inside the callback, so that pages and pictures are created under
    // the language of that pass.
    shots.EachLanguage([&] {
        {
            CAxisDocView dv(20500);
            dv.Show<CAxisBaseDlg>(ecatdoc::pgAxisBase)->AutoMapButton()->click();
            shots.Save(dv.view, "axis-basic");
            dv.Show<CAxisUnitDlg>(ecatdoc::pgAxisUnit);
            shots.Save(dv.view, "axis-unit");
            dv.Show<CAxisModeDlg>(ecatdoc::pgAxisMode);
            shots.Save(dv.view, "axis-mode");
            auto* home = dv.Show<CAxisReturnDlg>(ecatdoc::pgAxisReturn);
            // The signals pass through the page's own handlers, so the picture shows the homing
            // page after both choices were taken.
            emit home->SignalBox(axishome::sgOrigin)->activated(1);
            emit home->SignalBox(axishome::sgZ)->activated(1);
            shots.Save(dv.view, "axis-homing");
            // Without smoothing: the acceleration v / Ta and the jerk of ten digits, whole (the
            // page as wide as its fields and curves need).
            dv.view.resize(960, 560);
            dv.Show<CAxisConvertDlg>(ecatdoc::pgAxisConvert);
            shots.Save(dv.view, "axis-convert-nosmooth");
            dv.master.m_arrAxis[0].m_dAccSmooth = 20;
            // The smoothing was written straight into the record, so the page is shown again to
            // bring its fields and curves up to 20 % before the picture is saved.
            dv.Show<CAxisConvertDlg>(ecatdoc::pgAxisConvert);
            shots.Save(dv.view, "axis-convert");
        }
        {
            // The third axis is the encoder axis, the one in this setup whose type has the encoder
            // mode page.
            CAxisDocView dv(20502);
            dv.Show<CAxisEncoderModeDlg>(ecatdoc::pgAxisEncoderMode);
            shots.Save(dv.view, "axis-encoder");
        }
        {
            CAxisDocView dv(21000);
            dv.Show<CAxisGroupBaseDlg>(ecatdoc::pgGroupBase);
            shots.Save(dv.view, "group-basic");
            dv.Show<CAxisGroupParamDlg>(ecatdoc::pgGroupParam);
            shots.Save(dv.view, "group-param");
        }
    });
}

}  // namespace
