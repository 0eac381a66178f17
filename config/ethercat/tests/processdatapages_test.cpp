// The process-data pages in a slave document's view: that the list, buttons and dialogs reach
// their models and the working copy. With QUILLET_SCREENSHOT_DIR set, pictures in Chinese and
// English.
#include "config/ethercat/tests/processdatafixture.h"

namespace {

using namespace processdatatest;

// The view is never shown here: cell clicks are emitted as signals and the buttons take click(),
// which works without a window. The steps build on one another, since the row counts and the
// current row checked later follow from the earlier clicks.
TEST_F(ProcessDataViews, PdoPageTicksAddsThroughTheEntryDialogAndDeletes)
{
    CProcessDataDoc dv("QP300");
    // Show() ends in a qobject_cast, so a page of another class comes back null and the assertion
    // stops the test before it is used.
    auto* page = dv.Show<CEtherCATSlavePdoDlg>(ecatdoc::pgSlavePdo);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->List()->rowCount(), 11);
    // SetUp chose language 2052, which is why the header is expected in Chinese.
    EXPECT_EQ(page->List()->horizontalHeaderItem(1)->text(), "输入/输出");
    // Nothing is selected yet, so there is no PDO an entry could go into.
    EXPECT_FALSE(page->AddButton()->isEnabled());
    // A click in the direction column of row 5 must end in exactly one prompt and change nothing.
    // Ids() is compared whole, so a prompt raised earlier, while the page was being built, would
    // fail here too.
    emit page->List()->cellClicked(5, CSlavePdoModel::colDirection);
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{64266});
    EXPECT_FALSE(dv.doc.IsModified());
    // Row 4 is the single entry of PDO 1601h, whose own row is 3. Selecting an entry is enough for
    // Add to know its PDO and for Delete to have a target.
    emit page->List()->cellClicked(4, CSlavePdoModel::colName);
    EXPECT_TRUE(page->AddButton()->isEnabled());
    EXPECT_TRUE(page->DeleteButton()->isEnabled());
    EXPECT_EQ(page->List()->currentRow(), 4);
    // Add: the dialog offers the output objects; a click on the controlword's row and OK.
    CScopedModalRunner runner([](QDialog& d) {
        // The cast to a reference throws if another dialog turns up, so the steps below cannot run
        // on the wrong one.
        auto& dlg = dynamic_cast<CEtherCATAddPdoDlg&>(d);
        // The object is looked up by its text, as its row depends on what the dialog lists. If it
        // were not found, nothing would be chosen and the entry count below would stay at 1.
        for (int r = 0; r < dlg.List()->rowCount(); ++r)
            if (dlg.List()->item(r, 0)->text() == "0x6040")
                emit dlg.List()->cellClicked(r, 2);
        // The result is read back from the dialog instead of being assumed Accepted, because OK
        // can be refused and leave the dialog open.
        dlg.accept();
        return dlg.result();
    });
    // The runner has to exist before this click: the dialog is opened and answered within it, so
    // the document can be checked on the next lines.
    page->AddButton()->click();
    EXPECT_EQ(runner.Dialogs(), QStringList{"CEtherCATAddPdoDlg"});
    // The pointer leads into the document's own slave, so the size read after the deletion below
    // shows what the page did to this same PDO.
    const tagGroupPDO* pdo = g_FindPdo(dv.doc.GetSlave()->m_arrOutputPdo, 0x1601);
    ASSERT_EQ(pdo->m_listEntry.size(), 2u);
    // The new entry goes behind the one already mapped; the order in the list is the order in the
    // PDO.
    EXPECT_EQ(pdo->m_listEntry[1].m_strName, "Controlword");
    EXPECT_TRUE(dv.doc.IsModified());
    EXPECT_EQ(page->List()->rowCount(), 12);
    // The 11 rows have become 12, and the new entry, directly below row 4, is now the current one.
    // Delete therefore removes it without another click.
    EXPECT_EQ(page->List()->currentRow(), 5);
    page->DeleteButton()->click();
    EXPECT_EQ(pdo->m_listEntry.size(), 1u);
    // The filter and the collapsed state.
    page->FilterBox()->setCurrentIndex(CSlavePdoModel::emInputs);
    // After the deletion the list is back at 11 rows: 6 belong to the inputs and the other 5 to
    // the outputs.
    EXPECT_EQ(page->List()->rowCount(), 6);
}

