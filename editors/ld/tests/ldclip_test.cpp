/*
 * Checks how ladder cells travel through the clipboard: what a copy writes, where a paste puts it,
 * which rows it pushes down, and how refusals and malformed data are reported. A fixture loads a
 * ladder from a text in which " / " separates rows and "-" is an empty row, and compares the
 * outcome as the same kind of text or as a snapshot. Its clipboard lives in memory, so one test
 * can hand the bytes of one ladder to another or replace them. Only the last test uses the real
 * system clipboard.
 */
#include "editors/ld/ldclipboard.h"
#include "editors/ld/tests/ldtestutil.h"
#include "platform/core/archive.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace ldtest;

namespace {

// Keeps the clipboard in memory so that tests see exactly what was written.
class CMemClipboard : public CLDClipboard {
public:
    using CLDClipboard::CLDClipboard;
    // Payload bytes by format name. Tests assign this map from one fixture to another to paste
    // into a different ladder.
    std::map<QString, QByteArray> clip;
    bool canOpen = true;
    bool WriteClipboard(const QString& format, const QByteArray& data) override
    {
        if (!canOpen)
            return false;
        // A write replaces whatever was there, so after a copy the map holds just the format
        // written last.
        clip.clear();
        clip[format] = data;
        return true;
    }
    // False has two causes, which opened tells apart: the clipboard could not be opened, or it
    // holds nothing in this format. In both cases data is left as it was.
    bool ReadClipboard(const QString& format, QByteArray& data, bool& opened) override
    {
        opened = canOpen;
        auto it = clip.find(format);
        if (!canOpen || it == clip.end())
            return false;
        data = it->second;
        return true;
    }
    std::vector<QString> asked;
    int answer = IDYES;
    bool askTheUser = false;   // the question the editor asks, through the modal runner
    // By default the question is recorded and answered with the preset reply, so no dialog
    // appears. With askTheUser set, the base class shows its dialog and asked stays empty.
    int AskPasteFailure(const QString& text) override
    {
        if (askTheUser)
            return CLDClipboard::AskPasteFailure(text);
        asked.push_back(text);
        return answer;
    }
};

struct ClipFixture {
    CLDEditEngine doc;
    // Built on doc, which must therefore stay declared before it: members are constructed in the
    // order of declaration.
    CMemClipboard clip{doc};
    CFakeVerifier verifier;
    CScopedScriptedPrompt prompt;
    explicit ClipFixture(const QString& spec)
    {
        // The text is loaded straight into the ladder data, not pasted, so it may hold elements
        // such as Q1 that a paste refuses.
        Load(*doc.GetLDData(), spec);
        doc.m_pVerifier = &verifier;
    }
    // The qualification is needed, as the member's own name hides the free function of the same
    // name.
    QString Dump() const { return ldtest::Dump(*doc.GetLDData()); }
};

}  // namespace

