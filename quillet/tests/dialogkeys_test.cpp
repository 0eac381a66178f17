// The dialogs of the main window used to their end by keys, each opened as the user opens it (its
// shortcut or its menu command) in the shown window: the keys start in the field the user types
// first (never on a button or a check box), Enter there presses the default button (the dialog
// closes accepted or shows its refusal), Escape cancels, and Ctrl+Tab leaves a text box of
// several lines.
#include "editors/ld/ldview.h"
#include "mainframe/findsheet.h"
#include "quillet/tests/shownmodals.h"
#include "quillet/tests/windowfixture.h"
#include "resources/quillet_ids.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

using namespace quillettest;

namespace {

struct DialogKeys : WindowFixture {
    tagFileProp main, sub;

    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_TRUE(NewProjectIn(0));
        main = Record(emFileLD, emPOUMain);
        sub = Record(emFileLD, emPOUSubroutine);
        Write(sub, {"LD #inA", "OUT Y2", "SRET"}, {{QStringLiteral("inA"), 0, ucode::emVarBool, {}}});
        Write(main, {"LD X1", "OUT Y1"});
    }
    // The main program in front with the keys in its ladder, the cursor on that cell.
    CLDView* Ladder(int row, int col)
    {
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame));
        auto* view = qobject_cast<CLDView*>(Open(main.nID));
        if (!view)
            return nullptr;
        view->setFocus();
        view->SetCursorCell(tagCoordinate(row, col), TRUE);
        Settle();
        return view;
    }
    static bool Typed(const QWidget* w)
    {
        return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
            || qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const CFlexGrid*>(w) || MultiLine(w);
    }
    static bool MultiLine(const QWidget* w) { return qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w); }
    // The widget of the dialog that has the keys.
    static QWidget* Keys(QWidget& dialog)
    {
        QWidget* f = QApplication::focusWidget();
        if (f && dialog.isAncestorOf(f))
            return f;
        return dialog.focusWidget();
    }
    static QString Name(const QWidget* w)
    {
        return w ? QStringLiteral("%1 '%2'").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName()) : QStringLiteral("nothing");
    }
};

struct DialogCase {
    const char* name;
    int row, col;  // where the ladder's cursor is when the dialog is asked for
    UINT command;  // opened by the command's menu item when there is no key
    int key;
    Qt::KeyboardModifiers modifiers;
};

}  // namespace

