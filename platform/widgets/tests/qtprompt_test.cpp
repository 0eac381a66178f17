#include "platform/widgets/qtprompt.h"
#include "platform/widgets/modalrunner.h"
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QAbstractButton>
#include <gtest/gtest.h>
#include <functional>
#include <sys/stat.h>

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

TEST(QtPrompt, ALongTextShowsItsHeadAndLeavesTheRestToTheDetails)
{
    QStringList hundred;
    for (int i = 1; i <= 100; ++i)
        hundred << QStringLiteral("line %1").arg(i);
    const QString wide(2000, QChar(0x4E2D));   // one paragraph of 2000 CJK characters: 50 lines of 80 columns
    struct Case {
        const char* what;
        QString text;
        QString head;
    } const cases[] = {
        {"a short text", QStringLiteral("one\ntwo"), QStringLiteral("one\ntwo")},
        {"24 lines", hundred.mid(0, 24).join(u'\n'), hundred.mid(0, 24).join(u'\n')},
        {"25 lines", hundred.mid(0, 25).join(u'\n'), hundred.mid(0, 23).join(u'\n') + QStringLiteral("\n…")},
        {"100 lines", hundred.join(u'\n'), hundred.mid(0, 23).join(u'\n') + QStringLiteral("\n…")},
        {"one wide paragraph", wide, wide.left(23 * 40) + QStringLiteral("\n…")},
        {"a long paragraph after two lines", QStringLiteral("a\nb\n") + QString(3000, u'x'),
         QStringLiteral("a\nb\n…")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(g_MessageBoxHead(c.text), c.head) << c.what;
}

// A box of two hundred lines stays within the screen, its buttons in reach; the details hold every
// line and scroll.
TEST(QtPrompt, ABoxOfManyLinesIsNoTallerThanTheScreen)
{
    CQtPromptService service;
    QStringList lines;
    for (int i = 1; i <= 200; ++i)
        lines << QStringLiteral("Y%1: 双线圈输出 / double coil output").arg(i);
    int height = 0, screen = 0;
    QString details;
    bool okVisible = false;
    OnBox([&](QMessageBox* box) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        height = box->frameGeometry().height();
        screen = box->screen()->availableGeometry().height();
        details = box->detailedText();
        okVisible = box->defaultButton()->isVisible();
        box->defaultButton()->click();
    });
    EXPECT_EQ(service.MessageBox(lines.join(u'\n'), "cap", MB_OK | MB_ICONEXCLAMATION, 0), IDOK);
    EXPECT_LE(height, screen);
    EXPECT_TRUE(okVisible);
    EXPECT_EQ(details, lines.join(u'\n'));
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

// A box with a short text is as wide as its title needs in the window's title bar (a bold face
// beside an icon and three buttons), so that the title bar does not elide it: also once the box
// is on the screen and has laid itself out again.
TEST(QtPrompt, ABoxWithAShortTextShowsItsWholeTitle)
{
    CQtPromptService service;
    const QString titles[] = {QStringLiteral("Tessaly Quillet"), QStringLiteral("工程文件导入导出"), QStringLiteral("打开工程失败")};
    for (const QString& title : titles) {
        int width = 0, needed = 0;
        OnBox([&](QMessageBox* box) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
            // On a display with a window manager the buttons are polished after the box is
            // shown, and the box lays itself out again by its contents: it is sent here what
            // it gets there.
            QEvent relayout(QEvent::LayoutRequest);
            QApplication::sendEvent(box, &relayout);
            QFont bold = box->font();
            bold.setBold(true);
            const QFontMetrics fm(bold);
            needed = fm.horizontalAdvance(title) + 4 * fm.height();
            width = box->width();
            box->defaultButton()->click();
        });
        service.MessageBox(QStringLiteral("OK"), title, MB_OK | MB_ICONEXCLAMATION, 0);
        EXPECT_GE(width, needed) << title.toStdString();
    }
}

// Enter held down answers a box with its first press (on the box's default button, which takes
// it). The repeats that come on after the box has gone reach nothing behind it; the key is the
// window's again once it was let go, or once another key was pressed. The repeats come as the
// window system sends them: marked, or unmarked release and press pairs carrying one time (the
// toolkit missed the press behind the release); events the program makes itself carry no time.
// A release that never reached the program (the keys were on their way back from the box) does
// not swallow the next press.
TEST(QtPrompt, TheRepeatsOfAHeldKeyThatAnsweredABoxGoNowhere)
{
    enum class Repeats { Marked, UnmarkedPairs, MixedPairs, None };
    enum class Then { LetGo, AnotherKey, PressAgain };
    struct Case {
        const char* name;
        Repeats repeats;
        Then then;
        bool timed;
    };
    const Case cases[] = {
        {"marked, let go", Repeats::Marked, Then::LetGo, false},
        {"marked, another key", Repeats::Marked, Then::AnotherKey, false},
        {"marked, timed, let go", Repeats::Marked, Then::LetGo, true},
        {"unmarked pairs, let go", Repeats::UnmarkedPairs, Then::LetGo, true},
        {"some pairs marked, let go", Repeats::MixedPairs, Then::LetGo, true},
        {"unmarked pairs, another key", Repeats::UnmarkedPairs, Then::AnotherKey, true},
        {"tapped twice, the first release lost", Repeats::None, Then::PressAgain, true},
    };
    CQtPromptService service;
    QLineEdit behind;
    int entered = 0;
    QObject::connect(&behind, &QLineEdit::returnPressed, [&] { ++entered; });
    quint64 now = 0;
    const auto send = [&](QEvent::Type type, int key, const QString& text, bool repeat, QObject* to) {
        QKeyEvent e(type, key, Qt::NoModifier, text, repeat);
        e.setTimestamp(now);
        QApplication::sendEvent(to, &e);
    };
    const QString cr = QStringLiteral("\r");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        entered = 0;
        behind.clear();
        now = c.timed ? 50'000 : 0;
        OnBox([&](QMessageBox* box) { send(QEvent::KeyPress, Qt::Key_Return, cr, false, box->defaultButton()); });
        ASSERT_EQ(service.MessageBox(QStringLiteral("run?"), QStringLiteral("cap"), MB_YESNO, 0), IDYES);
        const auto step = [&](quint64 ms) { now = c.timed ? now + ms : 0; };
        if (c.repeats != Repeats::None)
            step(660);
        for (int i = 0; c.repeats != Repeats::None && i < 5; ++i) {
            const bool marked = c.repeats == Repeats::Marked || (c.repeats == Repeats::MixedPairs && i % 2);
            send(QEvent::KeyRelease, Qt::Key_Return, cr, marked, &behind);
            send(QEvent::KeyPress, Qt::Key_Return, cr, marked, &behind);
            step(33);
        }
        EXPECT_EQ(entered, 0);
        EXPECT_EQ(behind.text(), QString());
        switch (c.then) {
        case Then::LetGo:
            send(QEvent::KeyRelease, Qt::Key_Return, cr, false, &behind);
            step(200);
            send(QEvent::KeyPress, Qt::Key_Return, cr, false, &behind);
            break;
        case Then::AnotherKey:
            send(QEvent::KeyPress, Qt::Key_A, QStringLiteral("a"), false, &behind);
            step(1);
            // The held Enter may repeat on after the other key: the window has it again.
            send(QEvent::KeyPress, Qt::Key_Return, cr, c.repeats == Repeats::Marked, &behind);
            break;
        case Then::PressAgain:
            step(300);
            send(QEvent::KeyPress, Qt::Key_Return, cr, false, &behind);
            break;
        }
        EXPECT_EQ(entered, 1);
        EXPECT_EQ(behind.text(), c.then == Then::AnotherKey ? QStringLiteral("a") : QString());
    }
}