// Ranges are given as first row, last row, first column, last column, and a paste target as row
// and column. Pasting three rows at row 4 overwrites that row (X9 X8 X7 is gone) and moves the old
// rows 5 and 6 to 7 and 8.
TEST(LDClip, CopyAndPasteThreeRowsIsOneUndoStep)
{
    ClipFixture f(QStringLiteral("X0 X1| (Y0) / X2 V / X3 X4| / - / X9 X8 X7 / X6 X5 (Y5) / X4 (Y4)"));
    ASSERT_TRUE(f.clip.CopyToClipboard(0, 2, 0, 2));
    ASSERT_EQ(f.clip.clip.count(QStringLiteral("CF PG_LD")), 1u);

    // Above occupied rows: two rows are inserted below the target row.
    const QByteArray before = f.doc.GetLDData()->Snapshot();
    const int steps = f.doc.GetUndoManager().UndoCount();
    ASSERT_TRUE(f.clip.PasteFromClipboard(4, 0));
    EXPECT_EQ(f.Dump(), QStringLiteral("X0 X1| (Y0) / X2 V / X3 X4| / - / X0 X1| (Y0) / X2 V / X3 X4 / X6 X5 (Y5) / X4 (Y4)"))
        << "the line leaving the copied range's last row is not copied";
    EXPECT_EQ(f.doc.GetUndoManager().UndoCount(), steps + 1);
    // The cursor ends on the last pasted element: X4 stood in row 2, column 1, and the paste began
    // at row 4, so it is now in row 6, column 1.
    EXPECT_EQ(f.doc.GetCursorCell(), tagCoordinate(6, 1));
    const QByteArray after = f.doc.GetLDData()->Snapshot();
    f.doc.Undo();
    EXPECT_EQ(f.doc.GetLDData()->Snapshot(), before) << "the inserted rows go with the same step";
    f.doc.Redo();
    EXPECT_EQ(f.doc.GetLDData()->Snapshot(), after);

    // Above free rows nothing is inserted.
    ClipFixture g(QStringLiteral("- / - / - / X9 (Y9)"));
    // Hands over the copied bytes without a second copy, so the same payload meets a ladder whose
    // first three rows are free.
    g.clip.clip = f.clip.clip;
    ASSERT_TRUE(g.clip.PasteFromClipboard(0, 0));
    EXPECT_EQ(g.Dump(), QStringLiteral("X0 X1| (Y0) / X2 V / X3 X4 / X9 (Y9)"));
}

// A refused element takes along what only led to it or was fed only through it: the rung of a
// refused contact goes as a whole, the other rungs are pasted.
TEST(LDClip, RefusedElementsAskYesYesToAllOrNo)
{
    // The buttons are found by their Chinese captions, so this language must be loaded first.
    UseLanguage(2052);
    const char* const copied = "X0 Q1 Q2 (Y0) / X1 (Y1) / X2 Q3 (Y2)";
    struct Case {
        const char* button;
        int questions;
        const char* pasted;
    } cases[] = {
        {"全是(&A)", 1, "X0 Q1 Q2 (Y0) / X1 (Y1) / X2 Q3 (Y2) / - / X1 (Y1)"},
        {"是(&Y)", 3, "X0 Q1 Q2 (Y0) / X1 (Y1) / X2 Q3 (Y2) / - / X1 (Y1)"},
        {"否(&N)", 1, "X0 Q1 Q2 (Y0) / X1 (Y1) / X2 Q3 (Y2)"},  // X0 alone leads nowhere
    };
    // The copied rows hold three refused contacts, Q1, Q2 and Q3. Yes therefore asks three times
    // and Yes to All once. No ends the paste at Q1, before the rung of X1 is reached.
    for (const Case& c : cases) {
        ClipFixture f(QString::fromLatin1(copied));
        f.clip.askTheUser = true;
        ASSERT_TRUE(f.clip.CopyToClipboard(0, 2, 0, 3));
        QStringList titles;
        CScopedModalRunner runner([&](QDialog& d) {
            titles << d.windowTitle();
            EXPECT_TRUE(d.findChild<QLabel*>()->text().endsWith(g_LoadString(63094))) << c.button;
            for (QPushButton* b : d.findChildren<QPushButton*>())
                if (b->text() == QString::fromUtf8(c.button))
                    b->click();
            return d.result();
        });
        f.clip.PasteFromClipboard(3, 0);
        EXPECT_EQ(titles, QStringList(c.questions, g_LoadString(63095))) << c.button;
        EXPECT_EQ(runner.Dialogs(), QStringList(c.questions, QStringLiteral("CQueryDlg"))) << c.button;
        EXPECT_EQ(f.Dump(), QString::fromUtf8(c.pasted)) << c.button;
    }
}

