// The port and Modbus dialogs' wiring: controls follow their models, the settings buttons open
// the protocol dialogs on the working copy, OK and Cancel of each dialog, the slave list's "…"
// button. With QUILLET_SCREENSHOT_DIR set, pictures of every dialog in Chinese and English are
// written (run again with QT_SCALE_FACTOR=2 for 200 %).
#include "config/sysblock/modbusdlgs.h"
#include "config/sysblock/portdlgs.h"
#include "config/sysblock/portwidgets.h"
#include "config/sysblock/sysblockdocs.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/testing/testpaths.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_strings.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResource>
#include <QTemporaryDir>
#include <QFile>
#include <QTest>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

namespace sp = sysblockports;

namespace {
// Titles, captions and messages are compared with Chinese literals, so each test starts with the
// string resources loaded and language 2052 chosen. The language setting is global: a test that
// switches to 1033 has to put 2052 back and unregister the language bundle before it ends.
class PortDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    }
    // GoogleTest builds a new fixture object per test, so the records start empty. The prompt
    // collects what would have been message boxes; a test that cares just about a later box calls
    // Clear() first, because records otherwise add up over the whole test.
    CScopedScriptedPrompt prompt;
};

// Chooses an entry of a list as the user does.
void Pick(QComboBox* box, int index)
{
    // setCurrentIndex() alone does not emit activated(), which Qt reserves for a choice made by
    // the user. Without the second line a dialog that listens to activated() would not learn of
    // the choice, and its model would keep the old value.
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Builds one request row. The casts cut silently to the width of the field, 8 bits for station and
// function and 16 bits for the rest, so callers must pass values that fit. Mode, trigger and
// comment are not set here and keep the defaults of CMODLINKItem.
CMODLINKItem LinkItem(int station, int function, int address, int length, int buffer)
{
    CMODLINKItem it;
    it.nStation = std::uint8_t(station);
    it.nFunction = std::uint8_t(function);
    it.wSlaveAddr = std::uint16_t(address);
    it.wLength = std::uint16_t(length);
    it.wBuffer = std::uint16_t(buffer);
    return it;
}
}  // namespace

// Follows one setting through two levels of OK: the Modbus dialog's OK reaches the port dialog's
// working copy, and the port dialog's OK reaches the record. Comparing the record with its earlier
// copy between the two clicks proves that the first OK does not write through.
TEST_F(PortDialogs, SettingsButtonEditsTheWorkingCopyAndOKWritesThePort)
{
    tagSysBlockInfo record;
    const tagSysBlockInfo before = record;
    CCommPortSettingDlg dlg(1, &record, {});
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("COM1配置"));
    // isVisibleTo() asks whether the button would show inside this dialog, so the answer does not
    // depend on whether the window system has already put the dialog on the screen.
    EXPECT_FALSE(dlg.SettingsButton(emPortProgram)->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.SettingsButton(emPortModbus)->isEnabled());
    dlg.Radio(emPortModbus)->click();
    EXPECT_TRUE(dlg.SettingsButton(emPortModbus)->isEnabled());
    EXPECT_FALSE(dlg.SettingsButton(emPortProgram)->isEnabled());

    // The Modbus dialog: master with its timeout enabled, station 9, OK.
    QStringList shown;
    // The runner has to exist before the settings button is clicked: that click opens the Modbus
    // dialog, and this lambda then plays the user in it and returns the dialog's result.
    // Collecting titles in a list also shows how many dialogs were opened; the later comparison
    // with a one-entry list accepts exactly one.
    CScopedModalRunner runner([&](QDialog& d) {
        shown << d.windowTitle();
        // A cast to a reference throws when another kind of dialog was opened, so the test fails
        // there instead of going on with a null pointer.
        auto& mb = dynamic_cast<CModbusPortDlg&>(d);
        EXPECT_FALSE(mb.Edit(CModbusPortModel::emTimeout)->isEnabled());
        // Entry 1 of this list is the master role. The choice enables the timeout field and also
        // fills it: 100 is what a master starts with, where a slave block shows 1000.
        Pick(mb.List(CModbusPortModel::emMaster), 1);
        EXPECT_TRUE(mb.Edit(CModbusPortModel::emTimeout)->isEnabled());
        EXPECT_EQ(mb.Edit(CModbusPortModel::emTimeout)->Text(), QStringLiteral("100"));
        // The station list begins at station 1, so index 8 is station 9. The check at the end
        // reads 9 from the block, the station itself and not the list index.
        Pick(mb.List(CModbusPortModel::emStation), 8);
        mb.OkButton()->click();
        return mb.result();
    });
    dlg.SettingsButton(emPortModbus)->click();
    EXPECT_EQ(shown, QStringList{QStringLiteral("Modbus协议")});
    EXPECT_TRUE(record == before) << "nothing is written before the port dialog's OK";
    dlg.OkButton()->click();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    // The port dialog's OK has to store two things, the protocol number of COM1 and the Modbus
    // parameter block edited on the working copy. Checking just one of them would miss an OK that
    // switches the protocol but drops the parameters.
    EXPECT_EQ(sp::GetProtocol(record, 1), emPortModbus);
    const tagPortParam b = sp::GetBlock(record, 1, emPortModbus);
    EXPECT_TRUE(b.IsModbusMaster());
    EXPECT_EQ(b.GetWord(tagPortParam::nStation), 9);
    EXPECT_TRUE(prompt->Records().empty());
}