// The entry dialog as a user takes it: an object the PDO maps already is refused with a word and
// the dialog stays open for another one.
TEST_F(ProcessDataViews, AnObjectThePdoMapsAlreadyIsRefusedInTheShownDialog)
{
    CProcessDataDoc dv("QP300");
    dv.view.show();
    // Mouse events are aimed at positions in the list, so the window has to be on screen and laid
    // out before the first click.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dv.view));
    auto* page = dv.Show<CEtherCATSlavePdoDlg>(ecatdoc::pgSlavePdo);
    ASSERT_TRUE(page);
    // Scrolling comes first because the rectangle of a row outside the visible part lies outside
    // the viewport, and a click there would miss it. The rectangle is in viewport coordinates, so
    // the viewport gets the event, not the table.
    const auto clickCell = [](QTableWidget* list, int row, int column) {
        list->scrollToItem(list->item(row, column));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row, column)).center());
    };
    // Row 3: the editable output PDO 1601h, which maps the target velocity (60FFh).
    ASSERT_EQ(page->List()->item(3, CSlavePdoModel::colIndex)->text(), "0x1601");
    // This selects the PDO's own row, not one of its entries; Add must be enabled from there as
    // well.
    clickCell(page->List(), 3, CSlavePdoModel::colName);
    ASSERT_TRUE(page->AddButton()->isEnabled());
    // Starts as false, so the test also fails if the callback never runs or returns early.
    bool refusedAndOpen = false;
    CScopedModalRunner runner([&](QDialog& d) {
        auto& dlg = dynamic_cast<CEtherCATAddPdoDlg&>(d);
        // The callback shows the dialog itself: the clicks need a window, and isVisible() below
        // would otherwise say nothing about a refusal.
        dlg.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        QPushButton* ok = nullptr;
        auto* box = dlg.findChild<QDialogButtonBox*>();
        // OK is found by its role, which does not depend on the language of its caption.
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QDialogButtonBox::AcceptRole)
                ok = qobject_cast<QPushButton*>(b);
        const auto rowOf = [&](const char* index) {
            for (int r = 0; r < dlg.List()->rowCount(); ++r)
                if (dlg.List()->item(r, 0)->text() == QLatin1String(index))
                    return r;
            return -1;
        };
        // An object that is already mapped is still offered in the list; the refusal comes only
        // with OK.
        EXPECT_GE(rowOf("0x60FF"), 0);
        EXPECT_GE(rowOf("0x6060"), 0);
        // A failed EXPECT does not leave the callback, and ASSERT cannot be used in a function
        // that returns a value, so missing rows are caught here. The cast to int keeps the return
        // types of the lambda alike.
        if (!ok || rowOf("0x60FF") < 0 || rowOf("0x6060") < 0)
            return int(QDialog::Rejected);
        clickCell(dlg.List(), rowOf("0x60FF"), 2);
        // Prompts pile up over the whole test, so the refusal is recognised by the count growing
        // by exactly one.
        const size_t before = prompt->Records().size();
        QTest::mouseClick(ok, Qt::LeftButton);
        // The size is compared before back() is called, so the last record exists when its text is
        // read. The message has to name the object with its sub-index.
        refusedAndOpen = dlg.isVisible() && dlg.result() != QDialog::Accepted && prompt->Records().size() == before + 1 &&
                         prompt->Records().back().text.contains("0x60FF:0x00");
        // The second try uses the same open dialog, so a refusal must leave it fit to take another
        // object.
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
    // FieldsOfParam turns the mapped 6060h back into the dialog's form. Handing that straight to
    // AddEntry tests the model's own refusal, without the dialog's check before it.
    EXPECT_FALSE(page->Model().AddEntry(again));
    EXPECT_EQ(pdo->m_listEntry.size(), 2u);
    dv.view.hide();
}

