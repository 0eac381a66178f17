// Renaming an open program or table in the project tree: the window follows its file, so that
// the next save writes the renamed file and a reopened project has the edit under the new name;
// a rename the file system refuses changes nothing. A note of a ladder program opens the program
// at the note's row; a program's notes are in its record and the tree once its window is open.
#include "app/dialogs/filepropdlg.h"
#include "app/panes/projecttreeview.h"
#include "app/panes/workspacebar.h"
#include "app/project/projcenter.h"
#include "app/projecttree/projecttree.h"
#include "app/tests/projtestutil.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldnotes.h"
#include "editors/ld/ldview.h"
#include "editors/ld/tests/ldtestutil.h"
#include "extlib/gorlen/lddata.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/modalrunner.h"
#include "quillet/tests/projectfixture.h"
#include "tables/elemmongrid.h"
#include "tables/tabledocs.h"
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <functional>

namespace {

struct Renaming : quillettest::ProjectFixture {
    QString pictures;  // folder of the pictures; none are written when empty
    QString lang;      // "zh" or "en" in their names
    CWorkSpaceTreeCtrl* Tree()
    {
        auto* bar = qobject_cast<CWorkspaceBar*>(frame->GetPane(ID_VIEW_WORKSPACEBAR));
        return bar ? bar->GetTree() : nullptr;
    }
    // The tree node of a project file (programs and monitor tables).
    HTREEITEM NodeOf(int fileId)
    {
        CWorkSpaceTreeCtrl* tree = Tree();
        for (HTREEITEM parent : {tree->GetNodes().programs, tree->GetNodes().monitor})
            for (HTREEITEM h : tree->GetChildren(parent))
                if (tree->GetItemData(h) == fileId)
                    return h;
        return nullptr;
    }
    tagFileProp RecordOf(int fileId) const
    {
        tagFileProp r;
        app->GetProjectFile(fileId, r);
        return r;
    }
    // The file names of one of the project's folders.
    QStringList Files(const char* folder) const
    {
        return QDir(app->GetDataManageCenter()->GetProjectPath() + u'/' + QLatin1String(folder)).entryList(QDir::Files);
    }
    // Properties of the node with the dialog's name field set to name and OK.
    void RenameByProperties(int fileId, const QString& name)
    {
        CScopedModalRunner runner([&](QDialog& d) {
            auto* dlg = qobject_cast<CFilePropDlg*>(&d);
            if (!dlg)
                return d.exec();
            for (QLineEdit* edit : dlg->findChildren<QLineEdit*>())
                if (edit->text() == RecordOf(fileId).strName)
                    edit->setText(name);
            dlg->accept();
            return dlg->result();
        });
        Tree()->SelectItem(NodeOf(fileId));
        Tree()->OnCmdMsg(ID_FILE_PROPERTIES);
    }
    bool RenameByLabel(int fileId, const QString& name)
    {
        Tree()->SelectItem(NodeOf(fileId));
        QString editor;
        bool restart = false;
        return Tree()->BeginRename(editor) && Tree()->EndRename(name, restart);
    }
    // A new project whose subroutine is the ladder given (ldtest::Load's text), saved, closed and
    // opened again: the project file holds no notes of it.
    void ReopenedWithLadder(tagFileProp& routine, const char* text)
    {
        ASSERT_TRUE(NewProjectIn(0));
        routine = Record(emFileLD, emPOUSubroutine);
        CLDData ladder;
        ldtest::Load(ladder, QString::fromUtf8(text));
        tagSourceFile info;
        info.kind = routine.nKind;
        ASSERT_TRUE(cmpsource::WriteLadder(routine.strPath, ladder, info));
        Reopen();
    }
    // Saved, closed and opened again.
    void Reopen()
    {
        const QString project = app->GetProjectPath();
        frame->Router().Route(ID_PROJECT_SAVE);
        app->CloseProject(FALSE, TRUE);
        ASSERT_FALSE(app->IsProjectOpen());
        ASSERT_TRUE(app->OpenProject(project) || app->IsProjectOpen());
        frame->CloseAllDocuments();
    }
    int FileIdNamed(const QString& name) const
    {
        for (const tagFileProp& f : app->GetProjCenter()->GetFileList())
            if (f.strName == name)
                return f.nID;
        return -1;
    }
    static QStringList Instructions(CLDDoc* doc)
    {
        QStringList out;
        for (const auto& [key, e] : doc->GetLDData()->m_mapElems)
            if (e->m_nType != CLDElement::emHLine && e->m_nType != CLDElement::emVLine)
                out << e->GetWholeInstruction();
        return out;
    }
    // The routine opened in its window with its first element replaced: an unsaved edit.
    CLDDoc* EditRoutine(int fileId)
    {
        auto* doc = qobject_cast<CLDDoc*>(app->OpenProjectFile(fileId));
        auto* view = doc ? doc->GetLDView() : nullptr;
        if (!view)
            return nullptr;
        view->SetCursorCell(tagCoordinate(0, 0), TRUE);
        EXPECT_TRUE(view->ReplaceCursorElement(QStringLiteral("LD X7")));
        EXPECT_TRUE(doc->IsModified());
        return doc;
    }
};

}  // namespace

