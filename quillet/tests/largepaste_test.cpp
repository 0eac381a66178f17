// A ladder of a thousand rungs copied and pasted onto its closing rung in the shown main window,
// with the user's keys: the window goes on answering while the paste runs, behind a progress
// window that says what the paste does and can be cancelled until the elements go into the
// ladder; the paste is one step of the history. A cancel, by the button or by the system ending
// the program (SIGTERM), leaves the ladder as it was, and the window then closes as asked.
#include "editors/ld/lddoc.h"
#include "editors/ld/ldview.h"
#include "extlib/gorlen/lddata.h"
#include "mainframe/mainfrm.h"
#include "platform/core/termsignal.h"
#include "platform/testing/testutil.h"
#include "platform/widgets/busyprogress.h"
#include "quillet/tests/progresswatch.h"
#include "quillet/tests/windowfixture.h"
#include <QLabel>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <optional>

using namespace quillettest;

namespace {

constexpr int kRungs = 1000;

struct LargePaste : WindowFixture {
    LargePaste() { picturePrefix = QStringLiteral("large-paste"); }
    CLDView* view = nullptr;

    // The project's main program of kRungs rungs and END, in front, copied whole with Ctrl+A and
    // Ctrl+C, the cursor on END (Ctrl+End, Home).
    void CopiedLadder()
    {
        ASSERT_TRUE(NewProjectIn(0));
        const tagFileProp main = Record(emFileLD, emPOUMain);
        QStringList lines;
        for (int i = 0; i < kRungs; ++i)
            lines << QStringLiteral("LD X%1").arg(i % 8) << QStringLiteral("ANI M%1").arg(i)
                  << QStringLiteral("OUT Y%1").arg(i % 8);
        lines << QStringLiteral("END");
        Write(main, lines);
        view = OpenFocused<CLDView>(main);
        ASSERT_TRUE(view);
        Settle();
        Keys(Qt::Key_A, Qt::ControlModifier);
        Keys(Qt::Key_C, Qt::ControlModifier);
        Keys(Qt::Key_End, Qt::ControlModifier);
        Keys(Qt::Key_Home);
        ASSERT_EQ(Cursor().nRow, std::uint32_t(kRungs)) << "the cursor on END";
    }
    void Keys(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(frame->windowHandle(), key, modifiers);
        Settle();
    }
    tagCoordinate Cursor() const { return view->GetCursorModel().GetCursor(); }
    std::size_t Elements() const { return view->GetLDDoc()->GetLDData()->m_mapElems.size(); }
    // Each element: its cell and whole instruction.
    QStringList Ladder() const
    {
        QStringList out;
        for (const auto& [key, e] : view->GetLDDoc()->GetLDData()->m_mapElems)
            out << QStringLiteral("%1,%2 %3").arg(e->m_nRow).arg(e->m_nCol).arg(e->GetWholeInstruction());
        return out;
    }
    void Cancel(bool bySignal);
    std::size_t EndRungElements() const
    {
        const std::uint32_t end = EndRow();
        std::size_t n = 0;
        for (const auto& [key, e] : view->GetLDDoc()->GetLDData()->m_mapElems)
            n += e->m_nRow == end;
        return n;
    }
    // The row holding END.
    std::uint32_t EndRow() const
    {
        for (const auto& [key, e] : view->GetLDDoc()->GetLDData()->m_mapElems)
            if (e->GetInstructionName() == QLatin1String("END"))
                return e->m_nRow;
        return 0;
    }
};

// Runs `seen` as the window is asked to close, before it handles the close.
class CloseHook : public QObject {
public:
    CloseHook(QWidget& window, std::function<void()> seen) : m_window(&window), m_seen(std::move(seen))
    {
        window.installEventFilter(this);
    }
    ~CloseHook() override
    {
        if (m_window)
            m_window->removeEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Close)
            m_seen();
        return false;
    }

private:
    QPointer<QWidget> m_window;
    std::function<void()> m_seen;
};

}  // namespace