// The steps build on each other: each paste into f works on the ladder the previous one left, and
// g later receives f's clipboard.
TEST(LDClip, PasteRulesAndReports)
{
    ClipFixture f(QStringLiteral("X2 (Y2) / X0 Q1 X3 (Y0)"));
    // Four columns are copied. Started at nMaxCol - 2 they would end at nMaxCol + 1, so the first
    // paste is refused with a message and changes nothing.
    ASSERT_TRUE(f.clip.CopyToClipboard(0, 1, 0, 3));
    // Too wide for the remaining columns.
    EXPECT_FALSE(f.clip.PasteFromClipboard(2, CLDData::nMaxCol - 2));
    EXPECT_EQ(f.prompt->Ids(), std::vector<UINT>{62820});
    f.prompt->Clear();
    // An element the target refuses is reported; Yes goes on, the rest is pasted, but not what
    // the refused contact stood between.
    ASSERT_TRUE(f.clip.PasteFromClipboard(2, 0));
    EXPECT_EQ(f.clip.asked.size(), 1u);
    EXPECT_EQ(f.Dump(), QStringLiteral("X2 (Y2) / X0 Q1 X3 (Y0) / X2 (Y2)"));
    // No stops after the elements already entered; the contact in front of the refused one,
    // which leads nowhere without it, goes with it.
    f.clip.answer = IDNO;
    ASSERT_TRUE(f.clip.PasteFromClipboard(4, 0));
    EXPECT_EQ(f.Dump(), QStringLiteral("X2 (Y2) / X0 Q1 X3 (Y0) / X2 (Y2) / - / X2 (Y2)"));
    // The first format is preferred when both are there.
    ClipFixture g(QStringLiteral("X5"));
    g.clip.clip = f.clip.clip;
    QByteArray first;
    {
        CArchive ar(&first);
        // This format has the four range values, then a single element count, then each element's
        // type ahead of its own data. The payloads built in the next test carry one more count
        // before that of the elements.
        ar << std::int32_t(0) << std::int32_t(0) << std::int32_t(0) << std::int32_t(0);
        ar.WriteCount(1);
        ar << std::int32_t(CLDElement::emOpenContact);
        LDElemPtr e = CLDData::CreateCorrespondElem(CLDElement::emOpenContact);
        e->m_strText = QStringLiteral("M7");
        e->Serialize(ar);
    }
    g.clip.clip[QStringLiteral("LD Clip Format")] = first;
    ASSERT_TRUE(g.clip.PasteFromClipboard(0, 1));
    EXPECT_EQ(g.Dump(), QStringLiteral("X5 M7"));
    // A clipboard that cannot be opened.
    g.clip.canOpen = false;
    g.prompt->Clear();
    EXPECT_FALSE(g.clip.PasteFromClipboard(0, 1));
    EXPECT_EQ(g.prompt->Ids(), std::vector<UINT>{63093});
    EXPECT_FALSE(g.clip.CopyToClipboard(0, 0, 0, 0));
    // The clipboard still cannot be opened here, so true means that no write was tried for the
    // empty rows.
    EXPECT_TRUE(g.clip.CopyToClipboard(5, 5, 0, 3)) << "nothing to copy leaves the clipboard alone";
}