// A box that only informs, asked for while a question waits (a timer's message), does not come
// over the question: it is shown once the question is answered, once for the same text.
TEST(QtPrompt, ABoxThatInformsWaitsUntilTheBoxInFrontIsAnswered)
{
    CQtPromptService service;
    QStringList shownTexts;
    int boxesWhileAsking = 0;
    int informAnswer = 0;
    OnBox([&](QMessageBox* question) {
        shownTexts << question->text();
        // A told box laid over the question is seen there (and answered, so that the test goes on).
        auto* watch = new QTimer(question);
        QObject::connect(watch, &QTimer::timeout, [&, question] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box != question && box->isVisible() && question->isVisible()) {
                    boxesWhileAsking = 2;
                    box->defaultButton()->click();
                }
        });
        watch->start(100);
        // Meanwhile a result comes in and tells something, twice.
        informAnswer = service.MessageBox(QStringLiteral("link lost"), QStringLiteral("cap"), MB_OK | MB_ICONEXCLAMATION, 0);
        service.MessageBox(QStringLiteral("link lost"), QStringLiteral("cap"), MB_OK | MB_ICONEXCLAMATION, 0);
        for (QWidget* w : QApplication::topLevelWidgets())
            boxesWhileAsking = std::max<int>(boxesWhileAsking, qobject_cast<QMessageBox*>(w) && w->isVisible());
        // The told text comes after the answer.
        QTimer::singleShot(0, [&] {
            auto* told = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(told, nullptr);
            shownTexts << told->text();
            told->defaultButton()->click();
        });
        for (QAbstractButton* b : question->buttons())
            if (b->text() == g_MessageBoxButtonText(IDYES))
                b->click();
    });
    EXPECT_EQ(service.MessageBox(QStringLiteral("go on?"), QStringLiteral("cap"), MB_YESNO, 0), IDYES);
    EXPECT_EQ(informAnswer, IDOK);
    EXPECT_EQ(boxesWhileAsking, 1) << "the told box stood over the question";
    EXPECT_EQ(shownTexts, (QStringList{QStringLiteral("go on?"), QStringLiteral("link lost")}));
}

