// Pasting through the ladder view's commands: cut and paste, rungs pasted onto the closing rung
// of a program that refuses some of their elements, and what a refusal takes along.
#include "editors/ld/ldclipboard.h"
#include "editors/ld/tests/ldcmdfixture.h"
#include "platform/widgets/modalrunner.h"
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRandomGenerator>
#include <algorithm>

using namespace ldtest;

TEST(LDCommands, CutAndPasteMoveCellsThroughTheClipboard)
{
    CmdFixture f;
    f.Load(QStringLiteral("X0 X1 (Y0) / - "));
    f.Select(0, 0, 0, 2);
    f.view->OnCmdMsg(ID_EDIT_CUT);
    EXPECT_EQ(f.Dump(), "");
    f.At(1, 0);
    ASSERT_TRUE(f.Enabled(ID_EDIT_PASTE));
    f.view->OnCmdMsg(ID_EDIT_PASTE);
    EXPECT_EQ(f.Dump(), "- / X0 X1 (Y0)");
}

namespace {
// Ladder cells of the text form on the clipboard; a name starting with "in" or "out" is made a
// local variable, which a main program refuses.
void CopyLadder(const QString& spec, std::uint32_t lastRow)
{
    CLDEditEngine source;
    ldtest::Load(*source.GetLDData(), spec);
    for (auto& [key, e] : source.GetLDData()->m_mapElems)
        if (e->m_strText.startsWith(QLatin1String("in")) || e->m_strText.startsWith(QLatin1String("out")))
            e->m_strText.prepend(QLatin1Char('#'));
    ASSERT_TRUE(CLDClipboard(source).CopyToClipboard(0, lastRow, 0, CLDData::nMaxCol));
}
}  // namespace

// A subroutine's rungs pasted into a main program onto its closing rung: the local variables
// and SRET are refused there. One question covers every refusal of the paste, and END, which
// nothing pasted took the place of, stays.
TEST(LDCommands, APasteTheProgramRefusesKeepsWhatItCouldNotReplaceAndAsksOnce)
{
    CmdFixture f;
    CopyLadder(QStringLiteral("inA inB (outQ) / X5 (Y2) / [SRET]"), 2);

    f.Load(QStringLiteral("X0 (Y0) / [END]"));
    f.At(1, 0);
    ASSERT_TRUE(f.Enabled(ID_EDIT_PASTE));
    for (const char* button : {"全是(&A)", "否(&N)"}) {
        const QByteArray before = f.doc.GetLDData()->Snapshot();
        f.prompt->Clear();
        QStringList texts;
        CScopedModalRunner runner([&](QDialog& d) {
            if (auto* label = d.findChild<QLabel*>())
                texts << label->text();
            for (QPushButton* b : d.findChildren<QPushButton*>())
                if (b->text() == QString::fromUtf8(button))
                    b->click();
            return d.result();
        });
        f.At(1, 0);
        f.view->OnCmdMsg(ID_EDIT_PASTE);
        EXPECT_EQ(runner.Dialogs(), QStringList(QStringLiteral("CQueryDlg"))) << button << " " << texts.join(QLatin1String(" | ")).toStdString();
        EXPECT_TRUE(f.prompt->Records().empty()) << button << ": no second box for the same paste";
        if (QString::fromUtf8(button) == QString::fromUtf8("否(&N)")) {
            EXPECT_EQ(f.doc.GetLDData()->Snapshot(), before) << "nothing entered: the ladder stays";
            continue;
        }
        EXPECT_EQ(f.Dump(), "X0 (Y0) / X5 (Y2) / [END]") << "the rungs go above END; a row of which nothing was taken leaves no gap";
        f.view->OnCmdMsg(ID_EDIT_UNDO);
        EXPECT_EQ(f.doc.GetLDData()->Snapshot(), before) << "the paste goes in one step";
    }

    // What the program takes replaces what stood in its cells.
    CLDEditEngine other;
    ldtest::Load(*other.GetLDData(), QStringLiteral("X5 (Y5)"));
    ASSERT_TRUE(CLDClipboard(other).CopyToClipboard(0, 0, 0, 1));
    f.Load(QStringLiteral("X0 (Y0) / X1 (Y1)"));
    f.At(1, 0);
    f.view->OnCmdMsg(ID_EDIT_PASTE);
    EXPECT_EQ(f.Dump(), "X0 (Y0) / X5 (Y5)");
}

