#include "platform/widgets/qtprompt.h"
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

TEST(QtPrompt, MessageBoxLayoutFollowsTheFlags)
{
    using L = CMessageBoxLayout;
    struct Case { UINT flags; std::vector<int> buttons; int def, esc; L::EIcon icon; };
    const Case cases[] = {
        {MB_OK, {IDOK}, IDOK, IDOK, L::NoIcon},
        {MB_OKCANCEL | MB_ICONQUESTION, {IDOK, IDCANCEL}, IDOK, IDCANCEL, L::Question},
        {MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL, IDCANCEL, L::NoIcon},
        {MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, {IDYES, IDNO}, IDNO, 0, L::Warning},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, {IDYES, IDNO, IDCANCEL}, IDCANCEL, IDCANCEL, L::NoIcon},
        {MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_DEFBUTTON2, {IDABORT, IDRETRY, IDIGNORE}, IDRETRY, 0, L::Error},
        {MB_RETRYCANCEL | MB_ICONINFORMATION, {IDRETRY, IDCANCEL}, IDRETRY, IDCANCEL, L::Information},
    };
    for (const Case& c : cases) {
        const L l = g_MessageBoxLayout(c.flags);
        EXPECT_EQ(l.buttons, c.buttons) << c.flags;
        EXPECT_EQ(l.defaultButton, c.def) << c.flags;
        EXPECT_EQ(l.escapeButton, c.esc) << c.flags;
        EXPECT_EQ(l.icon, c.icon) << c.flags;
    }
}

TEST(QtPrompt, FileFiltersConvertToQtForm)
{
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"工程文件 (*.tprj)|*.tprj|所有文件 (*.*)|*.*||", "工程文件 (*.tprj);;所有文件 (*)"},
        {"CSV|*.csv;*.txt||", "CSV (*.csv *.txt)"},
        {"Data files|*.dat|", "Data files (*.dat)"},
        {"|*.cfg||", "*.cfg (*.cfg)"},
        {"Images (*.png *.jpg)", "Images (*.png *.jpg)"},   // already in Qt form
        {"", ""},
        {"odd|", "odd (*)"},   // a name without patterns shows every file
    };
    for (const Case& c : cases)
        EXPECT_EQ(g_ConvertFileFilter(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

namespace {
// Acts on the message box once it is shown.
void OnBox(std::function<void(QMessageBox*)> act)
{
    QTimer::singleShot(0, [act] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        act(box);
    });
}

void Key(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}
}

TEST(QtPrompt, MessageBoxShowsTheButtonsAndAnswersWithTheirIds)
{
    CQtPromptService service;
    QString defaultText;
    int buttons = 0;
    OnBox([&](QMessageBox* box) {
        defaultText = box->defaultButton()->text();
        buttons = int(box->buttons().size());
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        EXPECT_EQ(box->text(), "<b>not markup</b>");
        box->defaultButton()->click();
    });
    EXPECT_EQ(service.MessageBox("<b>not markup</b>", "cap", MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, 0), IDNO);
    EXPECT_EQ(defaultText, g_MessageBoxButtonText(IDNO));
    EXPECT_EQ(buttons, 3);

    // Escape answers Cancel where the box has one ...
    OnBox([](QMessageBox* box) { Key(box, Qt::Key_Escape); });
    EXPECT_EQ(service.MessageBox("q", "cap", MB_OKCANCEL, 0), IDCANCEL);
    // ... and does nothing in a yes/no box, which waits for an answer.
    OnBox([](QMessageBox* box) {
        Key(box, Qt::Key_Escape);
        EXPECT_TRUE(box->isVisible());
        for (QAbstractButton* b : box->buttons())
            if (b->text() == g_MessageBoxButtonText(IDYES))
                b->click();
    });
    EXPECT_EQ(service.MessageBox("q", "cap", MB_YESNO | MB_DEFBUTTON2, 0), IDYES);
}

TEST(QtPrompt, InstallChoosesTheScriptedServiceWhenAsked)
{
    auto previous = g_SetPromptService(nullptr);
    qputenv("QUILLET_PROMPTS", "no");
    g_InstallQtPromptService();
    EXPECT_EQ(dynamic_cast<CQtPromptService*>(&g_PromptService()), nullptr);
    EXPECT_EQ(AfxMessageBox(QStringLiteral("scripted"), MB_YESNO), IDNO);
    qunsetenv("QUILLET_PROMPTS");
    g_InstallQtPromptService();
    EXPECT_NE(dynamic_cast<CQtPromptService*>(&g_PromptService()), nullptr);
    g_SetPromptService(std::move(previous));
}
