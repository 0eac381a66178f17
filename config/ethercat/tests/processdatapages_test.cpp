// The process-data pages in a slave document's view: that the list, buttons and dialogs reach
// their models and the working copy. With QUILLET_SCREENSHOT_DIR set, pictures in Chinese and
// English.
#include "app/panes/smallcontrols.h"
#include "config/ethercat/document/ecatcontrols.h"
#include "config/ethercat/document/ethercatdocs.h"
#include "config/ethercat/slave/processdatapages.h"
#include "config/ethercat/slave/slavepages.h"
#include "config/ethercat/tests/rangequeryer.h"
#include "extlib/fieldbus/esilookup.h"
#include "extlib/fieldbus/esireader.h"
#include "extlib/workbook/workbook.h"
#include "platform/core/prompt.h"
#include "platform/core/services.h"
#include "platform/core/strings.h"
#include "platform/testing/screenshots.h"
#include "platform/testing/testpaths.h"
#include "platform/testing/testutil.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_strings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The line a user types into in a dialog: the last visible one that is not read-only.
QLineEdit* TypingLine(QWidget& dlg)
{
    QLineEdit* line = nullptr;
    for (QLineEdit* e : dlg.findChildren<QLineEdit*>())
        if (!e->isReadOnly() && e->isVisible())
            line = e;
    return line;
}

// A slave document with its view on a slave of the test description.
struct CProcessDataDoc {
    explicit CProcessDataDoc(const char* type)
    {
        tagEsiFile file;
        EXPECT_EQ(g_ReadEsiFile(g_SourcePath(QStringLiteral("config/ethercat/tests/data/processdata.xml")), file, 1033), esi::ok);
        tagEtherCATSlave& slave = doc.Model().Slave();
        tagEtherCATCfg& cfg = doc.Model().SlaveConfig();
        for (const tagEsiDevice& d : file.devices)
            if (d.info.m_strType == QLatin1String(type)) {
                static_cast<tagEtherCATSlaveInfo&>(slave) = d.info;
                g_FillNewSlave(slave, d);
                static_cast<tagEtherCATSlaveInfo&>(cfg) = d.info;
                g_FillDescription(cfg, d, &slave);
            }
        slave.m_strEsiFile = QStringLiteral("processdata.xml");
        master.m_arrSlave.push_back(slave);
        doc.UseMaster(&master);
        doc.SetFileID(20000);
        doc.AddView(&view);
        view.resize(760, 420);
        view.FillPageList();
    }
    template <class Page> Page* Show(int page)
    {
        view.ShowPage(page);
        return qobject_cast<Page*>(view.Page(page));
    }
    tagEtherCATMaster master;
    CEtherCATDoc doc;
    CEtherCATView view;
};

// A double click on a cell as the window system gives it to the list: the first click, then the
// second press as a double click.
void DoubleClickCell(QTableWidget* list, int row, int column)
{
    const QPoint at = list->visualItemRect(list->item(row, column)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at), QPointF(list->viewport()->mapToGlobal(at)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &dbl);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
}

class ProcessDataViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
        g_RegisterEtherCATPages();
    }
    CScopedScriptedPrompt prompt;
};

TEST_F(ProcessDataViews, PdoPageTicksAddsThroughTheEntryDialogAndDeletes)
{
    CProcessDataDoc dv("QP300");
    auto* page = dv.Show<CEtherCATSlavePdoDlg>(ecatdoc::pgSlavePdo);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->List()->rowCount(), 11);
    EXPECT_EQ(page->List()->horizontalHeaderItem(1)->text(), "输入/输出");
    EXPECT_FALSE(page->AddButton()->isEnabled());
    emit page->List()->cellClicked(5, CSlavePdoModel::colDirection);
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{64266});
    EXPECT_FALSE(dv.doc.IsModified());
    emit page->List()->cellClicked(4, CSlavePdoModel::colName);
    EXPECT_TRUE(page->AddButton()->isEnabled());
    EXPECT_TRUE(page->DeleteButton()->isEnabled());
    EXPECT_EQ(page->List()->currentRow(), 4);
    // Add: the dialog offers the output objects; a click on the controlword's row and OK.
    CScopedModalRunner runner([](QDialog& d) {
        auto& dlg = dynamic_cast<CEtherCATAddPdoDlg&>(d);
        for (int r = 0; r < dlg.List()->rowCount(); ++r)
            if (dlg.List()->item(r, 0)->text() == "0x6040")
                emit dlg.List()->cellClicked(r, 2);
        dlg.accept();
        return dlg.result();
    });
    page->AddButton()->click();
    EXPECT_EQ(runner.Dialogs(), QStringList{"CEtherCATAddPdoDlg"});
    const tagGroupPDO* pdo = g_FindPdo(dv.doc.GetSlave()->m_arrOutputPdo, 0x1601);
    ASSERT_EQ(pdo->m_listEntry.size(), 2u);
    EXPECT_EQ(pdo->m_listEntry[1].m_strName, "Controlword");
    EXPECT_TRUE(dv.doc.IsModified());
    EXPECT_EQ(page->List()->rowCount(), 12);
    EXPECT_EQ(page->List()->currentRow(), 5);
    page->DeleteButton()->click();
    EXPECT_EQ(pdo->m_listEntry.size(), 1u);
    // The filter and the collapsed state.
    page->FilterBox()->setCurrentIndex(CSlavePdoModel::emInputs);
    EXPECT_EQ(page->List()->rowCount(), 6);
}