TEST_F(Renaming, LadderRenamedThroughItsPropertiesKeepsItsEditUnderTheNewName)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp routine = Record(emFileLD, emPOUSubroutine);
    Write(routine, {"LD X0", "OUT Y0", "SRET"});
    CLDDoc* doc = EditRoutine(routine.nID);
    ASSERT_TRUE(doc);
    const QString oldName = routine.strName + QStringLiteral(".LD");

    RenameByProperties(routine.nID, QStringLiteral("FEED"));
    const tagFileProp renamed = RecordOf(routine.nID);
    ASSERT_EQ(renamed.strName, QStringLiteral("FEED"));
    // The window follows its file: its path and its title are the new ones, the edit still unsaved.
    EXPECT_EQ(doc->GetPathName(), renamed.strPath);
    EXPECT_EQ(doc->GetDocTitle(), QStringLiteral("FEED"));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(Tree()->GetItemText(NodeOf(routine.nID)), QStringLiteral("FEED"));

    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_FALSE(Files("POUS").contains(oldName)) << Files("POUS").join(u' ').toStdString();
    EXPECT_TRUE(Files("POUS").contains(QStringLiteral("FEED.LD")));
    const int id = FileIdNamed(QStringLiteral("FEED"));
    ASSERT_GE(id, 0);
    auto* reopened = qobject_cast<CLDDoc*>(app->OpenProjectFile(id));
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(Instructions(reopened).contains(QStringLiteral("LD X7"))) << Instructions(reopened).join(u',').toStdString();
}

// The interrupt routine's properties, the interrupt with the longest event chosen with "…": the
// event shows whole, and the dialog keeps its size and its OK button its place.
TEST_F(Renaming, TheInterruptEventChosenInTheRoutinesPropertiesIsShownWhole)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp routine = Record(emFileLD, emPOUInterrupt);
    QString shown, chosen;
    int fits = -1;
    CScopedModalRunner runner([&](QDialog& d) {
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        if (d.inherits("CIntListDlg")) {
            // The interrupt with the longest event clicked in the free list, OK clicked.
            auto* free = d.findChildren<QTreeWidget*>().value(0);
            QTreeWidgetItem* longest = nullptr;
            for (int i = 0; i < free->topLevelItemCount(); ++i)
                if (!longest || free->topLevelItem(i)->text(1).size() > longest->text(1).size())
                    longest = free->topLevelItem(i);
            EXPECT_TRUE(longest);
            if (longest) {
                chosen = longest->text(0);
                free->scrollToItem(longest);
                QTest::mouseClick(free->viewport(), Qt::LeftButton, {}, free->visualItemRect(longest).center());
            }
            QTest::mouseClick(d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            return d.result();
        }
        QPushButton* choose = nullptr;
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("…"))
                choose = b;
        EXPECT_TRUE(choose);
        // Choosing the interrupt neither widens the dialog nor moves its OK button.
        QPushButton* ok = d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        const QSize sizeBefore = d.size();
        const QPoint okBefore = ok->mapTo(&d, QPoint());
        if (choose)
            QTest::mouseClick(choose, Qt::LeftButton);
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        EXPECT_EQ(d.size(), sizeBefore);
        EXPECT_EQ(ok->mapTo(&d, QPoint()), okBefore);
        for (QLineEdit* edit : d.findChildren<QLineEdit*>())
            if (edit->isReadOnly() && edit->isVisible()) {
                shown = edit->text();
                fits = edit->fontMetrics().horizontalAdvance(shown) <= edit->contentsRect().width() - 4;
            }
        d.reject();
        return int(QDialog::Rejected);
    });
    Tree()->SelectItem(NodeOf(routine.nID));
    Tree()->OnCmdMsg(ID_FILE_PROPERTIES);
    EXPECT_TRUE(!chosen.isEmpty() && shown.contains(chosen)) << shown.toStdString();
    EXPECT_GT(shown.size(), 8) << "the event's name, not only its number";
    EXPECT_EQ(fits, 1) << shown.toStdString();
}

