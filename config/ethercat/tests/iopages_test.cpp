// The I/O mapping and slots pages of a slave document in its shown view: binding entries to
// elements and axis objects, the table through a workbook and back, and the module slots, whose
// removal asks first where the module drives an axis.
#include "config/ethercat/tests/processdatafixture.h"
#include <QContextMenuEvent>
#include <QTimer>
#include <algorithm>

namespace {

using namespace processdatatest;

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

// A right-click leaves the rows selected as they were: with none selected it opens no menu, and
// on a row outside a selection of two it offers the fill of those two.
TEST_F(ProcessDataViews, ARightClickKeepsTheSelectionAndOpensNoMenuWithoutOne)
{
    CProcessDataDoc dv("QP300");
    auto* page = dv.Show<CEtherCATSlaveIoDlg>(ecatdoc::pgSlaveIo);
    ASSERT_TRUE(page);
    dv.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dv.view));
    CEcatReportTable* list = page->List();
    const auto selected = [list] {
        QList<int> rows;
        for (const QModelIndex& i : list->selectionModel()->selectedRows())
            rows << i.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    // The press, the context-menu event the window system sends for it, the release; whatever
    // popup opens is noted and closed.
    const auto rightClick = [list](int row) {
        const QPoint at = list->visualItemRect(list->item(row, 1)).center();
        QStringList menu;
        QTimer::singleShot(0, [&menu] {
            if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* a : popup->actions())
                    menu << a->text() + (a->isEnabled() ? "" : " (off)");
                popup->close();
            }
        });
        QTest::mousePress(list->viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
        QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, at);
        QApplication::processEvents();
        return menu;
    };
    ASSERT_TRUE(selected().isEmpty());
    EXPECT_EQ(rightClick(1), QStringList{}) << "no menu without a selection";
    EXPECT_TRUE(selected().isEmpty()) << "nor did the click select its row";

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0, 1)).center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, list->visualItemRect(list->item(1, 1)).center());
    ASSERT_EQ(selected(), (QList<int>{0, 1}));
    EXPECT_EQ(rightClick(3), QStringList{"自动填充"});
    EXPECT_EQ(selected(), (QList<int>{0, 1}));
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

// A module that drives an axis, removed on the shown slots page: the question names the slot, the
// module and the axis; No keeps it, Yes removes it, and saving then unbinds the axis.
TEST_F(ProcessDataViews, RemovingAModuleThatDrivesAnAxisAsksFirst)
{
    CProcessDataDoc dv("QM300");
    dv.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dv.view));
    auto* page = dv.Show<CEtherCATSlaveSlotsDlg>(ecatdoc::pgSlaveSlots);
    ASSERT_TRUE(page);
    QPushButton* add = testutil::ButtonNamed(page, g_DialogText(QStringLiteral("<< 添加")));
    QPushButton* del = testutil::ButtonNamed(page, g_DialogText(QStringLiteral("删除 >>")));
    ASSERT_TRUE(add && del);
    const auto click = [](CEcatReportTable* list, int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row, 0)).center());
    };
    click(page->SlotList(), 1);
    click(page->ModuleList(), 1);
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_NE(dv.doc.GetSlave()->m_arrSlotIdent[1], 0u);
    ASSERT_TRUE(dv.doc.DoFileSave());
    dv.master.AddAxis();
    tagEtherCATAxis& axis = dv.master.m_arrAxis[0];
    axis.m_wDevice = 0;
    axis.m_bySlot = 1;
    const QString module = page->SlotList()->item(1, 1)->text();

    for (int answer : {int(IDNO), int(IDYES)}) {
        SCOPED_TRACE(answer);
        click(page->SlotList(), 1);
        prompt->Clear();
        prompt->Answer(answer);
        QTest::mouseClick(del, Qt::LeftButton);
        ASSERT_EQ(prompt->Records().size(), 1u);
        EXPECT_EQ(prompt->Records()[0].text,
                  QStringLiteral("槽 2 的模块“%1”驱动着 Axis0。删除模块后，保存从站时这些轴将解除与从站的绑定。\n是否删除该模块？").arg(module));
        EXPECT_EQ(dv.doc.GetSlave()->m_arrSlotIdent[1] == 0, answer == IDYES);
        EXPECT_EQ(page->SlotList()->item(1, 1)->text().isEmpty() || page->SlotList()->item(1, 1)->text() != module, answer == IDYES);
    }
    // An empty slot asks nothing.
    click(page->SlotList(), 1);
    prompt->Clear();
    QTest::mouseClick(del, Qt::LeftButton);
    EXPECT_TRUE(prompt->Records().empty());
    ASSERT_TRUE(dv.doc.DoFileSave());
    EXPECT_EQ(dv.master.m_arrAxis[0].m_wDevice, tagEtherCATAxis::kNoDevice);
    dv.view.hide();
}

}  // namespace