// A number field of a port dialog emptied with the keys and OK: one box that names the field; the
// dialog stays, the field empty as the user left it.
TEST_F(PortDialogs, ARefusedNumberNamesItsField)
{
    // The retries and timeout fields accept input for a master only, and the loop below asserts
    // that a field is enabled before it types. Flags 0x50 contain the master bit 0x10, and the
    // timeout of 100 lies within 50 to 65535, so nothing but the emptied field can be refused.
    tagPortParam master;
    master.SetFlags(0x50);
    master.SetWord(tagPortParam::nMasterTimeout, 100);
    CFreePortDlg free(1, tagPortParam{});
    // The defaults switch the frame timeout option on, which enables its field. Without this click
    // the block's flags would be empty and the first case would stop at the check for an enabled
    // field.
    free.DefaultsButton()->click();
    CModbusPortDlg modbus(1, master, {});
    CNNPortDlg nn(1, tagPortParam{});
    nn.DefaultsButton()->click();
    const struct {
        const char* what;
        CPortDialogBase* dlg;
        CSpinEdit* edit;
        const char* field;
    } cases[] = {
        {"free port, frame timeout", &free, free.Value(CFreePortModel::emFrameTimeout), "帧间超时"},
        {"Modbus, retries", &modbus, modbus.Edit(CModbusPortModel::emRetries), "重试次数"},
        {"Modbus, master timeout", &modbus, modbus.Edit(CModbusPortModel::emTimeout), "主模式的超时时间"},
        {"N:N, delay", &nn, nn.Edit(CNNPortModel::emDelay), "附加延迟时间"},
        {"N:N, stations", &nn, nn.Edit(CNNPortModel::emMaxStations), "网络最大巡检站数"},
    };
    // The two Modbus cases share one dialog, and so do the two N:N cases. The loop does not refill
    // a field after its case, so the later case of a pair must still give a single box that names
    // its own field. Keep this in mind when adding or reordering cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.dlg->show();
        c.dlg->activateWindow();
        // Key events and focus need an active window; a dialog that is merely shown may not have
        // the focus yet. This is also why every case hides its dialog at the end, before the next
        // one is activated.
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.dlg));
        QLineEdit* line = c.edit->Edit();
        ASSERT_TRUE(line->isEnabled());
        QTest::mouseClick(line, Qt::LeftButton);
        // The field is emptied with real key events, since QLineEdit::setText() does not emit
        // textEdited() and would bypass whatever the field does while a user types.
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(line, Qt::Key_Backspace);
        prompt->Clear();
        QTest::mouseClick(c.dlg->OkButton(), Qt::LeftButton);
        ASSERT_EQ(prompt->Records().size(), 1u);
        const QString told = prompt->Records().front().text;
        EXPECT_TRUE(told.startsWith(dlgtext::T(c.field))) << told.toStdString();
        EXPECT_TRUE(c.dlg->isVisible());
        EXPECT_EQ(line->text(), QString());
        c.dlg->hide();
    }
}

