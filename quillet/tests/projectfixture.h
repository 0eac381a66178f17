#pragma once
// The whole environment in-process with every module registered, a project written in IL or
// ladder in a temporary folder, and what a test reads back of its compile.
#include "app/appservices.h"
#include "app/panes/outputbar.h"
#include "app/project/projcenter.h"
#include "app/strovikapp.h"
#include "extlib/compiler/cmpmodel.h"
#include "extlib/compiler/cmpsource.h"
#include "extlib/compiler/ldconvert.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/resourcecenter.h"
#include "extlib/gorlen/commtypes.h"
#include "extlib/gorlen/lddata.h"
#include "extlib/gorlen/ldelement.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/compilecmds.h"
#include "mainframe/downloaddlg.h"
#include "mainframe/mainfrm.h"
#include "mainframe/tests/frametestutil.h"
#include "platform/testing/testutil.h"
#include "platform/widgets/flexgridmodel.h"
#include "tables/elemmongrid.h"
#include "platform/widgets/modalrunner.h"
#include "sim/tests/nxsimprocess.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>
#include <map>

void g_RegisterModules(CStrovikApp& app);

namespace quillettest {

// The editors' cursor placement as a test sees it.
struct CRecordingPositioner : IProgramPositioner {
    std::function<void(CDocument*, int, int, int, int)> place;
    void PlaceCursor(CDocument* doc, int a, int b, int c, int d) override
    {
        if (place)
            place(doc, a, b, c, d);
    }
};

// The application started as the program starts it, in the language chosen in the settings
// (0: the one the settings hold by default).
struct ProgramFixture : frametest::FrameFixture {
    DWORD language = 0;
    void SetUp() override
    {
        FrameFixture::SetUp();
        if (language)
            CRegistry::SetDword(CRegistry::SettingsKey(), "Language", language);
        StartProgram({});
    }
    // The application started as "quillet <arguments>" starts it.
    void StartProgram(const QStringList& arguments)
    {
        app = std::make_unique<CStrovikApp>();
        g_RegisterModules(*app);
        app->Services().Provide<IProjectPrompts>(&prompts);
        ASSERT_TRUE(app->InitInstance(arguments));
        frame = dynamic_cast<CMainFrame*>(app->GetMainFrame());
        ASSERT_TRUE(frame);
    }
};

struct ProjectFixture : ProgramFixture {
    // A project on the model whose programs are written in the editor's language (0 ladder, 1 IL),
    // in the test's folder or the one given.
    bool NewProjectIn(int editor, const QString& modelName = QStringLiteral("NX40"), const QString& folder = {})
    {
        prompts.property = [this, editor, modelName, folder](CProjPropertyModel& m) {
            m.Init();
            m.m_strModel = modelName;
            m.m_nEditor = editor;
            m.OnBrowse(folder.isEmpty() ? dir.path() : folder);
            m.OnNameChanged(QStringLiteral("Line"));
            CProjPropertyModel::Focus focus;
            return m.OnOK(focus);
        };
        const bool ok = app->NewProject(0, QString(), 0);
        prompts.property = nullptr;
        frame->CloseAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        model.Load(app->GetInstructionQueryer(), app->GetHardwareQueryer());
        return ok;
    }
    tagFileProp Record(int type, int kind) const
    {
        for (const tagFileProp& f : app->GetProjCenter()->GetFileList())
            if (f.nType == type && f.nKind == kind)
                return f;
        return {};
    }
    // Writes a program in its record's language, with its local variables.
    void Write(const tagFileProp& f, const QStringList& lines, const QVector<tagCmpLocal>& locals = {})
    {
        tagSourceFile info;
        info.kind = f.nKind;
        info.lvt = cmpsource::StoreLocals(locals);
        if (f.nType == emFileIL) {
            ASSERT_TRUE(cmpsource::WriteIL(f.strPath, lines, info));
            return;
        }
        QVector<tagCmpLine> il;
        for (const QString& l : lines)
            il << tagCmpLine{l, {}};
        CLDData ladder;
        QVector<tagCmpMessage> messages;
        ASSERT_TRUE(CLadderConverter(model).ToLadder(il, {}, ladder, messages));
        ASSERT_TRUE(cmpsource::WriteLadder(f.strPath, ladder, info));
    }
    // The record's document in the window in front, its events handled; its view.
    virtual CView* Open(int fileId)
    {
        CDocument* doc = app->OpenProjectFile(fileId);
        if (!doc)
            return nullptr;
        frame->ActivateDocumentWindow(doc);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        return frame->GetActiveView();
    }
    // The record's view in front with the keyboard focus, as a user's keys reach it; null when the
    // window in front shows another kind of view.
    template <class View> View* OpenFocused(const tagFileProp& f)
    {
        auto* view = qobject_cast<View*>(Open(f.nID));
        if (view)
            view->setFocus();
        return view;
    }
    void SetNumber(tagFileProp f, int number)
    {
        f.nNumber = number;
        app->GetProjCenter()->UpdateFile(&f, TRUE);
    }
    // Routes a command and waits until the task it started has ended.
    bool Run(UINT command)
    {
        frame->Router().Route(command);
        return testutil::WaitFor([this] { return frame->m_nPendingTask == 0; }, 120000);
    }
    // F8 with the download dialog's own choice (the controller runs after it); true when the
    // transfer's progress was shown.
    bool Download()
    {
        CScopedModalRunner runner([](QDialog& d) {
            if (auto* dl = qobject_cast<CDownLoadDlg*>(&d)) {
                dl->OnDownload();
                return dl->result();
            }
            return d.exec();
        });
        return Run(ID_PLC_DOWNLOAD) && runner.Dialogs().contains(QStringLiteral("CProgressDlg"));
    }
    QList<tagErrorMessage> Page(int page = emPageCompile) const
    {
        QList<tagErrorMessage> out;
        CErrorCenter* ec = CErrorCenter::Instance();
        for (int i = 0; i < ec->GetPageCount(page); ++i) {
            tagErrorMessage m;
            ec->GetMessageW(i, page, m);
            out << m;
        }
        return out;
    }
    // The codes of the compile page's errors, in the order they came.
    QStringList ErrorCodes() const
    {
        QStringList codes;
        for (const tagErrorMessage& m : Page())
            if (m.strCode.startsWith(u'E'))
                codes << m.strCode;
        return codes;
    }
    // The texts of a page's messages, one a line (what a failed step reports).
    std::string PageTexts(int page = emPageCompile) const
    {
        QStringList texts;
        for (const tagErrorMessage& m : Page(page))
            texts << m.strText;
        return texts.join(u'\n').toStdString();
    }
    QString Release(const char* name) const
    {
        return app->GetDataManageCenter()->GetProjectPath() + QStringLiteral("/Release/") + QString::fromLatin1(name);
    }
    CModelTables model;
};

// The whole instruction of a ladder's element of that instruction (the first found; empty when none):
// its operands in the form the ladder shows them.
inline QString LadderInstruction(const CLDData& ladder, const QString& name)
{
    for (const auto& [key, e] : ladder.m_mapElems)
        if (e->GetInstructionName() == name)
            return e->GetWholeInstruction();
    return {};
}

inline std::unique_ptr<CSoftAddrMap> OneElem(const char* address, int type, const QString& value)
{
    auto map = std::make_unique<CSoftAddrMap>();
    tagSoftAddr r;
    r.strAddr = QString::fromLatin1(address);
    r.nDataType = type;
    r.strValue = value;
    map->AddElem(r);
    return map;
}

// Names typed into a monitor table from its first row, each with the new value when one is given,
// as the grid's cell editor takes them (rows are appended as needed).
inline void TypeMonitorRows(CElemMonGrid& table, const QStringList& names, const QString& newValue = {})
{
    CFlexGridModel& grid = table.Grid();
    for (int row = 1; row <= names.size(); ++row) {
        while (grid.Rows() <= row)
            table.OnRowAppend();
        ASSERT_TRUE(grid.SetRowCol(row, CElemMonGrid::colName));
        ASSERT_TRUE(grid.EditCell(row, CElemMonGrid::colName));
        grid.SetEditText(names[row - 1]);
        ASSERT_TRUE(grid.CommitEdit());
        if (newValue.isEmpty())
            continue;
        ASSERT_TRUE(grid.SetRowCol(row, CElemMonGrid::colNewValue));
        ASSERT_TRUE(grid.EditCell(row, CElemMonGrid::colNewValue));
        grid.SetEditText(newValue);
        ASSERT_TRUE(grid.CommitEdit());
    }
}

// Forces a bit element of the controller on or off, as the force dialogs send it.
inline void ForceBit(const char* address, bool on)
{
    ASSERT_EQ(CCommunicater::Force(OneElem(address, emGCMDataBool, on ? QStringLiteral("ON") : QStringLiteral("OFF")).get(), 0,
                                   nullptr, emExecuteBlock, emCommandLevelNormal),
              1)
        << address;
}

// Writes a register of the controller.
inline void WriteWord(const char* address, int value)
{
    ASSERT_EQ(CCommunicater::WriteElemValue(OneElem(address, emGCMDataInt, QString::number(value)).get(), 0, nullptr,
                                            emExecuteBlock, emCommandLevelNormal),
              1)
        << address;
}

// Values of elements read from the controller (empty when the link failed).
inline QStringList ReadValues(const QStringList& elems, int type = emGCMDataInt)
{
    CMonitElemBuffer buf;
    CSoftAddrMap map;
    for (const QString& e : elems) {
        tagSoftAddr rec;
        rec.strAddr = e;
        rec.nDataType = type;
        map.AddElem(rec);
    }
    buf.WriteMonitBuf(&map, 0);
    if (CCommunicater::ReadWatchElemValue(&buf, 0, emExecuteBlock, emCommandLevelNormal) != 1)
        return {};
    CSoftAddrMap values;
    buf.ReadMonitBuf(&values);
    QStringList out;
    for (const QString& e : elems)
        out << values.Find(CSoftAddrMap::MakeKey(type, e))->strValue;
    return out;
}

// A project with nxsim as a process: monitoring ends and the link closes before the simulator
// and the application go.
struct SimProjectFixture : ProjectFixture {
    CNxSimProcess sim;
    QString pictures;  // folder of the pictures; none are written when empty
    QString lang;      // "zh" or "en" in their names
    // nxsim started as a process (with these further options) and named in the link settings.
    void LinkToSim(const char* model, const QStringList& extra = {})
    {
        ASSERT_TRUE(g_StartSimOnTcp(sim, model, extra));
        const QStringList listening = sim.Output().filter(QStringLiteral("listening tcp"));
        ASSERT_FALSE(listening.isEmpty());
        CResourceCenter* store = CResourceCenter::Instance();
        store->SetInt(QStringLiteral("PlcConnMode"), emInterfaceEthernet);
        store->SetInt(QStringLiteral("EPMIP"), 0x0100007F);
        // A restarted simulator listens at a port of its own: the last one it named.
        store->SetInt(QStringLiteral("EPMPORT"), listening.last().section(u':', -1).toInt());
        frame->ApplyDisplayAndLinkSettings();
    }
    // The next upload's new project: the folder of that name in the test's folder.
    void UploadInto(const QString& name)
    {
        prompts.property = [this, name](CProjPropertyModel& m) {
            m.Init();
            m.OnBrowse(dir.path());
            m.OnNameChanged(name);
            CProjPropertyModel::Focus focus;
            return m.OnOK(focus);
        };
    }
    // The lines nxsim printed for a standard-input command (without the line that says it was handled).
    QStringList SimReply(const QByteArray& command)
    {
        const qsizetype before = sim.Output().size();
        if (!sim.CommandAndWait(command))
            return {};
        QStringList lines = sim.Output().mid(before);
        lines.removeLast();
        return lines;
    }
    void TearDown() override
    {
        if (frame && frame->IsMonitoring())
            frame->StopMonitoring();
        CCommunicater::Destroy();
        sim.Kill();
        ProjectFixture::TearDown();
    }
};

// Every file under a folder (hidden ones too) with its contents.
inline std::map<QString, QByteArray> FolderFiles(const QString& folder)
{
    std::map<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            out[f.fileName()] = f.readAll();
    }
    return out;
}

// Writes a widget's picture as folder/name.png (name-200.png at twice the scale); nothing without
// a folder.
inline void SaveLanguagePicture(QWidget& w, const QString& folder, QString name)
{
    if (folder.isEmpty())
        return;
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == u"2")
        name += QStringLiteral("-200");
    QDir().mkpath(folder);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(w.grab().save(folder + u'/' + name + QStringLiteral(".png")));
}

// A fixture run once per interface language (2052, 1033) that writes its pictures into
// QUILLET_SCREENSHOT_DIR; skipped without that folder.
template <class Fixture>
struct PicturesIn : Fixture, ::testing::WithParamInterface<int> {
    void SetUp() override
    {
        QString why;
        this->pictures = frametest::PictureFolder(this->GetParam(), why);
        if (this->pictures.isEmpty())
            GTEST_SKIP() << why.toStdString();
        this->lang = this->GetParam() == 2052 ? QStringLiteral("zh") : QStringLiteral("en");
        this->language = DWORD(this->GetParam());
        Fixture::SetUp();
    }
};

}  // namespace quillettest
