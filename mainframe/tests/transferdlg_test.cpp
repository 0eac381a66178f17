// The rules of the download dialog and of the transfer plan, without a controller, and the two
// dialogs as pictures.
#include "frametestutil.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/commreport.h"
#include "mainframe/downloaddlg.h"
#include "mainframe/plcdialogs.h"
#include "mainframe/plcupdatedlg.h"
#include "mainframe/progressdlg.h"
#include "mainframe/uploaddlg.h"
#include "platform/core/fileio.h"
#include "platform/testing/testutil.h"
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QResource>
#include <QTest>

namespace {

struct TransferRules : ::testing::Test {
    QTemporaryDir dir;
    void SetUp() override
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
        CResourceCenter::Instance()->Clear();
    }
    void Release(std::initializer_list<const char*> names)
    {
        QDir().mkpath(dir.filePath(QStringLiteral("Release")));
        for (const char* n : names)
            ASSERT_TRUE(g_WriteFileAtomic(dir.filePath(QStringLiteral("Release/") + QLatin1String(n)), "x"));
    }
    static QStringList Names(const CTransferPlan& plan)
    {
        QStringList out;
        for (const CTransferPlan::tagFile& f : plan.Files())
            out << QStringLiteral("%1:%2").arg(QFileInfo(f.path).fileName()).arg(f.code);
        return out;
    }
};

}  // namespace

TEST_F(TransferRules, DownloadDialogOffersWhatTheReleaseFolderHolds)
{
    Release({"PLCAPP.UCD", "PLCAPP.SSC"});  // no program information: no program, no GVT
    CDownLoadModel m;
    m.Init(dir.filePath(QStringLiteral("Release")), true);
    EXPECT_FALSE(m.m_bProgramEnabled);
    EXPECT_FALSE(m.m_bGvtEnabled);
    EXPECT_FALSE(m.m_bDataBlockEnabled);
    EXPECT_TRUE(m.m_bSysBlock);
    EXPECT_TRUE(m.CanDownload());
    // Allowing the upload needs every part.
    unsigned refusal = 0;
    EXPECT_FALSE(m.OnDownload(refusal));
    EXPECT_EQ(refusal, 62874u);
    m.m_nUploadPermission = 1;
    m.m_nClearAfterDown = 0;
    EXPECT_TRUE(m.OnDownload(refusal));
    // The choices are the next dialog's defaults.
    Release({"PLCAPP.POU", "PLCAPP.GVT", "PLCAPP.DB"});
    CDownLoadModel next;
    next.Init(dir.filePath(QStringLiteral("Release")), true);
    EXPECT_EQ(next.m_nUploadPermission, 1);
    EXPECT_EQ(next.m_nClearAfterDown, 0);
    // Forbidding uploads is the project's choice: another project's dialog starts by allowing them.
    QTemporaryDir other;
    CDownLoadModel elsewhere;
    elsewhere.Init(other.filePath(QStringLiteral("Release")), true);
    EXPECT_EQ(elsewhere.m_nUploadPermission, 0);
    EXPECT_TRUE(next.m_bProgram && next.m_bGvt && next.m_bDataBlock && next.m_bSysBlock);
    // The global variables go with the program.
    next.SetProgram(false);
    EXPECT_FALSE(next.m_bGvt || next.m_bGvtEnabled);
    next.SetProgram(true);
    EXPECT_TRUE(next.m_bGvt && next.m_bGvtEnabled);
    // A model that cannot forbid uploads does not ask for every part.
    CDownLoadModel open;
    open.Init(dir.filePath(QStringLiteral("Release")), false);
    open.m_nUploadPermission = 0;
    open.SetDataBlock(false);
    EXPECT_TRUE(open.OnDownload(refusal));
}