// Two dialogs in one test. The free port part takes a value through refusal, correction and
// acceptance; the N:N part checks which controls are shown or enabled after a choice, and that
// Cancel ends the dialog with Rejected.
TEST_F(PortDialogs, RefusedParametersKeepTheDialogOpenWithTheFocus)
{
    tagPortParam block;
    CFreePortDlg dlg(1, block);
    dlg.show();
    dlg.activateWindow();
    dlg.DefaultsButton()->click();
    EXPECT_EQ(dlg.List(CFreePortModel::emBaud)->currentText(), QStringLiteral("9600"));
    EXPECT_FALSE(dlg.Value(CFreePortModel::emStartChar)->isEnabled());
    dlg.Option(CFreePortModel::emStartChar)->click();
    EXPECT_TRUE(dlg.Value(CFreePortModel::emStartChar)->isEnabled());
    dlg.Value(CFreePortModel::emStartChar)->Edit()->setText(QStringLiteral("70000"));
    // Setting the text of the inner line edit does not count as typing, so the signal that tells
    // the dialog about the new text is sent by hand. Without it the model would keep the old value
    // and OK would have nothing to refuse.
    emit dlg.Value(CFreePortModel::emStartChar)->Edited(QStringLiteral("70000"));
    dlg.OkButton()->click();
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62745});
    EXPECT_TRUE(dlg.isVisible());
    // A result of 0 together with a visible dialog means that it was neither accepted nor closed.
    EXPECT_EQ(dlg.result(), 0);
    // Events still waiting in the queue are handled first, so that the focus check sees the state
    // the user would see.
    QApplication::processEvents();
    EXPECT_TRUE(dlg.Value(CFreePortModel::emStartChar)->hasFocus());
    // The arrows step within the range.
    dlg.Value(CFreePortModel::emStartChar)->stepBy(1);
    // One step up from the refused 70000 does not give 70001: the value is brought back into the
    // range 0 to 65535 and ends at 65535. The next OK therefore passes without further typing.
    EXPECT_EQ(dlg.Model().GetValue(CFreePortModel::emStartChar), QStringLiteral("65535"));
    dlg.OkButton()->click();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(dlg.Block().GetWord(tagPortParam::nStartChar), 65535);
    EXPECT_EQ(dlg.Block().Flags(), 0x24);

    // N:N: only the chosen layer's refresh list is shown; station 5 disables the network fields.
    CNNPortDlg nn(1, tagPortParam{});
    nn.show();
    EXPECT_TRUE(nn.RefreshList(CNNPortModel::emSingle)->isVisibleTo(&nn));
    nn.Layer(CNNPortModel::emLayer1)->click();
    EXPECT_FALSE(nn.RefreshList(CNNPortModel::emSingle)->isVisibleTo(&nn));
    EXPECT_TRUE(nn.RefreshList(CNNPortModel::emLayer1)->isVisibleTo(&nn));
    // In the N:N station list the index is the station number itself, unlike the Modbus list that
    // starts at 1. Any station but 0 leaves the network values to station 0, hence the disabled
    // station count and layer choice.
    Pick(nn.List(CNNPortModel::emStation), 5);
    EXPECT_FALSE(nn.Edit(CNNPortModel::emMaxStations)->isEnabled());
    EXPECT_FALSE(nn.Layer(CNNPortModel::emSingle)->isEnabled());
    nn.CancelButton()->click();
    EXPECT_EQ(nn.result(), int(QDialog::Rejected));
}

// The slave list and the link tables are stored at different moments. The table of a slave is in
// the record as soon as the link dialog is confirmed, while the enabled mark, address and port
// wait for OK of the slave list.
TEST_F(PortDialogs, SlaveListAndItsLinkTables)
{
    tagSysBlockInfo record;
    CModbusTcpDlg dlg(&record, tagLinkRanges{});
    dlg.show();
    EXPECT_EQ(dlg.PortEdit(0)->text(), QStringLiteral("502"));
    EXPECT_FALSE(dlg.LinksButton(1)->isEnabled());
    dlg.SlaveBox(1)->click();
    EXPECT_TRUE(dlg.LinksButton(1)->isEnabled());
    // Parts 1 and 2 are left at their initial 0, so setting the first and the last part gives
    // 127.0.0.1. Edited() is sent once after both, because setText() on a part is not typing.
    dlg.AddressEdit(1)->Field(0)->setText(QStringLiteral("127"));
    dlg.AddressEdit(1)->Field(3)->setText(QStringLiteral("1"));
    emit dlg.AddressEdit(1)->Edited();

    // OK with an enabled slave without requests is refused.
    dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{63416});
    EXPECT_FALSE(sp::IsTcpSlaveEnabled(record, 1));

    // "…": the link table dialog; its OK replaces the slave's table at once.
    CScopedModalRunner runner([&](QDialog& d) {
        auto& links = dynamic_cast<CModbusLinkDlg&>(d);
        EXPECT_EQ(links.windowTitle(), QStringLiteral("MODBUSTCP配置"));
        links.CommandButton(CModbusLinkDlg::emAdd)->click();
        // Row 0 holds the column titles, so a table with one request has two rows.
        EXPECT_EQ(links.Grid()->Grid().Rows(), 2);
        // The decimal format changes the title of the address column, which now stands without the
        // "(H)" of the hexadecimal one. The choice is saved with the table: the record later gives
        // address format 1 for this slave.
        links.FormatButton(CModbusLinkModel::emDec)->click();
        EXPECT_EQ(links.Grid()->Grid().TextMatrix(0, CModbusLinkModel::emColAddress), QStringLiteral("从站寄存器地址"));
        links.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return links.result();
    });
    dlg.LinksButton(1)->click();
    // The TCP tables lie one after another from emLinkTcp0 on, so slave 1 is found at emLinkTcp0 +
    // 1. The list dialog is still open at this point, which shows that the table did not wait for
    // its OK.
    EXPECT_EQ(record.m_linkTables[tagSysBlockInfo::emLinkTcp0 + 1].GetSize(), 1);
    EXPECT_EQ(sp::GetLinkAddrFormat(record, tagSysBlockInfo::emLinkTcp0 + 1), 1);
    // The refusal for the missing requests is still recorded. Without clearing it, the check that
    // the second OK raises no box would fail.
    prompt->Clear();
    dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(prompt->Records().empty());
    EXPECT_TRUE(sp::IsTcpSlaveEnabled(record, 1));
    EXPECT_EQ(sp::AddressText(sp::GetTcpSlaveAddress(record, 1)), QStringLiteral("127.0.0.1"));
}

