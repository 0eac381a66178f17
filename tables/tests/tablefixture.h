#pragma once
// A table environment over an installed model library, with its own global variable table,
// system elements and force table, for the grid tables without the application.
#include "app/strovikapp.h"
#include "extlib/gorlen/commtypes.h"
#include "extlib/gorlen/projtables.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_strings.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/flexgridmodel.h"
#include "tables/gridtable.h"
#include "tables/tableenv.h"
#include "tables/tabledocs.h"
#include <QApplication>
#include <QResource>
#include <QTest>
#include <gtest/gtest.h>
#include "platform/testing/testpaths.h"

class CTestTableEnv : public CTableEnv {
public:
    explicit CTestTableEnv(const char* model = "NX20")
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
        g_SetProgramFolder(g_TestBinDir());
        IQueryerCreater creater;
        creater.CreateGCMQueryer(g_fGetConfigPath() + u'/' + QString::fromLatin1(model) + QStringLiteral(".so"), hw, ins);
    }
    ~CTestTableEnv() override
    {
        g_SetProgramFolder(QString());
        if (hw)
            hw->Release();
        if (ins)
            ins->Release();
    }
    IHardwareQueryer* Hardware() const override { return hw; }
    IInstructionQueryer* Instructions() const override { return ins; }
    CGVTList* GlobalVars() const override { return const_cast<CGVTList*>(&gvt); }
    CGVTList* SysElems() const override { return const_cast<CGVTList*>(&sys); }
    bool IsMonitoring() const override { return monitoring; }
    CForceTable* ForceTable() const override { return const_cast<CForceTable*>(&forced); }
    HWND ResultWindow() const override { return resultWnd; }
    void PostWatchListChanged() override { ++watchChanges; }
    QString ProjectFileName() const override { return projectFile; }
    bool FindRequest(tagFindParams& out) const override
    {
        out = find;
        return findOpen;
    }

    IHardwareQueryer* hw = nullptr;
    IInstructionQueryer* ins = nullptr;
    CGVTList gvt, sys;
    CForceTable forced;
    bool monitoring = false;
    HWND resultWnd = 0;
    int watchChanges = 0;
    tagFindParams find;   // the find sheet's request while findOpen
    bool findOpen = false;
    QString projectFile;
};

// An application bound to a model library: the tables check names against the keyword list it
// provides in its registry. Made after the environment, which names the configuration folder.
struct CBoundTestApp : CStrovikApp {
    explicit CBoundTestApp(const char* model = "NX20")
    {
        EXPECT_TRUE(CreateModelQueryers(g_fGetConfigPath() + u'/' + QString::fromLatin1(model) + QStringLiteral(".so")));
    }
};

// Types a text into a cell the way the grid's editor does: edit, text, commit.
inline void TypeInto(CFlexGridModel& g, int row, int col, const QString& text)
{
    ASSERT_TRUE(g.SetRowCol(row, col));
    ASSERT_TRUE(g.EditCell(row, col)) << row << "," << col;
    g.SetEditText(text);
    ASSERT_TRUE(g.CommitEdit());
}

// A table view as a user meets it: its document set, laid out at a size, shown and active, so
// that keys reach the widget with the focus. False when the window never came up.
inline bool ShowTableView(CTableView& view, CDocument& doc, int width, int height)
{
    view.SetDocument(&doc);
    view.resize(width, height);
    view.OnInitialUpdate();
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return false;
    view.activateWindow();
    return QTest::qWaitForWindowActive(&view);
}

// Keys as a user types them: each goes to the widget that has the focus then (the grid, then
// the editor its first character opened); characters beyond ASCII come as an input method
// gives them.
inline void UserTypes(QWidget* start, const QString& text)
{
    for (QChar c : text) {
        QWidget* w = QApplication::focusWidget() ? QApplication::focusWidget() : start;
        if (c.unicode() < 128 && c.isPrint())
            QTest::keyClick(w, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

inline void UserKey(QWidget* start, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : start, key, modifiers);
}

// A cell filled as a user fills it: a click on it, the text typed and, unless told otherwise, Enter.
inline void UserFillsCell(CFlexGrid* g, int row, int col, const QString& text, bool enter = true)
{
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(row, col).center());
    UserTypes(g, text);
    if (enter)
        UserKey(g, Qt::Key_Return);
}

// Runs body(language, env) in Chinese and, when the build's language bundle is there, in English,
// each time with a new environment in a new application's registry that new table views take; Chinese again afterwards.
template <class Body>
void ForEachLanguage(Body body)
{
    const bool english = QResource::registerResource(g_TestBinPath(QStringLiteral("languages.rcc")));
    for (int language : {2052, 1033}) {
        if (language == 1033 && !english)
            continue;
        CTestTableEnv env;
        CStrovikApp app;
        app.Services().Provide<CTableEnv>(&env);
        g_SetStringLanguage(QStringLiteral("quillet"), language);
        body(language, env);
    }
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
}