TEST_F(Renaming, MonitorTableRenamedByItsLabelKeepsItsRows)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp table = Record(emFileElemMon, emPOUNone);
    auto* doc = qobject_cast<CElemMonDoc*>(app->OpenProjectFile(table.nID));
    ASSERT_TRUE(doc);
    frame->ActivateDocumentWindow(doc);
    QCoreApplication::processEvents();
    auto* view = qobject_cast<CElemMonView*>(frame->GetActiveView());
    ASSERT_TRUE(view);
    CFlexGridModel& grid = view->Rules()->Grid();
    while (grid.Rows() <= 1)
        view->Rules()->OnRowAppend();
    ASSERT_TRUE(grid.SetRowCol(1, CElemMonGrid::colName));
    ASSERT_TRUE(grid.EditCell(1, CElemMonGrid::colName));
    grid.SetEditText(QStringLiteral("D300"));
    ASSERT_TRUE(grid.CommitEdit());
    ASSERT_TRUE(doc->IsModified());

    ASSERT_TRUE(RenameByLabel(table.nID, QStringLiteral("Watch")));
    EXPECT_EQ(doc->GetPathName(), RecordOf(table.nID).strPath);
    EXPECT_EQ(doc->GetDocTitle(), QStringLiteral("Watch"));

    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(Files("DATA").filter(QStringLiteral(".CMT")), QStringList{"Watch.CMT"});
    const int id = FileIdNamed(QStringLiteral("Watch"));
    ASSERT_GE(id, 0);
    auto* reopened = qobject_cast<CElemMonDoc*>(app->OpenProjectFile(id));
    ASSERT_TRUE(reopened);
    frame->ActivateDocumentWindow(reopened);
    QCoreApplication::processEvents();
    auto* again = qobject_cast<CElemMonView*>(frame->GetActiveView());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Rules()->Grid().TextMatrix(1, CElemMonGrid::colName), QStringLiteral("D300"));
}

TEST_F(Renaming, RenameTheFileSystemRefusesChangesNothing)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp routine = Record(emFileLD, emPOUSubroutine);
    const tagFileProp table = Record(emFileElemMon, emPOUNone);
    CLDDoc* doc = EditRoutine(routine.nID);
    ASSERT_TRUE(doc);
    auto* tableDoc = qobject_cast<CMDIDocBase*>(app->OpenProjectFile(table.nID));
    ASSERT_TRUE(tableDoc);
    const QStringList programs = Files("POUS"), data = Files("DATA");

    // A folder stands where the renamed program would go: the rename is refused (63157).
    tagFileProp target = routine;
    target.strName = QStringLiteral("FEED");
    ASSERT_TRUE(QDir().mkpath(app->GetProjCenter()->BuildFilePath(target)));
    RenameByProperties(routine.nID, QStringLiteral("FEED"));
    ASSERT_FALSE((*prompt)->Records().empty());
    EXPECT_EQ((*prompt)->Records().back().id, 63157u);
    // A name too long for the file system (each of these characters takes three bytes): 63161.
    const QString tooLong(100, QChar(0x76D1));
    EXPECT_FALSE(RenameByLabel(table.nID, tooLong));
    EXPECT_EQ((*prompt)->Records().back().id, 63161u);

    for (const auto& [record, window] : {std::pair{routine, static_cast<CMDIDocBase*>(doc)}, std::pair{table, tableDoc}}) {
        SCOPED_TRACE(record.strName.toStdString());
        const tagFileProp now = RecordOf(record.nID);
        EXPECT_EQ(now.strName, record.strName);
        EXPECT_EQ(now.strPath, record.strPath);
        EXPECT_TRUE(QFile::exists(record.strPath));
        EXPECT_EQ(window->GetPathName(), record.strPath);
        EXPECT_EQ(window->GetDocTitle(), record.strName);
        EXPECT_EQ(Tree()->GetItemText(NodeOf(record.nID)), record.strName);
    }
    EXPECT_EQ(Files("POUS"), programs);
    EXPECT_EQ(Files("DATA"), data);
    EXPECT_TRUE(doc->IsModified()) << "the edit is still there to save";
    EXPECT_TRUE(doc->DoFileSave());
    EXPECT_TRUE(QFile::exists(routine.strPath));
}