// An address typed as a user types it: a click into the first part (which shows "0"), the digits
// and dots of the whole address. No part keeps a leading zero, the dots move on.
TEST_F(PortDialogs, SlaveAddressIsTypedInOneGoWithoutLeadingZeros)
{
    tagSysBlockInfo record;
    CModbusTcpDlg dlg(&record, tagLinkRanges{});
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // The click lands 6 pixels from the left edge, on the box itself. A click into the middle of a
    // wide check box can fall beside its label and then does not toggle it.
    QTest::mouseClick(dlg.SlaveBox(2), Qt::LeftButton, {}, QPoint(6, dlg.SlaveBox(2)->height() / 2));
    ASSERT_TRUE(dlg.SlaveBox(2)->isChecked());
    CIpAddressEdit* address = dlg.AddressEdit(2);
    ASSERT_TRUE(address->Field(0)->isEnabled());
    EXPECT_EQ(address->Field(0)->text(), "0");
    QLineEdit* first = address->Field(0);
    // The click near the right edge puts the cursor behind the "0" that is already there. Digits
    // simply added at that place would give 010, the result the test rules out.
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(first->width() - 3, first->height() / 2));
    QTest::keyClicks(first, QStringLiteral("10"));
    EXPECT_EQ(first->text(), "10") << "not 010";
    QTest::keyClick(first, Qt::Key_Period);
    // From here the keys go to whatever part has the focus and not to a fixed one. If a dot failed
    // to move on, the digits would land in the wrong part and the comparison at the end would show
    // it.
    QTest::keyClicks(dlg.focusWidget(), QStringLiteral("1"));
    QTest::keyClick(dlg.focusWidget(), Qt::Key_Period);
    QTest::keyClicks(dlg.focusWidget(), QStringLiteral("200"));
    QApplication::processEvents();
    // The third digit of 200 has already moved the focus to the last part. The dot that the user
    // types out of habit must be swallowed there; if it moved on once more, the 7 would miss the
    // last part.
    QTest::keyClick(dlg.focusWidget(), Qt::Key_Period);  // right after the third digit: stays
    QTest::keyClicks(dlg.focusWidget(), QStringLiteral("7"));
    EXPECT_EQ(address->Field(1)->text(), "1");
    EXPECT_EQ(address->Field(2)->text(), "200");
    EXPECT_EQ(address->Field(3)->text(), "7");
    EXPECT_EQ(address->Address(), (std::array<std::uint8_t, 4>{10, 1, 200, 7}));
}

// Enter after a choice from a drop-down cell of the link table goes on in the grid; the dialog
// stays open and keeps the table as edited.
TEST_F(PortDialogs, EnterAfterADropDownChoiceKeepsTheLinkTableOpen)
{
    CModLinkArray table;
    table.Add(LinkItem(1, 3, 0x0000, 10, 100));
    CModbusLinkDlg links(table, 0, tagLinkRanges{}, CModbusLinkModel::PortCaption(1));
    links.show();
    QApplication::processEvents();
    CFlexGridModel& g = links.Grid()->Grid();
    // Row 0 is the title row, so row 1 is the first request.
    ASSERT_TRUE(g.EditCell(1, CModbusLinkModel::emColFunction));
    auto* combo = qobject_cast<QComboBox*>(links.Grid()->EditorWidget());
    ASSERT_TRUE(combo);
    const int choice = combo->findText(QStringLiteral("读线圈(01)"));
    // findText() gives -1 when the entry is missing, and choosing -1 would merely clear the combo
    // box. The assertion stops the test before that can pass for a choice.
    ASSERT_GE(choice, 0);
    combo->setCurrentIndex(choice);
    emit combo->activated(choice);
    QApplication::processEvents();
    // The choice alone must close the cell editor. If it were still open, the Enter below would go
    // to the editor and the test would not reach the case it is about.
    ASSERT_FALSE(g.IsEditing());
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    // A key press that no widget accepts travels up to the QDialog, where Enter clicks the default
    // button. The grid has to accept it, or the dialog would close in the middle of the work on
    // the table.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(focus, &enter);
    QApplication::processEvents();
    EXPECT_TRUE(links.isVisible());
    EXPECT_EQ(links.result(), 0);
    EXPECT_EQ(g.TextMatrix(1, CModbusLinkModel::emColFunction), QStringLiteral("读线圈(01)"));
}

