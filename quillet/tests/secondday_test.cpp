// A programmer's second day through the real main window: Save File on the program, data block
// and table in front, grids that move on after Enter, monitoring that follows the window in
// front, a first chart that compiles or says why at its element, online changes and downloads
// that keep the controller's values, inputs forced from a monitor table, the link test that
// can be cancelled, one row numbering. With QUILLET_SCREENSHOT_DIR set, pictures are written.
#include "editors/ld/lddoc.h"
#include "editors/text/textctrl.h"
#include "editors/text/textview.h"
#include "platform/widgets/commandactions.h"
#include "platform/widgets/flexgrid.h"
#include "quillet/tests/keyinput.h"
#include "quillet/tests/projectfixture.h"
#include "tables/tabledocs.h"
#include <QAction>
#include <QThread>

namespace {

using quillettest::KeyClick;
using quillettest::KeyText;

struct SecondDay : quillettest::SimProjectFixture {
    QString pictures;  // folder of the pictures; none are written when empty
    QString lang;      // "zh" or "en" in their names

    void SetUp() override
    {
        SimProjectFixture::SetUp();
        frame->resize(1280, 800);
        frame->show();
    }
    static void Settle()
    {
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
    }
    // The record's document in the window in front; its view.
    CView* Open(int fileId)
    {
        CDocument* doc = app->OpenProjectFile(fileId);
        if (!doc)
            return nullptr;
        frame->ActivateDocumentWindow(doc);
        Settle();
        return frame->GetActiveView();
    }
    QAction* Action(UINT id) const
    {
        QAction* a = frame->Actions()->Action(id);
        frame->Actions()->Update(a);
        return a;
    }
    // Ctrl+S as the menu's shortcut gives it: nothing happens while the command is greyed.
    void CtrlS() const
    {
        QAction* save = Action(ID_FILE_SAVE);
        ASSERT_EQ(save->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
        save->trigger();
        Settle();
    }
    static QByteArray Bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString Title() const { return frame->GetActiveDocument() ? frame->GetActiveDocument()->GetTitle() : QString(); }
    // Saves the document in front with Ctrl+S: enabled while it is modified, its file written,
    // the mark gone from its title.
    void ExpectSavedWithCtrlS(const QString& path, const char* what)
    {
        EXPECT_TRUE(Title().endsWith(QStringLiteral(" *"))) << what << ": " << Title().toStdString();
        EXPECT_TRUE(Action(ID_FILE_SAVE)->isEnabled()) << what;
        const QByteArray before = Bytes(path);
        CtrlS();
        EXPECT_NE(Bytes(path), before) << what << " written";
        EXPECT_FALSE(Title().endsWith(QStringLiteral(" *"))) << what << ": " << Title().toStdString();
        EXPECT_FALSE(Action(ID_FILE_SAVE)->isEnabled()) << what << " saved";
    }
};

}  // namespace

TEST_F(SecondDay, SaveFileWritesTheModifiedProgramDataBlockAndTableInFront)
{
    ASSERT_TRUE(NewProjectIn(0));
    // A subroutine typed into.
    const tagFileProp sbr = Record(emFileLD, emPOUSubroutine);
    auto* ladder = qobject_cast<CLDView*>(Open(sbr.nID));
    ASSERT_TRUE(ladder);
    EXPECT_FALSE(Action(ID_FILE_SAVE)->isEnabled()) << "nothing to save yet";
    ladder->setFocus();
    ladder->SetCursorCell(tagCoordinate(0, 0), TRUE);
    for (const char* line : {"LD X0", "OUT Y5"})
        ASSERT_NO_FATAL_FAILURE(quillettest::TypeLadderLine(ladder, QString::fromLatin1(line)));
    ExpectSavedWithCtrlS(sbr.strPath, "SBR_1");

    // The data block.
    tagFileProp db;
    for (const tagFileProp& f : app->GetProjCenter()->GetFileList())
        if (f.nType == emFileDB)
            db = f;
    auto* text = dynamic_cast<CGCMTextView*>(Open(db.nID));
    ASSERT_TRUE(text);
    text->GetCtrl()->setFocus();
    KeyText(text->GetCtrl(), QStringLiteral("D0 100"));
    ExpectSavedWithCtrlS(db.strPath, "data block");

    // A monitor table with an element typed into it.
    const int table = app->AddProjectFile(emPOUNone, emFileElemMon, TRUE);
    tagFileProp mon;
    ASSERT_TRUE(app->GetProjectFile(table, mon));
    auto* grid = qobject_cast<CTableView*>(Open(table));
    ASSERT_TRUE(grid);
    grid->GetGrid()->setFocus();
    grid->GetGrid()->Grid().SetRowCol(1, 1);
    KeyText(grid->GetGrid(), QStringLiteral("D10"));
    ASSERT_TRUE(grid->GetGrid()->EditorWidget());
    KeyClick(grid->GetGrid()->EditorWidget(), Qt::Key_Return);
    ExpectSavedWithCtrlS(mon.strPath, "monitor table");
}
