// The progress window of long work on the window's thread: what it says is shown whole.
#include "platform/widgets/busyprogress.h"
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace {
QDialog* ProgressWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("busyProgress") && w->isVisible())
            return qobject_cast<QDialog*>(w);
    return nullptr;
}
}  // namespace

// Each phase's text is shown whole when the window comes up and when a later phase says more
// (a count with more digits, a text that takes a second line).
TEST(BusyProgress, TheWindowShowsEachPhasesTextWhole)
{
    QMainWindow owner;
    owner.resize(800, 600);
    owner.show();
    QApplication::setActiveWindow(&owner);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    const CBusyProgress::CScopedEager eager;
    CBusyProgress busy(QStringLiteral("恢复"));
    const auto shownWhole = [](const QString& text) {
        QDialog* window = ProgressWindow();
        QLabel* label = window ? window->findChild<QLabel*>() : nullptr;
        if (!label || label->text() != text)
            return testing::AssertionFailure() << "the window shows " << (label ? label->text() : QString()).toStdString();
        const QRect room = label->contentsRect();
        const int needed = label->heightForWidth(label->width());
        if (label->height() < needed || !window->rect().contains(QRect(label->mapTo(window, QPoint()), label->size())))
            return testing::AssertionFailure()
                   << "the label has " << room.width() << "x" << room.height() << ", needs the height " << needed;
        return testing::AssertionSuccess();
    };
    const QStringList texts = {QStringLiteral("正在检查恢复后改变的 %1 行…").arg(9),
                               QStringLiteral("正在检查恢复后改变的 %1 行…").arg(100000),
                               QStringLiteral("Checking the %1 lines the redo changed, then putting them into the editor in the "
                                              "place where they stood before the undo took them out…")
                                   .arg(100000)};
    for (const QString& text : texts) {
        busy.Phase(text, 1000, true);
        for (int i = 0; i < 256; ++i)
            busy.Step();
        busy.Yield();
        EXPECT_TRUE(shownWhole(text)) << text.toStdString();
    }
}