// The link table with a row that OK would refuse (a length of 999 kept from the file), and 0 typed
// into another row's station and left open: one click of OK gives one box, the open cell's, and
// the dialog stays.
TEST_F(PortDialogs, OneOkWithARefusedOpenCellGivesOneBox)
{
    // Row 1 carries the length that OK refuses, and row 2 gets the bad station typed below. Two
    // faults are thus present at once: were the table still checked after the open cell is
    // refused, a second box about row 1 would follow.
    CModLinkArray table;
    table.Add(LinkItem(1, 3, 0x0000, 999, 100));
    table.Add(LinkItem(2, 3, 0x0010, 10, 200));
    CModbusLinkDlg links(table, 0, tagLinkRanges{}, CModbusLinkModel::PortCaption(1));
    links.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&links));
    CFlexGridModel& g = links.Grid()->Grid();
    ASSERT_TRUE(g.EditCell(2, CModbusLinkModel::emColStation));
    auto* editor = qobject_cast<QLineEdit*>(links.Grid()->EditorWidget());
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("0"));
    prompt->Clear();
    QTest::mouseClick(links.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // All texts are collected before counting, so that a failure prints every box that appeared
    // and not just their number.
    QStringList told;
    for (const auto& r : prompt->Records())
        told << r.text;
    ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    EXPECT_TRUE(prompt->Records().front().text.startsWith(dlgtext::T("从站站号"))) << prompt->Records().front().text.toStdString();
    EXPECT_TRUE(links.isVisible());
    EXPECT_EQ(links.result(), 0);
}

// The link table whose second row holds a length of 999 kept from the file: OK's one box names
// that row by its number and the field, and the dialog stays on it.
TEST_F(PortDialogs, ARefusalOfOkNamesTheRowAndTheField)
{
    CModLinkArray table;
    table.Add(LinkItem(1, 3, 0x0000, 10, 100));
    table.Add(LinkItem(2, 3, 0x0010, 999, 200));
    CModbusLinkDlg links(table, 0, tagLinkRanges{}, CModbusLinkModel::PortCaption(1));
    links.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&links));
    prompt->Clear();
    QTest::mouseClick(links.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    ASSERT_EQ(prompt->Records().size(), 1u);
    const QString told = prompt->Records().front().text;
    // The numbers shown in the table start at 0 while the grid counts its title row as row 0. The
    // second request is therefore "编号 1" in the message and row 2 in the grid.
    EXPECT_TRUE(told.startsWith(QString::fromUtf8("编号 1：数据长度："))) << told.toStdString();
    CFlexGridModel& g = links.Grid()->Grid();
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.Col(), int(CModbusLinkModel::emColLength));
    EXPECT_TRUE(links.isVisible());
}

// Runs the dialog through the service on the record held by the data centre, so the result is read
// back from there. The table must end up under COM2 and not under another port.
TEST_F(PortDialogs, ServiceRunsTheDialogsOnTheProjectsRecord)
{
    CDataManageCenter dc;
    dc.SetCapability(QStringLiteral("EmrbusSupport"), 1);
    dc.ResetSysBlock();
    CPortConfigService service;
    // The COM2 link table: an entry typed and confirmed.
    CScopedModalRunner runner([&](QDialog& d) {
        auto& links = dynamic_cast<CModbusLinkDlg&>(d);
        EXPECT_EQ(links.windowTitle(), QStringLiteral("MODBUS配置_COM2"));
        links.CommandButton(CModbusLinkDlg::emAdd)->click();
        // The text is written straight into the grid's model without opening a cell editor. Row 1
        // is the request that the add button has just created below the titles.
        links.Grid()->Grid().SetTextMatrix(1, CModbusLinkModel::emColStation, QStringLiteral("12"));
        links.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return links.result();
    });
    EXPECT_EQ(service.EditModbusLinks(dc, 2), int(IDOK));
    const CModLinkArray& t = dc.GetSysBlockInfoPtr()->m_linkTables[tagSysBlockInfo::emLinkCom2];
    ASSERT_EQ(t.GetSize(), 1);
    EXPECT_EQ(t.GetAt(0)->nStation, 12);
    // The runner is still in place here. Were a dialog opened for port 0, the lambda would confirm
    // it and the result would be IDOK, so IDCANCEL also shows that none came up.
    EXPECT_EQ(service.EditModbusLinks(dc, 0), int(IDCANCEL)) << "COM0 has no link table dialog";
}