TEST(LDClip, HostilePayloadsAreRefusedInOneBoxNamingTheClipboardAndWithoutChange)
{
    UseLanguage(2052);
    // A guard rather than a last statement, because a failing ASSERT returns from the test at once
    // and would leave the tables loaded for later tests.
    const auto tables = qScopeGuard([] { g_SetStringTables({}, {}); });
    // The element count is a parameter of its own, independent of what body writes, so a payload
    // can announce more elements than it holds.
    auto payload = [](std::int32_t r1, std::int32_t r2, std::int32_t c1, std::int32_t c2, quint32 count,
                      const std::function<void(CArchive&)>& body) {
        QByteArray out;
        CArchive ar(&out);
        ar << r1 << r2 << c1 << c2;
        ar.WriteCount(0);
        ar.WriteCount(count);
        body(ar);
        return out;
    };
    // Writes one complete element; only its row and column vary, which lets a case place it
    // outside the announced range.
    auto contact = [](std::uint32_t row, std::uint32_t col) {
        return [row, col](CArchive& ar) {
            ar << std::int32_t(0) << row << col << std::uint16_t(1) << std::int32_t(1) << std::uint32_t(0);
            ar << QStringLiteral("X1");
            ar.WriteCount(0);
            ar.WriteCount(0);
        };
    };
    QByteArray hugeString;
    {
        CArchive ar(&hugeString);
        ar << std::int32_t(0) << std::int32_t(0) << std::int32_t(0) << std::int32_t(0);
        ar.WriteCount(0);
        ar.WriteCount(1);
        ar << std::int32_t(0) << std::uint32_t(0) << std::uint32_t(0) << std::uint16_t(1) << std::int32_t(1) << std::uint32_t(0);
        // In the manner of MFC archives, 0xFF and 0xFFFE announce wide characters, and 0xFF and
        // 0xFFFF pass on to a 32-bit length. That length is 0x7FFFFFFF, and no characters follow.
        ar << std::uint8_t(0xFF) << std::uint16_t(0xFFFE) << std::uint8_t(0xFF) << std::uint16_t(0xFFFF) << std::uint32_t(0x7FFFFFFF);
    }
    const QByteArray good = payload(0, 0, 0, 0, 1, contact(0, 0));
    const struct {
        const char* name;
        QByteArray bytes;
        UINT cause;  // the reason the box gives
    } cases[] = {
        {"element count far beyond the data", payload(0, 0, 0, 0, 0x7FFFFFFF, contact(0, 0)), 63685},
        {"string length beyond the data", hugeString, 63685},
        {"unknown element type", payload(0, 0, 0, 0, 1, [](CArchive& ar) {
             // The zeros after the type give the reader enough data to go on, so the cause
             // reported is the unknown type and not a premature end.
             ar << std::int32_t(99);
             for (int i = 0; i < 10; ++i)
                 ar << std::int32_t(0);
         }), 63686},
        {"reversed range", payload(3, 1, 0, 0, 1, contact(1, 0)), 63684},
        {"range beyond the columns", payload(0, 0, 0, 40, 1, contact(0, 0)), 63684},
        {"negative rows", payload(-5, 0, 0, 0, 1, contact(0, 0)), 63684},
        {"element outside its range", payload(0, 0, 0, 0, 1, contact(7, 0)), 63687},
        {"truncated", good.left(good.size() - 3), 63683},
        {"empty", QByteArray(), 63682},
        {"pin count beyond the cap", payload(0, 0, 0, 0, 1, [](CArchive& ar) {
             // The element is whole up to its pin count, which announces 60000 pins with none
             // behind it.
             ar << std::int32_t(5) << std::uint32_t(0) << std::uint32_t(0) << std::uint16_t(2) << std::int32_t(1) << std::uint32_t(2);
             ar << QStringLiteral("PID");
             ar.WriteCount(60000);
         }), 63685},
    };
    for (const auto& c : cases) {
        ClipFixture f(QStringLiteral("X0 (Y0)"));
        const QByteArray before = f.doc.GetLDData()->Snapshot();
        EXPECT_FALSE(f.clip.PastePayload(1, 0, c.bytes, false)) << c.name;
        EXPECT_EQ(f.doc.GetLDData()->Snapshot(), before) << c.name;
        // A refused paste must not leave an empty undo step either.
        EXPECT_FALSE(f.doc.CanUndo()) << c.name;
        // One box naming the clipboard's format and the cause.
        ASSERT_EQ(f.prompt->Ids(), std::vector<UINT>{63681}) << c.name;
        const QString text = f.prompt->Records().front().text;
        EXPECT_TRUE(text.contains(QStringLiteral("CF PG_LD"))) << c.name << ": " << text.toStdString();
        // Every text contains the empty string, so without this check a missing message would let
        // the next line pass.
        ASSERT_FALSE(g_LoadString(c.cause).isEmpty()) << c.cause;
        EXPECT_TRUE(text.contains(g_LoadString(c.cause))) << c.name << ": " << text.toStdString();
    }
    ClipFixture ok(QStringLiteral("X0 (Y0)"));
    // The control case: the intact payload that the truncated one was cut from is accepted, so
    // that refusal is due to the missing bytes.
    EXPECT_TRUE(ok.clip.PastePayload(1, 0, good, false));
    QByteArray marker;
    {
        CArchive ar(&marker);
        ar << std::int32_t(0xFFFF) << std::int32_t(0xFFFF) << std::int32_t(0) << std::int32_t(0);
    }
    EXPECT_FALSE(ok.clip.PastePayload(1, 0, marker, true)) << "a marked payload carries no cells";
}