// SBR_1 → 属性 → a new name, refused by the disk: a file not of the project stands at the new
// name, or SBR_1's own file was deleted outside. The box names the program, the new name and the
// true cause with its file; the stray file keeps its bytes and SBR_1 its name.
TEST_F(Renaming, RenameRefusalsNameTheProgramTheNewNameAndTheTrueCause)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp routine = Record(emFileLD, emPOUSubroutine);
    tagFileProp cut = routine;
    cut.strName = QStringLiteral("CUT");
    cut.strPath = app->GetProjCenter()->BuildFilePath(cut);
    projtest::WriteAll(cut.strPath, "a colleague's ladder");
    const struct {
        const char* what;
        QString name;
        std::function<void()> before;
        QString why;
    } cases[] = {
        {"a stray file at the new name", QStringLiteral("CUT"), [] {},
         g_FormatString(IDS_RENAME_TARGET_TAKEN, {QDir::toNativeSeparators(cut.strPath)})},
        {"its own file deleted", QStringLiteral("KNIFE"), [&] { QFile::remove(routine.strPath); },
         g_FormatString(IDS_RENAME_SOURCE_GONE, {QDir::toNativeSeparators(routine.strPath)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        (*prompt)->Clear();
        RenameByProperties(routine.nID, c.name);
        ASSERT_FALSE((*prompt)->Records().empty());
        EXPECT_EQ((*prompt)->Records().back().text, g_FormatString(IDS_RENAME_FAILED, {routine.strName, c.name, c.why}));
        EXPECT_EQ(RecordOf(routine.nID).strName, routine.strName);
        EXPECT_EQ(projtest::ReadAll(cut.strPath), QByteArray("a colleague's ladder"));
    }
}

// A name of 3000 characters pasted into the shown label editor of a monitor table and ended with
// Enter: refused as pasted, saying how long a name may be; the table keeps its name and file.
TEST_F(Renaming, APastedLabelTooLongIsRefusedAsPasted)
{
    ASSERT_TRUE(NewProjectIn(0));
    frame->show();
    const tagFileProp table = Record(emFileElemMon, emPOUNone);
    auto* bar = qobject_cast<CWorkspaceBar*>(frame->GetPane(ID_VIEW_WORKSPACEBAR));
    ASSERT_TRUE(bar);
    Tree()->SelectItem(NodeOf(table.nID));
    Tree()->OnCmdMsg(ID_ITEM_RENAME);
    QLineEdit* editor = nullptr;
    ASSERT_TRUE(testutil::WaitFor([&] { return (editor = bar->GetView()->findChild<QLineEdit*>()) && editor->isVisible(); }, 5000));
    const QString pasted = QString(3000, u'w');
    QGuiApplication::clipboard()->setText(pasted);
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), pasted) << "the editor takes the name whole";
    (*prompt)->Clear();
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ((*prompt)->Ids(), std::vector<UINT>{IDS_NAME_TOO_LONG});
    EXPECT_EQ((*prompt)->Records().front().text,
              g_FormatString(IDS_NAME_TOO_LONG, {g_LoadString(IDS_FIELD_NAME), QStringLiteral("128"), QStringLiteral("3000")}));
    EXPECT_EQ(RecordOf(table.nID).strName, table.strName);
    EXPECT_TRUE(QFile::exists(table.strPath));
}

