// The window's rules against the program's own table: the lists it offers, choosing modules and
// supplies through the grid's edit protocol, removing them, a new series, and a table that
// cannot be read.
#include "brevotestutil.h"
#include "platform/core/prompt.h"
#include "platform/core/registry.h"
#include "platform/widgets/flexgridmodel.h"
#include "tools/brevo/brevo_ids.h"
#include "tools/brevo/brevodlgmodel.h"

using namespace brevotest;

namespace {

using Col = CBrevoDlgModel::EColumn;

// A model on the program's table with English texts and the first series selected, but no main
// module yet, so tests that need a budget call SelectMain first.
struct Fixture {
    Fixture()
    {
        // The language comes before Init, because the grid header and the supply list are loaded
        // as texts during Init.
        UseLanguage(1033);
        model.Init(RealTable());
    }
    // Chooses a text in a cell as a user does: open the cell's list, pick, close.
    bool Choose(int row, int col, const QString& text)
    {
        // EditCell fails for cells the model's BeforeEdit handler refuses, so a false result also
        // tells that a cell is locked.
        if (!grid.EditCell(row, col))
            return false;
        grid.SetEditText(text);
        return grid.CommitEdit();
    }
    // The five cells after the address: module, 5 V, 24 V, kind and supply.
    QStringList Row(int row) const
    {
        QStringList cells;
        for (int col = Col::colModule; col <= Col::colSupply; ++col)
            cells << grid.TextMatrix(row, col);
        return cells;
    }
    // A name not in the list gives index -1, which the model takes as no main module.
    void SelectMain(const QString& name) { model.SelectMainModule(int(model.MainModules().indexOf(name))); }