// The entry dialog as a user takes it: an object the PDO maps already is refused with a word and
// the dialog stays open for another one.
TEST_F(ProcessDataViews, AnObjectThePdoMapsAlreadyIsRefusedInTheShownDialog)
{
    CProcessDataDoc dv("QP300");
    dv.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dv.view));
    auto* page = dv.Show<CEtherCATSlavePdoDlg>(ecatdoc::pgSlavePdo);
    ASSERT_TRUE(page);
    const auto clickCell = [](QTableWidget* list, int row, int column) {
        list->scrollToItem(list->item(row, column));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row, column)).center());
    };
    // Row 3: the editable output PDO 1601h, which maps the target velocity (60FFh).
    ASSERT_EQ(page->List()->item(3, CSlavePdoModel::colIndex)->text(), "0x1601");
    clickCell(page->List(), 3, CSlavePdoModel::colName);
    ASSERT_TRUE(page->AddButton()->isEnabled());
    bool refusedAndOpen = false;
    CScopedModalRunner runner([&](QDialog& d) {
        auto& dlg = dynamic_cast<CEtherCATAddPdoDlg&>(d);
        dlg.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        QPushButton* ok = nullptr;
        auto* box = dlg.findChild<QDialogButtonBox*>();
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QDialogButtonBox::AcceptRole)
                ok = qobject_cast<QPushButton*>(b);
        const auto rowOf = [&](const char* index) {
            for (int r = 0; r < dlg.List()->rowCount(); ++r)
                if (dlg.List()->item(r, 0)->text() == QLatin1String(index))
                    return r;
            return -1;
        };
        EXPECT_GE(rowOf("0x60FF"), 0);
        EXPECT_GE(rowOf("0x6060"), 0);
        if (!ok || rowOf("0x60FF") < 0 || rowOf("0x6060") < 0)
            return int(QDialog::Rejected);
        clickCell(dlg.List(), rowOf("0x60FF"), 2);
        const size_t before = prompt->Records().size();
        QTest::mouseClick(ok, Qt::LeftButton);
        refusedAndOpen = dlg.isVisible() && dlg.result() != QDialog::Accepted && prompt->Records().size() == before + 1 &&
                         prompt->Records().back().text.contains("0x60FF:0x00");
        clickCell(dlg.List(), rowOf("0x6060"), 2);
        QTest::mouseClick(ok, Qt::LeftButton);
        return dlg.result();
    });
    QTest::mouseClick(page->AddButton(), Qt::LeftButton);
    EXPECT_TRUE(refusedAndOpen);
    const tagGroupPDO* pdo = g_FindPdo(dv.doc.GetSlave()->m_arrOutputPdo, 0x1601);
    ASSERT_EQ(pdo->m_listEntry.size(), 2u);
    EXPECT_EQ(pdo->m_listEntry[0].m_wIndex, 0x60FF);
    EXPECT_EQ(pdo->m_listEntry[1].m_wIndex, 0x6060);
    // The model itself never maps an object twice.
    tagObjectFields again = ecatobj::FieldsOfParam(pdo->m_listEntry[1]);
    EXPECT_FALSE(page->Model().AddEntry(again));
    EXPECT_EQ(pdo->m_listEntry.size(), 2u);
    dv.view.hide();
}

TEST_F(ProcessDataViews, StartupPageShowsTheGeneratedRowsOnlyWhenAsked)
{
    CProcessDataDoc dv("QP300");
    dv.doc.GetSlave()->m_listStartParam = {{0x6060, 0, 8, 0, 6, 0, 0, "", ""}};
    auto* page = dv.Show<CEtherCATStartPdoDlg>(ecatdoc::pgStartPdo);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->HideBox()->isChecked());
    ASSERT_EQ(page->List()->rowCount(), 1);
    EXPECT_EQ(page->List()->item(0, 1)->text(), "Modes of operation");
    page->HideBox()->setChecked(false);
    ASSERT_EQ(page->List()->rowCount(), 12);
    emit page->List()->cellClicked(0, 1);
    EXPECT_FALSE(page->ModifyButton()->isEnabled());
    emit page->List()->cellClicked(11, 1);
    EXPECT_TRUE(page->ModifyButton()->isEnabled());
    // Modify, choosing nothing (a click on an object row empties the fields): the parameter stays.
    CScopedModalRunner runner([](QDialog& d) {
        auto& dlg = dynamic_cast<CEtherCATAddPdoDlg&>(d);
        EXPECT_EQ(dlg.Model().Fields().m_strIndex, "0x6060");
        emit dlg.List()->cellClicked(0, 2);
        dlg.accept();
        return dlg.result();
    });
    page->ModifyButton()->click();
    EXPECT_EQ(dv.doc.GetSlave()->m_listStartParam[0].m_dwValue, 6u);
    EXPECT_FALSE(dv.doc.IsModified());
}

