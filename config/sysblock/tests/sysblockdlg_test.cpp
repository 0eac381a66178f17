// The sheet's wiring: the tree offers the model's pages, edits reach the page models, OK shows the
// refusing page with the focus in its field, Cancel writes nothing. Pictures of every page in
// Chinese and English are written when QUILLET_SCREENSHOT_DIR names a folder.
#include "config/sysblock/sysblockdlg.h"
#include "config/sysblock/sysblockdocs.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_ids.h"
#include "resources/quillet_strings.h"
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResource>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include "platform/testing/testpaths.h"
#include "config/sysblock/tests/sheetscreens.h"

using R = tagSysBlockInfo;

namespace {
tagSysBlockCaps NX(const QString& model)
{
    tagSysBlockCaps c;
    c.batterySupport = c.formatForbid = c.inputPoint0to17 = 1;
    c.saveGroupNum = 2;
    c.saveAreaMode = model == "NX20" ? 6 : 5;
    c.filterMode = model == "NX20" ? 100 : 105;
    c.batterySaveR = model == "NX60" ? 1 : 0;
    return c;
}

class SysBlockSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
        record.ApplyModelDefaults(6, 100);
    }
    R record;
    CScopedScriptedPrompt prompt;
};

QLineEdit* Edit(CSysBlockPage* page, int field) { return qobject_cast<QLineEdit*>(page->FieldWidget(field)); }

void Type(QLineEdit* e, const QString& text)
{
    e->selectAll();
    e->insert(text);   // as typed: textEdited reaches the model
}

// A click on the up or down arrow of the up-down control an edit belongs to.
void ClickArrow(QLineEdit* edit, QStyle::SubControl which)
{
    auto* spin = qobject_cast<QAbstractSpinBox*>(edit->parentWidget());
    ASSERT_TRUE(spin) << "the edit has its arrows";
    QStyleOptionSpinBox opt;
    opt.initFrom(spin);
    opt.rect = spin->rect();
    opt.subControls = QStyle::SC_All;
    opt.buttonSymbols = spin->buttonSymbols();
    opt.frame = spin->hasFrame();
    opt.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    const QRect r = spin->style()->subControlRect(QStyle::CC_SpinBox, &opt, which, spin);
    QTest::mouseClick(spin, Qt::LeftButton, {}, r.center());
}

// Keys typed into an edit as the user types them: the edit's text selected first.
void TypeKeys(QLineEdit* e, const QString& text)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
}
}  // namespace

TEST_F(SysBlockSheet, RefusalShowsThePageAndCancelWritesNothing)
{
    const R before = record;
    CSystemBlockDlg sheet(QStringLiteral("系统块"), NX("NX20"), &record, 0, true);
    sheet.show();
    ASSERT_TRUE(sheet.SetActivePage(0));
    EXPECT_EQ(sheet.GetTree()->topLevelItem(0)->childCount(), 6);
    // The tree shows drawings, not letters: the category and every page have an icon.
    EXPECT_FALSE(sheet.GetTree()->topLevelItem(0)->icon(0).isNull());
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(sheet.GetTree()->topLevelItem(0)->child(i)->icon(0).isNull()) << i;
    // A retention count and a constant scan time above the watchdog time.
    Type(Edit(sheet.Page(0), CSaveAreaModel::Field(R::emAreaM, 0, true)), "150");
    ASSERT_TRUE(sheet.SetActivePage(2));
    Type(Edit(sheet.Page(2), CSettingTimeModel::emConstScan), "300");
    ASSERT_TRUE(sheet.SetActivePage(0));
    sheet.PressButton(IDOK);
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62698});
    EXPECT_EQ(sheet.GetActiveIndex(), 2) << "the refusing page is shown";
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(record == before);
    sheet.PressButton(IDCANCEL);
    EXPECT_EQ(sheet.result(), int(IDCANCEL));
    EXPECT_TRUE(record == before) << "Cancel leaves the record as it was";
}

