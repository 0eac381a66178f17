#pragma once
// Shared set-up of the main window tests: the application with its frame, the string tables,
// scripted prompts, and a project created from the installed models in a temporary folder.
#include "app/childframe.h"
#include "app/mdidocbase.h"
#include "app/project/projcenter.h"
#include "app/dialogs/projproperty.h"
#include "app/tests/projtestutil.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/resourcecenter.h"
#include "mainframe/mainfrm.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include "platform/core/registry.h"
#include "platform/core/strings.h"
#include "resources/quillet_strings.h"
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QWidget>
#include "mainframe/tabgroups.h"
#include <QMdiArea>
#include <QTabBar>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>
#include "platform/testing/testpaths.h"

namespace frametest {

// Pictures are written only when QUILLET_SCREENSHOT_DIR names a folder, and English ones only when
// the language file is built. The folder, or an empty text with the reason to skip in why.
inline QString PictureFolder(int language, QString& why)
{
    const QString folder = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    if (folder.isEmpty())
        why = QStringLiteral("QUILLET_SCREENSHOT_DIR not set");
    else if (language == 1033 && !QFile::exists(g_TestBinDir() + QStringLiteral("/languages.rcc")))
        why = QStringLiteral("languages.rcc not built");
    return why.isEmpty() ? folder : QString();
}

// The close box of the first tab group's tab whose title starts with name (the current tab when
// name is empty), on whichever side the style puts it; null when there is none.
inline QWidget* TabCloseBox(CMainFrame* frame, const QString& name = {})
{
    QTabBar* bar = frame ? frame->GetTabGroups()->TabBarOf(0) : nullptr;
    if (!bar)
        return nullptr;
    int tab = name.isEmpty() ? bar->currentIndex() : -1;
    for (int i = 0; tab < 0 && i < bar->count(); ++i)
        if (bar->tabText(i).startsWith(name))
            tab = i;
    if (tab < 0)
        return nullptr;
    QWidget* close = bar->tabButton(tab, QTabBar::RightSide);
    return close ? close : bar->tabButton(tab, QTabBar::LeftSide);
}

// Shows the widget, lets it lay itself out and writes its picture to folder/file.
inline void SavePicture(QWidget& w, const QString& folder, const QString& file)
{
    w.show();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    QDir().mkpath(folder);
    EXPECT_TRUE(w.grab().save(folder + u'/' + file));
    w.hide();
}

// Records what the desktop is asked to open (folders, help) instead of opening it.
class CUrlRecorder : public QObject {
    Q_OBJECT
public:
    CUrlRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~CUrlRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;

public slots:
    void Open(const QUrl& url) { urls << url; }
};

// A document that records what the frame asks of it.
class CRecordingDoc : public CMDIDocBase {
public:
    void Serialize(CArchive&) override {}
    void SetZoom(int percent) override { zooms << percent; }
    void SetAddressingWay(int way) override { addressing << way; }
    QList<int> zooms;
    QList<int> addressing;
};

// The texts on the communication page of the message store.
inline QStringList CommPageTexts()
{
    QStringList out;
    CErrorCenter* ec = CErrorCenter::Instance();
    for (int i = 0; i < ec->GetPageCount(emPageComm); ++i) {
        tagErrorMessage m;
        ec->GetMessageW(i, emPageComm, m);
        out << m.strText;
    }
    return out;
}

struct FrameFixture : ::testing::Test {
    std::unique_ptr<CScopedScriptedPrompt> prompt;
    std::unique_ptr<CStrovikApp> app;
    CMainFrame* frame = nullptr;
    QTemporaryDir dir;
    QString nextModel = QStringLiteral("NX20");
    projtest::CScriptedProjectPrompts prompts;
    // The main window the application makes (null: the real one).
    IMainFrameFactory* frameFactory = nullptr;

    void SetUp() override
    {
        quillet_InitStringResources();
        CRegistry::DeleteKeyTree(CRegistry::AppKey());
        CResourceCenter::Instance()->Clear();
        CErrorCenter::Instance()->ClearAllMessage();
        g_SetProgramFolder(g_TestBinDir());
        CRuntimeClass::Register(QStringLiteral("CFrameTestDoc"), [] { return static_cast<QObject*>(new CRecordingDoc); });
        prompt = std::make_unique<CScopedScriptedPrompt>();
    }
    void StartApp()
    {
        app = std::make_unique<CStrovikApp>();
        if (frameFactory)
            app->Services().Provide<IMainFrameFactory>(frameFactory);
        else
            RegisterMainFrame(*app);
        // No real dialog: the test answers the project dialogs (unset answers cancel).
        app->Services().Provide<IProjectPrompts>(&prompts);
        ASSERT_TRUE(app->InitInstance({}));
        frame = dynamic_cast<CMainFrame*>(app->GetMainFrame());
        ASSERT_TRUE(frame);
    }
    // A new ladder project on the installed model nextModel.
    bool NewProject(const QString& name = QStringLiteral("Press"))
    {
        prompts.property = [this, name](CProjPropertyModel& m) {
            m.Init();
            m.m_strModel = nextModel;
            m.m_nEditor = 0;
            m.OnBrowse(dir.path());
            m.OnNameChanged(name);
            CProjPropertyModel::Focus focus;
            return m.OnOK(focus);
        };
        const bool ok = app->NewProject(0, QString(), 0);
        prompts.property = nullptr;
        return ok;
    }
    // Opens a recording document in a window of the given view class.
    CRecordingDoc* OpenDoc(const QString& viewClass, int fileId, std::unique_ptr<CDocTemplate>& tmpl)
    {
        tmpl = std::make_unique<CDocTemplate>(130, QStringLiteral("CFrameTestDoc"), viewClass, QStringList{}, &app->Services());
        auto* doc = dynamic_cast<CRecordingDoc*>(tmpl->OpenDocumentFile(QString()));
        if (doc)
            doc->SetFileID(fileId);
        return doc;
    }
    // The main window closed and the application ended, as the user closes them.
    void CloseApp()
    {
        if (frame) {
            frame->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            delete frame;
            frame = nullptr;
        }
        app->SetMainFrame(nullptr);
        app->ExitInstance();
        app.reset();
    }
    void TearDown() override
    {
        if (app) {
            if (frame) {
                frame->m_nPendingTask = 0;
                frame->m_nMonitoring = 0;
                frame->m_nOnlineModify = 0;
                if (app->IsProjectOpen()) {
                    app->GetProjCenter()->SetModified(FALSE);
                    app->CloseProject(FALSE, TRUE);
                }
            }
            CloseApp();
        }
        prompt.reset();
        g_SetProgramFolder({});
        CRegistry::DeleteKeyTree(CRegistry::AppKey());
    }
};

}