// A start-up value typed in the entry dialog is kept in the object's type or refused there with a
// message naming the field; the dialog stays open for another try.
TEST_F(ProcessDataViews, AStartupValueIsTakenInItsTypeOrRefusedInTheDialog)
{
    CProcessDataDoc dv("QP300");
    dv.doc.GetSlave()->m_listStartParam = {{0x6060, 0, 8, 0, 6, 0, 0, "", ""}};
    auto* page = dv.Show<CEtherCATStartPdoDlg>(ecatdoc::pgStartPdo);
    ASSERT_TRUE(page);
    emit page->List()->cellClicked(0, 1);
    QStringList refused;
    CScopedModalRunner runner([&](QDialog& d) {
        auto& dlg = dynamic_cast<CEtherCATAddPdoDlg&>(d);
        dlg.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        QLineEdit* value = TypingLine(dlg);
        QPushButton* ok = testutil::ButtonNamed(&dlg, g_DialogText(QStringLiteral("确定")));
        EXPECT_TRUE(value && ok);
        if (!value || !ok)
            return int(QDialog::Rejected);
        for (const char* typed : {"12abc", "-1"}) {
            value->setFocus();
            QTest::keyClick(value, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(value, QLatin1String(typed));
            const size_t before = prompt->Records().size();
            QTest::mouseClick(ok, Qt::LeftButton);
            if (prompt->Records().size() > before)
                refused << prompt->Records().back().text;
        }
        return dlg.result();
    });
    QTest::mouseClick(page->ModifyButton(), Qt::LeftButton);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].startsWith(g_DialogText(QStringLiteral("值")))) << refused[0].toStdString();
    EXPECT_TRUE(refused[0].contains(QStringLiteral("12abc")));
    EXPECT_EQ(dv.doc.GetSlave()->m_listStartParam[0].m_dwValue, 0xFFu) << "-1 of an 8-bit object";
}

// A description without an object dictionary offers nothing to choose: index, sub-index, data
// type and value are typed, each refused with a message naming its field until it fits, and OK
// adds the parameter.
TEST_F(ProcessDataViews, AStartupParameterIsTypedWhereTheDescriptionHasNoDictionary)
{
    CProcessDataDoc dv("QP300");
    dv.doc.Model().SlaveConfig().m_mapObject.clear();
    auto* page = dv.Show<CEtherCATStartPdoDlg>(ecatdoc::pgStartPdo);
    ASSERT_TRUE(page);
    const size_t before = dv.doc.GetSlave()->m_listStartParam.size();
    QStringList refused;
    CScopedModalRunner runner([&](QDialog& d) {
        auto& dlg = dynamic_cast<CEtherCATAddPdoDlg&>(d);
        dlg.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        EXPECT_EQ(dlg.List()->rowCount(), 0);
        const QList<QLineEdit*> edits = dlg.findChildren<QLineEdit*>();
        EXPECT_EQ(edits.size(), 6);
        if (edits.size() != 6)
            return int(QDialog::Rejected);
        QPushButton* ok = testutil::ButtonNamed(&dlg, g_DialogText(QStringLiteral("确定")));
        EXPECT_TRUE(ok);
        QLineEdit *index = edits[1], *sub = edits[2], *type = edits[4], *value = edits[5];
        for (QLineEdit* e : {index, sub, type, value})
            EXPECT_FALSE(e->isReadOnly());
        const auto type_ = [](QLineEdit* e, const char* text) {
            e->setFocus();
            QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(e, QLatin1String(text));
        };
        const auto press = [&] {
            const size_t n = prompt->Records().size();
            QTest::mouseClick(ok, Qt::LeftButton);
            if (prompt->Records().size() > n)
                refused << prompt->Records().back().text;
        };
        type_(index, "60z0");
        type_(sub, "0");
        type_(type, "USINT");
        type_(value, "8");
        press();
        EXPECT_TRUE(index->hasFocus());
        type_(index, "6060");
        type_(type, "STRING");
        press();
        EXPECT_TRUE(type->hasFocus());
        type_(type, "sint");
        type_(value, "300");
        press();
        type_(value, "-2");
        press();
        return dlg.result();
    });
    QPushButton* add = testutil::ButtonNamed(page, g_DialogText(QStringLiteral("新增")));
    ASSERT_TRUE(add);
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_EQ(refused.size(), 3);
    EXPECT_TRUE(refused[0].startsWith(g_DialogText(QStringLiteral("索引")))) << refused[0].toStdString();
    EXPECT_TRUE(refused[1].startsWith(g_DialogText(QStringLiteral("数据类型")))) << refused[1].toStdString();
    EXPECT_TRUE(refused[2].startsWith(g_DialogText(QStringLiteral("值")))) << refused[2].toStdString();
    const std::vector<tagStartParam>& list = dv.doc.GetSlave()->m_listStartParam;
    ASSERT_EQ(list.size(), before + 1);
    EXPECT_EQ(list.back().m_wIndex, 0x6060);
    EXPECT_EQ(list.back().m_bySubIndex, 0);
    EXPECT_EQ(list.back().m_byBitLen, 8);
    EXPECT_EQ(list.back().m_strDataType, QStringLiteral("SINT"));
    EXPECT_EQ(list.back().m_dwValue, 0xFEu);
}