TEST_F(DialogKeys, EachDialogStartsAtItsFieldEnterGivesItsDefaultEscapeCancels)
{
    const DialogCase cases[] = {
        {"normally open contact (Ctrl+1)", 1, 0, 0, Qt::Key_1, Qt::ControlModifier},
        {"normally closed contact (Ctrl+2)", 1, 0, 0, Qt::Key_2, Qt::ControlModifier},
        {"coil (Ctrl+7)", 1, 0, 0, Qt::Key_7, Qt::ControlModifier},
        {"application instruction (Ctrl+8)", 1, 0, 0, Qt::Key_8, Qt::ControlModifier},
        {"subroutine call (Ctrl+9)", 1, 0, 0, Qt::Key_9, Qt::ControlModifier},
        {"element comment (Ctrl+E)", 0, 0, 0, Qt::Key_E, Qt::ControlModifier},
        {"find in project (Ctrl+Shift+F)", 0, 0, 0, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier},
        {"download password (PLC menu)", 0, 0, ID_PLC_DOWNLOAD_PASSWORD, 0, {}},
        {"clock password (PLC menu)", 0, 0, ID_PLC_CLOCK_PASSWORD, 0, {}},
        {"modem dial (PLC menu)", 0, 0, ID_MODEM_DIAL, 0, {}},
        {"export program files (File menu)", 0, 0, ID_PROGRAM_EXPORT, 0, {}},
        {"windows (Window menu)", 0, 0, ID_WINDOW_MANAGER, 0, {}},
        {"system options (Tools menu)", 0, 0, ID_TOOLS_OPTIONS, 0, {}},
    };
    for (const DialogCase& c : cases) {
        for (const bool enter : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (enter ? ", Enter" : ", Escape"));
            ASSERT_TRUE(Ladder(c.row, c.col));
            QString dialog, start, afterCtrlTab;
            bool startInside = false, closed = false, accepted = false;
            QStringList shown;
            {
            CShownPrompts boxes;
            shown = WhileShown(
                [&] {
                    frame->UpdateCommandUI();
                    if (c.command)
                        Action(c.command)->trigger();
                    else
                        QTest::keyClick(frame->windowHandle(), Qt::Key(c.key), c.modifiers);
                    Settle();
                },
                [&](QWidget& w, int i) {
                    if (i != 0)
                        return;
                    dialog = QString::fromLatin1(w.metaObject()->className());
                    QWidget* keys = Keys(w);
                    start = Name(keys);
                    startInside = keys && w.isAncestorOf(keys) && Typed(keys);
                    if (!keys)
                        return;
                    if (MultiLine(keys)) {
                        // Ctrl+Tab takes the keys out of the text, and Enter from where they go
                        // gives the default button.
                        QTest::keyClick(keys, Qt::Key_Tab, Qt::ControlModifier);
                        QWidget* next = Keys(w);
                        afterCtrlTab = next == keys ? QStringLiteral("stayed") : Name(next);
                        keys = next;
                    }
                    // The key from the event loop: a refusal it shows is driven as it comes.
                    w.setProperty("keep", true);
                    QTimer::singleShot(0, &w, [&, keys, dialog = QPointer<QWidget>(&w)] {
                        QTest::keyClick(keys, enter ? Qt::Key_Return : Qt::Key_Escape);
                        if (!dialog)
                            return;
                        auto* d = qobject_cast<QDialog*>(dialog.data());
                        closed = !dialog->isVisible();
                        accepted = d && d->result() == QDialog::Accepted;
                        if (d && !closed)
                            d->reject();
                    });
                });
            }
            ASSERT_FALSE(dialog.isEmpty()) << "no dialog came up; " << shown.join(u'|').toStdString();
            EXPECT_TRUE(startInside) << dialog.toStdString() << " starts at " << start.toStdString() << "; " << shown.join(u'|').toStdString();
            EXPECT_NE(afterCtrlTab, QStringLiteral("stayed")) << dialog.toStdString() << ": Ctrl+Tab leaves " << start.toStdString();
            if (enter)
                EXPECT_TRUE((closed && accepted) || shown.size() > 1)
                    << dialog.toStdString() << ": Enter at " << start.toStdString() << " closed " << closed << " accepted " << accepted;
            else
                EXPECT_TRUE(closed && !accepted) << dialog.toStdString() << ": Escape";
            frame->activateWindow();
            Settle();
            // What Enter added (a subroutine, a contact) is taken back so that each case starts alike.
            frame->CloseAllDocuments();
            Settle();
        }
    }
}

// The find sheet stays open beside the program: Ctrl+F, Ctrl+H and Ctrl+G each bring it up with
// the keys in the page's first field, and Escape there closes it, giving the keys back to the
// program.
TEST_F(DialogKeys, TheFindSheetStartsAtItsFieldAndEscapeClosesIt)
{
    const struct {
        const char* name;
        int key;
    } cases[] = {{"find (Ctrl+F)", Qt::Key_F}, {"replace (Ctrl+H)", Qt::Key_H}, {"go to (Ctrl+G)", Qt::Key_G}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLDView* view = Ladder(0, 0);
        ASSERT_TRUE(view);
        frame->UpdateCommandUI();
        QTest::keyClick(frame->windowHandle(), Qt::Key(c.key), Qt::ControlModifier);
        Settle();
        QDialog* sheet = frame->GetFindReplaceSheet();
        ASSERT_TRUE(sheet && sheet->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        QWidget* keys = Keys(*sheet);
        EXPECT_TRUE(keys && qobject_cast<QLineEdit*>(keys)) << Name(keys).toStdString();
        ASSERT_TRUE(keys);
        QTest::keyClick(keys, Qt::Key_Escape);
        Settle();
        EXPECT_FALSE(frame->GetFindReplaceSheet() && frame->GetFindReplaceSheet()->isVisible());
        EXPECT_TRUE(testutil::WaitFor([&] { return QApplication::focusWidget() == view; }, 5000))
            << Name(QApplication::focusWidget()).toStdString();
    }
}