// A name pasted into the program's properties is refused naming the characters that break the
// program-name rule and the rule; a pasted description is counted in the characters the user sees.
TEST_F(Renaming, APastedProgramNameIsRefusedNamingItsCharacters)
{
    ASSERT_TRUE(NewProjectIn(0));
    frame->show();
    const tagFileProp routine = Record(emFileLD, emPOUSubroutine);
    QStringList refusals;
    CScopedModalRunner runner([&](QDialog& d) {
        auto* dlg = qobject_cast<CFilePropDlg*>(&d);
        if (!dlg)
            return d.exec();
        dlg->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg));
        QLineEdit* name = nullptr;
        for (QLineEdit* edit : dlg->findChildren<QLineEdit*>())
            if (edit->text() == routine.strName)
                name = edit;
        auto* desc = dlg->findChild<QPlainTextEdit*>();
        QPushButton* ok = dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        EXPECT_TRUE(name && desc && ok);
        if (!name || !desc || !ok)
            return int(QDialog::Rejected);
        const auto paste = [](QWidget* into, const QString& text) {
            QGuiApplication::clipboard()->setText(text);
            into->setFocus();
            QTest::keyClick(into, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(into, Qt::Key_V, Qt::ControlModifier);
        };
        paste(name, QStringLiteral("Линия名前اسمΩ🙂ab"));
        (*prompt)->Clear();
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{IDS_PROGRAM_NAME_INVALID});
        refusals << ((*prompt)->Records().empty() ? QString() : (*prompt)->Records().front().text);
        // 3 000 characters, 214 of them emoji, under a valid name.
        paste(name, QStringLiteral("Линия名前"));
        paste(desc, QString(2786, QChar(0x6CF5)) + QStringLiteral("🙂").repeated(214));
        (*prompt)->Clear();
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{IDS_NAME_TOO_LONG});
        refusals << ((*prompt)->Records().empty() ? QString() : (*prompt)->Records().front().text);
        EXPECT_TRUE(dlg->isVisible()) << "the dialog stays open";
        dlg->reject();
        return int(QDialog::Rejected);
    });
    Tree()->SelectItem(NodeOf(routine.nID));
    Tree()->OnCmdMsg(ID_FILE_PROPERTIES);
    ASSERT_EQ(refusals.size(), 2);
    EXPECT_TRUE(refusals[0].startsWith(g_LoadString(IDS_PROGRAM_NAME_INVALID))) << refusals[0].toStdString();
    EXPECT_TRUE(refusals[0].contains(QStringLiteral("“🙂”不是字母、数字或下划线"))) << refusals[0].toStdString();
    EXPECT_TRUE(refusals[0].contains(QStringLiteral("程序名称以字母或下划线开头，只含字母、数字和下划线")))
        << refusals[0].toStdString();
    EXPECT_EQ(refusals[1], QStringLiteral("程序说明最多 128 个字符，输入的有 3000 个，请重新输入"));
    EXPECT_EQ(RecordOf(routine.nID).strName, routine.strName);
}

TEST_F(Renaming, NoteOpensItsProgramAtItsRow)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp routine = Record(emFileLD, emPOUSubroutine);
    Write(routine, {"LD X0", "OUT Y0", "LD X1", "OUT Y1", "LD X2", "OUT Y2", "SRET"});
    tagFileProp noted = routine;
    noted.arrNotes2 = {{2, QStringLiteral("third rung")}};
    app->GetProjCenter()->UpdateFile(&noted, TRUE);
    qobject_cast<CWorkspaceBar*>(frame->GetPane(ID_VIEW_WORKSPACEBAR))->RefreshProgramNodes(routine.nID, 1);
    HTREEITEM note = Tree()->GetChildItem(NodeOf(routine.nID));
    ASSERT_TRUE(note);
    EXPECT_EQ(Tree()->GetItemText(note), QStringLiteral("third rung"));

    // Double-clicked: the program opens with the cursor on the note's row.
    Tree()->DoubleClick(note);
    QCoreApplication::processEvents();
    auto* view = qobject_cast<CLDView*>(frame->GetActiveView());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->GetLDDoc()->GetFileID(), routine.nID);
    EXPECT_EQ(view->GetCursorModel().GetCursor().nRow, 2u);
    // Open again from elsewhere in the program: the open window goes to the row.
    view->SetCursorCell(tagCoordinate(0, 1), TRUE);
    Tree()->SelectItem(note);
    EXPECT_EQ(Tree()->OpenSelected(), CWorkSpaceTreeCtrl::emOpenNote);
    EXPECT_EQ(view->GetCursorModel().GetCursor(), tagCoordinate(2, 0));
}