// Objects whose types the file names as other tools write them (REAL32, INTEGER64) or as types of
// its own on top of REAL: a value typed into the shown entry dialog is read in the type the name
// comes down to; a type that stays unknown is named in the refusal, and its bits are still taken.
TEST_F(ProcessDataViews, AStartupValueIsReadInTheTypeTheFileNames)
{
    CProcessDataDoc dv("QT300");
    dv.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dv.view));
    auto* page = dv.Show<CEtherCATStartPdoDlg>(ecatdoc::pgStartPdo);
    ASSERT_TRUE(page);
    const struct {
        const char* index;
        const char* shownType;
        const char* typed;
        std::uint32_t stored;   // 0: refused
        const char* refusal;
    } cases[] = {
        {"0x8000", "REAL32", "2.5", 0x40200000, ""},
        {"0x8002", "REAL", "-0.5", 0xBF000000, ""},
        {"0x8001", "INTEGER64", "5", 0, "32"},
        {"0x8003", "DT_VENDOR", "2.5", 0, "“DT_VENDOR”"},
        {"0x8003", "DT_VENDOR", "0x10", 0x10, ""},
    };
    for (const auto& c : cases) {
        QString refused, shownType;
        CScopedModalRunner runner([&](QDialog& d) {
            auto& dlg = dynamic_cast<CEtherCATAddPdoDlg&>(d);
            dlg.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
            int row = -1;
            for (int r = 0; r < dlg.List()->rowCount(); ++r)
                if (dlg.List()->item(r, 0)->text() == QLatin1String(c.index))
                    row = r;
            QLineEdit* value = TypingLine(dlg);
            QPushButton* ok = testutil::ButtonNamed(&dlg, g_DialogText(QStringLiteral("确定")));
            EXPECT_TRUE(row >= 0 && value && ok) << c.index;
            if (row < 0 || !value || !ok)
                return int(QDialog::Rejected);
            QTableWidget* list = dlg.List();
            list->scrollToItem(list->item(row, 2));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row, 2)).center());
            shownType = list->item(row, CObjectEntryModel::colType)->text();
            value->setFocus();
            QTest::keyClick(value, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(value, QString::fromUtf8(c.typed));
            const size_t before = prompt->Records().size();
            QTest::mouseClick(ok, Qt::LeftButton);
            if (prompt->Records().size() > before)
                refused = prompt->Records().back().text;
            return dlg.isVisible() ? int(QDialog::Rejected) : dlg.result();
        });
        const size_t params = dv.doc.GetSlave()->m_listStartParam.size();
        QTest::mouseClick(page->AddButton(), Qt::LeftButton);
        EXPECT_EQ(shownType, QString::fromUtf8(c.shownType)) << c.index;
        if (c.stored) {
            EXPECT_TRUE(refused.isEmpty()) << c.index << " " << refused.toStdString();
            ASSERT_EQ(dv.doc.GetSlave()->m_listStartParam.size(), params + 1) << c.index;
            EXPECT_EQ(dv.doc.GetSlave()->m_listStartParam.back().m_dwValue, c.stored) << c.index;
        } else {
            EXPECT_EQ(dv.doc.GetSlave()->m_listStartParam.size(), params) << c.index;
            EXPECT_TRUE(refused.contains(QString::fromUtf8(c.refusal))) << c.index << " " << refused.toStdString();
            EXPECT_FALSE(refused.contains(QStringLiteral("Unsigned"))) << refused.toStdString();
        }
    }
    dv.view.hide();
}

// Start-up values of the ESI types, read whole into the 32 bits a parameter keeps.
TEST(EcatStartValues, ValuesAreReadInTheirTypeOrRefused)
{
    const struct {
        const char* type;
        const char* bits;
        const char* text;
        int check;
        std::uint32_t value;
        const char* shown;
    } cases[] = {
        {"UDINT", "32", "0x10", 0, 0x10, "16"},     {"UDINT", "32", "12abc", 2, 0, ""},
        {"SINT", "8", "-1", 0, 0xFF, "-1"},         {"SINT", "8", "200", 3, 0, ""},
        {"REAL", "32", "2.5", 0, 0x40200000, "2.5"}, {"LINT", "64", "-1", 3, 0, ""},
        {"", "16", "65535", 0, 0xFFFF, "65535"},   {"STRING(8)", "64", "abc", 4, 0, ""},
        {"REAL32", "32", "2.5", 0, 0x40200000, "2.5"}, {"Integer 16", "16", "-2", 0, 0xFFFE, "-2"},
        {"UNSIGNED8", "8", "256", 3, 0, ""},        {"INTEGER64", "64", "1", 3, 0, ""},
        {"STRING(4)", "32", "7", 4, 0, ""},         {"DT_ODD", "16", "0x12", 0, 0x12, "18"},
        {"DT_ODD", "16", "2.5", 2, 0, ""},
    };
    for (const auto& c : cases) {
        tagObjectFields f{"x", "0x2000", "0x00", QLatin1String(c.bits), QLatin1String(c.type), QLatin1String(c.text)};
        std::uint32_t v = 1;
        EXPECT_EQ(ecatobj::ReadStartValue(f, v), c.check) << c.type << " " << c.text;
        EXPECT_EQ(ecatobj::StartValueMessage(f).isEmpty(), c.check == 0) << c.type << " " << c.text;
        if (c.check != 0)
            continue;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(ecatobj::FieldsOfParam(ecatobj::ParamOfFields(f)).m_strValue, QLatin1String(c.shown)) << c.text;
    }
}