// A box asked while a modal window runs stands in front of that window, whichever window holds
// the activation then: none (another program's), the window the modal one blocks, or the modal
// window itself; a window the modal one owns keeps its boxes.
TEST(QtPrompt, ABoxAskedWhileAModalWindowRunsStandsInFrontOfIt)
{
    CQtPromptService service;
    QWidget main;
    main.resize(300, 200);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QDialog modal(&main);
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&modal));
    QDialog owned(&modal);  // a window of the modal one's own (not modal itself)
    owned.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owned));
    struct Case {
        const char* active;
        QWidget* activate;
        QWidget* parent;
    };
    const Case cases[] = {{"another program's window", nullptr, &modal},
                          {"the blocked window", &main, &modal},
                          {"the modal window", &modal, &modal},
                          {"the modal window's own window", &owned, &owned}};
    for (const Case& c : cases) {
        QApplication::setActiveWindow(c.activate);
        QWidget* parent = &main;
        OnBox([&](QMessageBox* box) {
            parent = box->parentWidget();
            box->defaultButton()->click();
        });
        service.MessageBox(QStringLiteral("refused"), QStringLiteral("cap"), MB_OK | MB_ICONEXCLAMATION, 0);
        EXPECT_EQ(parent, c.parent) << c.active;
    }
}

// The program asked to end from outside while a question waits: a question whose default
// answer is No ends with No; one whose default is Yes keeps waiting for the user.
TEST(QtPrompt, AnEndAskedFromOutsideAnswersNoWhereNoIsTheDefault)
{
    CQtPromptService service;
    struct Case {
        UINT flags;
        int answer;
    };
    for (const Case c : {Case{MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, IDNO}, Case{MB_YESNO | MB_ICONQUESTION, IDYES}}) {
        bool stillOpen = false;
        OnBox([&](QMessageBox* box) {
            box->setProperty(kEndAskedFromOutside, true);
            box->close();
            QTimer::singleShot(200, [&, box = QPointer<QMessageBox>(box)] {
                stillOpen = box && box->isVisible();
                if (stillOpen)  // the user answers
                    for (QAbstractButton* b : box->buttons())
                        if (b->text() == g_MessageBoxButtonText(IDYES))
                            b->click();
            });
        });
        EXPECT_EQ(service.MessageBox(QStringLiteral("close now?"), QStringLiteral("cap"), c.flags, 0), c.answer) << c.flags;
        EXPECT_EQ(stillOpen, c.answer == IDYES) << c.flags;
    }
}