TEST_F(SysBlockSheet, OKWritesEveryOpenedPage)
{
    CSystemBlockDlg sheet(QStringLiteral("系统块"), NX("NX20"), &record, 5, true);
    sheet.show();
    ASSERT_TRUE(sheet.SetActivePage(5));
    auto boxes = sheet.Page(5)->findChildren<QCheckBox*>();
    ASSERT_EQ(boxes.size(), 4);
    for (QCheckBox* b : boxes)
        b->setChecked(true);
    ASSERT_TRUE(sheet.SetActivePage(1));
    sheet.Page(1)->findChildren<QAbstractButton*>().at(2)->click();   // "组态"
    sheet.PressButton(IDOK);
    EXPECT_EQ(sheet.result(), int(IDOK));
    EXPECT_EQ(record.GetU8(R::nAdvancedFlags), 0x1D);
    EXPECT_EQ(record.GetU16(R::nOutputState), 2);
    EXPECT_TRUE(prompt->Records().empty());
}

TEST_F(SysBlockSheet, ReadOnlyWhileMonitoringAndModelDependentRows)
{
    CSystemBlockDlg sheet(QStringLiteral("系统块"), NX("NX20"), &record, 0, false);
    sheet.show();
    ASSERT_TRUE(sheet.SetActivePage(0));
    EXPECT_FALSE(sheet.GetButton(IDOK)->isEnabled());
    EXPECT_TRUE(sheet.GetButton(ID_APPLY_NOW)->isHidden());
    // NX20 has no R rows and no second group; NX60 has both.
    EXPECT_FALSE(Edit(sheet.Page(0), CSaveAreaModel::Field(R::emAreaR, 0, false))->isVisibleTo(&sheet));
    EXPECT_FALSE(Edit(sheet.Page(0), CSaveAreaModel::Field(R::emAreaM, 1, false))->isEnabled());
    R nx60;
    CSystemBlockDlg other(QStringLiteral("系统块"), NX("NX60"), &nx60, 0, true);
    other.show();
    ASSERT_TRUE(other.SetActivePage(0));
    QApplication::processEvents();   // controls built into a shown sheet appear with the event loop
    EXPECT_TRUE(Edit(other.Page(0), CSaveAreaModel::Field(R::emAreaR, 0, false))->isVisibleTo(&other));
    EXPECT_TRUE(Edit(other.Page(0), CSaveAreaModel::Field(R::emAreaM, 1, false))->isEnabled());
}

TEST_F(SysBlockSheet, ServiceRunsTheSheetOnTheProjectsRecord)
{
    CDataManageCenter dc;
    dc.SetCapability(QStringLiteral("SaveAreaMode"), 6);
    dc.SetCapability(QStringLiteral("FilterMode"), 100);
    dc.ResetSysBlock();
    int shownPage = -1;
    CScopedModalRunner runner([&](QDialog& d) {
        auto& sheet = static_cast<CSystemBlockDlg&>(d);
        sheet.show();
        shownPage = sheet.GetActiveIndex();
        Type(Edit(sheet.Page(3), 0), "12");
        sheet.PressButton(IDOK);
        return sheet.result();
    });
    CSysBlockEditorService service;
    EXPECT_EQ(service.EditSystemBlock(dc, 3, true), int(IDOK));
    EXPECT_EQ(shownPage, 3);
    EXPECT_EQ(dc.GetSysBlockInfoPtr()->GetFilterTime(0), 12);
}