// A start-up parameter typed by hand: index and sub-index in hexadecimal, a data type of up to 32
// bits, each written back in the dialog's form; the first field refused is named.
TEST(EcatStartValues, TypedFieldsAreReadOrTheFieldIsNamed)
{
    const struct {
        const char* index;
        const char* sub;
        const char* type;
        int refused;
        const char* shown[4];   // index, sub-index, bits, type as written back
    } cases[] = {
        {"6060", "0", "sint", 0, {"0x6060", "0x00", "8", "SINT"}},
        {"0x607a", "0x1", " UDINT ", 0, {"0x607A", "0x01", "32", "UDINT"}},
        {"2000", "ff", "real", 0, {"0x2000", "0xFF", "32", "REAL"}},
        {"60z0", "0", "INT", 1, {}},      {"10000", "0", "INT", 1, {}},   {"", "0", "INT", 1, {}},
        {"6060", "100", "INT", 2, {}},    {"6060", "-1", "INT", 2, {}},   {"6060", "0", "LINT", 4, {}},
        {"6060", "0", "STRING", 4, {}},   {"6060", "0", "", 4, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.index) + " " + c.sub + " " + c.type);
        tagObjectFields f{{}, QLatin1String(c.index), QLatin1String(c.sub), {}, QLatin1String(c.type), QStringLiteral("1")};
        QString message;
        EXPECT_EQ(ecatobj::ReadTypedFields(f, &message), c.refused);
        EXPECT_EQ(message.isEmpty(), c.refused == 0) << message.toStdString();
        if (c.refused == 0) {
            EXPECT_EQ((QStringList{f.m_strIndex, f.m_strSubIndex, f.m_strBitLen, f.m_strDataType}),
                      (QStringList{c.shown[0], c.shown[1], c.shown[2], c.shown[3]}));
        }
    }
}

TEST_F(ProcessDataViews, IoPageBindsThroughTheElementDialogAndFillsTheSelection)
{
    CProcessDataDoc dv("QP300");
    auto* page = dv.Show<CEtherCATSlaveIoDlg>(ecatdoc::pgSlaveIo);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->List()->rowCount(), 5);
    EXPECT_EQ(page->ContextMenu(), nullptr) << "no menu without a selection";
    {
        // The element dialog opens on the entry's target; an axis object is taken as chosen.
        CScopedModalRunner runner([](QDialog& d) {
            auto& dlg = dynamic_cast<CEtherCATElemInputDlg&>(d);
            EXPECT_EQ(dlg.Choice()->checkedId(), 0);
            EXPECT_FALSE(dlg.AxisBox()->isEnabled());
            dlg.Choice()->button(2)->click();
            EXPECT_TRUE(dlg.AxisBox()->isEnabled());
            EXPECT_FALSE(dlg.NumberEdit()->isEnabled());
            dlg.AxisBox()->setCurrentIndex(2);
            dlg.ObjectBox()->setCurrentIndex(4);
            dlg.accept();
            return dlg.result();
        });
        emit page->List()->cellDoubleClicked(0, 1);
    }
    EXPECT_EQ(page->List()->item(0, 0)->text(), "Axis[2]-4");
    EXPECT_TRUE(dv.doc.IsModified());
    {
        // Reopened, it shows that target; a number the model has no element for is refused and
        // the dialog stays open.
        CScopedModalRunner runner([](QDialog& d) {
            auto& dlg = dynamic_cast<CEtherCATElemInputDlg&>(d);
            EXPECT_EQ(dlg.Choice()->checkedId(), 2);
            EXPECT_EQ(dlg.AxisBox()->currentText(), "Axis2");
            EXPECT_EQ(dlg.ObjectBox()->currentText(), "4-目标速度0x60FF");
            dlg.Choice()->button(1)->click();
            dlg.NumberEdit()->setText("100");
            dlg.accept();
            EXPECT_EQ(dlg.result(), 0);
            return int(QDialog::Rejected);
        });
        emit page->List()->cellDoubleClicked(0, 1);
    }
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62683});
    EXPECT_EQ(page->List()->item(0, 0)->text(), "Axis[2]-4");
    // Auto fill over three selected rows from D100.
    dv.doc.GetSlave()->m_arrOutputPdo[0].m_listEntry[0].m_wMapType = emMapD;
    dv.doc.GetSlave()->m_arrOutputPdo[0].m_listEntry[0].m_wMapNo = 100;
    page->OnInitialUpdate();
    page->List()->selectRow(0);
    page->List()->selectionModel()->select(page->List()->model()->index(1, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    page->List()->selectionModel()->select(page->List()->model()->index(2, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QMenu* menu = page->ContextMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "自动填充");
    menu->actions()[0]->trigger();
    delete menu;
    EXPECT_EQ(page->List()->item(1, 0)->text(), "D101");
    EXPECT_EQ(page->List()->item(2, 0)->text(), "D103");
}

// The element dialog as a user takes it from the I/O page: a double click on a row, the element
// choice, the kind picked with the keyboard, a number typed and stepped by Up and Down (in octal
// for X) and by the spin's arrow, then OK.
TEST_F(ProcessDataViews, TheElementNumberStepsWithTheKeysAndTheSpin)
{
    CSmallModelServices services;
    CProcessDataDoc dv("QP300");
    dv.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dv.view));
    auto* page = dv.Show<CEtherCATSlaveIoDlg>(ecatdoc::pgSlaveIo);
    ASSERT_TRUE(page);
    QStringList seen;
    CScopedModalRunner runner([&](QDialog& d) {
        auto& dlg = dynamic_cast<CEtherCATElemInputDlg&>(d);
        dlg.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        QTest::mouseClick(dlg.Choice()->button(CElemInputModel::emElement), Qt::LeftButton);
        EXPECT_TRUE(dlg.NumberSpin()->isVisible() && dlg.NumberSpin()->isEnabled());
        dlg.KindBox()->setFocus();
        for (int i = 0; i < 3; ++i)   // D, R, W, X
            QTest::keyClick(dlg.KindBox(), Qt::Key_Down);
        QLineEdit* number = dlg.NumberEdit();
        QTest::mouseClick(number, Qt::LeftButton);
        QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(number, QStringLiteral("7"));
        QTest::keyClick(number, Qt::Key_Up);
        seen << number->text();   // 7 is followed by 10 in octal
        QTest::keyClick(number, Qt::Key_Up);
        QTest::keyClick(number, Qt::Key_Down);
        QTest::keyClick(number, Qt::Key_Down);
        seen << number->text();
        // The up arrow of the spin, clicked.
        QStyleOptionSpinBox opt;
        opt.initFrom(dlg.NumberSpin());
        opt.rect = dlg.NumberSpin()->rect();
        opt.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
        opt.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        const QRect up = dlg.NumberSpin()->style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxUp, dlg.NumberSpin());
        QTest::mouseClick(dlg.NumberSpin(), Qt::LeftButton, {}, up.center());
        seen << number->text();
        // A number at the top of the range wraps to its start, as the spin's arrows do.
        QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(number, QStringLiteral("377"));
        QTest::keyClick(number, Qt::Key_Up);
        seen << number->text();
        QTest::keyClick(number, Qt::Key_Down);
        QTest::keyClick(number, Qt::Key_Down);
        seen << number->text();
        QTest::keyClick(number, Qt::Key_Return);
        return dlg.result();
    });
    QTableWidget* list = page->List();
    DoubleClickCell(list, 0, 1);
    EXPECT_EQ(runner.Dialogs(), QStringList{"CEtherCATElemInputDlg"});
    EXPECT_EQ(seen, (QStringList{"10", "7", "10", "0", "376"}));
    EXPECT_EQ(list->item(0, CSlaveIoModel::colVariable)->text(), "X376");
    const tagStartParam& e = *page->Model().Entry(0);
    EXPECT_EQ(e.m_wMapType, emMapX);
    EXPECT_EQ(e.m_wMapNo, 0376);
    dv.view.hide();
}

