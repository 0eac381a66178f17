/*
 * Tests the rules behind the password and project property dialogs, some directly on the models
 * and some through the shown dialogs. The pattern is the same throughout: answers are queued on a
 * scripted prompt, OnOK is called or the OK button clicked, and the result, the field to focus and
 * the recorded messages are compared. Encryption is tested on real files in a temporary folder,
 * with the application replaced by callbacks. The string tables and the resource centre outlive a
 * test, so tests that fill them empty them again at the end.
 */
#include "app/project/passwordmodels.h"
#include "app/dialogs/projdialogs.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include "app/tests/projtestutil.h"
#include "resources/quillet_ids.h"
#include "extlib/gorlen/crypter.h"
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/resourcecenter.h"

using namespace projtest;

TEST(ProjectPassword, SetDialogRules)
{
    CScopedScriptedPrompt prompt;
    struct Case {
        const char* pw;
        const char* confirm;
        // The button to press, or 0 where no question is expected and no answer is queued.
        int answer;
        bool ok;
        // The field that should get the focus: 0 for none, 1 for the password, 2 for the
        // confirmation.
        int focus;
        std::vector<UINT> ids;
    } cases[] = {
        {"", "", IDYES, true, 0, {63362}},         {"", "", IDNO, false, 1, {63362}},
        {"", "x", 0, false, 1, {62905}},           {"abc", "abd", 0, false, 2, {62907}},
        {"密码", "密码", 0, false, 1, {63241}},     {"a\tb", "a\tb", 0, false, 1, {63241}},
        {"~ok pass!", "~ok pass!", 0, true, 0, {}},
    };
    for (const Case& c : cases) {
        prompt->Clear();
        if (c.answer)
            prompt->Answer(c.answer);
        // Starts at -1, which no case expects, so OnOK has to set the focus even when it accepts
        // and the value is 0.
        int focus = -1;
        EXPECT_EQ(CProjCryptModel().OnOK(QString::fromUtf8(c.pw), QString::fromUtf8(c.confirm), focus), c.ok) << c.pw;
        EXPECT_EQ(focus, c.focus) << c.pw;
        EXPECT_EQ(prompt->Ids(), c.ids) << c.pw;
    }
}

TEST(ProgramPassword, EncryptThenDecryptThroughTheDialogRules)
{
    LoadStrings();
    QTemporaryDir dir;
    const QString path = dir.filePath("SBR_1.LD");
    ASSERT_TRUE(gorlen::WriteEmptyDataFile(1, 1, path));
    // Kept for the end, where decrypting has to give back exactly these bytes.
    const QByteArray plain = ReadAll(path);
    CScopedScriptedPrompt prompt;
    std::vector<std::pair<QString, int>> crossRef;
    int closed = 0, reopened = 0;
    auto wire = [&](CCryptModel& m) {
        m.findFileId = [](const QString&, int& id) { return id = 2, true; };
        m.saveModifiedDoc = [](int) { return true; };
        m.closeDocWindow = [&](int) { ++closed; };
        m.openProjectFile = [&](int) { ++reopened; };
        m.cryptChange = [&](const QString& n, int f) { crossRef.push_back({n, f}); };
    };
    // The second argument selects the direction: 1 encrypts, 0 decrypts.
    CCryptModel enc(path, 1);
    wire(enc);
    int focus;
    // Encrypting needs the password twice. Decrypting does not: further down it succeeds with an
    // empty confirmation.
    EXPECT_FALSE(enc.OnOK("pw", "", focus));
    EXPECT_EQ(prompt->Ids().back(), 62906u);
    ASSERT_TRUE(enc.OnOK("pw", "pw", focus));
    EXPECT_EQ(prompt->Ids().back(), 62910u);
    int flag = 0;
    CCrypter::IsCrypted(path, 11, flag);
    EXPECT_EQ(flag, 1);
    // A save that fails stops the encryption.
    CCryptModel again(path, 1);
    wire(again);
    // Set after wire, which would otherwise put the succeeding version back.
    again.saveModifiedDoc = [](int) { return false; };
    EXPECT_FALSE(again.OnOK("pw", "pw", focus));
    EXPECT_EQ(prompt->Ids().back(), 62908u);

    CCryptModel dec(path, 0);
    wire(dec);
    // A wrong password returns the focus to the password field and leaves the file encrypted, so
    // the right one still works next.
    EXPECT_FALSE(dec.OnOK("wrong", "", focus));
    EXPECT_EQ(prompt->Ids().back(), 62842u);
    EXPECT_EQ(focus, 1);
    ASSERT_TRUE(dec.OnOK("pw", "", focus));
    EXPECT_EQ(ReadAll(path), plain);
    // Of the five OnOK calls two succeed, and only these two report a change, giving the file's
    // name without its folder and the new state, 1 and then 0.
    EXPECT_EQ(crossRef, (std::vector<std::pair<QString, int>>{{"SBR_1.LD", 1}, {"SBR_1.LD", 0}}));
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(reopened, 1);
    g_SetStringTables({}, {});
}