TEST_F(LargePaste, TheWindowAnswersWhileItRunsAndOneUndoTakesItBack)
{
    ASSERT_NO_FATAL_FAILURE(CopiedLadder());
    // The rungs' contacts, coils and the wires between them, and END's rung (not pasted twice).
    const std::size_t before = Elements(), rungs = before - EndRungElements();
    ASSERT_GT(rungs, std::size_t(kRungs) * 3);
    const CBusyProgress::CScopedEager eager;
    quillettest::ProgressWatch watch;
    bool cancelOffered = false, cancelWhilePlacing = false;
    watch.act = [&](QDialog& window, QPushButton& cancel) {
        if (window.findChild<QLabel*>()->text().startsWith(QStringLiteral("正在把"))) {
            // Once the elements go in, the paste finishes: the button is greyed and a click on
            // it, or Esc, changes nothing.
            cancelWhilePlacing = cancelWhilePlacing || cancel.isEnabled();
            QTest::mouseClick(&cancel, Qt::LeftButton);
            QTest::keyClick(&window, Qt::Key_Escape);
        } else {
            cancelOffered = cancelOffered || cancel.isEnabled();
        }
    };
    watch.During([&] { QTest::keyClick(frame->windowHandle(), Qt::Key_V, Qt::ControlModifier); });
    Settle();

    EXPECT_GT(watch.looks, 10) << "the window answered while the paste ran";
    EXPECT_EQ(watch.texts, QStringList({QStringLiteral("正在检查剪贴板上的 %1 个元件…").arg(before),
                                        QStringLiteral("正在把 %1 个元件放入梯形图…").arg(rungs)}));
    EXPECT_TRUE(watch.rising);
    EXPECT_TRUE(cancelOffered);
    EXPECT_FALSE(cancelWhilePlacing);
    EXPECT_FALSE(QApplication::activeModalWidget()) << "the progress window went with the paste";
    EXPECT_EQ(Elements(), before + rungs);
    EXPECT_EQ(EndRow(), std::uint32_t(2 * kRungs)) << "the program still ends with END";
    EXPECT_TRUE(view->GetLDDoc()->IsModified());
    EXPECT_TRUE(Title().endsWith(QStringLiteral(" *"))) << Title().toStdString();

    // Ctrl+Z once the window's commands have caught up with the paste.
    ASSERT_TRUE(testutil::WaitFor([&] { return Action(ID_EDIT_UNDO)->isEnabled(); }));
    Keys(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Elements(), before);
    EXPECT_EQ(EndRow(), std::uint32_t(kRungs));
    EXPECT_FALSE(view->GetLDDoc()->IsModified());
}

// Cancel while the paste checks the clipboard's elements: by its button, or by the system ending
// the program. The ladder stays as it was, unmodified, the cursor on END where the paste was
// asked, and nothing to undo; the end asked from outside then closes the window. The close may
// come as soon as the paste has ended, before the test looks again: what the ladder held is then
// read as the window starts to close, while its document still exists.
void LargePaste::Cancel(bool bySignal)
{
    ASSERT_NO_FATAL_FAILURE(CopiedLadder());
    const QStringList ladder = Ladder();
    struct Seen {
        QStringList ladder;
        bool modified = true;
        std::uint32_t cursorRow = 0;
        bool undo = true;
    };
    const auto look = [&] {
        return Seen{Ladder(), bool(view->GetLDDoc()->IsModified()), Cursor().nRow, Action(ID_EDIT_UNDO)->isEnabled()};
    };
    std::optional<Seen> atClose;
    CloseHook closing(*frame, [&] {
        if (!atClose)
            atClose = look();
    });
    const std::unique_ptr<CTermSignalWatcher> watcher = g_CloseMainFrameOnTermSignal();
    ASSERT_TRUE(watcher->IsWatching());
    const CBusyProgress::CScopedEager eager;
    quillettest::ProgressWatch watch;
    bool asked = false;
    watch.act = [&](QDialog&, QPushButton& cancel) {
        if (asked || watch.looks < 3)
            return;
        asked = true;
        if (bySignal)
            ASSERT_EQ(std::raise(SIGTERM), 0);
        else
            QTest::mouseClick(&cancel, Qt::LeftButton);
    };
    watch.During([&] { QTest::keyClick(frame->windowHandle(), Qt::Key_V, Qt::ControlModifier); });
    ASSERT_TRUE(asked);
    const Seen seen = atClose ? *atClose : look();
    EXPECT_EQ(seen.ladder, ladder);
    EXPECT_FALSE(seen.modified);
    EXPECT_EQ(seen.cursorRow, std::uint32_t(kRungs));
    EXPECT_FALSE(seen.undo);
    if (bySignal) {
        EXPECT_TRUE(testutil::WaitFor([&] { return !frame->isVisible(); }, 10000))
            << "the window closes once the paste has ended";
        EXPECT_TRUE(atClose) << "the ladder was read before the window closed";
    } else {
        EXPECT_TRUE(frame->isVisible());
        EXPECT_FALSE(atClose);
    }
}

TEST_F(LargePaste, ItsCancelButtonLeavesTheLadderAsItWas)
{
    Cancel(false);
}

TEST_F(LargePaste, TheSystemEndingTheProgramCancelsItAndTheWindowCloses)
{
    Cancel(true);
}

// The progress window over the main window, in each language.
using LargePastePictures = PicturesIn<LargePaste>;

TEST_P(LargePastePictures, TheProgressWindow)
{
    ASSERT_NO_FATAL_FAILURE(CopiedLadder());
    const CBusyProgress::CScopedEager eager;
    EXPECT_TRUE(quillettest::ProgressSeenDuringPaste(frame->windowHandle(), [&](QDialog& window) {
        SaveLanguagePicture(window, pictures, QStringLiteral("large-paste-progress-") + lang);
        Picture(QStringLiteral("behind-progress"));
    }));
}
INSTANTIATE_TEST_SUITE_P(Languages, LargePastePictures, ::testing::Values(2052, 1033));