// The drive of an axis on its own I/O page: the entries the axis uses say so in place of "None",
// a note under the list tells where the axis's values are and how to watch an input; an input the
// axis uses is put on a register through the element dialog, and the table goes through a
// workbook and back unchanged.
TEST_F(ProcessDataViews, TheEntriesAnAxisUsesAreShownAsItsOwn)
{
    CSmallModelServices services;
    CProcessDataDoc dv("QP300");
    ASSERT_EQ(dv.master.AddAxis(), 0);
    tagEtherCATAxis& axis = dv.master.m_arrAxis[0];
    axis.m_wDevice = 0;
    axis.m_arrOutputRef[0] = 0x60400010;
    axis.m_arrInputRef[0] = 0x60410010;
    axis.m_arrInputRef[1] = 0x60640020;
    dv.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dv.view));
    auto* page = dv.Show<CEtherCATSlaveIoDlg>(ecatdoc::pgSlaveIo);
    ASSERT_TRUE(page);
    QTableWidget* list = page->List();
    ASSERT_EQ(list->rowCount(), 5);
    const auto variables = [&] {
        QStringList out;
        for (int r = 0; r < list->rowCount(); ++r)
            out << list->item(r, CSlaveIoModel::colVariable)->text();
        return out;
    };
    EXPECT_EQ(variables(), (QStringList{"Axis0: ControlWord", "None", "None", "Axis0: StatusWord", "Axis0: ActPosition"}));
    ASSERT_TRUE(page->AxisNote()->isVisible());
    EXPECT_TRUE(page->AxisNote()->text().contains(QStringLiteral("Axis0"))) << page->AxisNote()->text().toStdString();
    EXPECT_TRUE(page->AxisNote()->text().contains(QStringLiteral("SD600"))) << page->AxisNote()->text().toStdString();
    EXPECT_TRUE(page->AxisNote()->text().contains(QStringLiteral("D 寄存器")));

    // The statusword on D300 as well, for a monitor table: a double click, the element, OK.
    CScopedModalRunner runner([&](QDialog& d) {
        auto& dlg = dynamic_cast<CEtherCATElemInputDlg&>(d);
        dlg.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        QTest::mouseClick(dlg.Choice()->button(CElemInputModel::emElement), Qt::LeftButton);
        QTest::mouseClick(dlg.NumberEdit(), Qt::LeftButton);
        QTest::keyClick(dlg.NumberEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dlg.NumberEdit(), QStringLiteral("300"));
        QTest::keyClick(dlg.NumberEdit(), Qt::Key_Return);
        return dlg.result();
    });
    DoubleClickCell(list, 3, 1);
    EXPECT_EQ(variables()[3], "D300");
    EXPECT_EQ(page->Model().Entry(3)->m_wMapType, emMapD);
    EXPECT_EQ(axis.m_arrInputRef[0], 0x60410010) << "the axis still uses it";

    // Out to a workbook and back as it is: taken, nothing changes.
    QTemporaryDir dir;
    const QString path = dir.filePath("QP300.xlsx");
    prompt->AnswerFile(path);
    QTest::mouseClick(page->ExportButton(), Qt::LeftButton);
    const size_t exported = prompt->Records().size();
    prompt->AnswerFile(path);
    QTest::mouseClick(page->ImportButton(), Qt::LeftButton);
    for (size_t i = exported; i < prompt->Records().size(); ++i)
        EXPECT_TRUE(prompt->Records()[i].isFile) << "refused: " << prompt->Records()[i].text.toStdString();
    EXPECT_EQ(variables(), (QStringList{"Axis0: ControlWord", "None", "None", "D300", "Axis0: ActPosition"}));
    EXPECT_EQ(page->Model().Entry(0)->m_wMapType, emMapNone);
    dv.view.hide();
}