TEST(ProjectPropertyDialog, NameAndFolderRules)
{
    LoadStrings();
    QTemporaryDir dir;
    CScopedScriptedPrompt prompt;
    const QVector<tagGcmLib> libs = {{0, "NX20", "/x/NX20.so", "NX20;"}, {0, "NX40", "/x/NX40.so", "NX40;"}};
    CResourceCenter::Instance()->SetString("RecentProjPath", dir.path() + "/");
    // "nx4" is neither complete nor in upper case, yet it has to select NX40. NX20 stands first in
    // the list, so simply taking the first entry would fail.
    CResourceCenter::Instance()->SetString("DefaultPLCModel", "nx4");
    CResourceCenter::Instance()->SetInt("DefaultLanguage", 2);
    CProjPropertyModel m(0, 0, QString(), QString(), QString());
    m.Init(libs);
    EXPECT_EQ(m.m_strModel, "NX40");
    EXPECT_EQ(m.m_nEditor, 2);
    EXPECT_EQ(m.m_strFolder, dir.path() + "/");
    // Each refusal says why: the name, and the character or the rule it breaks.
    const QString dot = g_LoadString(IDS_NAME_LEADING_DOT);
    const QString tooLong = QString(3000, u'x');
    struct Case {
        QString name;
        UINT id;
        // The exact text expected, built from the same string tables the model uses, so a change
        // of wording does not break the test.
        QString said;
    } const cases[] = {
        {"", 62776, g_LoadString(62776)},
        {"  ", 62776, g_LoadString(62776)},
        {".hidden", IDS_PROJECT_NAME_REFUSED, g_FormatString(IDS_PROJECT_NAME_REFUSED, {".hidden", dot})},
        {"..", IDS_PROJECT_NAME_REFUSED, g_FormatString(IDS_PROJECT_NAME_REFUSED, {"..", dot})},
        {"a/b", IDS_PROJECT_NAME_REFUSED, g_FormatString(IDS_PROJECT_NAME_REFUSED, {"a/b", g_FormatString(IDS_NAME_BAD_CHARACTER, {"/"})})},
        {"a:b", IDS_PROJECT_NAME_REFUSED, g_FormatString(IDS_PROJECT_NAME_REFUSED, {"a:b", g_FormatString(IDS_NAME_BAD_CHARACTER, {":"})})},
        {"a\"b", IDS_PROJECT_NAME_REFUSED, g_FormatString(IDS_PROJECT_NAME_REFUSED, {"a\"b", g_FormatString(IDS_NAME_BAD_CHARACTER, {"\""})})},
        {tooLong, IDS_NAME_TOO_LONG, g_FormatString(IDS_NAME_TOO_LONG, {g_LoadString(IDS_FIELD_PROJECT_NAME), "128", "3000"})},
    };
    for (const Case& c : cases) {
        // Shortened for the failure output, which would otherwise repeat all 3000 characters of
        // the last case.
        const std::string named = c.name.left(20).toStdString();
        prompt->Clear();
        m.OnNameChanged(c.name);
        CProjPropertyModel::Focus focus;
        EXPECT_FALSE(m.OnOK(focus)) << named;
        EXPECT_EQ(focus, CProjPropertyModel::emFocusName) << named;
        EXPECT_EQ(prompt->Ids(), std::vector<UINT>{c.id}) << named;
        ASSERT_FALSE(prompt->Records().empty());
        EXPECT_EQ(prompt->Records().front().text, c.said) << named;
    }
    // Relies on the name that is too long being the last case in the table.
    EXPECT_EQ(m.m_strName, tooLong) << "the name stays as typed";
    m.OnNameChanged(" v1.2 ");
    // The folder follows the name as it is typed, without the surrounding spaces and with a
    // trailing slash. OnOK then removes that slash.
    EXPECT_EQ(m.m_strFolder, dir.path() + "/v1.2/");
    CProjPropertyModel::Focus focus;
    ASSERT_TRUE(m.OnOK(focus));
    EXPECT_EQ(m.m_strFolder, dir.path() + "/v1.2");
    EXPECT_EQ(m.m_strLibPath, "/x/NX40.so");
    EXPECT_FALSE(m.m_bOverwrite);
    // What is remembered is the base folder and not the new project's own, so the next project is
    // offered beside this one.
    EXPECT_EQ(CResourceCenter::Instance()->GetString("RecentProjPath"), dir.path());
    // A folder with a project asks before replacing it.
    WriteAll(dir.path() + "/v1.2/v1.2.tprj", "x");
    prompt->Clear();
    prompt->Answer(IDNO);
    EXPECT_FALSE(m.OnOK(focus));
    EXPECT_EQ(focus, CProjPropertyModel::emFocusBrowse);
    m.OnNameChanged("v1.2");
    prompt->Answer(IDYES);
    EXPECT_TRUE(m.OnOK(focus));
    // False after the first OK and true only after the user agreed to replace the project.
    EXPECT_TRUE(m.m_bOverwrite);
    // The question names the project the folder holds, whatever the new one is called.
    QFile::remove(dir.path() + "/v1.2/v1.2.tprj");
    WriteAll(dir.path() + "/v1.2/Press.tprj", "x");
    prompt->Clear();
    prompt->Answer(IDNO);
    EXPECT_FALSE(m.OnOK(focus));
    ASSERT_EQ(prompt->Ids(), std::vector<UINT>{62199});
    EXPECT_EQ(prompt->Records().front().text, g_FormatString(62199, {"Press.tprj"}));
    // Temporary project: the template folder, while the recent folder keeps the base folder.
    m.OnTemporary(true);
    EXPECT_EQ(m.m_strName, "Template");
    EXPECT_TRUE(m.m_strFolder.endsWith("/Tessaly Quillet/Template/"));
    CResourceCenter::Instance()->Clear();
    g_SetStringTables({}, {});
}