TEST_F(TransferRules, PlanQueuesThePartsInOrderAndCountsTheirCompletion)
{
    const QString base = dir.path();
    tagTransferTraits pair;
    pair.dataBlockPair = true;
    pair.needSolidity = true;
    tagGCMInfo held;  // a program and a system block, no global variables, no data block
    held.dwUCodeSize = 900;
    held.dwPOUSize = 40;
    held.dwSysBlockSize = 300;
    struct Case {
        const char* what;
        CTransferPlan plan;
        QStringList files;
        bool solidify;
    };
    const Case cases[] = {
        {"download", CTransferPlan(93, true, true, true, true, 2, base, false, nullptr, pair, false),
         {"PLCAPP.UCD:93", "PLCAPP.POU:96", "PLCAPP.GVT:97", "PLCAPP.SSC:94", "PLCAPP.DB:95", "DatBlock.DB:98"}, true},
        {"upload", CTransferPlan(99, true, true, true, true, 2, base, false, nullptr, pair, false),
         {"PLCAPP.UCD:99", "PLCAPP.POU:102", "PLCAPP.GVT:103", "PLCAPP.SSC:100", "DatBlock.DB:104", "PLCAPP.DB:101"}, true},
        {"online program", CTransferPlan(93, true, false, false, false, 2, base, true, nullptr, pair, false),
         {"PLCAPP.UCD:93", "PLCAPP.POU:96"}, false},
        {"no solidify asked", CTransferPlan(93, false, false, true, false, 1, base, false, nullptr, pair, false),
         {"PLCAPP.SSC:94"}, false},
        {"upload of what the controller holds", CTransferPlan(99, true, true, true, true, 2, base, false, &held, pair, false),
         {"PLCAPP.UCD:99", "PLCAPP.POU:102", "PLCAPP.SSC:100"}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Names(c.plan), c.files) << c.what;
        EXPECT_EQ(c.plan.Solidify(), c.solidify) << c.what;
    }
    // The masked files are sent from their unmasked copies in Temp.
    EXPECT_EQ(cases[0].plan.Files()[0].path, base + QStringLiteral("/Temp/PLCAPP.UCD"));
    EXPECT_EQ(cases[0].plan.Files()[0].masked, base + QStringLiteral("/Release/PLCAPP.UCD"));

    // The program alone: half way after its first file; one failure among four is counted to the end.
    CTransferPlan program = cases[2].plan;
    EXPECT_EQ(program.OnProgress(4, 10), 25);
    EXPECT_EQ(program.OnProgress(3, 0), -1);
    int percent = -1;
    EXPECT_FALSE(program.OnFileDone(1, percent));
    EXPECT_EQ(percent, 50);
    CTransferPlan four(93, true, true, true, false, 1, base, false, nullptr, {}, false);
    ASSERT_EQ(four.FileTotal(), 4);
    EXPECT_FALSE(four.OnFileDone(1, percent));
    EXPECT_FALSE(four.OnFileDone(4, percent));
    EXPECT_FALSE(four.OnFileDone(1, percent));
    EXPECT_TRUE(four.OnFileDone(1, percent));
    EXPECT_FALSE(four.AllSucceeded());
}

namespace {
// After an upload that failed: nothing of it is anywhere yet.
QString UploadLeftAllAsItWas() { return g_DialogText(QStringLiteral("打开的工程和磁盘上的工程都没有改变。")); }
}  // namespace

// The first failed file ends the transfer with its message: the files behind it are not waited
// for, and their late reports change nothing. A download's message says what the controller took
// of it: here one that takes each file as it comes (no controller said otherwise) took the program.
TEST_F(TransferRules, TheFirstFailedFileEndsTheTransfer)
{
    struct Case {
        int code;
        UINT message;
        int result;
    };
    for (const Case c : {Case{93, 63121u, int(IDCANCEL)}, Case{99, 63122u, int(IDOK)}}) {
        SCOPED_TRACE(c.code);
        CScopedScriptedPrompt prompt;
        CProgressDlg progress(CTransferPlan(c.code, true, true, true, false, 1, dir.path(), false, nullptr, {}, false));
        ASSERT_EQ(progress.Plan().FileTotal(), 4);
        progress.OnMessage(WM_TRANSFER_FILE_DONE, 1, 0);
        EXPECT_EQ(progress.result(), 0);
        EXPECT_TRUE(prompt->Ids().empty());
        CErrorCenter::Instance()->ClearAllMessage();
        progress.OnMessage(WM_TRANSFER_FILE_DONE, 4, 0);
        EXPECT_EQ(progress.result(), c.result);
        EXPECT_EQ(prompt->Ids(), std::vector<UINT>{c.message});
        // The box and the communication page say why: here the link lost after a file went.
        const QString cause = g_FormatString(64926, {g_LoadString(c.code == 93 ? 62925 : 63155)});
        QStringList said{cause};
        said << (c.code == 93 ? g_FormatString(64974, {g_DialogText(QStringLiteral("应用程序"))}) : UploadLeftAllAsItWas());
        EXPECT_EQ(prompt->Records()[0].text, g_LoadString(c.message) + QStringLiteral("\n\n") + said.join(QStringLiteral("\n\n")));
        EXPECT_EQ(frametest::CommPageTexts(), said);
        EXPECT_FALSE(progress.AllSucceeded());
        progress.OnMessage(WM_TRANSFER_FILE_DONE, 4, 0);
        progress.OnMessage(WM_TRANSFER_FILE_DONE, 1, 0);
        EXPECT_EQ(prompt->Ids().size(), 1u);
        EXPECT_EQ(progress.Plan().FilesDone(), 2);
    }
}