// The retention ranges step with their arrows within the layout's range (NX20: M starts 0 to 2047,
// the second C group from 200); typing stays free and OK stores what the arrows made.
TEST_F(SysBlockSheet, RetentionArrowsStepWithinTheLayoutsRange)
{
    record.ApplyModelDefaults(5, 105);
    CSystemBlockDlg sheet(QStringLiteral("系统块"), NX("NX60"), &record, 0, true);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    ASSERT_TRUE(sheet.SetActivePage(0));
    QApplication::processEvents();
    const auto arrow = ClickArrow;
    QLineEdit* mStart = Edit(sheet.Page(0), CSaveAreaModel::Field(R::emAreaM, 0, false));
    QLineEdit* cStart2 = Edit(sheet.Page(0), CSaveAreaModel::Field(R::emAreaC, 1, false));
    ASSERT_TRUE(mStart && cStart2);
    ASSERT_TRUE(qobject_cast<QAbstractSpinBox*>(mStart->parentWidget())) << "the edit has its arrows";
    ASSERT_TRUE(qobject_cast<QAbstractSpinBox*>(cStart2->parentWidget()));
    ASSERT_TRUE(mStart->parentWidget()->isVisible());
    mStart->selectAll();
    QTest::keyClicks(mStart, QStringLiteral("10238"));
    arrow(mStart, QStyle::SC_SpinBoxUp);
    EXPECT_EQ(mStart->text(), "10239");
    arrow(mStart, QStyle::SC_SpinBoxUp);
    EXPECT_EQ(mStart->text(), "10239") << "the arrows stop at the layout's highest start";
    EXPECT_EQ(cStart2->text(), "200");
    arrow(cStart2, QStyle::SC_SpinBoxDown);
    EXPECT_EQ(cStart2->text(), "200") << "the second C group starts at 200";
    arrow(cStart2, QStyle::SC_SpinBoxUp);
    QTest::keyClick(cStart2, Qt::Key_Up);
    EXPECT_EQ(cStart2->text(), "202");
    sheet.PressButton(IDOK);
    EXPECT_EQ(sheet.result(), int(IDOK));
    EXPECT_EQ(record.GetRetentionStart(R::emAreaM, 0), 10239);
    EXPECT_EQ(record.GetRetentionStart(R::emAreaC, 1), 202);
}

// The watchdog and constant scan times step with their arrows and the Up and Down keys within
// what OK accepts (watchdog 100 to 1000, constant scan 0 to 1000); OK stores what they made.
TEST_F(SysBlockSheet, TimesStepWithArrowsAndKeysWithinTheirRanges)
{
    CSystemBlockDlg sheet(QStringLiteral("系统块"), NX("NX20"), &record, 2, true);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    ASSERT_TRUE(sheet.SetActivePage(2));
    QApplication::processEvents();
    QLineEdit* watchdog = Edit(sheet.Page(2), CSettingTimeModel::emWatchdog);
    QLineEdit* scan = Edit(sheet.Page(2), CSettingTimeModel::emConstScan);
    ASSERT_TRUE(watchdog && scan);
    ASSERT_TRUE(watchdog->parentWidget()->isVisible());
    EXPECT_EQ(watchdog->text(), "200");
    ClickArrow(watchdog, QStyle::SC_SpinBoxUp);
    EXPECT_EQ(watchdog->text(), "201");
    TypeKeys(watchdog, QStringLiteral("999"));
    QTest::keyClick(watchdog, Qt::Key_Up);
    QTest::keyClick(watchdog, Qt::Key_Up);
    EXPECT_EQ(watchdog->text(), "1000") << "the arrows stop at the longest watchdog time";
    TypeKeys(watchdog, QStringLiteral("100"));
    QTest::keyClick(watchdog, Qt::Key_Down);
    EXPECT_EQ(watchdog->text(), "100");
    EXPECT_EQ(scan->text(), "0");
    QTest::keyClick(scan, Qt::Key_Down);
    EXPECT_EQ(scan->text(), "0") << "no negative scan time";
    scan->setFocus();
    QTest::keyClick(scan, Qt::Key_Up);
    ClickArrow(scan, QStyle::SC_SpinBoxUp);
    EXPECT_EQ(scan->text(), "2");
    sheet.PressButton(IDOK);
    EXPECT_EQ(sheet.result(), int(IDOK));
    EXPECT_TRUE(prompt->Records().empty());
    EXPECT_EQ(record.GetU16(R::nWatchdog), 100);
    EXPECT_EQ(record.GetU16(R::nConstScan), 2);
}