// The paste replaces row 0 and inserts two rows, so an element in row r moves to r + 2, which may
// not exceed nMaxRow. From nMaxRow - 2 it lands exactly on the last row; from nMaxRow - 1 it would
// be one too far.
TEST(LDClip, PasteThatWouldPushRowsBeyondTheLastRowIsRefused)
{
    // A ladder read from a file may hold a row at the very end of the grid.
    struct Case {
        const char* what;
        std::uint32_t lastRow;
        bool ok;
    } cases[] = {
        {"room for the pushed rows", CLDData::nMaxRow - 2, true},
        {"last row of the grid taken", CLDData::nMaxRow, false},
        {"one row short", CLDData::nMaxRow - 1, false},
    };
    for (const Case& c : cases) {
        ClipFixture f(QStringLiteral("X0 (Y0) / X1 (Y1) / X2 (Y2)"));
        CLDData& d = *f.doc.GetLDData();
        LDElemPtr far = CLDData::CreateCorrespondElem(CLDElement::emOpenContact);
        far->m_nRow = c.lastRow;
        far->m_strText = QStringLiteral("X9");
        far->m_pOwner = &d;
        // Placed in the map directly, without the edit engine, so the test sets the owner and the
        // row extent itself.
        d.m_mapElems.Put(far);
        d.m_nRowExtent = c.lastRow;
        ASSERT_TRUE(f.clip.CopyToClipboard(0, 2, 0, 1)) << c.what;
        const QByteArray before = d.Snapshot();
        // Three rows pasted at the top push the rows below down by two.
        EXPECT_EQ(bool(f.clip.PasteFromClipboard(0, 0)), c.ok) << c.what;
        if (!c.ok) {
            EXPECT_EQ(d.Snapshot(), before) << c.what;
            continue;
        }
        LDElemPtr moved;
        ASSERT_TRUE(d.GetElemByCoor(c.lastRow + 2, 0, moved)) << c.what;
        EXPECT_EQ(moved->m_strText, QStringLiteral("X9")) << c.what;
        // Six pasted elements, four in the two rows pushed down and the far contact make 11; the
        // two that stood in row 0 were replaced.
        EXPECT_EQ(d.m_mapElems.size(), 11u) << c.what;
    }
}

// The methods are virtual, so even a call through the base reference would reach the in-memory
// versions. Naming the class in the call bypasses them and uses the system clipboard.
TEST(LDClip, SystemClipboardCarriesTheFormat)
{
    ClipFixture f(QStringLiteral("X0 (Y0)"));
    CLDClipboard& plain = f.clip;
    ASSERT_TRUE(plain.CLDClipboard::WriteClipboard(QStringLiteral("CF PG_LD"), f.clip.BuildClipPayload(0, 0, 0, 1)));
    QByteArray back;
    bool opened = false;
    ASSERT_TRUE(plain.CLDClipboard::ReadClipboard(QStringLiteral("CF PG_LD"), back, opened));
    EXPECT_TRUE(opened);
    EXPECT_EQ(back, f.clip.BuildClipPayload(0, 0, 0, 1));
    EXPECT_FALSE(plain.CLDClipboard::ReadClipboard(QStringLiteral("LD Clip Format"), back, opened));
}
