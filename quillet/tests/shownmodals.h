#pragma once
// The program's own message boxes and dialogs shown as the user meets them, one after the other,
// each handed to the test once it is on the screen.
#include "platform/core/prompt.h"
#include "platform/widgets/qtprompt.h"
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

namespace quillettest {

// The program's own dialogs (file dialogs, message boxes) shown for the test's span, in place of
// the scripted answers.
struct CShownPrompts {
    std::unique_ptr<IPromptService> scripted;
    CShownPrompts() : scripted(g_SetPromptService(std::make_unique<CQtPromptService>())) {}
    ~CShownPrompts() { g_SetPromptService(std::move(scripted)); }
};

// Runs fn while every modal window that comes up is handed to drive once (with its number in
// order); what drive leaves open is ended by its default button or as Escape ends it, unless drive
// marked it "keep" (it acts on it later, from the event loop). The texts of the message boxes and
// the class names of the other windows, in order.
inline QStringList WhileShown(const std::function<void()>& fn, const std::function<void(QWidget&, int)>& drive)
{
    QStringList seen;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || w->property("driven").toBool())
            return;
        // Looked at, not waited for: a wait would turn the event loop inside this handler, and a
        // window the program opens meanwhile (a box that ends a transfer) would come up where
        // this timer cannot reach it. The next turn finds it exposed.
        if (QWindow* handle = w->windowHandle(); !handle || !handle->isExposed())
            return;
        w->setProperty("driven", true);
        auto* box = qobject_cast<QMessageBox*>(w);
        seen << (box ? box->text() : QString::fromLatin1(w->metaObject()->className()));
        QPointer<QWidget> guard(w);
        if (drive)
            drive(*w, int(seen.size()) - 1);
        if (!guard || !guard->isVisible() || guard->property("keep").toBool())
            return;
        if (box && box->defaultButton())
            box->defaultButton()->click();
        else if (auto* d = qobject_cast<QDialog*>(guard.data()))
            d->reject();
    });
    timer.start(20);
    fn();
    timer.stop();
    return seen;
}

}  // namespace quillettest