// A number outside what a field can hold, or outside its element's range, is refused with the
// field named (element, group and column, or the time's label), and the focus goes into that field.
TEST_F(SysBlockSheet, ARefusedNumberNamesItsField)
{
    record.ApplyModelDefaults(5, 105);
    struct Case {
        int page;
        int field;
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        {0, CSaveAreaModel::Field(R::emAreaM, 0, false), "40000", "M:第一组, 保存元件的起始位置: 请输入一个在-32768和32767之间的整数"},
        {0, CSaveAreaModel::Field(R::emAreaM, 0, true), "70000", "M:第一组, 保存元件的数目: 请输入一个在-32768和32767之间的整数"},
        // A number beyond the element's range is named the same way.
        {0, CSaveAreaModel::Field(R::emAreaD, 0, false), "8000", "D:第一组, 保存元件的起始位置: 请输入一个在0和7999之间的整数"},
        {0, CSaveAreaModel::Field(R::emAreaD, 1, true), "9000", "D:第二组, 保存元件的数目: 请输入一个在0和8000之间的整数"},
        {2, CSettingTimeModel::emWatchdog, "50", "看门狗定时设置：请输入一个在100和1000之间的整数"},
        {2, CSettingTimeModel::emConstScan, "2000", "恒定扫描时间设置：请输入一个在0和1000之间的整数"},
    };
    for (const Case& c : cases) {
        prompt->Clear();
        R copy = record;
        CSystemBlockDlg sheet(QStringLiteral("系统块"), NX("NX60"), &copy, c.page, true);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        ASSERT_TRUE(sheet.SetActivePage(c.page));
        QApplication::processEvents();
        QLineEdit* e = Edit(sheet.Page(c.page), c.field);
        ASSERT_TRUE(e) << c.message;
        TypeKeys(e, QString::fromLatin1(c.typed));
        sheet.PressButton(IDOK);
        ASSERT_EQ(prompt->Records().size(), 1u) << c.message;
        EXPECT_EQ(prompt->Records()[0].text, QString::fromUtf8(c.message));
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_TRUE(e->hasFocus()) << c.message << " " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        EXPECT_TRUE(copy == record) << "nothing is written";
    }
}

// The sheet names its pages as the project tree names them, in either language (the tree's
// "Input Filter" and "Input Point" are the pages' own names).
TEST_F(SysBlockSheet, PagesAreNamedAsTheProjectTreeNamesThem)
{
    const QString bundle = g_TestBinPath(QStringLiteral("languages.rcc"));
    ASSERT_TRUE(QResource::registerResource(bundle));
    const UINT treeIds[] = {IDS_TREE_RETENTION, IDS_TREE_OUTPUT_TABLE, IDS_TREE_TIME_SETTINGS, IDS_TREE_INPUT_FILTERS,
                            IDS_TREE_INPUT_POINTS, IDS_TREE_ADVANCED};
    const QStringList english = {"Retention Ranges", "Output Table", "Time Settings", "Input Filter", "Input Point", "Advanced Settings"};
    for (int language : {2052, 1033}) {
        g_SetStringLanguage(QStringLiteral("quillet"), language);
        CSystemBlockDlg sheet(QStringLiteral("System Block"), NX("NX20"), &record, 0, true);
        sheet.show();
        QTreeWidgetItem* category = sheet.GetTree()->topLevelItem(0);
        ASSERT_EQ(category->childCount(), 6);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(category->child(i)->text(0), g_LoadString(treeIds[i])) << language << " " << i;
            if (language == 1033) {
                EXPECT_EQ(category->child(i)->text(0), english[i]);
            }
        }
    }
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    QResource::unregisterResource(bundle);
}

// The retention page's column headings stay whole however small the sheet is made, in either
// language: each is as wide as its longest word and as tall as its lines at that width.
TEST_F(SysBlockSheet, RetentionHeadingsAreNeverCut)
{
    const QString bundle = g_TestBinPath(QStringLiteral("languages.rcc"));
    for (int language : {2052, 1033}) {
        if (language == 1033 && !QResource::registerResource(bundle))
            continue;
        g_SetStringLanguage(QStringLiteral("quillet"), language);
        CSystemBlockDlg sheet(QStringLiteral("系统块"), NX("NX60"), &record, 0, true);
        sheet.show();
        ASSERT_TRUE(sheet.SetActivePage(0));
        sheet.resize(sheet.minimumSizeHint());
        QApplication::processEvents();
        int headings = 0;
        for (const QLabel* l : sheet.Page(0)->findChildren<QLabel*>()) {
            if (!l->wordWrap() || !l->isVisible())
                continue;
            ++headings;
            for (const QString& word : l->text().split(u' ', Qt::SkipEmptyParts))
                EXPECT_LE(l->fontMetrics().horizontalAdvance(word), l->width()) << language << " " << l->text().toStdString();
            EXPECT_GE(l->height(), l->heightForWidth(l->width())) << language << " " << l->text().toStdString();
        }
        EXPECT_EQ(headings, 4) << "two headings in each group";
        if (language == 1033)
            QResource::unregisterResource(bundle);
    }
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
}