// ---- pictures -----------------------------------------------------------------------------------

class PortScreens : public ::testing::TestWithParam<int> {};

// Writes pictures for the eye and checks little itself, merely that each file could be saved. It
// runs once for each language of the suite below and is skipped unless a target folder is given.
TEST_P(PortScreens, EveryDialog)
{
    const QString folder = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
    const int language = GetParam();
    quillet_InitStringResources();
    const QString bundle = g_TestBinPath(QStringLiteral("languages.rcc"));
    // The bundle is registered for English alone, as the condition stops at the language test for
    // Chinese. A bundle that cannot be registered skips the run instead of failing it.
    if (language == 1033 && !QResource::registerResource(bundle))
        GTEST_SKIP() << "languages.rcc not built";
    g_SetStringLanguage(QStringLiteral("quillet"), language);
    QDir().mkpath(folder);
    // The suffix keeps the runs from overwriting each other: the Chinese pictures end in "-zh",
    // and the English ones at scale factor 2 in "-en-200". The factor is compared as text, so a
    // value such as "2.0" gets no "-200".
    const QString suffix =
        QStringLiteral("-%1%2").arg(language == 2052 ? "zh" : "en", qgetenv("QT_SCALE_FACTOR") == "2" ? "-200" : "");
    // The order matters: the widget is shown first, then enlarged to at least its size hint, and
    // pending events are handled so that the layout is final when grab() takes the picture.
    // expandedTo() takes the larger width and height, so no dialog shrinks.
    auto save = [&](QWidget& w, const QString& name) {
        w.show();
        w.resize(w.sizeHint().expandedTo(w.size()));
        QApplication::processEvents();
        const QString path = folder + u'/' + name + suffix + QStringLiteral(".png");
        EXPECT_TRUE(w.grab().save(path)) << path.toStdString();
    };

    tagSysBlockInfo record;
    // Gives the COM1 picture a chosen protocol other than the one a fresh record starts with; COM0
    // stays as it is.
    sp::SetProtocol(record, 1, emPortNN);
    {
        CCommPortSettingDlg com0(0, &record, {});
        save(com0, QStringLiteral("port-com0"));
        CCommPortSettingDlg com1(1, &record, {});
        save(com1, QStringLiteral("port-com1"));
        CCppPortDlg cpp(0, tagPortParam{});
        save(cpp, QStringLiteral("port-program"));
        CFreePortDlg free(1, tagPortParam{});
        free.DefaultsButton()->click();
        save(free, QStringLiteral("port-freeport"));
    }
    // A configured master instead of an empty block, so that the timeout and retry fields are
    // enabled in the picture. Format 0x21 is 19200 baud with even parity, and flags 0x50 include
    // the master bit 0x10.
    tagPortParam master;
    master.SetFormat(0x21);
    master.SetFlags(0x50);
    master.SetWord(tagPortParam::nStation, 1);
    master.SetWord(tagPortParam::nMasterTimeout, 100);
    master.SetWord(tagPortParam::nRetries, 3);
    CModbusPortDlg modbus(1, master, {});
    save(modbus, QStringLiteral("modbus"));
    CNNPortDlg nn(1, tagPortParam{});
    save(nn, QStringLiteral("nn"));

    sp::SetTcpSlave(record, 0, true, {192, 168, 1, 10}, 502);
    sp::SetTcpSlave(record, 1, true, {192, 168, 1, 11}, 502);
    CModbusTcpDlg tcp(&record, tagLinkRanges{});
    save(tcp, QStringLiteral("modbus-tcp"));

    CModLinkArray table;
    table.Add(LinkItem(1, 3, 0x0000, 10, 100));
    // The rows are chosen to show different content: a plain read, a triggered write of coils with
    // trigger M10 and a comment, a row without a request, and a write of registers. The comment
    // follows the language of the picture.
    CMODLINKItem coils = LinkItem(2, 15, 0x0010, 16, 200);
    coils.nMode = 1;
    coils.wTrigger = 10;
    coils.strComment = language == 2052 ? QStringLiteral("阀门") : QStringLiteral("valves");
    table.Add(coils);
    table.Add(std::nullopt);
    table.Add(LinkItem(3, 16, 0x0100, 4, 0x8000 | 20));
    CModbusLinkDlg links(table, 0, tagLinkRanges{}, CModbusLinkModel::PortCaption(1));
    save(links, QStringLiteral("modbus-links"));

    // Language and registered resources outlive the test, so both are put back. The language
    // changes first, so that English is no longer chosen when its bundle goes away.
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    if (language == 1033)
        QResource::unregisterResource(bundle);
}

