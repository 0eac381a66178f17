/*
 * Runs one chart file through its life in a single test: saved with a variable, opened and edited
 * through the pane, lent to an inner ladder, and at last opened as a read-only chart. A document
 * and its pane are built together and die with their block, so a later block knows an earlier one
 * only through the file in the temporary directory. The blocks therefore depend on their order:
 * the name typed in the second and the row inserted there are what the third looks for.
 */
#include "app/strovikapp.h"
#include "editors/ld/lddoc.h"
#include "editors/sfc/sfcdlg.h"
#include "editors/sfc/sfcdoc.h"
#include "extlib/gorlen/lvtlist.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/flexgridmodel.h"
#include "platform/widgets/modalrunner.h"
#include "tables/lvtgrid.h"
#include "tables/tabledocs.h"
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class CLocalsEnv : public ISFCDocEnv {
public:
    bool ShowSymbol() const override { return false; }
    QString OtherForm(const QString&, bool) const override { return {}; }
    const ISymbolSource* Symbols() const override { return nullptr; }
    IHardwareQueryer* Hardware() const override { return nullptr; }
    void Message(const QString& text) override { messages << text; }
    QStringList PaletteNames() const override { return {}; }
    QStringList messages;
};

// A chart document with its variable pane, as the program window builds them.
struct ChartWithPane {
    CLocalsEnv& env;
    // Members go in reverse order, so the pane is destroyed before the document it is a view of;
    // env lives outside and must outlast both.
    CSFCDoc doc;
    CLVTView pane;
    explicit ChartWithPane(CLocalsEnv& e) : env(e)
    {
        doc.SetEnvironment(&env);
        // The pane is filled here from a document that is still new. Tests open the file
        // afterwards and don't refill, so what they read from the grid shows that the pane
        // followed the document.
        doc.AddView(&pane);
        pane.OnInitialUpdate();
        pane.SetLVTList(doc.GetLVTList());
        pane.FillGrid();
    }
    QString Cell(int row, int col) { return pane.GetGrid()->Grid().TextMatrix(row, col); }
};

// A text typed into a cell as the grid's editor does it: edit, text, commit.
void TypeIntoPane(CLVTView& pane, int row, int col, const QString& text)
{
    CFlexGridModel& g = pane.GetGrid()->Grid();
    // A failed ASSERT here leaves this helper, not the calling test, which goes on to its own
    // checks.
    ASSERT_TRUE(g.SetRowCol(row, col));
    ASSERT_TRUE(g.EditCell(row, col));
    g.SetEditText(text);
    ASSERT_TRUE(g.CommitEdit());
}

QString ChartPath(const QTemporaryDir& dir)
{
    return dir.filePath(QStringLiteral("CHART.sfc"));
}

}  // namespace

