// A program protected with a password stays protected as a user works with it in the window:
// encrypted from the project tree's menu, opened by a double-click it shows only the notice and
// takes no edit, Ctrl+S and saving the project keep the file protected, a reopened project still
// has it protected, and only decrypting with its password brings the program back. While such a
// program is in the project, the project's properties refuse a model without protection.
#include "app/dialogs/projdialogs.h"
#include "app/project/fileproblem.h"
#include "app/panes/projecttreeview.h"
#include "app/panes/workspacebar.h"
#include "app/projecttree/projecttree.h"
#include "editors/text/textctrl.h"
#include "editors/text/textdoc.h"
#include "extlib/gorlen/crypter.h"
#include "platform/testing/fulldisk.h"
#include "platform/widgets/modalrunner.h"
#include "quillet/tests/windowfixture.h"
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <cerrno>

using namespace quillettest;

namespace {

struct Protection : WindowFixture {
    // The shown node of a program, scrolled into view.
    QTreeWidgetItem* Node(const QString& text) const
    {
        Settle();
        CTreeCtrlView* view = TreeView();
        for (QTreeWidgetItemIterator it(view); *it; ++it)
            if ((*it)->text(0) == text && (*it)->parent() && (*it)->parent()->text(0) == g_LoadString(IDS_TREE_PROGRAMS)) {
                view->scrollToItem(*it);
                return *it;
            }
        return nullptr;
    }
    QPoint Centre(QTreeWidgetItem* item) const { return TreeView()->visualItemRect(item).center(); }
    void DoubleClick(const QString& text)
    {
        QTreeWidgetItem* item = Node(text);
        ASSERT_TRUE(item) << text.toStdString();
        QTest::mouseDClick(TreeView()->viewport(), Qt::LeftButton, {}, Centre(item));
        Settle();
    }
    // Right-click on the node and a click on the entry of its menu that begins with entry.
    void MenuCommand(const QString& text, const QString& entry)
    {
        QTreeWidgetItem* item = Node(text);
        ASSERT_TRUE(item) << text.toStdString();
        QWidget* viewport = TreeView()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, Centre(item));
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, Centre(item), viewport->mapToGlobal(Centre(item)));
        QApplication::sendEvent(viewport, &menuEvent);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu) << "no menu on " << text.toStdString();
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions())
            if (a->text().startsWith(entry))
                chosen = a;
        ASSERT_TRUE(chosen && chosen->isEnabled()) << entry.toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        Settle();
    }
    // The encrypt or decrypt dialog as the user fills it: each password typed, OK clicked, until
    // the dialog closes or the passwords run out. The prompts each OK gave, one list per OK.
    std::vector<std::vector<UINT>> RunCryptDialog(const QString& text, const QList<QStringList>& tries)
    {
        std::vector<std::vector<UINT>> said;
        CScopedModalRunner runner([&](QDialog& d) {
            d.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
            for (const QStringList& typed : tries) {
                const QList<QLineEdit*> edits = d.findChildren<QLineEdit*>();
                EXPECT_EQ(edits.size(), typed.size());
                for (int i = 0; i < edits.size() && i < typed.size(); ++i) {
                    EXPECT_EQ(edits[i]->echoMode(), QLineEdit::Password);
                    edits[i]->setFocus();
                    edits[i]->selectAll();
                    QTest::keyClick(edits[i], Qt::Key_Delete);
                    QTest::keyClicks(edits[i], typed[i]);
                }
                (*prompt)->Clear();
                QTest::mouseClick(d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
                said.push_back((*prompt)->Ids());
                if (d.result() == QDialog::Accepted)
                    break;
            }
            return d.result();
        });
        MenuCommand(text, g_DialogText(QStringLiteral("加密/解密")).left(2));
        return said;
    }
    tagFileProp RecordOf(int id) const
    {
        tagFileProp r;
        app->GetProjectFile(id, r);
        return r;
    }
    CMDIDocBase* Front() const { return qobject_cast<CMDIDocBase*>(frame->GetActiveDocument()); }
};

struct Language {
    int editor;  // 0 ladder, 1 instruction list, 2 SFC (the main program is the chart)
    int type, kind;
    const char* name;
};
const Language kLanguages[] = {
    {0, emFileLD, emPOUSubroutine, "SBR_1"},
    {1, emFileIL, emPOUSubroutine, "SBR_1"},
    {2, emFileSFC, emPOUMain, "MAIN"},
};

}  // namespace