// A name of 3000 characters pasted into the shown dialog stays as pasted, and OK says it is too
// long rather than cutting it, counting the characters the user sees as the program name does (a
// character beyond the first plane is one, not two).
// A folder that holds files of a project's POUS or DATA but no project file is refused for a new
// project, naming the folder and the files; other files, or a project file there (the replace
// question instead), leave the rule as it was.
TEST(ProjectPropertyDialog, AFolderWithAProjectsFilesButNoProjectFileIsRefused)
{
    LoadStrings();
    QTemporaryDir dir;
    CScopedScriptedPrompt prompt;
    const QVector<tagGcmLib> libs = {{0, "NX40", "/x/NX40.so", "NX40;"}};
    CResourceCenter::Instance()->SetString("RecentProjPath", dir.path() + "/");
    const struct {
        const char* name;
        QStringList files;  // under the folder
        // The messages expected; an empty list means the folder is accepted.
        std::vector<UINT> said;
    } cases[] = {
        {"empty", {}, {}},
        {"others", {"notes.txt", "Temp/build.tmp", "Release/PLCAPP.UCD"}, {}},
        {"programs", {"POUS/MAIN.LD", "POUS/SBR_1.LD"}, {IDS_NEW_PROJECT_OVER_PARTS}},
        {"tables", {"DATA/DatBlock.DB"}, {IDS_NEW_PROJECT_OVER_PARTS}},
        {"with its project", {"POUS/MAIN.LD", "Line.tprj"}, {62199}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.path() + u'/' + QString::fromLatin1(c.name);
        // The files the refusal should list, in the order of the table: only those under POUS or
        // DATA, with native separators as in the message.
        QStringList parts;
        for (const QString& f : c.files) {
            // Creates the folder and its subfolder before the file is written. The "empty" case
            // has no files, so its folder is not created here.
            ASSERT_TRUE(QDir().mkpath(QFileInfo(folder + u'/' + f).path()));
            WriteAll(folder + u'/' + f, "x");
            if (f.startsWith(u"POUS/") || f.startsWith(u"DATA/"))
                parts << QDir::toNativeSeparators(folder + u'/' + f);
        }
        CProjPropertyModel m(0, 0, QString(), QString(), QString());
        m.Init(libs);
        m.OnNameChanged(QString::fromLatin1(c.name));
        prompt->Clear();
        // Used by the last case, where the replace question is answered with no and OnOK therefore
        // fails. It does not influence the refusal, which is final.
        prompt->Answer(IDNO);
        CProjPropertyModel::Focus focus;
        EXPECT_EQ(m.OnOK(focus), c.said.empty());
        EXPECT_EQ(prompt->Ids(), c.said);
        if (c.said == std::vector<UINT>{IDS_NEW_PROJECT_OVER_PARTS}) {
            EXPECT_EQ(focus, CProjPropertyModel::emFocusBrowse);
            EXPECT_EQ(prompt->Records().front().text,
                      g_FormatString(IDS_NEW_PROJECT_OVER_PARTS, {QDir::toNativeSeparators(folder), parts.join(QStringLiteral(", "))}));
        }
    }
    CResourceCenter::Instance()->Clear();
    g_SetStringTables({}, {});
}

TEST(ProjectPropertyDialog, APastedNameTooLongIsRefusedAsPasted)
{
    LoadStrings();
    QTemporaryDir dir;
    CScopedScriptedPrompt prompt;
    CResourceCenter::Instance()->SetString("RecentProjPath", dir.path());
    CProjPropertyModel m(0, 0, {}, {}, {});
    m.Init({{0, "NX40", "/x/NX40.so", "NX40;"}});
    CProjPropertyDlg dlg(m);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    auto* name = dlg.findChild<QLineEdit*>("1052");
    ASSERT_TRUE(name);
    // 1500 + 1269 + 231 characters make 3000. The last 231 take two UTF-16 units each, so the
    // string's size is 3231, and a message based on that size would not match the expected 3000.
    QString pasted = QString(1500, u'测') + QString(1269, u'x');
    for (int i = 0; i < 231; ++i)
        pasted += QString::fromUcs4(U"\U00020000");
    QGuiApplication::clipboard()->setText(pasted);
    name->setFocus();
    // Selects what is there and pastes over it with real key presses, as a limit set on the edit
    // field would cut a paste but not a text set by code.
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(name->text(), pasted);
    QTest::mouseClick(dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // The refusal must leave the dialog open with the text untouched, so that the user can shorten
    // it.
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{IDS_NAME_TOO_LONG});
    ASSERT_FALSE(prompt->Records().empty());
    EXPECT_EQ(prompt->Records()[0].text, g_FormatString(IDS_NAME_TOO_LONG, {g_LoadString(IDS_FIELD_PROJECT_NAME), "128", "3000"}));
    EXPECT_EQ(name->text(), pasted);
    CResourceCenter::Instance()->Clear();
    g_SetStringTables({}, {});
}

// Picks a list's entry as a user does with the mouse: open the list, click the entry.
static void ClickListEntry(QComboBox* box, int row)
{
    QTest::mouseClick(box, Qt::LeftButton);
    QAbstractItemView* view = box->view();
    ASSERT_TRUE(view->isVisible());
    // The open list ignores a release that comes within a double-click time of opening it, as a
    // user's click never does; on a busy machine that time may end late: the entry is clicked
    // again while the list stays open.
    for (int tries = 0; tries < 20 && view->isVisible(); ++tries) {
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        const QRect r = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    }
}

// The model and editor a user chose stay chosen while the name is typed, a folder is browsed or
// the temporary box is used, and OK takes them.
TEST(ProjectPropertyDialog, ChosenListsSurviveTheOtherFields)
{
    LoadStrings();
    QTemporaryDir dir;
    CScopedScriptedPrompt prompt;
    CResourceCenter::Instance()->SetString("RecentProjPath", dir.path());
    const QVector<tagGcmLib> libs = {{0, "NX20", "/x/NX20.so", "NX20;"}, {0, "NX40", "/x/NX40.so", "NX40;"}};
    // What the user does between choosing from the lists and pressing OK. A new model and dialog
    // are made for each way, so none inherits a choice.
    enum Way { TypeName, Browse, TemporaryOnOff };
    for (Way way : {TypeName, Browse, TemporaryOnOff}) {
        CProjPropertyModel m(0, 0, {}, {}, {});
        m.Init(libs);
        CProjPropertyDlg dlg(m);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        auto* plc = dlg.findChild<QComboBox*>("1045");
        auto* editor = dlg.findChild<QComboBox*>("1046");
        auto* name = dlg.findChild<QLineEdit*>("1052");
        ASSERT_TRUE(plc && editor && name);
        ClickListEntry(plc, 1);
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_Down);
        // Makes sure the choices took hold before anything disturbs them; otherwise a later
        // failure would blame the wrong step.
        ASSERT_EQ(plc->currentText(), "NX40");
        ASSERT_EQ(editor->currentIndex(), 1);
        switch (way) {
        // Nothing to do here, because the name is typed after the switch in all three ways.
        case TypeName: break;
        case Browse:
            prompt->AnswerFile(dir.path());
            QTest::mouseClick(dlg.findChild<QPushButton*>("1053"), Qt::LeftButton);
            break;
        case TemporaryOnOff: {
            auto* temp = dlg.findChild<QCheckBox*>("1907");
            // Two clicks switch the temporary box on and off again. The lists must survive both
            // changes, and the folder must return to the normal one.
            QTest::mouseClick(temp, Qt::LeftButton);
            QTest::mouseClick(temp, Qt::LeftButton);
            break;
        }
        }
        QTest::keyClicks(name, "Press");
        EXPECT_EQ(plc->currentText(), "NX40") << way;
        EXPECT_EQ(editor->currentIndex(), 1) << way;
        QTest::mouseClick(dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        ASSERT_EQ(dlg.result(), int(QDialog::Accepted)) << way;
        EXPECT_EQ(m.m_strLibPath, "/x/NX40.so") << way;
        EXPECT_EQ(m.m_nEditor, 1) << way;
        // The same for all three ways, since browsing picks the folder that was already the
        // default.
        EXPECT_EQ(m.m_strFolder, dir.path() + "/Press") << way;
        // Removed so that the next way does not find a project folder of the same name.
        QDir(dir.path() + "/Press").removeRecursively();
    }
    CResourceCenter::Instance()->Clear();
    g_SetStringTables({}, {});
}

// PLC → 更改PLC类型 (the properties of the open project): the folder is shown greyed like its
// "…" button, and the focus starts on the model list, the field the user came to change.
TEST(ProjectPropertyDialog, PropertiesModeGreysTheFolderWithItsButton)
{
    CScopedScriptedPrompt prompt;
    const QVector<tagGcmLib> libs = {{0, "NX20", "/x/NX20.so", "NX20;"}, {0, "NX40", "/x/NX40.so", "NX40;"}};
    // A first argument of 1 opens the properties of an existing project; the tests for a new
    // project pass 0.
    CProjPropertyModel m(1, 1, "NX20", "desc", "/p/Press/Press.tprj");
    m.Init(libs);
    CProjPropertyDlg dlg(m);
    dlg.show();
    // Waits until the window is active and not merely visible, because focusWidget() returns null
    // while no window of the application has the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    auto* folder = dlg.findChild<QLineEdit*>("1056");
    auto* browse = dlg.findChild<QPushButton*>("1053");
    ASSERT_TRUE(folder && browse);
    EXPECT_FALSE(browse->isEnabled());
    EXPECT_EQ(folder->isEnabled(), browse->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), dlg.findChild<QComboBox*>("1045"));
    EXPECT_EQ(folder->text(), m.m_strFolder);
}

