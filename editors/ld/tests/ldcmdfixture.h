#pragma once
// A ladder document bound to a model of the build and shown in its view, with the application's
// shared data: the fixture of the tests that give the view its commands.
#include "app/project/projcenter.h"
#include "app/strovikapp.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldview.h"
#include "editors/ld/tests/ldtestutil.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/testing/testpaths.h"
#include <QApplication>
#include <gtest/gtest.h>

namespace ldtest {

// An application with the project's shared data (no project file).
struct CTestApp : CStrovikApp {
    CTestApp() { m_pDataCenter = new CDataManageCenter; }
    // Records of a project without its file (the application deletes them with it).
    CProjCenter* MakeProjectRecords()
    {
        m_pProjCenter = new CProjCenter;
        return m_pProjCenter;
    }
};

// A ladder document bound to a model of the build, shown in its view.
struct CmdFixture {
    CTestApp app;
    CScopedScriptedPrompt prompt;
    CLDDoc doc;
    CLDView* view = new CLDView;
    explicit CmdFixture(const char* model = "NX20", int language = 2052)
    {
        g_SetProgramFolder(g_TestBinDir());
        if (language == 2052)
            UseLanguage(2052);
        else
            g_SetStringLanguage(QStringLiteral("quillet"), language);
        EXPECT_TRUE(app.CreateModelQueryers(g_fGetConfigPath() + QStringLiteral("/%1.so").arg(QLatin1String(model))));
        view->SetDocument(&doc);
        view->resize(900, 600);
        view->OnInitialUpdate();
        view->show();
        QApplication::processEvents();
    }
    ~CmdFixture()
    {
        delete view;
        g_SetStringTables({}, {});
    }
    CLDEditEngine& Engine() { return doc.GetEngine(); }
    void Load(const QString& spec)
    {
        ldtest::Load(*doc.GetLDData(), spec);
        Engine().GetUndoManager().Clear();
        doc.InvalidateElements(TRUE);
        view->UpdateScrollSizes();
    }
    QString Dump() const { return ldtest::Dump(*doc.GetLDData()); }
    void At(std::uint32_t row, std::uint32_t col) { view->SetCursorCell(tagCoordinate(row, col), TRUE); }
    void Select(std::uint32_t r1, std::uint32_t c1, std::uint32_t r2, std::uint32_t c2)
    {
        view->GetCursorModel().SelectCells(tagCoordinate(r1, c1), tagCoordinate(r2, c2));
    }
    bool Enabled(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        EXPECT_TRUE(view->OnUpdateCmdUI(ui)) << id;
        return ui.m_bEnabled;
    }
};

}  // namespace ldtest