TEST_F(ProcessDataViews, StartupPageShowsTheGeneratedRowsOnlyWhenAsked)
{
    CProcessDataDoc dv("QP300");
    // Written straight to the slave before the page is shown: the list is built with it, and the
    // document still counts as unmodified, which the last check relies on.
    dv.doc.GetSlave()->m_listStartParam = {{0x6060, 0, 8, 0, 6, 0, 0, "", ""}};
    auto* page = dv.Show<CEtherCATStartPdoDlg>(ecatdoc::pgStartPdo);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->HideBox()->isChecked());
    ASSERT_EQ(page->List()->rowCount(), 1);
    // The parameter was stored with empty strings, so this name is looked up and not kept with it.
    EXPECT_EQ(page->List()->item(0, 1)->text(), "Modes of operation");
    page->HideBox()->setChecked(false);
    // The 11 generated rows come first and the user's own parameter last, so it moves from row 0
    // to row 11.
    ASSERT_EQ(page->List()->rowCount(), 12);
    emit page->List()->cellClicked(0, 1);
    // Generated rows can be looked at but not modified.
    EXPECT_FALSE(page->ModifyButton()->isEnabled());
    emit page->List()->cellClicked(11, 1);
    EXPECT_TRUE(page->ModifyButton()->isEnabled());
    // Modify, choosing nothing (a click on an object row empties the fields): the parameter stays.
    CScopedModalRunner runner([](QDialog& d) {
        auto& dlg = dynamic_cast<CEtherCATAddPdoDlg&>(d);
        // Modify opens the dialog with the fields of the selected parameter already filled in.
        EXPECT_EQ(dlg.Model().Fields().m_strIndex, "0x6060");
        emit dlg.List()->cellClicked(0, 2);
        dlg.accept();
        return dlg.result();
    });
    page->ModifyButton()->click();
    // Accepting with empty fields must neither overwrite the value 6 nor mark the document as
    // modified.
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
        // TypingLine skips lines that are not visible, so it can be asked only after the dialog is
        // shown.
        QLineEdit* value = TypingLine(dlg);
        QPushButton* ok = testutil::ButtonNamed(&dlg, g_DialogText(QStringLiteral("确定")));
        EXPECT_TRUE(value && ok);
        if (!value || !ok)
            return int(QDialog::Rejected);
        // The first text is refused and leaves the dialog open; the second is typed into the same
        // line and accepted.
        for (const char* typed : {"12abc", "-1"}) {
            value->setFocus();
            // Select all, so that the typed text replaces what the line holds instead of being
            // added to it.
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
    // Exactly one message means that "-1" went through without a prompt.
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].startsWith(g_DialogText(QStringLiteral("值")))) << refused[0].toStdString();
    EXPECT_TRUE(refused[0].contains(QStringLiteral("12abc")));
    // Only the object's own 8 bits are filled: -1 is kept as 0xFF, not as 0xFFFFFFFF.
    EXPECT_EQ(dv.doc.GetSlave()->m_listStartParam[0].m_dwValue, 0xFFu) << "-1 of an 8-bit object";
}

// A description without an object dictionary offers nothing to choose: index, sub-index, data
// type and value are typed, each refused with a message naming its field until it fits, and OK
// adds the parameter.
TEST_F(ProcessDataViews, AStartupParameterIsTypedWhereTheDescriptionHasNoDictionary)
{
    CProcessDataDoc dv("QP300");
    // Cleared before the page is shown and the dialog opened, so the dialog finds no objects to
    // list.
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
        // The lines are told apart only by their position, so with another count the indices below
        // would pick the wrong fields.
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
        // Presses OK and keeps the message, if there was one; an accepted press adds nothing to
        // the list.
        const auto press = [&] {
            const size_t n = prompt->Records().size();
            QTest::mouseClick(ok, Qt::LeftButton);
            if (prompt->Records().size() > n)
                refused << prompt->Records().back().text;
        };
        // Four presses follow. "60z0" is not hexadecimal, STRING is no type for a typed parameter,
        // 300 is beyond the 127 a SINT can hold, and -2 fits. Fields that are not typed again keep
        // their text from the try before.
        type_(index, "60z0");
        type_(sub, "0");
        type_(type, "USINT");
        type_(value, "8");
        press();
        // A refusal puts the focus on the field it names, so the user can go on typing there.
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
    // The length was never typed: 8 bits come from SINT, which was typed in lower case and is
    // stored in capitals.
    EXPECT_EQ(list.back().m_byBitLen, 8);
    EXPECT_EQ(list.back().m_strDataType, QStringLiteral("SINT"));
    // -2 in 8 bits is 256 - 2 = 254, or 0xFE.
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
    // The REAL values are kept as their IEEE 754 bits: 2.5 is 1.25 x 2, giving 0x40200000.
    // INTEGER64 is refused even for 5, because the type is wider than the 32 bits kept. DT_VENDOR
    // cannot be resolved, so 2.5 has no meaning in it, while 0x10 is taken as plain bits.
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
    // All cases add to the same document, so each one counts the parameters afresh and looks only
    // at the last.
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
            // A refused dialog is still open here, and the run then ends as if the user had
            // cancelled it.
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
            // The user has to read the type name from the file, not a mention of some unsigned
            // type in its place.
            EXPECT_FALSE(refused.contains(QStringLiteral("Unsigned"))) << refused.toStdString();
        }
    }
    dv.view.hide();
}

