#pragma once
// What the progress window of a long piece of work (a large paste, its undo) shows while a key's
// work runs, seen by a timer that runs only when the window answers; `act` gets the window at
// each look.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

namespace quillettest {

struct ProgressWatch {
    QStringList texts;  // the texts it showed, each once
    int looks = 0, lastPermille = -1;
    bool rising = true;  // the bar never went back while the first text showed
    std::function<void(QDialog&, QPushButton&)> act;

    void During(const std::function<void()>& run)
    {
        QTimer probe;
        probe.setInterval(0);
        bool inside = false;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (inside || !window || window->objectName() != QLatin1String("busyProgress"))
                return;
            inside = true;
            ++looks;
            auto* label = window->findChild<QLabel*>();
            auto* bar = window->findChild<QProgressBar*>();
            if (label && !texts.contains(label->text()))
                texts << label->text();
            if (bar && label && texts.size() == 1) {
                rising = rising && bar->value() >= lastPermille;
                lastPermille = bar->value();
            }
            if (auto* cancel = window->findChild<QPushButton*>(); act && cancel)
                act(*window, *cancel);
            inside = false;
        });
        probe.start();
        run();
        probe.stop();
    }
};

// Ctrl+V typed into a window whose paste shows the progress window: `seen` gets that window once
// it has been looked at a few times (its text and bar have settled); true when it came up.
inline bool ProgressSeenDuringPaste(QWindow* into, const std::function<void(QDialog&)>& seen)
{
    ProgressWatch watch;
    bool taken = false;
    watch.act = [&](QDialog& window, QPushButton&) {
        if (taken || watch.looks < 3)
            return;
        taken = true;
        seen(window);
    };
    watch.During([&] { QTest::keyClick(into, Qt::Key_V, Qt::ControlModifier); });
    return taken;
}

}  // namespace quillettest