// The box of a failed transfer says what happened to it: the link lost once blocks went, a link
// that could not be had at all, no answer in time, a refusal of the controller (with its cause
// when the controller gave one), files that differ; after a download of which no file went
// through, that the controller holds what it held; after an upload, that nothing changed here.
TEST_F(TransferRules, AFailedTransferSaysWhy)
{
    const QString download = g_LoadString(62925), upload = g_LoadString(63155);
    struct Case {
        int code;
        bool progressFirst;  // a block went over before the failure
        long result;
        QString cause;
    };
    const Case cases[] = {
        {93, true, 4, g_FormatString(64926, {download})},
        {99, true, 4, g_FormatString(64926, {upload})},
        {93, true, 10, g_FormatString(64926, {download})},
        {93, false, 4, g_FormatCommResult(4, download).text},
        {93, false, 3, g_FormatString(64927, {download})},
        {99, true, 3, g_FormatString(64927, {upload})},
        {93, false, 2, g_FormatString(64928, {download})},
        {93, false, 16, g_FormatCommResult(16, download).text},
        {93, true, 6, g_FormatCommResult(6, download).text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.progressFirst << " " << c.result);
        CScopedScriptedPrompt prompt;
        CErrorCenter::Instance()->ClearAllMessage();
        CProgressDlg progress(CTransferPlan(c.code, true, false, false, false, 1, dir.path(), false, nullptr, {}, false));
        if (c.progressFirst)
            progress.OnMessage(WM_TRANSFER_PROGRESS, 0, 8);
        progress.OnMessage(WM_TRANSFER_FILE_DONE, WPARAM(c.result), 0);
        ASSERT_EQ(prompt->Records().size(), 1u);
        QStringList said{c.cause};
        said << (c.code == 93 ? g_LoadString(64973) : UploadLeftAllAsItWas());
        EXPECT_EQ(prompt->Records()[0].text, g_LoadString(c.code == 93 ? 63121 : 63122) + QStringLiteral("\n\n") + said.join(QStringLiteral("\n\n")));
        EXPECT_EQ(frametest::CommPageTexts(), said);
        EXPECT_FALSE(c.cause.isEmpty());
    }
}

TEST_F(TransferRules, UploadDialogUploadsWhenAPartIsCheckedAndThePasswordPasses)
{
    CUpLoadModel m;
    bool passes = false;
    int checks = 0;
    CUpLoadDlg dlg(m, [&] { ++checks; return passes; });
    const QList<QCheckBox*> boxes = dlg.findChildren<QCheckBox*>();
    ASSERT_EQ(boxes.size(), 3);
    QPushButton* upload = nullptr;
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
        if (b->text() == g_DialogText(QStringLiteral("上载")))
            upload = b;
    ASSERT_TRUE(upload);
    EXPECT_TRUE(m.m_bProgram && m.m_bSysBlock && m.m_bDataBlock);
    for (QCheckBox* box : boxes)
        box->setChecked(false);
    EXPECT_FALSE(m.CanUpload());
    EXPECT_FALSE(upload->isEnabled());
    boxes[1]->setChecked(true);
    EXPECT_TRUE(m.m_bSysBlock && !m.m_bProgram && !m.m_bDataBlock);
    EXPECT_TRUE(upload->isEnabled());
    // A refused password keeps the dialog open; a passed one ends it with IDOK.
    upload->click();
    EXPECT_EQ(dlg.result(), 0);
    passes = true;
    upload->click();
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(checks, 2);
}