INSTANTIATE_TEST_SUITE_P(Languages, PortScreens, ::testing::Values(2052, 1033));

namespace {
// Looks at the table while a box stands in front of it, as the user does.
class CLookingPrompt : public CScriptedPrompt {
public:
    // Called each time a box would appear, before the base class records it. An empty function is
    // skipped, so the class then behaves like the plain scripted prompt.
    std::function<void()> look;
    int MessageBox(const QString& text, const QString& caption, UINT flags, UINT stringId) override
    {
        if (look)
            look();
        return CScriptedPrompt::MessageBox(text, caption, flags, stringId);
    }
};
}  // namespace

// The link table shown in English, a table the Chinese program exported imported through 导入:
// the English column titles stay whole, also while the box saying the import went through stands
// in front of the table.
TEST_F(PortDialogs, TheEnglishTitlesStayWholeThroughAnImport)
{
    const QString bundle = g_TestBinPath(QStringLiteral("languages.rcc"));
    ASSERT_TRUE(QResource::registerResource(bundle));
    g_SetStringLanguage(QStringLiteral("quillet"), 1033);
    QTemporaryDir dir;
    const QString chinese = dir.filePath(QStringLiteral("mb_zh.csv"));
    {
        QFile f(chinese);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QString::fromUtf8("\xEF\xBB\xBF序号,从站站号,通讯方式,功能,触发条件,从站寄存器地址(H),数据长度,主站缓冲区地址,注释\r\n"
                                  "0,1,循环,读寄存器(03),,16#0000,1,D0,\r\n"
                                  "1,1,触发,写寄存器(16),M0,16#0000,1,D0,\r\n")
                    .toUtf8());
    }
    CModLinkArray table;
    table.Add(LinkItem(1, 3, 0x0000, 1, 0));
    CModbusLinkDlg links(table, 0, tagLinkRanges{}, CModbusLinkModel::PortCaption(1));
    links.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&links));
    CFlexGrid* view = links.Grid();
    const CFlexGridModel& g = view->Grid();
    // Lists the titles that do not fit their column, counting 3 pixels of margin on either side: a
    // title 60 pixels wide needs a cell of 66. It starts at column 1 and measures afresh on each
    // call, so it can be used before, during and after the import.
    const auto cut = [&] {
        QStringList out;
        const QFontMetrics fm = view->fontMetrics();
        for (int c = 1; c < g.Cols(); ++c)
            if (view->CellRect(0, c).width() < fm.horizontalAdvance(g.TextMatrix(0, c)) + 2 * 3)
                out << g.TextMatrix(0, c);
        return out;
    };
    // Makes sure that the English titles are really in use. With the Chinese ones still shown, the
    // width checks would say nothing about the English titles.
    ASSERT_EQ(g.TextMatrix(0, 1), QStringLiteral("Slave Station"));
    EXPECT_EQ(cut(), QStringList{});

    auto looking = std::make_unique<CLookingPrompt>();
    // Ownership moves to the prompt service in the next statement, so this plain pointer is the
    // way to reach the object afterwards. It is valid until the previous service is put back.
    CLookingPrompt* p = looking.get();
    std::unique_ptr<IPromptService> previous = g_SetPromptService(std::move(looking));
    // The starting text is not an empty list on purpose: if no box appears, look() never runs, and
    // the final comparison fails instead of passing unnoticed.
    QStringList cutWhileTold{QStringLiteral("(no box)")};
    p->look = [&] { cutWhileTold = cut(); };
    p->AnswerFile(chinese);
    QTest::mouseClick(links.CommandButton(CModbusLinkDlg::emImport), Qt::LeftButton);
    // The ids are copied before the previous service returns, because that exchange gives up the
    // looking prompt and p must not be used after it.
    const std::vector<UINT> ids = p->Ids();
    g_SetPromptService(std::move(previous));
    EXPECT_EQ(ids, std::vector<UINT>{64257});
    // The file names the function in Chinese; the table shows it in the current language. Row 2 is
    // the second request of the file, so this also proves that the import took both.
    EXPECT_EQ(g.TextMatrix(2, CModbusLinkModel::emColFunction), QStringLiteral("Write Registers(16)"));
    EXPECT_EQ(cutWhileTold, QStringList{});
    EXPECT_EQ(cut(), QStringList{});
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    QResource::unregisterResource(bundle);
}