TEST(ProjectPropertyDialog, PropertiesModeChecksANewModel)
{
    CScopedScriptedPrompt prompt;
    const QVector<tagGcmLib> libs = {{0, "NX20", "/x/NX20.so", "NX20;"}, {0, "NX40", "/x/NX40.so", "NX40;"}};
    CProjPropertyModel m(1, 1, "NX20", "desc", "/p/Press/Press.tprj");
    m.Init(libs);
    // The name is taken from the project's path: "/p/Press/Press.tprj" gives "Press".
    EXPECT_EQ(m.m_strName, "Press");
    int probes = 0;
    // Stands in for trying out the model's library. It counts its calls and reports success with
    // crypt set to 0.
    m.probeModel = [&](const QString&, int& crypt) { ++probes; crypt = 0; return true; };
    m.hasEncryptedProgram = [] { return true; };
    CProjPropertyModel::Focus focus;
    EXPECT_TRUE(m.OnOK(focus)) << "the same model asks nothing";
    EXPECT_EQ(probes, 0);
    m.m_strModel = "NX40";
    // With an encrypted program in the project the change of model is refused outright, without a
    // question.
    EXPECT_FALSE(m.OnOK(focus));
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62867});
    m.hasEncryptedProgram = [] { return false; };
    prompt->Clear();
    // Without encrypted programs the change is possible, but the user has to confirm it first.
    prompt->Answer(IDYES);
    EXPECT_TRUE(m.OnOK(focus));
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{63245});
}

