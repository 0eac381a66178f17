// The instruction-list and data-block documents with their views: files opened into the control
// and saved back byte for byte, damaged files refused with the damaged-file message, locking.
#include "editors/text/dbview.h"
#include "editors/text/ilview.h"
#include "editors/text/tests/texttestutil.h"
#include "editors/text/textctrl.h"
#include "editors/text/textdoc.h"
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/dbdata.h"
#include "extlib/gorlen/ildata.h"
#include "extlib/gorlen/resourcecenter.h"
#include "platform/core/archive.h"
#include "platform/core/prompt.h"
#include "resources/quillet_ids.h"
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using texttest::Key;
using texttest::Model;
using texttest::Type;

namespace {

// Comments, labels, a call with parameters and a line of every instruction class (contact and
// coil, application, comparison, connection, step ladder); the wrong line keeps its mark.
const char* const kProgram =
    "// 主程序\n"
    "LD\t\t X0                         //启动\n"
    "OR\t\t Y0\n"
    "ANI\t\t X1\n"
    "OUT\t\t Y0\n"
    "LD=\t\t D0 K10\n"
    "MPS\n"
    "AND\t\t M0\n"
    "MOV\t\t K100 D10\n"
    "MPP\n"
    "ANB\n"
    "CJ\t\t K1\n"
    "CALL\t\t \"SBR_1\" D0 M0\n"
    "LBL\t\t K1\n"
    "out x0\n"
    "STL\t\t S20\n"
    "RET\n"
    "\n"
    "END";

QByteArray ProgramFile()
{
    CILData d;
    d.m_nKind = 0;
    d.SetText(QString::fromUtf8(kProgram));
    d.AddMarker(2, 0);   // a bookmark
    d.AddMarker(14, 1);  // "out x0" fails its check
    QByteArray bytes;
    CArchive ar(&bytes);
    d.Serialize(ar);
    return bytes;
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE leaves the enclosing function with a plain return, so a failed
// open ends this helper while the calling test goes on. Opening cuts off old content, and the file
// closes when f goes out of scope, before a caller opens it again.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Opens the document the way its template does: the file first, then the view.
template <class Doc, class View> View* OpenWithView(Doc& doc, const QString& path, const Model& model, bool& ok)
{
    // The result goes out through ok because the return value is the view. The view is built even
    // after a failed open, so callers take ownership first and check ok afterwards.
    ok = doc.OnOpenDocument(path);
    auto* view = new View;
    view->SetDocument(&doc);
    // The branch not taken is discarded at compile time, so each view type needs only its own
    // setup call.
    if constexpr (std::is_same_v<View, CILView>)
        view->SetModel(model.il, model.keywords);
    else
        view->SetVerifier(model.db);
    view->OnInitialUpdate();
    view->resize(600, 400);
    view->show();
    QApplication::processEvents();
    return view;
}

}  // namespace

TEST(ILDocument, ProgramOpensIntoTheEditorAndSavesByteIdentically)
{
    Model model;
    ASSERT_TRUE(model.Ok());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MAIN.il"));
    const QByteArray original = ProgramFile();
    WriteFile(path, original);

    CILDoc doc;
    bool ok = false;
    std::unique_ptr<CILView> view(OpenWithView<CILDoc, CILView>(doc, path, model, ok));
    ASSERT_TRUE(ok);
    CGCMTextCtrl* ctrl = view->GetCtrl();
    EXPECT_EQ(ctrl->GetText(), QString::fromUtf8(kProgram));
    EXPECT_EQ(ctrl->GetBookmarks(), QList<int>{2});
    EXPECT_EQ(ctrl->GetLineCheckState(14), 2) << "the stored mark shows before any line is checked again";
    view->ColouriseAll();
    for (int line = 0; line < ctrl->LineCount(); ++line)
        EXPECT_EQ(ctrl->GetLineCheckState(line), line == 14 ? 2 : 1) << line;
    EXPECT_FALSE(doc.IsModified());

    const QString copy = dir.filePath(QStringLiteral("COPY.il"));
    // The target already holds other bytes, so the save has to replace them completely. The
    // comparison also shows that judging the lines rewrote none of them, "out x0" in small letters
    // included.
    WriteFile(copy, QByteArray("old"));
    ASSERT_TRUE(doc.OnSaveDocument(copy));
    EXPECT_EQ(ReadFile(copy), original);
    // The document lets go of the view while both still exist; the unique_ptr then deletes the
    // view before doc, which was declared earlier.
    doc.RemoveView(view.get());
}

TEST(ILDocument, EditsMarkTheDocumentAndSavingClearsTheMark)
{
    Model model;
    ASSERT_TRUE(model.Ok());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MAIN.il"));
    WriteFile(path, gorlen::EmptyProgram(0, 0));
    CILDoc doc;
    bool ok = false;
    std::unique_ptr<CILView> view(OpenWithView<CILDoc, CILView>(doc, path, model, ok));
    ASSERT_TRUE(ok);
    EXPECT_FALSE(doc.IsModified());
    // The line feed after each instruction takes the caret off the line, and that is what rewrites
    // it: "ld x0" becomes LD, two tabs, a blank and X0. The caret starts ahead of END, so both
    // lines land above it.
    Type(view->GetCtrl(), QStringLiteral("ld x0\nout y1\n"));
    EXPECT_TRUE(doc.IsModified());
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_FALSE(doc.IsModified());
    CILData back;
    ASSERT_TRUE(back.OpenFile(path));
    EXPECT_EQ(back.GetText(), QStringLiteral("LD\t\t X0\nOUT\t\t Y1\nEND")) << "typed above the END a new program ends with";
    doc.RemoveView(view.get());
}

// A damaged or truncated file is refused with the message that names it and why; a document of
// the project opens normally afterwards.
TEST(ILDocument, DamagedFilesAreRefusedAndTheNextOneOpens)
{
    Model model;
    ASSERT_TRUE(model.Ok());
    texttest::UseLanguage(2052);
    QTemporaryDir dir;
    const QByteArray good = ProgramFile();
    QByteArray badText = good;
    // The sum is offset 48. The byte 0xFF occurs in no valid UTF-8 text, so one changed byte is
    // enough while the file keeps its length.
    badText[27 + 10 + 1 + 4 + 4 + 2] = char(0xFF);  // inside the text: not UTF-8
    // Cut early, cut by its last byte, spoiled inside, and followed by four extra bytes: a file
    // has to end exactly where its data ends.
    const QByteArray cases[] = {good.left(40), good.left(good.size() - 1), badText, good + "tail"};
    for (const QByteArray& bytes : cases) {
        const QString path = dir.filePath(QStringLiteral("BAD.il"));
        WriteFile(path, bytes);
        // Each case gets a new prompt and a new document, so Ids() holds the messages of this open
        // alone; comparing with a list of one also fails if a second message appears.
        CScopedScriptedPrompt prompt;
        CILDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(path));
        EXPECT_EQ(prompt->Ids(), std::vector<UINT>{IDS_OPEN_DOCUMENT_FAILED});
        EXPECT_TRUE(!prompt->Records().empty() && prompt->Records().back().text.contains(path));
    }
    const QString path = dir.filePath(QStringLiteral("GOOD.il"));
    WriteFile(path, good);
    CILDoc doc;
    bool ok = false;
    std::unique_ptr<CILView> view(OpenWithView<CILDoc, CILView>(doc, path, model, ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(view->GetCtrl()->GetText(), QString::fromUtf8(kProgram));
    doc.RemoveView(view.get());
    g_SetStringTables({}, {});
}

TEST(ILDocument, ProgramSavedWithTheOtherOperandFormIsShownInTheCurrentOne)
{
    Model model;
    ASSERT_TRUE(model.Ok());
    QTemporaryDir dir;
    CILData d;
    d.SetText(QStringLiteral("LD\t\t X0"));
    // The file is stored with form 1, while bShowSymbol is set to 0 before it is opened. The view
    // must report 0, so the setting wins over the file.
    d.SetAddressWay(1, nullptr, FALSE);
    ASSERT_TRUE(d.SaveFile(dir.filePath(QStringLiteral("SYM.il"))));
    CResourceCenter::Instance()->SetInt(QStringLiteral("bShowSymbol"), 0);
    CILDoc doc;
    bool ok = false;
    std::unique_ptr<CILView> view(OpenWithView<CILDoc, CILView>(doc, dir.filePath(QStringLiteral("SYM.il")), model, ok));
    ASSERT_TRUE(ok);
    EXPECT_EQ(view->GetAddressingWay(), 0);
    // No global variables here: nothing changes, so the document stays unmodified.
    EXPECT_FALSE(doc.IsModified());
    doc.RemoveView(view.get());
}

TEST(DBDocument, ErrorMarksAndBookmarksSurviveSavingAndReopening)
{
    Model model;
    ASSERT_TRUE(model.Ok());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("DATA.db"));
    CDBData data;
    data.SetText(QStringLiteral("D0      1, 2\nD99999999 5\nD1      7"));
    data.AddMarker(0, CDBData::nBookmark);
    data.AddMarker(1, CDBData::nErrorMark);
    ASSERT_TRUE(data.SaveFile(path));
    const QByteArray original = ReadFile(path);

    CDBDoc doc;
    bool ok = false;
    std::unique_ptr<CDBView> view(OpenWithView<CDBDoc, CDBView>(doc, path, model, ok));
    ASSERT_TRUE(ok);
    CDBGCMEditCtrl* ctrl = view->GetDBEditCtrl();
    EXPECT_EQ(ctrl->GetLineCheckState(1), 2);
    // SCI_MARKERGET answers with one bit per marker number, so the line may carry other markers as
    // well.
    EXPECT_TRUE(ctrl->SendScintilla(QsciScintillaBase::SCI_MARKERGET, 1) & (1 << CDBGCMEditCtrl::nLineColourMarker))
        << "the line colour comes back with the mark";
    EXPECT_EQ(ctrl->GetBookmarks(), QList<int>{0});
    EXPECT_FALSE(doc.IsModified()) << "opening clears the modified state although marks are restored";
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_EQ(ReadFile(path), original);
    doc.RemoveView(view.get());
}