// The link table shown in Chinese, 导入 clicked and a file chosen that the English program wrote:
// its modes and functions are taken, shown in Chinese, and OK gives the table the file describes.
// A file with a function neither language names is refused in one box that names the file, the
// line and the field; the table stays.
TEST_F(PortDialogs, ALinkTableWrittenInEnglishIsImportedInChinese)
{
    const QString bundle = g_TestBinPath(QStringLiteral("languages.rcc"));
    ASSERT_TRUE(QResource::registerResource(bundle));
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    QTemporaryDir dir;
    // Writes the English title line followed by the given rows and returns the path. The file is
    // closed when the lambda ends, so its content is complete before the import reads it.
    const auto write = [&](const char* name, const QByteArray& rows) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("No.,Slave Station,Mode,Function,Trigger,Slave Register Address(H), Data Length , Master Buffer Address,Comment\r\n" + rows);
        return path;
    };
    const QString english = write("english.csv", "0,2,Cyclic,Read Registers(03),,16#0010,4,D10,\r\n"
                                                 "1,3,Triggered,Write Coils(15),M5,16#0020,16,D20,valves\r\n");
    const QString unknown = write("unknown.csv", "0,2,Cyclic,Read Registers(03),,16#0010,4,D10,\r\n"
                                                 "1,3,Cyclic,Read Everything,,16#0020,16,D20,\r\n");
    CModLinkArray table;
    table.Add(LinkItem(1, 3, 0x0000, 10, 100));
    CModbusLinkDlg links(table, 0, tagLinkRanges{}, CModbusLinkModel::PortCaption(1));
    links.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&links));
    CFlexGridModel& g = links.Grid()->Grid();

    prompt->AnswerFile(unknown);
    QTest::mouseClick(links.CommandButton(CModbusLinkDlg::emImport), Qt::LeftButton);
    QStringList said;
    // Choosing a file is recorded too, so those records are left out and what remains are the
    // boxes the user had to read.
    for (const auto& r : prompt->Records())
        if (!r.isFile)
            said << r.text;
    ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
    const QString refusal = said.front();
    for (const QString& part : {QDir::toNativeSeparators(unknown), QStringLiteral("第3行"), QStringLiteral("功能：“Read Everything”")})
        EXPECT_TRUE(refusal.contains(part)) << refusal.toStdString();
    // Still the title row and the one original request: the valid first row of the refused file
    // was not taken over either.
    EXPECT_EQ(g.Rows(), 2);
    EXPECT_EQ(g.TextMatrix(1, CModbusLinkModel::emColFunction), QStringLiteral("读寄存器(03)"));

    prompt->Clear();
    prompt->AnswerFile(english);
    QTest::mouseClick(links.CommandButton(CModbusLinkDlg::emImport), Qt::LeftButton);
    said.clear();
    for (const auto& r : prompt->Records())
        if (!r.isFile)
            said << r.text;
    EXPECT_EQ(said, QStringList{g_LoadString(64257)});
    // The title row and the two requests of the file. An import that added to the table instead of
    // replacing it would give 4.
    ASSERT_EQ(g.Rows(), 3);
    EXPECT_EQ(g.TextMatrix(2, CModbusLinkModel::emColMode), QStringLiteral("触发"));
    EXPECT_EQ(g.TextMatrix(2, CModbusLinkModel::emColFunction), QStringLiteral("写线圈(15)"));
    QTest::mouseClick(links.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(links.result(), int(QDialog::Accepted));
    // The stored values are language independent: "Cyclic" became mode 0 and "Triggered" mode 1,
    // trigger "M5" became 5, and the functions are kept as the numbers 3 and 15.
    const CModLinkArray& taken = links.Model().Table();
    ASSERT_EQ(taken.GetSize(), 2);
    EXPECT_EQ(taken.GetAt(0)->nMode, 0);
    EXPECT_EQ(taken.GetAt(0)->nFunction, 3);
    EXPECT_EQ(taken.GetAt(1)->nMode, 1);
    EXPECT_EQ(taken.GetAt(1)->wTrigger, 5);
    EXPECT_EQ(taken.GetAt(1)->nFunction, 15);
    QResource::unregisterResource(bundle);
}
