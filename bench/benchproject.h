#pragma once
// Projects for the benchmarks that start the whole environment (the registrations of the program
// come from quillet/main.cpp, linked without its main()): ladder files of a given size, a
// project of many programs written once per run, and the event loop run until it is idle.
#include "app/project/projcenter.h"
#include "app/strovikapp.h"
#include "mainframe/mainfrm.h"
#include "app/project/projectfilecodec.h"
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/lddata.h"
#include "platform/core/fileio.h"
#include "platform/core/paths.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <map>
#include <memory>
#include <vector>

void g_RegisterModules(CStrovikApp& app);

namespace benchproject {

// The bytes of a ladder program written by the data library.
inline QByteArray LadderBytes(CLDData& d, const QString& folder)
{
    const QString path = folder + QStringLiteral("/ladder.tmp");
    d.SaveFile(path);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    f.close();
    QFile::remove(path);
    return bytes;
}

inline void Put(CLDData& d, int type, std::uint32_t row, std::uint32_t col, const QString& text, int width = 1)
{
    LDElemPtr e = CLDData::CreateCorrespondElem(type);
    e->m_nRow = row;
    e->m_nCol = col;
    e->m_strText = text;
    e->m_nWidth = width;
    e->m_pOwner = &d;
    d.m_mapElems.Put(e);
}

// Rungs of a contact, a closed contact and a coil with the wire between them.
inline QByteArray WiredRungs(const QString& folder, int rungs)
{
    CLDData d;
    for (int i = 0; i < rungs; ++i) {
        const auto row = std::uint32_t(i);
        Put(d, CLDElement::emOpenContact, row, 0, QStringLiteral("X%1").arg(i % 8));
        Put(d, CLDElement::emCloseContact, row, 1, QStringLiteral("M%1").arg(i));
        Put(d, CLDElement::emCoil, row, CLDData::nMaxCol, QStringLiteral("Y%1").arg(i % 8));
        for (std::uint32_t c = 2; c < CLDData::nMaxCol; ++c)
            Put(d, CLDElement::emHLine, row, c, QString());
    }
    return LadderBytes(d, folder);
}

// Rungs of two contacts and a move box, and a block comment of two lines every 25 rungs (a note
// of the program in the project).
inline void FillCommentedRungs(CLDData& d, int rungs)
{
    d.Clear();
    std::uint32_t row = 0;
    for (int i = 0; i < rungs; ++i, ++row) {
        if (i % 25 == 24) {
            Put(d, CLDElement::emBlockComment, row, 0, QStringLiteral("Rung %1\r\nsecond line").arg(i), CLDData::nMaxCol + 1);
            LDElemPtr c;
            d.GetElemByCoor(row, 0, c);
            c->m_nHeight = 2;
            ++row;
        }
        Put(d, CLDElement::emOpenContact, row, 0, QStringLiteral("X0"));
        Put(d, CLDElement::emCloseContact, row, 1, QStringLiteral("M10"));
        Put(d, CLDElement::emAppInstruction, row, 2, QStringLiteral("MOV K1 D0"), 3);
    }
    d.m_nRowExtent = row + 4;
}

inline QByteArray CommentedRungs(const QString& folder, int rungs)
{
    CLDData d;
    FillCommentedRungs(d, rungs);
    return LadderBytes(d, folder);
}

// A project of `programs` ladder programs: MAIN (the program opened at start) and subroutines
// SBR_1, SBR_2 ... Each has the bytes `ladder` gives for its name (empty: rungs of its own);
// the global variables, data block, system block, cross reference and a monitor table with them.
inline QString MakeProject(const QString& folder, int programs, const std::function<QByteArray(const QString& name)>& ladder)
{
    tagProjFileData d;
    d.strModel = QStringLiteral("NX20");
    d.strCPUVersion = QStringLiteral("V1.82");
    d.strHardwareFile = QStringLiteral("NX20.so");
    int id = 1;
    auto add = [&](int type, int kind, const QString& name, const QString& file, int number) {
        tagFileProp f;
        f.nID = id++;
        f.nType = type;
        f.nKind = kind;
        f.strName = name;
        f.strPath = file;
        f.nNumber = number;
        d.files << f;
    };
    add(emFileLD, emPOUMain, QStringLiteral("MAIN"), QStringLiteral("MAIN.LD"), 0);
    for (int i = 1; i < programs; ++i)
        add(emFileLD, emPOUSubroutine, QStringLiteral("SBR_%1").arg(i), QStringLiteral("SBR_%1.LD").arg(i), i);
    add(emFileGVT, emPOUNone, {}, QStringLiteral("GlobalVarTbl.GVT"), -1);
    add(emFileDB, emPOUNone, {}, QStringLiteral("DatBlock.DB"), -1);
    add(emFileSysBlock, emPOUNone, {}, QStringLiteral("SysCfgInfo.SSC"), -1);
    add(emFileCrossRef, emPOUNone, {}, QStringLiteral("CrossRefTbl.CRS"), -1);
    add(emFileElemMon, emPOUNone, QStringLiteral("EMT_1"), QStringLiteral("EMT_1.CMT"), -1);
    d.nNextFileID = id;
    d.nSubCreated = programs - 1;
    for (const char* sub : {"POUS", "Release", "DATA", "Temp", "UpLoad"})
        QDir(folder).mkpath(QString::fromLatin1(sub));
    for (const tagFileProp& f : d.files) {
        const QString path = folder + u'/' + CProjCenter::RecordFolder(f) + u'/' + f.strPath;
        if (f.nType == emFileLD) {
            QFile out(path);
            if (!out.open(QIODevice::WriteOnly) || out.write(ladder(f.strName)) < 0)
                return {};
        } else {
            gorlen::WriteEmptyDataFile(f.nType, f.nKind, path);
        }
    }
    QByteArray bytes;
    const QString path = folder + QStringLiteral("/Bench.tprj");
    if (CProjFileCodec::Encode(d, bytes) != EProjFileError::emOK || !g_WriteFileAtomic(path, bytes))
        return {};
    return path;
}

// Runs the event loop until nothing is left to do.
inline void Idle()
{
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// The environment started on a project as the program starts it (the main window, the project
// tree, the main program opened); closed again without questions when it goes.
class CEnvironment {
public:
    explicit CEnvironment(const QString& project)
    {
        m_app = std::make_unique<CStrovikApp>();
        g_RegisterModules(*m_app);
        m_open = m_app->InitInstance({project}) && m_app->IsProjectOpen();
    }
    ~CEnvironment()
    {
        if (auto* frame = dynamic_cast<CMainFrame*>(m_app->GetMainFrame())) {
            m_app->GetProjCenter()->SetModified(FALSE);
            m_app->CloseProject(FALSE, TRUE);
            frame->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            delete frame;
        }
        m_app->SetMainFrame(nullptr);
        m_app->ExitInstance();
    }
    CEnvironment(const CEnvironment&) = delete;
    CEnvironment& operator=(const CEnvironment&) = delete;
    bool IsOpen() const { return m_open; }
    CStrovikApp& App() { return *m_app; }

private:
    std::unique_ptr<CStrovikApp> m_app;
    bool m_open = false;
};

// The main of these benchmarks: the offscreen platform unless another is named, the settings
// store in a temporary folder, the program folder of the build.
inline int RunEnvironmentBenchmarks(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8() + "/config");
    qputenv("XDG_DATA_HOME", home.path().toUtf8() + "/data");
    qputenv("XDG_CACHE_HOME", home.path().toUtf8() + "/cache");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    g_SetProgramFolder(QStringLiteral(QUILLET_BIN_DIR));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace benchproject