// The I/O table as a user takes it through a spreadsheet: exported by its button, edited there
// (variables typed, rows in another order, an index without its prefix, a sub-index as a bare
// number, a variable emptied) and imported by its button. A variable the model has no element for,
// or an object the slave does not map, refuses the whole table with the workbook's row named.
TEST_F(ProcessDataViews, TheIoTableGoesToAWorkbookAndItsEditedVariablesComeBack)
{
    CSmallModelServices services;
    CProcessDataDoc dv("QP300");
    dv.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dv.view));
    auto* page = dv.Show<CEtherCATSlaveIoDlg>(ecatdoc::pgSlaveIo);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->List()->rowCount(), 5);
    QTemporaryDir dir;
    const QString path = dir.filePath("QP300.xlsx");
    prompt->AnswerFile(path);
    QTest::mouseClick(page->ExportButton(), Qt::LeftButton);
    CStringArrayList rows;
    ASSERT_EQ(g_ReadWorkbook(path, rows, 1, -1, true), workbook::ok);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], CSlaveIoModel::Headers());
    EXPECT_EQ(rows[1], (QStringList{"None", "Controlword", "0x6040", "0x00", "UINT"}));
    EXPECT_EQ(rows[5], (QStringList{"None", "Position actual value", "0x6064", "0x00", "DINT"}));

    const CStringArrayList edited = {rows[0],
                                     {"Axis[1]-3", "Position actual value", "6064", "0", "DINT"},
                                     {"d200", "Controlword", "0x6040", "0x00", "UINT"},
                                     {"X17", "Statusword", "0x6041", "0x00", "UINT"},
                                     {"", "Target position", "0x607A", "0x00", "DINT"},
                                     {},
                                     {"M100", "Target velocity", "0x60FF", "0x00", "DINT"}};
    ASSERT_EQ(g_WriteWorkbook(path, edited), workbook::ok);
    prompt->AnswerFile(path);
    QTest::mouseClick(page->ImportButton(), Qt::LeftButton);
    const QStringList shown = {"D200", "None", "M100", "X17", "Axis[1]-3"};
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(page->List()->item(r, CSlaveIoModel::colVariable)->text(), shown[r]) << r;
    const tagStartParam& status = g_FindPdo(dv.doc.GetSlave()->m_arrInputPdo, 0x1A01)->m_listEntry[0];
    EXPECT_EQ(status.m_wMapType, emMapX);
    EXPECT_EQ(status.m_wMapNo, 017);
    EXPECT_TRUE(dv.doc.IsModified());

    // Refused whole, the row of the workbook named; nothing of the table is bound.
    const struct {
        CStringArrayList table;
        const char* named;
    } refused[] = {
        {{rows[0], {"D201", "Controlword", "0x6040", "0x00", "UINT"}, {"D8000", "Target position", "0x607A", "0x00", "DINT"}}, "第3行的变量“D8000”"},
        {{rows[0], {"D201", "Controlword", "0x6040", "0x00", "UINT"}, {"X18", "Statusword", "0x6041", "0x00", "UINT"}}, "第3行的变量“X18”"},
        {{rows[0], {"Axis[32]-0", "Controlword", "0x6040", "0x00", "UINT"}}, "第2行的变量“Axis[32]-0”"},
        {{rows[0], {"D201", "Controlword", "0x6040", "0x00", "UINT"}, {"D1", "Other", "0x7000", "0x01", "UINT"}}, "第3行的对象 0x7000:0x01"},
        {{rows[0], {"D201", "Controlword", "0x6040", "0x00", "UINT"}, {"D202", "Controlword", "0x6040", "0x00", "UINT"}}, "第3行的对象 0x6040:0x00"},
    };
    for (const auto& c : refused) {
        ASSERT_EQ(g_WriteWorkbook(path, c.table), workbook::ok);
        prompt->AnswerFile(path);
        const size_t before = prompt->Records().size();
        QTest::mouseClick(page->ImportButton(), Qt::LeftButton);
        ASSERT_GT(prompt->Records().size(), before) << c.named;
        EXPECT_TRUE(prompt->Records().back().text.contains(QString::fromUtf8(c.named))) << prompt->Records().back().text.toStdString();
        EXPECT_EQ(page->List()->item(0, CSlaveIoModel::colVariable)->text(), "D200") << c.named;
    }

    // A file that is no workbook: one box names it and says what it is.
    const QString text = dir.filePath("notes.xlsx");
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("Controlword D200\n");
    notes.close();
    prompt->AnswerFile(text);
    const size_t before = prompt->Records().size();
    QTest::mouseClick(page->ImportButton(), Qt::LeftButton);
    ASSERT_EQ(prompt->Records().size(), before + 2) << "the file question and one box";
    EXPECT_EQ(prompt->Records().back().text,
              QStringLiteral("无法导入文件 %1：它不是 Excel 工作簿（.xlsx 或 .xls），或者已经损坏").arg(QDir::toNativeSeparators(text)));
    EXPECT_EQ(page->List()->item(0, CSlaveIoModel::colVariable)->text(), "D200");
    dv.view.hide();
}