// The advanced page's explanations stay whole at the size the sheet opens with and at its least
// size, in either language: each note as tall as its lines at its width, and inside the page.
TEST_F(SysBlockSheet, AdvancedNotesAreNeverCut)
{
    const QString bundle = g_TestBinPath(QStringLiteral("languages.rcc"));
    for (int language : {2052, 1033}) {
        if (language == 1033 && !QResource::registerResource(bundle))
            continue;
        g_SetStringLanguage(QStringLiteral("quillet"), language);
        CSystemBlockDlg sheet(QStringLiteral("系统块"), NX("NX20"), &record, 5, true);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        ASSERT_TRUE(sheet.SetActivePage(5));
        for (const QSize size : {sheet.size(), sheet.minimumSizeHint()}) {
            sheet.resize(size);
            QApplication::processEvents();
            QWidget* page = sheet.Page(5);
            int notes = 0;
            for (const QLabel* l : page->findChildren<QLabel*>()) {
                if (!l->wordWrap() || !l->isVisible())
                    continue;
                ++notes;
                const QString what = QStringLiteral("%1 %2x%3 %4").arg(language).arg(size.width()).arg(size.height()).arg(l->text());
                EXPECT_GE(l->height(), l->heightForWidth(l->width())) << what.toStdString();
                const QRect inPage(l->mapTo(page, QPoint()), l->size());
                EXPECT_TRUE(page->rect().contains(inPage)) << what.toStdString();
                EXPECT_TRUE(page->visibleRegion().boundingRect().contains(inPage)) << what.toStdString();
            }
            EXPECT_EQ(notes, 4);
        }
        if (language == 1033)
            QResource::unregisterResource(bundle);
    }
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
}

// Pictures of every page and both languages.
class SysBlockScreens : public ::testing::TestWithParam<int> {};

TEST_P(SysBlockScreens, EveryPage)
{
    const QString folder = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
    const int language = GetParam();
    quillet_InitStringResources();
    const QString bundle = g_TestBinPath(QStringLiteral("languages.rcc"));
    if (language == 1033 && !QResource::registerResource(bundle))
        GTEST_SKIP() << "languages.rcc not built";
    g_SetStringLanguage(QStringLiteral("quillet"), language);
    static const char* const names[] = {"retention", "outputs", "times", "filter", "inputpoint", "advanced"};
    for (const char* model : {"NX20", "NX60"}) {
        R record;
        record.ApplyModelDefaults(QString::fromLatin1(model) == "NX20" ? 6 : 5, QString::fromLatin1(model) == "NX20" ? 100 : 105);
        record.SetU16(R::nOutputState, 2);
        record.SetU8(R::OutputRowOffset(0), 0x81);
        CSystemBlockDlg sheet(g_LoadString(62187), NX(QString::fromLatin1(model)), &record, 0, true);
        sheet.resize(sheet.sizeHint().expandedTo(QSize(860, 560)));
        sheet.show();
        for (int i = 0; i < sheet.GetPageCount(); ++i) {
            // NX60 differs from NX20 on the retention and filter pages only.
            if (QString::fromLatin1(model) == "NX60" && i != 0 && i != 3)
                continue;
            sheet.SetActivePage(i);
            QApplication::processEvents();
            QDir().mkpath(folder);
            const QString path = folder + QStringLiteral("/sysblock-%1-%2%3.png")
                                              .arg(QString::fromLatin1(names[i]), QString::fromLatin1(model).toLower(),
                                                   sheetscreens::Suffix(language));
            EXPECT_TRUE(sheet.grab().save(path)) << path.toStdString();
        }
    }
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    if (language == 1033)
        QResource::unregisterResource(bundle);
}

INSTANTIATE_TEST_SUITE_P(Languages, SysBlockScreens, ::testing::Values(2052, 1033));
