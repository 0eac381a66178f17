// Pictures of the GPRS tool's dialogs in both languages (written when QUILLET_SCREENSHOT_DIR is
// set; QT_SCALE_FACTOR=2 adds "-200" to the names).
#include "config/gprs/gprsdlgs.h"
#include "config/link/bitmapcombo.h"
#include "platform/core/strings.h"
#include "platform/testing/testpaths.h"
#include "resources/quillet_strings.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QResource>
#include <gtest/gtest.h>

namespace {
// Shows each dialog with fixed sample data and saves a picture of it, once per language id. SetUp
// picks the folder, the language and the file suffix, the test body fills the dialogs, and Save
// grabs them. A skip in SetUp also keeps the test body from running.
struct GprsScreens : ::testing::TestWithParam<int> {
    QString folder;
    QString suffix;
    QString bundle;
    void SetUp() override
    {
        folder = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
        if (folder.isEmpty())
            GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
        quillet_InitStringResources();
        bundle = g_TestBinPath(QStringLiteral("languages.rcc"));
        // The bundle is registered for 1033 only; the other language does without it.
        if (GetParam() == 1033 && !QResource::registerResource(bundle))
            GTEST_SKIP() << "languages.rcc not built";
        g_SetStringLanguage(QStringLiteral("quillet"), GetParam());
        suffix = QString::fromLatin1(GetParam() == 2052 ? "zh" : "en");
        if (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2"))
            suffix += QStringLiteral("-200");
        QDir().mkpath(folder);
    }
    void TearDown() override
    {
        // The string language outlasts the test object, so it is put back for the tests that
        // follow.
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
        if (GetParam() == 1033)
            QResource::unregisterResource(bundle);
    }
    void Save(QWidget& w, const char* name)
    {
        // Shown and sized first, then the pending events are handled, so that the grab sees the
        // final layout.
        w.show();
        w.adjustSize();
        QApplication::processEvents();
        EXPECT_TRUE(w.grab().save(folder + QStringLiteral("/%1-%2.png").arg(QString::fromLatin1(name), suffix)));
    }
};
}  // namespace

TEST_P(GprsScreens, Dialogs)
{
    const GprsPortSource ports = [] { return QStringList{QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyUSB0")}; };
    CGPConfig config(ports);
    Save(config, "gprs-config");

    CGPComm comm(ports);
    comm.Init();
    Save(comm, "gprs-port");

    // Never started: the steps are fed to the dialog by hand, which makes the pictures repeatable.
    // Declared first, it outlives the dialog that is given it.
    CGprsTransfer transfer;
    CProcessDlg progress(transfer);
    progress.Prepare(GprsTransferMode::Download, {});
    progress.SetStepCount(21);
    progress.ReportStep(9);
    Save(progress, "gprs-progress");
    progress.ReportStep(21);
    Save(progress, "gprs-progress-done");

    tagGprsConfig cfg;
    cfg.sms[0].name = QStringLiteral("水位");
    cfg.sms[0].text[0] = QStringLiteral("高水位");
    CSMSConfig sms(&cfg);
    Save(sms, "gprs-sms");
}

INSTANTIATE_TEST_SUITE_P(Languages, GprsScreens, ::testing::Values(2052, 1033));
