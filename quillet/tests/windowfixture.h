#pragma once
// The real main window shown, with what a user does to it: windows brought to the front, menu
// commands and their shortcuts, cells typed into grids and clicked, charts written while no
// window shows them, and pictures of the window when they are asked for.
#include "app/panes/projecttreeview.h"
#include "app/panes/workspacebar.h"
#include "editors/sfc/sfcdocs.h"
#include "extlib/gorlen/ildata.h"
#include "extlib/gorlen/sfcdata.h"
#include "mainframe/tests/showndialog.h"
#include "platform/widgets/commandactions.h"
#include "platform/widgets/flexgrid.h"
#include "quillet/tests/keyinput.h"
#include "quillet/tests/projectfixture.h"
#include "quillet/tests/shownmodals.h"
#include "tables/gridtable.h"
#include "tables/tabledocs.h"
#include "extlib/gorlen/errorcenter.h"
#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidgetItemIterator>

namespace quillettest {

struct WindowFixture : SimProjectFixture {
    // Prefix of the pictures' names ("second-day", "third-day").
    QString picturePrefix;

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
    // The record's document in the window in front, the window settled; its view.
    CView* Open(int fileId) override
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
    // F7 as the user presses it on the main window; true once the compile has ended.
    bool PressF7()
    {
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame));
        CErrorCenter::Instance()->ClearAllMessage();
        QTest::keyClick(frame->windowHandle(), Qt::Key_F7);
        return testutil::WaitFor([this] { return frame->m_nPendingTask == 0; }, 120000);
    }
    static QByteArray Bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Types a cell's text on the grid and ends it with Enter, as a user does.
    static void TypeCell(CFlexGrid* grid, const QString& text)
    {
        KeyChar(grid, text[0]);
        QWidget* editor = grid->EditorWidget();
        ASSERT_TRUE(editor) << text.toStdString();
        QWidget* edit = editor->focusProxy() ? editor->focusProxy() : editor;
        KeyText(edit, text.mid(1));
        KeyClick(edit, Qt::Key_Return);
        ASSERT_FALSE(grid->EditorWidget()) << text.toStdString() << " was refused";
    }
    static void Click(CFlexGrid* grid, int row, int col)
    {
        const QPoint p = grid->CellRect(row, col).center();
        ASSERT_FALSE(p.isNull());
        QMouseEvent press(QEvent::MouseButtonPress, p, grid->viewport()->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(grid->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, p, grid->viewport()->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(grid->viewport(), &release);
    }
    // A new monitor table in front; its view, its grid with the focus.
    CTableView* NewMonitorTable(int* fileId = nullptr)
    {
        const int table = app->AddProjectFile(emPOUNone, emFileElemMon, TRUE);
        if (fileId)
            *fileId = table;
        auto* view = qobject_cast<CTableView*>(Open(table));
        if (view)
            view->GetGrid()->setFocus();
        return view;
    }
    // The main program's chart as the test draws it, written while no window shows it.
    void WriteChart(const std::function<void(CSFCData&)>& draw)
    {
        frame->CloseAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CSFCData chart;
        chart.m_nKind = std::uint8_t(emPOUMain);
        draw(chart);
        ASSERT_TRUE(chart.SaveFile(Record(emFileSFC, emPOUMain).strPath));
    }
    // The project tree pane's tree, as the user sees it.
    CTreeCtrlView* TreeView() const
    {
        auto* bar = qobject_cast<CWorkspaceBar*>(frame->GetPane(ID_VIEW_WORKSPACEBAR));
        return bar ? bar->GetView() : nullptr;
    }
    // The shown tree node of that text (under that parent when one is named), scrolled into view.
    QTreeWidgetItem* Node(const QString& text, const QString& parent = {}) const
    {
        Settle();
        CTreeCtrlView* view = TreeView();
        for (QTreeWidgetItemIterator it(view); *it; ++it)
            if ((*it)->text(0) == text && (parent.isEmpty() || ((*it)->parent() && (*it)->parent()->text(0) == parent))) {
                view->scrollToItem(*it);
                return *it;
            }
        return nullptr;
    }
    QString Title() const { return frame->GetActiveDocument() ? frame->GetActiveDocument()->GetTitle() : QString(); }
    // File → 工程另存为 with the path typed into the shown file dialog and Enter; the texts of the
    // boxes that follow and the class names of the other windows, in order (each ended by its
    // default button, a file dialog shown again by Cancel).
    QStringList SaveAsTyped(const QString& path)
    {
        CShownPrompts shown;
        return WhileShown([&] { frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_SAVE_AS); },
                          [&](QWidget& w, int n) {
                              if (n == 0 && qobject_cast<QFileDialog*>(&w))
                                  TypeIntoFileDialog(w, path);
                          });
    }
    // A shown file dialog with the path typed and Enter given from the event loop: what it brings
    // up is shown and answered in turn.
    static void TypeIntoFileDialog(QWidget& w, const QString& path)
    {
        auto* edit = w.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(edit);
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, path);
        w.setProperty("keep", true);
        QTimer::singleShot(0, edit, [edit] { QTest::keyClick(edit, Qt::Key_Return); });
    }
    // The text of an IL program's file (empty when it cannot be read).
    static QString FileText(const QString& path)
    {
        CILData data;
        return data.OpenFile(path) ? data.GetText() : QString();
    }
    // The main window's picture, when pictures are asked for.
    void Picture(const QString& what)
    {
        Settle();
        SaveLanguagePicture(*frame, pictures, QStringLiteral("%1-%2-%3").arg(picturePrefix, what, lang));
    }
};

}  // namespace quillettest