TEST_F(TransferRules, EnterClosesNoneOfTheTransferAndUpdateDialogs)
{
    Release({"PLCAPP.UCD", "PLCAPP.POU", "PLCAPP.SSC", "PLCAPP.DB"});
    CDownLoadModel down;
    down.Init(dir.filePath(QStringLiteral("Release")), true);
    down.m_nUploadPermission = 1;
    int checks = 0;
    CDownLoadDlg download(down, [&] { return ++checks, true; });
    CUpLoadModel up;
    CUpLoadDlg upload(up, [&] { return ++checks, true; });
    CStorageCardDlg card;
    CFirmwareDlg firmware;
    CScopedScriptedPrompt prompt;
    for (QDialog* dlg : std::initializer_list<QDialog*>{&download, &upload, &card, &firmware}) {
        SCOPED_TRACE(dlg->metaObject()->className());
        EXPECT_EQ(testutil::EnterClosesFrom(*dlg), QStringList());
    }
    EXPECT_EQ(checks, 0);
    EXPECT_TRUE(prompt->Records().empty());
}

namespace {
struct TransferPictures : frametest::FrameFixture, ::testing::WithParamInterface<int> {};
}

// The download dialog's upload choice reads as a pair in either language: 允许 / 禁止, and
// Allow / Forbid (not the "Off" of a switch).
TEST_P(TransferPictures, TheUploadChoiceReadsAsAPair)
{
    const int language = GetParam();
    quillet_InitStringResources();
    const QString bundle = g_TestBinPath(QStringLiteral("languages.rcc"));
    if (language == 1033 && !QResource::registerResource(bundle))
        GTEST_SKIP() << "languages.rcc not built";
    g_SetStringLanguage(QStringLiteral("quillet"), language);
    CDownLoadModel m;
    m.Init(dir.path(), true);
    CDownLoadDlg download(m, {});
    download.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&download));
    QStringList choice;
    for (QGroupBox* box : download.findChildren<QGroupBox*>())
        if (box->title() == g_DialogText(QStringLiteral("是否允许上载")))
            for (QRadioButton* r : box->findChildren<QRadioButton*>())
                choice << r->text();
    const QStringList pair = language == 2052 ? QStringList{"允许", "禁止"} : QStringList{"Allow", "Forbid"};
    EXPECT_EQ(choice, pair);
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    if (language == 1033)
        QResource::unregisterResource(bundle);
}

TEST_P(TransferPictures, DownloadAndProgress)
{
    const QString folder = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
    const int language = GetParam();
    CRegistry::SetDword(CRegistry::SettingsKey(), "Language", DWORD(language));
    StartApp();
    const QString release = dir.filePath(QStringLiteral("Release"));
    QDir().mkpath(release);
    for (const char* n : {"PLCAPP.UCD", "PLCAPP.POU", "PLCAPP.SSC", "PLCAPP.DB"})
        ASSERT_TRUE(g_WriteFileAtomic(release + u'/' + QLatin1String(n), "x"));
    CDownLoadModel m;
    m.Init(release, true);
    CDownLoadDlg download(m, {});
    download.show();
    CProgressDlg progress(CTransferPlan(93, true, false, true, true, 1, dir.path(), false, nullptr, {}, false));
    progress.OnMessage(WM_TRANSFER_FILE_DONE, 1, 0);
    QApplication::processEvents();
    QDir().mkpath(folder);
    const QString suffix = language == 2052 ? QStringLiteral("zh") : QStringLiteral("en");
    EXPECT_TRUE(download.grab().save(folder + QStringLiteral("/download-%1.png").arg(suffix)));
    EXPECT_TRUE(progress.grab().save(folder + QStringLiteral("/progress-%1.png").arg(suffix)));
    CUpLoadModel parts;
    CUpLoadDlg upload(parts, {});
    upload.show();
    QApplication::processEvents();
    EXPECT_TRUE(upload.grab().save(folder + QStringLiteral("/upload-%1.png").arg(suffix)));
}

INSTANTIATE_TEST_SUITE_P(Languages, TransferPictures, ::testing::Values(2052, 1033));
