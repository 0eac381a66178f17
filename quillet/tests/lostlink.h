#pragma once
// A controller that goes away while a transfer runs: once the progress window shows progress,
// nxsim is killed; the box the progress window then gives is read and answered with a click on
// its default button, and the progress window closes.
#include "mainframe/progressdlg.h"
#include "platform/testing/testutil.h"
#include "sim/tests/nxsimprocess.h"
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>

// The text of the box, empty when none came; marked when the progress window stayed open.
inline QString g_KillSimDuringProgress(CProgressDlg& progress, CNxSimProcess& sim)
{
    if (!testutil::WaitFor([&] { return progress.Percent() > 0; }, 60000))
        return {};
    sim.Kill();
    // The box comes up in its own loop while the progress window is still open: read and
    // answered there.
    QString report;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !report.isEmpty() || !box->defaultButton())
            return;
        report = box->text();
        QTest::mouseClick(box->defaultButton(), Qt::LeftButton);
    });
    answer.start(20);
    QPointer<QWidget> open(&progress);
    if (!testutil::WaitFor([&] { return !open || !open->isVisible(); }, 60000))
        return QStringLiteral("(the progress window stayed open) ") + report;
    return report;
}