// The project file holds no notes: a ladder program's record learns them when the program's window
// opens (without marking the project modified), and from there on edits move them along without
// walking the whole ladder again. A record that holds notes of its own keeps them until an edit.
TEST_F(Renaming, AnOpenProgramsNotesAreKnownBeforeItsFirstEdit)
{
    tagFileProp routine;
    ASSERT_NO_FATAL_FAILURE(ReopenedWithLadder(routine, "#first / X0 (Y0) / X1 (Y1) / #second/line / X2 (Y2) / [SRET]"));
    ASSERT_TRUE(RecordOf(routine.nID).arrNotes2.isEmpty());
    ASSERT_FALSE(app->GetProjCenter()->IsModified());

    auto* doc = qobject_cast<CLDDoc*>(app->OpenProjectFile(routine.nID));
    CLDView* view = doc ? doc->GetLDView() : nullptr;
    ASSERT_TRUE(view);
    const QVector<tagFileNote> notes{{0, QStringLiteral("first")}, {3, QStringLiteral("second")}};
    ASSERT_TRUE(testutil::WaitFor([&] { return RecordOf(routine.nID).arrNotes2 == notes; }));
    EXPECT_EQ(view->GetNotesWalks(), 1);
    EXPECT_FALSE(app->GetProjCenter()->IsModified());
    EXPECT_FALSE(doc->IsModified());
    QStringList items;
    for (HTREEITEM h : Tree()->GetChildren(NodeOf(routine.nID)))
        items << Tree()->GetItemText(h);
    EXPECT_EQ(items, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));

    // Insert Row above every note and its undo: the notes follow, with no further walk.
    view->SetCursorCell(tagCoordinate(0, 0), TRUE);
    view->RunCommand(ID_ROW_INSERT);
    EXPECT_EQ(RecordOf(routine.nID).arrNotes2, g_LadderNotes(*doc->GetLDData()));
    EXPECT_EQ(RecordOf(routine.nID).arrNotes2.value(1).nRow, 4);
    view->RunCommand(ID_EDIT_UNDO);
    EXPECT_EQ(RecordOf(routine.nID).arrNotes2, notes);
    EXPECT_EQ(view->GetNotesWalks(), 1);
    frame->CloseAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Notes of its own (here one the ladder does not have) stay in the record at open.
    tagFileProp own = RecordOf(routine.nID);
    own.arrNotes2 = {{1, QStringLiteral("elsewhere")}};
    app->GetProjCenter()->UpdateFile(&own, FALSE);
    doc = qobject_cast<CLDDoc*>(app->OpenProjectFile(routine.nID));
    view = doc ? doc->GetLDView() : nullptr;
    ASSERT_TRUE(view);
    ASSERT_TRUE(testutil::WaitFor([&] { return view->GetNotesWalks() == 1; }));
    EXPECT_EQ(RecordOf(routine.nID).arrNotes2, own.arrNotes2);
    view->RunCommand(ID_ROW_INSERT);
    EXPECT_EQ(RecordOf(routine.nID).arrNotes2, g_LadderNotes(*doc->GetLDData()));
}

using RenamingPictures = quillettest::PicturesIn<Renaming>;

// The main window right after a ladder program with comments opens: its notes stand under it in
// the project tree before any edit.
TEST_P(RenamingPictures, TheNotesOfAProgramJustOpened)
{
    tagFileProp routine;
    ASSERT_NO_FATAL_FAILURE(ReopenedWithLadder(routine, "#Pump_start / X0 (Y0) / X1 (Y1) / #Alarm_and_reset / X2 (Y2) / [SRET]"));
    frame->resize(1280, 800);
    frame->show();
    CDocument* doc = app->OpenProjectFile(routine.nID);
    ASSERT_TRUE(doc);
    frame->ActivateDocumentWindow(doc);
    ASSERT_TRUE(testutil::WaitFor([&] { return RecordOf(routine.nID).arrNotes2.size() == 2; }));
    Tree()->Expand(NodeOf(routine.nID), TVE_EXPAND);
    quillettest::SaveLanguagePicture(*frame, pictures, QStringLiteral("ladder-notes-at-open-") + lang);
}

INSTANTIATE_TEST_SUITE_P(Languages, RenamingPictures, ::testing::Values(2052, 1033));