// The open dialog in a folder with a link to a device under a project's name and a folder whose
// name is not UTF-8 (written by another system): the link is listed with no size (its size is
// unknown) and as the link to a device it is, it can be chosen (to be refused with its reason),
// and the folder that cannot be listed is named.
TEST(QtPrompt, TheOpenDialogOffersADeviceLinkAndNamesAFolderItCannotList)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("zero.tprj"))));
    const QByteArray gbk = QFile::encodeName(dir.path()) + "/\xb9\xa4\xb3\xcc";
    ASSERT_EQ(::mkdir(gbk.constData(), 0700), 0);
    EXPECT_EQ(g_UndecodableNames(dir.path()), QStringList{QStringLiteral("\\xB9\\xA4\\xB3\\xCC")});

    CQtPromptService service;
    QString note, size = QStringLiteral("unlisted"), kind;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("undecodableNames")); label && label->isVisible())
            note = label->text();
        // The detail view, as the dialog's button for it shows it.
        auto* detail = dialog->findChild<QAbstractButton*>(QStringLiteral("detailModeButton"));
        ASSERT_NE(detail, nullptr);
        QTest::mouseClick(detail, Qt::LeftButton);
        auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_TRUE(list && list->isVisible());
        const auto row = [&] {
            for (int r = 0; r < list->model()->rowCount(list->rootIndex()); ++r)
                if (list->model()->index(r, 0, list->rootIndex()).data().toString() == QStringLiteral("zero.tprj"))
                    return r;
            return -1;
        };
        // The list is filled, and its kinds learnt, in the background.
        QTRY_VERIFY(row() >= 0 && !list->model()->index(row(), 2, list->rootIndex()).data().toString().isEmpty());
        size = list->model()->index(row(), 1, list->rootIndex()).data().toString();
        kind = list->model()->index(row(), 2, list->rootIndex()).data().toString();
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("zero.tprj"));
        QTest::keyClick(name, Qt::Key_Return);
        // Nothing happened: the dialog is left as the user leaves it.
        QTimer::singleShot(500, dialog, [dialog] {
            if (dialog->isVisible())
                dialog->reject();
        });
    });
    CFileDialogRequest request;
    request.filter = QStringLiteral("工程文件 (*.tprj)");
    request.initialPath = dir.path();
    EXPECT_EQ(service.FileDialog(request), dir.filePath(QStringLiteral("zero.tprj")));
    EXPECT_TRUE(note.contains(QStringLiteral("\\xB9\\xA4\\xB3\\xCC"))) << note.toStdString();
    EXPECT_EQ(size, QString()) << "a size that is unknown is not shown";
    EXPECT_EQ(kind, QStringLiteral("字符设备（链接）"));
    ::rmdir(gbk.constData());  // the temporary folder cannot list it either
}

// A question asked while a long operation shows the wait cursor shows the normal pointer over the
// box and over a dialog run by the modal runner; the wait cursor is back once they are answered.
TEST(QtPrompt, AQuestionDuringAWaitShowsTheNormalPointer)
{
    CQtPromptService service;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    int overBox = -1;
    OnBox([&](QMessageBox* box) {
        overBox = QGuiApplication::overrideCursor() ? int(QGuiApplication::overrideCursor()->shape()) : -1;
        box->defaultButton()->click();
    });
    service.MessageBox("q", "cap", MB_YESNO, 0);
    EXPECT_EQ(overBox, int(Qt::ArrowCursor));
    ASSERT_TRUE(QGuiApplication::overrideCursor());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QDialog dialog;
    int overDialog = -1;
    QTimer::singleShot(0, &dialog, [&] {
        overDialog = QGuiApplication::overrideCursor() ? int(QGuiApplication::overrideCursor()->shape()) : -1;
        dialog.reject();
    });
    g_RunModal(dialog);
    EXPECT_EQ(overDialog, int(Qt::ArrowCursor));
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A save dialog over an existing file asks whether to replace it, unless its caller asks itself
// (the caller's question names the file): the user is asked once either way.
TEST(QtPrompt, ASaveDialogAsksBeforeReplacingUnlessItsCallerAsks)
{
    QTemporaryDir dir;
    {
        QFile f(dir.filePath(QStringLiteral("table.csv")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("D0\n");
    }
    CQtPromptService service;
    for (const bool callerAsks : {true, false}) {
        int asked = 0;
        QTimer answerer;
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++asked;
                box->accept();
                if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                    yes->click();
            }
        });
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setFocus();
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("table.csv"));
            answerer.start(20);
            QTest::keyClick(name, Qt::Key_Return);
        });
        CFileDialogRequest request;
        request.save = true;
        request.filter = QStringLiteral("*.csv");
        request.defaultExt = QStringLiteral("csv");
        request.initialPath = dir.path();
        request.callerConfirmsOverwrite = callerAsks;
        EXPECT_EQ(QFileInfo(service.FileDialog(request)).fileName(), QStringLiteral("table.csv")) << callerAsks;
        answerer.stop();
        EXPECT_EQ(asked, callerAsks ? 0 : 1) << callerAsks;
    }
}