    // The order of these members matters: prompts are caught before the model can raise one, and
    // the grid is built before the model that refers to it and destroyed after it.
    CScopedScriptedPrompt prompts;
    CFlexGridModel grid;
    CBrevoDlgModel model{grid};
};

TEST(BrevoDlgModel, OffersTheTablesListsAndLaysOutTheGrid)
{
    Fixture f;
    EXPECT_TRUE(f.prompts->Records().empty());
    EXPECT_EQ(f.model.PlcTypes(), QStringList({"NX21", "NX41", "NX47", "NX61", "PowerModule"}));
    EXPECT_EQ(f.model.PlcTypeIndex(), 0);
    EXPECT_EQ(f.model.MainModuleIndex(), -1) << "no main module chosen yet";
    const int counts[] = {36, 16, 4, 6, 1};
    // Series 0 is already selected by Init, so the first pass checks the lists that Init left; the
    // others check a real change.
    for (int i = 0; i < 5; ++i) {
        f.model.SelectPlcType(i);
        EXPECT_EQ(f.model.MainModules().size(), counts[i]) << i;
        EXPECT_EQ(f.grid.ColComboList(Col::colModule), "NX-16|NX-32|NX-POW24|NX-4AD|NX-4DA|NX-4PT|NX-4TC|NX-8AD-I|NX-8AD-V");
    }
    // 32 addresses and the header row.
    EXPECT_EQ(f.grid.Rows(), 33);
    EXPECT_EQ(f.grid.Cols(), 6);
    EXPECT_EQ(f.grid.TextMatrix(0, Col::colSupply), "24V power supply");
    EXPECT_EQ(f.grid.TextMatrix(1, Col::colAddress), "0");
    EXPECT_EQ(f.grid.TextMatrix(32, Col::colAddress), "31");
    EXPECT_EQ(f.grid.ColWidth(Col::colKind), 900);
    EXPECT_EQ(f.grid.CellAlignment(32, Col::colSupply), 2);
}

// Walks one budget through several edits; each step builds on the rows left by the one before.
TEST(BrevoDlgModel, ChoosingModulesAndSuppliesFillsTheRowsAndTheBudget)
{
    Fixture f;
    f.SelectMain("NX21-A-8-6R");
    EXPECT_TRUE(f.model.ResultVisible());
    EXPECT_EQ(f.model.CurrentLeftText(), "1152") << "27650 / 24 with no module";

    ASSERT_TRUE(f.Choose(1, Col::colModule, "NX-16"));
    EXPECT_EQ(f.Row(1), QStringList({"NX-16", "70", "95", "Passive", "Main module"}));
    // (27650 - 5 * 70 - 24 * 95) / 24 = 1042.5, shown as 1042.
    EXPECT_EQ(f.model.CurrentLeftText(), "1042");
    EXPECT_EQ(f.model.Result().nSum24V, 95);

    ASSERT_TRUE(f.Choose(1, Col::colSupply, "External supply"));
    // Changing the supply rewrites only the 24 V cell; the 5 V figure and the kind stay.
    EXPECT_EQ(f.Row(1), QStringList({"NX-16", "70", "0", "Passive", "External supply"}));
    EXPECT_EQ(f.model.Result().nSum24V, 0);

    // A special module goes on external supply whatever the row had; a supplying one is active.
    ASSERT_TRUE(f.Choose(2, Col::colModule, "NX-4AD"));
    EXPECT_EQ(f.Row(2), QStringList({"NX-4AD", "65", "0", "Passive", "External supply"}));
    ASSERT_TRUE(f.Choose(3, Col::colModule, "NX-POW24"));
    EXPECT_EQ(f.Row(3), QStringList({"NX-POW24", "-1500", "-1000", "Active", "Main module"}));
    // The supplying module in row 3 starts a new budget, and its -1500 mA becomes the 5 V
    // capacity.
    EXPECT_EQ(f.model.Result().nCap5V, 1500);

    // Only the module and the supply can be edited.
    for (int col : {int(Col::colAddress), int(Col::col5V), int(Col::col24V), int(Col::colKind)})
        EXPECT_FALSE(f.grid.EditCell(4, col)) << col;
    // The module column is editable, so this refusal comes from the grid's fixed header row and
    // not from the model's handler.
    EXPECT_FALSE(f.grid.EditCell(0, Col::colModule));

    // A name the table does not describe leaves the row's figures and is not counted.
    ASSERT_TRUE(f.Choose(1, Col::colModule, "NX-99"));
    EXPECT_EQ(f.Row(1), QStringList({"NX-99", "70", "0", "Passive", "External supply"}));
    // Without the supplying module rows 1 and 2 share the main module's budget again. Row 1 still
    // displays 70, but NX-99 is looked up by name and not found, which leaves the 65 of NX-4AD.
    f.model.RemoveModule(3);
    EXPECT_EQ(f.model.Result().nSum5V, 65) << "only the special module counts";
}

// FireKeyDown returns the key as the handler left it: 0 means that the model used it, anything
// else that it passed the key by.
TEST(BrevoDlgModel, DeleteInTheModuleColumnRemovesTheModule)
{
    Fixture f;
    f.SelectMain("NX21-A-8-6R");
    ASSERT_TRUE(f.Choose(5, Col::colModule, "NX-32"));
    ASSERT_TRUE(f.Choose(6, Col::colModule, "NX-16"));
    // NX-32 takes 120 and NX-16 takes 70, so 190 falls to 70 once row 5 is emptied.
    ASSERT_EQ(f.model.Result().nSum5V, 190);
    ASSERT_TRUE(f.grid.SetRowCol(5, Col::colSupply));
    EXPECT_NE(f.grid.FireKeyDown(Qt::Key_Delete, 0), 0) << "Delete elsewhere removes nothing";
    EXPECT_EQ(f.grid.TextMatrix(5, Col::colModule), "NX-32");
    ASSERT_TRUE(f.grid.SetRowCol(5, Col::colModule));
    EXPECT_EQ(f.grid.FireKeyDown(Qt::Key_Delete, 0), 0);
    EXPECT_EQ(f.Row(5), QStringList({"", "", "", "", ""}));
    EXPECT_EQ(f.model.Result().nSum5V, 70);
}

// The first and the last address are filled to show that clearing reaches both ends of the grid.
TEST(BrevoDlgModel, ANewSeriesEmptiesEveryRowAndHidesTheResult)
{
    Fixture f;
    f.SelectMain("NX21-A-8-6R");
    ASSERT_TRUE(f.Choose(1, Col::colModule, "NX-32"));
    ASSERT_TRUE(f.Choose(32, Col::colModule, "NX-16"));
    ASSERT_TRUE(f.model.ResultVisible());
    f.model.SelectPlcType(0);
    EXPECT_TRUE(f.model.ResultVisible()) << "the same series changes nothing";
    f.model.SelectPlcType(1);
    EXPECT_FALSE(f.model.ResultVisible());
    EXPECT_EQ(f.model.CurrentLeftText(), "");
    EXPECT_EQ(f.model.MainModuleIndex(), -1);
    for (int row = 1; row <= 32; ++row)
        EXPECT_EQ(f.Row(row), QStringList({"", "", "", "", ""})) << row;
    // The row is still filled from the table, but ComputeBudget stops early because the series
    // change dropped the main module.
    ASSERT_TRUE(f.Choose(1, Col::colModule, "NX-16"));
    EXPECT_FALSE(f.model.ResultVisible()) << "no budget without a main module";
}

TEST(BrevoDlgModel, ThePowerModuleSeriesSuppliesExternallyOnly)
{
    Fixture f;
    f.model.SelectPlcType(CBrevoDlgModel::kPowerSeriesIndex);
    f.SelectMain("NX-POW24");
    ASSERT_TRUE(f.grid.EditCell(1, Col::colSupply));
    EXPECT_EQ(f.grid.ComboList(), "External supply");
    f.grid.CancelEdit();
    ASSERT_TRUE(f.Choose(1, Col::colModule, "NX-32"));
    EXPECT_EQ(f.Row(1), QStringList({"NX-32", "120", "0", "Passive", "External supply"}));
    EXPECT_EQ(f.model.Result().nSum24V, 0);
    // 31500 - 600 = 30900 mW, and 30900 / 24 is cut to 1287; the 24 V side adds nothing in this
    // series.
    EXPECT_EQ(f.model.CurrentLeftText(), QString::number((31500 - 5 * 120) / 24));
    // Going back to an ordinary series must bring the main supply back into the list.
    f.model.SelectPlcType(0);
    ASSERT_TRUE(f.grid.EditCell(1, Col::colSupply));
    EXPECT_EQ(f.grid.ComboList(), "Main module|External supply");
}

// Three ways to fail: no text, XML that is not closed, and well-formed XML with another root
// element. Each must raise exactly one message.
TEST(BrevoDlgModel, AnUnreadableTableSaysSoAndLeavesTheListsEmpty)
{
    UseLanguage(1033);
    for (const QString& table : {QString(), QStringLiteral("<Modules><NX21>"), QStringLiteral("<Other/>")}) {
        CScopedScriptedPrompt prompts;
        CFlexGridModel grid;
        CBrevoDlgModel model(grid);
        model.Init(table);
        ASSERT_EQ(prompts->Ids(), std::vector<UINT>{IDS_BREVO_READ_FAILED});
        EXPECT_EQ(prompts->Records()[0].text, "Failed to read PLC module information.");
        EXPECT_FALSE(model.HasQueryer());
        EXPECT_TRUE(model.PlcTypes().isEmpty());
        EXPECT_TRUE(model.MainModules().isEmpty());
        // With empty lists both selections fall back to -1 and do nothing.
        model.SelectPlcType(0);
        model.SelectMainModule(0);
        EXPECT_EQ(grid.Rows(), 33) << "the grid is still laid out";
        ASSERT_TRUE(grid.EditCell(1, Col::colModule));
        grid.SetEditText(QStringLiteral("NX-16"));
        // The edit itself is accepted, but without a queryer no figures are looked up and no
        // budget is computed.
        EXPECT_TRUE(grid.CommitEdit());
        EXPECT_FALSE(model.ResultVisible());
    }
}

// A stored value of 0 means no setting, so the system language decides. A language outside 2052,
// 1033 and 1049 ends as 1033; a stored 1031 does so even on a 2052 system, so the system is not
// asked a second time.
TEST(BrevoApp, LanguageFromTheSettingOrTheSystem)
{
    struct Case {
        DWORD stored, system, expected;
    };
    const Case cases[] = {{0, 2052, 2052},    {0, 1033, 1033},    {1033, 2052, 1033}, {2052, 1033, 2052},
                          {1049, 2052, 1049}, {1031, 2052, 1033}, {0, 1028, 1033}};
    for (const Case& c : cases)
        EXPECT_EQ(CBrevoApp::ChooseLanguage(c.stored, c.system), c.expected) << c.stored << " " << c.system;

    // The second half goes through the real setting, and the texts loaded afterwards show that the
    // language took effect.
    CRegistry::SetDword(CRegistry::SettingsKey(), QStringLiteral("Language"), 1049);
    EXPECT_EQ(CBrevoApp::ApplyLanguage(), 1049u);
    EXPECT_EQ(g_LoadString(IDS_BREVO_MAIN_SUPPLY), "Main module") << "Russian reads the English texts";
    CRegistry::SetDword(CRegistry::SettingsKey(), QStringLiteral("Language"), 2052);
    EXPECT_EQ(CBrevoApp::ApplyLanguage(), 2052u);
    EXPECT_EQ(g_LoadString(IDS_BREVO_MAIN_SUPPLY), QString::fromUtf8("主模块"));
    // The setting outlives this test unless removed, and would then decide the language for later
    // ApplyLanguage calls.
    CRegistry::DeleteValue(CRegistry::SettingsKey(), QStringLiteral("Language"));
}

}  // namespace