// Start-up values of the ESI types, read whole into the 32 bits a parameter keeps.
TEST(EcatStartValues, ValuesAreReadInTheirTypeOrRefused)
{
    // The check is 0 for a value taken, 2 for text that is no number of the type, 3 for a value
    // out of range or a type over 32 bits, and 4 for strings. STRING(4) gives 4 although it has 32
    // bits and "7" is a number. With no type, the bit length alone decides.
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
        // No case expects 1, so a read that reports success without setting the value is noticed.
        std::uint32_t v = 1;
        EXPECT_EQ(ecatobj::ReadStartValue(f, v), c.check) << c.type << " " << c.text;
        // The message is empty exactly when the value is taken, so both functions have to judge
        // the same fields alike.
        EXPECT_EQ(ecatobj::StartValueMessage(f).isEmpty(), c.check == 0) << c.type << " " << c.text;
        if (c.check != 0)
            continue;
        EXPECT_EQ(v, c.value) << c.text;
        // The way through the parameter and back gives the decimal form: "0x10" returns as "16".
        // 0xFF returns as "-1" only because the parameter keeps its type.
        EXPECT_EQ(ecatobj::FieldsOfParam(ecatobj::ParamOfFields(f)).m_strValue, QLatin1String(c.shown)) << c.text;
    }
}

// A start-up parameter typed by hand: index and sub-index in hexadecimal, a data type of up to 32
// bits, each written back in the dialog's form; the first field refused is named.
TEST(EcatStartValues, TypedFieldsAreReadOrTheFieldIsNamed)
{
    // The number refused is the field's place in tagObjectFields: 1 index, 2 sub-index, 4 data
    // type. Digits are hexadecimal with or without 0x, so "10000" exceeds the 16 bits of an index
    // and "100" the 8 bits of a sub-index. LINT fails for its 64 bits.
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
        // The bit length is left empty for ReadTypedFields to fill in from the type.
        tagObjectFields f{{}, QLatin1String(c.index), QLatin1String(c.sub), {}, QLatin1String(c.type), QStringLiteral("1")};
        QString message;
        EXPECT_EQ(ecatobj::ReadTypedFields(f, &message), c.refused);
        EXPECT_EQ(message.isEmpty(), c.refused == 0) << message.toStdString();
        if (c.refused == 0) {
            // The extra parentheses keep the commas inside the braces from being read as separate
            // macro arguments.
            EXPECT_EQ((QStringList{f.m_strIndex, f.m_strSubIndex, f.m_strBitLen, f.m_strDataType}),
                      (QStringList{c.shown[0], c.shown[1], c.shown[2], c.shown[3]}));
        }
    }
}

TEST_F(ProcessDataViews, Screenshots)
{
    CScreenshots shots;
    if (!shots.Wanted())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
    shots.EachLanguage([&] {
        // Documents and dialogs are built anew inside the callback, so their texts are made in the
        // language of that round.
        CProcessDataDoc dv("QP300");
        tagEtherCATSlave& slave = *dv.doc.GetSlave();
        // The mappings are set before any page is shown, so the pages pick them up when they first
        // fill their lists.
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
        // The row is the page's position in this slave's own page list: row 4 is the I/O page here
        // but the slots page for QM300 further down.
        dv.view.PageList()->setCurrentRow(2);
        emit pdo->List()->cellClicked(4, CSlavePdoModel::colName);
        shots.Save(dv.view, "ethercat-pdo");
        auto* startup = dv.Show<CEtherCATStartPdoDlg>(ecatdoc::pgStartPdo);
        dv.view.PageList()->setCurrentRow(3);
        // The box has to be cleared first: with the generated rows hidden the list holds only the
        // two parameters set above, and there is no row 11 to click.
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
            // Device 0 is the slave that the constructor put into the master.
            a.m_wDevice = 0;
            // Each reference packs index, sub-index and bit length: 0x60400010 is 6040h, sub-index
            // 0, 16 bits, and 0x607A0020 is 607Ah, sub-index 0, 32 bits.
            a.m_arrOutputRef[0] = 0x60400010;
            a.m_arrOutputRef[1] = 0x607A0020;
            a.m_arrInputRef[0] = 0x60410010;
            a.m_arrInputRef[1] = 0x60640020;
            drive.Show<CEtherCATSlaveIoDlg>(ecatdoc::pgSlaveIo);
            drive.view.PageList()->setCurrentRow(4);
            shots.Save(drive.view, "ethercat-io-axis");
        }

        // Both input dialogs are given the address of this object, so it has to outlive them.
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
