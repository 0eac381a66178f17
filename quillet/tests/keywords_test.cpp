// Variable names against the keyword list in the real program, in both interface languages: an
// instruction word typed as the name of a global or a local variable is marked where it was
// typed, with the reason in the cell's tip, and kept as typed; an ordinary name is not marked. A
// keyword list that cannot be loaded is told once, in a real message box, and names that read as
// elements are still marked. With QUILLET_SCREENSHOT_DIR set, the table and the box are pictured.
#include "app/mdidocbase.h"
#include "app/project/modelbinding.h"
#include "extlib/gorlen/projtables.h"
#include "platform/core/strings.h"
#include "platform/widgets/qtprompt.h"
#include "quillet/tests/windowfixture.h"
#include "tables/gvtgrid.h"
#include "tables/lvtgrid.h"
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

// The message boxes of the real program while it exists; the test's scripted ones again after.
struct RealPrompts {
    std::unique_ptr<IPromptService> scripted = g_SetPromptService(std::make_unique<CQtPromptService>());
    ~RealPrompts() { g_SetPromptService(std::move(scripted)); }
};

struct Keywords : quillettest::WindowFixture, ::testing::WithParamInterface<int> {
    void SetUp() override
    {
        if (GetParam() == 1033 && !QFile::exists(g_TestBinDir() + QStringLiteral("/languages.rcc")))
            GTEST_SKIP() << "languages.rcc not built";
        QString why;
        pictures = frametest::PictureFolder(GetParam(), why);  // none unless asked for
        lang = GetParam() == 2052 ? QStringLiteral("zh") : QStringLiteral("en");
        language = DWORD(GetParam());
        picturePrefix = QStringLiteral("keywords");
        WindowFixture::SetUp();
    }
    // The global variable table of a new NX20 project in front; its grid with the focus.
    CFlexGrid* OpenGlobals()
    {
        if (!NewProjectIn(0, QStringLiteral("NX20")))
            return nullptr;
        auto* gvt = qobject_cast<CGVTView*>(Open(Record(emFileGVT, emPOUNone).nID));
        if (!gvt)
            return nullptr;
        gvt->GetGrid()->setFocus();
        return gvt->GetGrid();
    }
    // Rows of name, address and comment from the first row on, each cell ended with Enter.
    static void TypeRows(CFlexGrid* grid, const QStringList& names)
    {
        grid->Grid().SetRowCol(1, CGVTGrid::colName);
        for (int i = 0; i < names.size(); ++i)
            for (const QString& cell : {names[i], QStringLiteral("D%1").arg(10 + i), QStringLiteral("c")})
                ASSERT_NO_FATAL_FAILURE(TypeCell(grid, cell));
    }
    // The name of the row is marked as a keyword or an element.
    static bool Reserved(const CFlexGridModel& g, int row, int checkCol, int nameCol)
    {
        const bool bit = (g.TextMatrix(row, checkCol).toUInt() & emNameReserved) != 0;
        EXPECT_EQ(bit, g.CellFontUnderline(row, nameCol)) << "the mark shows the check";
        EXPECT_EQ(bit, g.CellToolTip(row, nameCol).contains(g_DialogText(QStringLiteral("名称是关键字或元件地址"))));
        return bit;
    }
    int Told63220() const
    {
        int n = 0;
        for (const CScriptedPrompt::Record& r : (*prompt)->Records())
            n += r.id == 63220;
        return n;
    }
};

TEST_P(Keywords, InstructionWordsAreMarkedAsNamesWhereTheyAreTyped)
{
    CFlexGrid* grid = OpenGlobals();
    ASSERT_TRUE(grid);
    // MC_Power is no instruction of NX20, yet a name the project could not keep on NX60.
    const struct {
        const char* name;
        bool keyword;
    } names[] = {{"mov", true}, {"MC_Power", true}, {"Motor", false}, {"ldx", false}};
    QStringList typed;
    for (const auto& n : names)
        typed << QString::fromLatin1(n.name);
    ASSERT_NO_FATAL_FAILURE(TypeRows(grid, typed));
    const CFlexGridModel& g = grid->Grid();
    const CGVTList* globals = app->GetDataManageCenter()->GetGVTList();
    for (int i = 0; i < int(std::size(names)); ++i) {
        EXPECT_EQ(Reserved(g, i + 1, CGVTGrid::colCheck, CGVTGrid::colName), names[i].keyword) << names[i].name;
        EXPECT_EQ(globals->GetAt(i).GetName(), typed[i]) << "kept as typed";
    }
    Picture(QStringLiteral("globals"));

    // The main ladder's local variables are checked against the same list.
    ASSERT_TRUE(Open(Record(emFileLD, emPOUMain).nID));
    auto* doc = dynamic_cast<CMDIDocBase*>(frame->GetActiveDocument());
    ASSERT_TRUE(doc);
    auto* pane = dynamic_cast<CLVTView*>(doc->GetLVTView());
    ASSERT_TRUE(pane);
    CFlexGrid* locals = pane->GetGrid();
    locals->setFocus();
    for (const auto& [name, keyword] : {std::pair("Ld", true), std::pair("Count", false)}) {
        locals->Grid().SetRowCol(1, CLVTGrid::colName);
        ASSERT_NO_FATAL_FAILURE(TypeCell(locals, QString::fromLatin1(name)));
        EXPECT_EQ(Reserved(locals->Grid(), 1, CLVTGrid::colCheck, CLVTGrid::colName), keyword) << name;
    }
    EXPECT_EQ(Told63220(), 0);
}

TEST_P(Keywords, AListThatCannotBeLoadedIsToldOnceAndElementsAreStillMarked)
{
    // The binding reads the list through this reader from now on: it fails as a damaged
    // resource would.
    app->GetModelBinding()->SetKeyWordReader([](QString& text) {
        text.clear();
        return false;
    });
    CFlexGrid* grid = OpenGlobals();
    ASSERT_TRUE(grid);
    // The first name the user types asks for the list: a real message box tells it.
    QString shown;
    {
        RealPrompts real;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            shown = box->text();
            quillettest::SaveLanguagePicture(*box, pictures, QStringLiteral("keywords-failed-") + lang);
            box->defaultButton()->click();
        });
        grid->Grid().SetRowCol(1, CGVTGrid::colName);
        ASSERT_NO_FATAL_FAILURE(TypeCell(grid, QStringLiteral("mov")));
    }
    EXPECT_EQ(shown, GetParam() == 2052 ? QStringLiteral("载入关键字失败") : QStringLiteral("Failed to load the keywords"));
    EXPECT_FALSE(Reserved(grid->Grid(), 1, CGVTGrid::colCheck, CGVTGrid::colName)) << "no list, no keyword";

    // Later names are checked without asking again; element names are still refused.
    ASSERT_NO_FATAL_FAILURE(TypeRows(grid, {QStringLiteral("Motor"), QStringLiteral("D100"), QStringLiteral("K4M0")}));
    EXPECT_EQ(Told63220(), 0);
    EXPECT_FALSE(Reserved(grid->Grid(), 1, CGVTGrid::colCheck, CGVTGrid::colName));
    EXPECT_TRUE(Reserved(grid->Grid(), 2, CGVTGrid::colCheck, CGVTGrid::colName));
    EXPECT_TRUE(Reserved(grid->Grid(), 3, CGVTGrid::colCheck, CGVTGrid::colName));
}

INSTANTIATE_TEST_SUITE_P(Languages, Keywords, ::testing::Values(2052, 1033));

}  // namespace