TEST(ProgramPassword, DialogPassesItsEditsToTheModel)
{
    LoadStrings();
    QTemporaryDir dir;
    const QString path = dir.filePath("SBR_2.LD");
    ASSERT_TRUE(gorlen::WriteEmptyDataFile(1, 1, path));
    CScopedScriptedPrompt prompt;
    CCryptModel enc(path, 1);
    // Only the file lookup is connected. The encryption below succeeds all the same, so the other
    // callbacks may be left unset.
    enc.findFileId = [](const QString&, int& id) { return id = 3, true; };
    CCryptDlg dlg(enc);
    const QList<QLineEdit*> edits = dlg.findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 2);  // password and confirmation, both echoing dots
    EXPECT_EQ(edits[0]->echoMode(), QLineEdit::Password);
    // Relies on findChildren returning the password field before the confirmation.
    edits[0]->setText("pw");
    dlg.accept();  // no confirmation: refused, the dialog stays
    // The result is still 0, its value before a dialog is finished, which shows that the refused
    // accept() did not close it.
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(prompt->Ids().back(), 62906u);
    edits[1]->setText("pw");
    dlg.accept();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    int flag = 0;
    // Reads the state from the file itself, so the password really went from the edit fields
    // through the model to the disk.
    CCrypter::IsCrypted(path, 11, flag);
    EXPECT_EQ(flag, 1);
}