TEST(SFCLocals, PaneShowsStoresAndLendsTheChartsVariables)
{
    CStrovikApp app;
    CLocalsEnv env;
    QTemporaryDir dir;
    {
        // The block ends the first document's life before the file is read, so nothing but the
        // stored bytes can supply the values checked next.
        ChartWithPane first(env);
        const tagCoordinate cell(0, 0);
        const QString text = QStringLiteral("S0");
        CSFCElemList list{CSFCElemBase::CreateElem(CSFCElemBase::emInitialStep, &cell, &text)};
        first.doc.PlaceElements(&list);
        CLVTList* vars = first.doc.GetLVTList();
        ASSERT_TRUE(vars);
        vars->AddElemToEnd(1);
        vars->GetAt(0)->SetValueName(QStringLiteral("Level"));
        vars->GetAt(0)->SetDataTypeStr(QStringLiteral("INT"));
        ASSERT_TRUE(first.doc.OnSaveDocument(ChartPath(dir)));
    }

    // Opened again: the pane shows the stored variable; a name typed into it is a change of the
    // chart that saving keeps.
    {
        ChartWithPane chart(env);
        ASSERT_TRUE(chart.doc.OnOpenDocument(ChartPath(dir)));
        EXPECT_EQ(chart.Cell(1, CLVTGrid::colName), QStringLiteral("Level"));
        EXPECT_FALSE(chart.pane.Rules()->IsReadOnly());
        // Filling the pane from the file must not count as an edit; otherwise the same check after
        // typing would prove nothing.
        EXPECT_FALSE(chart.doc.IsModified());
        TypeIntoPane(chart.pane, 1, CLVTGrid::colName, QStringLiteral("Height"));
        EXPECT_TRUE(chart.doc.IsModified());
        // A row inserted at 0 pushes the step S0 from (0,0) to (1,0), where the next block looks
        // it up.
        ASSERT_TRUE(chart.doc.InsertRow(0));
        ASSERT_TRUE(chart.doc.OnSaveDocument(ChartPath(dir)));
    }

    CLVTView ladderPane;  // outlives the ladder document, as a window's pane may
    // Turns null by itself when the ladder is deleted, so the end of its life can be tested
    // without touching a dead object.
    QPointer<CLDDoc> ladder;
    {
        ChartWithPane chart(env);
        ASSERT_TRUE(chart.doc.OnOpenDocument(ChartPath(dir)));
        ASSERT_GE(chart.doc.GetLVTList()->GetCount(), 1);
        EXPECT_EQ(chart.doc.GetLVTList()->GetAt(0)->GetValueName(), QStringLiteral("Height"));

        // An inner ladder's window shows a copy of the chart's variables, read-only, and follows
        // the chart's changes of them.
        const SFCElemPtr step = chart.doc.GetSFCMap()->At(tagCoordinate(1, 0));
        ASSERT_TRUE(step);
        ladder = new CLDDoc;
        ladder->AddView(&ladderPane);
        ladderPane.OnInitialUpdate();
        ladder->AttachInnerLadder(step->GetLDData(), CSFCDoc::GetLDHostKind(step->GetType()), &chart.doc);
        chart.doc.RegisterInnerLadder(step, ladder);
        ASSERT_TRUE(ladder->GetLVTList());
        // Equal counts but different list pointers: the ladder holds a list of its own, so the
        // chart's changes must be carried over to it.
        ASSERT_EQ(ladder->GetLVTList()->GetCount(), chart.doc.GetLVTList()->GetCount());
        EXPECT_NE(ladder->GetLVTList(), chart.doc.GetLVTList());
        EXPECT_EQ(ladderPane.GetGrid()->Grid().TextMatrix(1, CLVTGrid::colName), QStringLiteral("Height"));
        EXPECT_TRUE(ladderPane.Rules()->IsReadOnly());
        TypeIntoPane(chart.pane, 1, CLVTGrid::colName, QStringLiteral("Depth"));
        EXPECT_EQ(ladderPane.GetGrid()->Grid().TextMatrix(1, CLVTGrid::colName), QStringLiteral("Depth"));
    }
    // The ladder is deleted through a posted event, and no event loop runs in a test, so the
    // pending deletions have to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ladder.isNull());

    // A protected chart (its body kept as it came): its pane is read-only and no element dialog
    // changes it.
    QFile file(ChartPath(dir));
    // ReadWrite does not truncate: the 16 bytes written from offset 11 replace bytes 11 to 26, and
    // the rest stays as it was saved.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(11);
    file.write(QByteArray(16, char(1)));
    file.close();
    ChartWithPane locked(env);
    ASSERT_TRUE(locked.doc.OnOpenDocument(ChartPath(dir)));
    ASSERT_TRUE(locked.doc.IsReadOnly());
    EXPECT_TRUE(locked.pane.Rules()->IsReadOnly());
    // Accepts a dialog that opens instead of leaving it to wait for a user; the test then fails on
    // the list of dialogs, which must stay empty.
    CScopedModalRunner runner([](QDialog& d) {
        d.accept();
        return d.result();
    });
    for (std::uint32_t key : {0u, 32u, 64u})
        EXPECT_FALSE(g_EditSFCElement(locked.doc, key, nullptr));
    QString target;
    EXPECT_FALSE(g_AskSFCJumpTarget(locked.doc, nullptr, target));
    EXPECT_TRUE(runner.Dialogs().isEmpty());
    EXPECT_FALSE(locked.doc.IsModified());
}