// Rungs pasted onto END where the main program refuses a local variable: what only led to the
// refused element, or was fed only through it, goes with it (wires, contacts, the output, a
// branch's vertical line), so that the program compiles; what the copy itself left unconnected
// is pasted as it was.
TEST(LDCommands, APasteLeavesNothingUnconnectedBehindARefusedElement)
{
    CmdFixture f;
    struct {
        const char* what;
        const char* copied;
        const char* after;
    } cases[] = {
        {"the wire to a refused output", "X10 (Y10) / H H (outQ)", "X0 (Y0) / X10 (Y10) / [END]"},
        {"contacts leading only to a refused output", "X11 X12 (outQ) / X13 (Y13)", "X0 (Y0) / X13 (Y13) / [END]"},
        {"what a refused contact fed", "inA X14 H (Y14) / X15 (Y15)", "X0 (Y0) / X15 (Y15) / [END]"},
        {"a refused branch and its vertical line", "X16 X17| (Y16) / inA", "X0 (Y0) / X16 X17 (Y16) / [END]"},
        {"a rung the copy left open, nothing refused", "X20 X21", "X0 (Y0) / X20 X21 / [END]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString copied = QString::fromLatin1(c.copied);
        ASSERT_NO_FATAL_FAILURE(CopyLadder(copied, std::uint32_t(copied.count(QStringLiteral(" / ")))));
        f.Load(QStringLiteral("X0 (Y0) / [END]"));
        CScopedModalRunner runner([](QDialog& d) {
            for (QPushButton* b : d.findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("全是(&A)"))
                    b->click();
            return d.result();
        });
        f.prompt->Clear();
        f.At(1, 0);
        f.view->OnCmdMsg(ID_EDIT_PASTE);
        EXPECT_EQ(f.Dump(), QString::fromLatin1(c.after)) << runner.Dialogs().join(u' ').toStdString() << (f.prompt->Records().empty() ? std::string() : f.prompt->Records().front().text.toStdString());
        if (QString::fromLatin1(c.after) != QStringLiteral("X0 (Y0) / [END]")) {
            f.view->OnCmdMsg(ID_EDIT_UNDO);
            EXPECT_EQ(f.Dump(), QStringLiteral("X0 (Y0) / [END]")) << "one step";
        }
    }
}

// Rungs pasted onto END where the main program refuses local variables, each refusal answered
// 是: when the paste ends with nothing in the ladder, one box says why (nothing the program took
// would stay connected, or it took nothing); 否 stops the paste without a further word.
TEST(LDCommands, APasteThatTakesNothingAfterYesSaysWhy)
{
    CmdFixture f;
    struct {
        const char* what;
        const char* copied;
        const char* answer;
        std::vector<UINT> said;
    } cases[] = {
        {"the one output refused", "X11 (outQ)", "是(&Y)", {65030}},
        {"every element refused", "inA (outQ)", "是(&Y)", {65031}},
        {"every element refused, all answered at once", "inA inB (outQ)", "全是(&A)", {65031}},
        {"stopped at the first refusal", "inA (outQ)", "否(&N)", {}},
        {"stopped with what was taken left unconnected", "X11 inA (outQ)", "否(&N)", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString copied = QString::fromLatin1(c.copied);
        ASSERT_NO_FATAL_FAILURE(CopyLadder(copied, 0));
        f.Load(QStringLiteral("X0 (Y0) / [END]"));
        const QByteArray before = f.doc.GetLDData()->Snapshot();
        int asked = 0;
        CScopedModalRunner runner([&](QDialog& d) {
            ++asked;
            for (QPushButton* b : d.findChildren<QPushButton*>())
                if (b->text() == QString::fromUtf8(c.answer))
                    b->click();
            return d.result();
        });
        f.prompt->Clear();
        f.At(1, 0);
        f.view->OnCmdMsg(ID_EDIT_PASTE);
        EXPECT_GE(asked, 1) << "each refusal is asked about";
        EXPECT_EQ(f.doc.GetLDData()->Snapshot(), before) << "nothing pasted";
        EXPECT_EQ(f.prompt->Ids(), c.said);
        if (!c.said.empty()) {
            EXPECT_FALSE(f.prompt->Records().front().text.isEmpty());
        }
    }
}

// 600 random bytes offered on the system clipboard in a ladder format, under the name Qt gives
// it or the bare name another program uses: Paste says in one box that the clipboard's ladder
// cannot be pasted, naming the format and why; the ladder stays as it was.
TEST(LDCommands, RandomBytesOfferedAsALadderAreRefusedInOneBoxNamingTheClipboard)
{
    CmdFixture f;
    QRandomGenerator random(1108);
    QByteArray bytes(600, Qt::Uninitialized);
    for (char& b : bytes)
        b = char(random.bounded(256));
    const UINT causes[] = {63682, 63683, 63684, 63685, 63686, 63687, 63688};
    for (const char* format : {CLDClipboard::szClipFormatLD, CLDClipboard::szClipFormatPG}) {
        for (bool wrapped : {true, false}) {
            const QString name = QString::fromLatin1(format);
            SCOPED_TRACE(name.toStdString() + (wrapped ? " (wrapped)" : " (bare)"));
            auto* mime = new QMimeData;
            mime->setData(wrapped ? QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(name) : name, bytes);
            QGuiApplication::clipboard()->setMimeData(mime);
            f.Load(QStringLiteral("X0 (Y0) / X1 (Y1)"));
            const QByteArray before = f.doc.GetLDData()->Snapshot();
            f.prompt->Clear();
            f.At(1, 0);
            ASSERT_TRUE(f.Enabled(ID_EDIT_PASTE));
            CScopedModalRunner runner;
            f.view->OnCmdMsg(ID_EDIT_PASTE);
            EXPECT_TRUE(runner.Dialogs().isEmpty()) << runner.Dialogs().join(u' ').toStdString();
            ASSERT_EQ(f.prompt->Ids(), std::vector<UINT>{63681});
            const QString text = f.prompt->Records().front().text;
            EXPECT_TRUE(text.contains(name)) << text.toStdString();
            EXPECT_TRUE(std::any_of(std::begin(causes), std::end(causes), [&](UINT c) { return text.contains(g_LoadString(c)); }))
                << "the cause: " << text.toStdString();
            EXPECT_EQ(f.doc.GetLDData()->Snapshot(), before);
            EXPECT_FALSE(f.Engine().CanUndo());
        }
    }
    QGuiApplication::clipboard()->clear();
}