TEST_F(Protection, AProtectedProgramStaysProtectedUntilDecryptedWithItsPassword)
{
    for (const Language& lang : kLanguages) {
        SCOPED_TRACE(lang.name + std::to_string(lang.editor));
        ASSERT_TRUE(NewProjectIn(lang.editor));
        const tagFileProp record = Record(lang.type, lang.kind);
        if (lang.type != emFileSFC)
            Write(record, {QStringLiteral("LD X0"), QStringLiteral("OUT Y0")});
        const QByteArray plain = Bytes(record.strPath);
        const QString name = QString::fromLatin1(lang.name);

        // Encrypted from the tree's menu: the password typed twice.
        auto said = RunCryptDialog(name, {{QStringLiteral("pw1"), QStringLiteral("pw1")}});
        ASSERT_EQ(said, (std::vector<std::vector<UINT>>{{IDS_PROGRAM_ENCRYPTED}}));
        ASSERT_TRUE(RecordOf(record.nID).bProtected);
        const QByteArray stored = Bytes(record.strPath);
        ASSERT_TRUE(CCrypter::IsProtectedBytes(stored));

        // Opened by a double-click: locked, and what is typed changes nothing.
        for (int round = 0; round < 2; ++round) {
            DoubleClick(name);
            CMDIDocBase* doc = Front();
            ASSERT_TRUE(doc && doc->GetFileID() == record.nID);
            EXPECT_TRUE(doc->IsProtected());
            if (auto* text = qobject_cast<CTextDoc*>(doc)) {
                EXPECT_EQ(text->GetTextCtrl()->GetText(), g_LoadString(62841));
                EXPECT_TRUE(text->GetTextCtrl()->IsReadOnly());
            }
            QWidget* view = frame->GetActiveView();
            ASSERT_TRUE(view);
            view->setFocus();
            KeyText(view, QStringLiteral("LD X1"));
            KeyClick(view, Qt::Key_Return);
            Settle();
            if (QWidget* popup = QApplication::activeModalWidget())
                popup->close();
            EXPECT_FALSE(doc->IsModified());
            CtrlS();
            frame->Router().Route(ID_PROJECT_SAVE);
            Settle();
            EXPECT_EQ(Bytes(record.strPath), stored) << "round " << round;
            // Closed and opened again: still protected.
            const QString project = app->GetProjectPath();
            app->CloseProject(FALSE, TRUE);
            ASSERT_TRUE(app->OpenProject(project) || app->IsProjectOpen());
            EXPECT_TRUE(RecordOf(record.nID).bProtected);
        }

        // A wrong password is refused and the dialog stays; the right one makes it plain again.
        said = RunCryptDialog(name, {{QStringLiteral("pw2")}, {QStringLiteral("pw1")}});
        ASSERT_EQ(said, (std::vector<std::vector<UINT>>{{IDS_PASSWORD_INCORRECT}, {IDS_PROGRAM_DECRYPTED}}));
        EXPECT_FALSE(RecordOf(record.nID).bProtected);
        EXPECT_EQ(Bytes(record.strPath), plain);
        CMDIDocBase* doc = Front();
        ASSERT_TRUE(doc && doc->GetFileID() == record.nID);
        EXPECT_FALSE(doc->IsProtected());
        if (auto* text = qobject_cast<CTextDoc*>(doc)) {
            EXPECT_TRUE(text->GetTextCtrl()->GetText().startsWith(QStringLiteral("LD")));
        }
        app->CloseProject(FALSE, TRUE);
        QDir(dir.path() + QStringLiteral("/Line")).removeRecursively();
    }
}

// A project on a disk that has filled up: encrypting a program from the tree's menu is refused in
// one box that names the program's file and the full disk; the file stays as it was, plain, and
// so does the project's record of it.
TEST_F(Protection, AnEncryptionTheDiskCannotTakeNamesTheFileAndTheCause)
{
    testutil::CFullDisk disk(4096);
    ASSERT_TRUE(NewProjectIn(0, QStringLiteral("NX40"), disk.Path() + QStringLiteral("/Line")));
    const tagFileProp record = Record(emFileLD, emPOUSubroutine);
    Write(record, {QStringLiteral("LD X0"), QStringLiteral("OUT Y0")});
    const QByteArray plain = Bytes(record.strPath);
    disk.Fill();
    const auto said = RunCryptDialog(QStringLiteral("SBR_1"), {{QStringLiteral("pw1"), QStringLiteral("pw1")}});
    disk.Free();
    ASSERT_EQ(said, (std::vector<std::vector<UINT>>{{IDS_ENCRYPT_PROGRAM_FAILED}}));
    const QString told = (*prompt)->Records().back().text;
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(record.strPath))) << told.toStdString();
    EXPECT_TRUE(told.contains(g_FileErrorText(disk.IsTmpfs() ? ENOSPC : EFBIG))) << told.toStdString();
    EXPECT_EQ(Bytes(record.strPath), plain);
    EXPECT_FALSE(RecordOf(record.nID).bProtected);
    app->CloseProject(FALSE, TRUE);  // before its disk goes
}

// File > 更改PLC类型 with the dialog shown: NX24 picked with the mouse is refused while the
// project has a protected program, and the project keeps its model.
TEST_F(Protection, AModelWithoutProtectionIsRefusedWhileAProgramIsProtected)
{
    ASSERT_TRUE(NewProjectIn(0, QStringLiteral("NX40")));
    ASSERT_EQ(RunCryptDialog(QStringLiteral("SBR_1"), {{QStringLiteral("pw1"), QStringLiteral("pw1")}}),
              (std::vector<std::vector<UINT>>{{IDS_PROGRAM_ENCRYPTED}}));
    std::vector<UINT> said;
    bool stayed = false;
    prompts.property = [&](CProjPropertyModel& m) {
        m.Init();
        CProjPropertyDlg dlg(m, frame);
        dlg.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        auto* plc = dlg.findChild<QComboBox*>(QStringLiteral("1045"));
        EXPECT_TRUE(plc);
        if (!plc)
            return false;
        plc->setFocus();
        QTest::keyClick(plc, Qt::Key_Home);
        while (plc->currentText() != QStringLiteral("NX24") && plc->currentIndex() < plc->count() - 1)
            QTest::keyClick(plc, Qt::Key_Down);
        EXPECT_EQ(plc->currentText(), QStringLiteral("NX24"));
        (*prompt)->Clear();
        QTest::mouseClick(dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        said = (*prompt)->Ids();
        stayed = dlg.isVisible() && dlg.result() != QDialog::Accepted;
        return dlg.result() == QDialog::Accepted;
    };
    Action(ID_PROJECT_CHANGE_PLC_TYPE)->trigger();
    Settle();
    prompts.property = nullptr;
    EXPECT_EQ(said, std::vector<UINT>{IDS_MODEL_NO_ENCRYPTION});
    EXPECT_TRUE(stayed);
    EXPECT_EQ(app->GetProjCenter()->GetModelName(), QStringLiteral("NX40"));
}