TEST_F(ProcessDataViews, SlotsPagePlacesTheFocusedTypeAndMovesOn)
{
    CProcessDataDoc dv("QM300");
    EXPECT_EQ(dv.view.PageList()->count(), 6);
    auto* page = dv.Show<CEtherCATSlaveSlotsDlg>(ecatdoc::pgSlaveSlots);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->SlotList()->rowCount(), 3);
    ASSERT_EQ(page->ModuleList()->rowCount(), 2);
    EXPECT_EQ(page->SlotList()->currentRow(), 0);
    emit page->SlotList()->cellClicked(1, 0);
    emit page->ModuleList()->cellClicked(1, 0);
    page->OnAdd();
    EXPECT_EQ(page->SlotList()->item(1, 1)->text(), "DO8 (2)");
    EXPECT_EQ(page->SlotList()->currentRow(), 2);
    EXPECT_EQ(dv.doc.GetSlave()->m_arrSlotIdent[1], 0x12u);
    EXPECT_TRUE(dv.doc.IsModified());
}

TEST_F(ProcessDataViews, Screenshots)
{
    CScreenshots shots;
    if (!shots.Wanted())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
    shots.EachLanguage([&] {
        CProcessDataDoc dv("QP300");
        tagEtherCATSlave& slave = *dv.doc.GetSlave();
        slave.m_arrOutputPdo[0].m_listEntry[0].m_wMapType = emMapD;
        slave.m_arrOutputPdo[0].m_listEntry[0].m_wMapNo = 100;
        slave.m_arrOutputPdo[0].m_listEntry[1].m_wMapType = emMapD;
        slave.m_arrOutputPdo[0].m_listEntry[1].m_wMapNo = 102;
        slave.m_arrInputPdo[1].m_listEntry[0].m_wMapType = emMapAxis + 2;
        slave.m_arrInputPdo[1].m_listEntry[0].m_wMapNo = 1;
        slave.m_arrInputPdo[1].m_listEntry[1].m_wMapType = emMapX;
        slave.m_arrInputPdo[1].m_listEntry[1].m_wMapNo = 8;
        slave.m_listStartParam = {{0x6060, 0, 8, 0, 8, 0, 0, "", ""}, {0x2001, 1, 16, 0, 300, 0, 0, "", ""}};

        auto* pdo = dv.Show<CEtherCATSlavePdoDlg>(ecatdoc::pgSlavePdo);
        dv.view.PageList()->setCurrentRow(2);
        emit pdo->List()->cellClicked(4, CSlavePdoModel::colName);
        shots.Save(dv.view, "ethercat-pdo");
        auto* startup = dv.Show<CEtherCATStartPdoDlg>(ecatdoc::pgStartPdo);
        dv.view.PageList()->setCurrentRow(3);
        startup->HideBox()->setChecked(false);
        emit startup->List()->cellClicked(11, 1);
        shots.Save(dv.view, "ethercat-startup");
        dv.Show<CEtherCATSlaveIoDlg>(ecatdoc::pgSlaveIo);
        dv.view.PageList()->setCurrentRow(4);
        shots.Save(dv.view, "ethercat-io");
        {
            // The drive of an axis: the objects the axis uses and the note under the list.
            CProcessDataDoc drive("QP300");
            drive.master.AddAxis();
            tagEtherCATAxis& a = drive.master.m_arrAxis[0];
            a.m_wDevice = 0;
            a.m_arrOutputRef[0] = 0x60400010;
            a.m_arrOutputRef[1] = 0x607A0020;
            a.m_arrInputRef[0] = 0x60410010;
            a.m_arrInputRef[1] = 0x60640020;
            drive.Show<CEtherCATSlaveIoDlg>(ecatdoc::pgSlaveIo);
            drive.view.PageList()->setCurrentRow(4);
            shots.Save(drive.view, "ethercat-io-axis");
        }

        auto ranges = SmallModelRanges();
        CEtherCATElemInputDlg elem(emMapAxis + 2, 4, nullptr, &ranges);
        shots.Save(elem, "ethercat-elem-input");
        CEtherCATElemInputDlg elemX(emMapX, 15, nullptr, &ranges);
        shots.Save(elemX, "ethercat-elem-input-x");
        CEtherCATAddPdoDlg object(dv.doc.GetSlaveConfig(), CObjectEntryModel::emStartup, 0);
        object.ClickRow(0, 0);
        object.ClickRow(1, 2);
        shots.Save(object, "ethercat-object");

        CProcessDataDoc coupler("QM300");
        coupler.Show<CEtherCATSlaveSlotsDlg>(ecatdoc::pgSlaveSlots);
        coupler.view.PageList()->setCurrentRow(4);
        shots.Save(coupler.view, "ethercat-slots");
    });
}

}  // namespace
