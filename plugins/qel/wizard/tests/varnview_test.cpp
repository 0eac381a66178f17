// The wizard window over its model: the tree and the sheets follow the stations, both monitoring
// entries open their pages, the grid pages edit the record; and its pictures.
#include "plugins/qel/wizard/varnview.h"

#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include "plugins/qel/core/qelstrings.h"
#include "plugins/qel/wizard/cfgsheet.h"
#include "qelpictures.h"
#include "varnfakes.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTableWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qel {
namespace {

TEST(VarnView, TreeSheetsAndMonitoringEntries)
{
    CScopedScriptedPrompt prompt;
    CVarnViewFixture f;
    CVarnView view(f.link, nullptr, f.host);
    QTreeWidget* tree = view.Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), g_QelString(57711));
    QTreeWidgetItem* station = tree->topLevelItem(0)->child(0);
    ASSERT_NE(station, nullptr);
    EXPECT_EQ(station->text(0), g_QelString(57706).arg(1));
    EXPECT_EQ(station->childCount(), 5);
    QTreeWidgetItem* monitor = tree->topLevelItem(1)->child(0);
    EXPECT_TRUE(monitor->flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(monitor->child(0)->flags() & Qt::ItemIsEnabled);  // the diagram
    EXPECT_TRUE(monitor->child(1)->flags() & Qt::ItemIsEnabled);  // the curve

    view.SelectPage(emPageChannel);
    EXPECT_EQ(view.Sheet()->currentIndex(), 1);
    QTableWidget* grid = view.Sheet()->GridPage(1)->Grid();
    EXPECT_EQ(grid->columnCount(), 5);  // labels and CH1-CH4
    EXPECT_EQ(grid->horizontalHeaderItem(4)->text(), "CH4");

    // A filter value out of range keeps the editor and the page.
    view.Sheet()->GridPage(1)->OpenCell(0, 2);
    auto* editor = grid->viewport()->findChild<QLineEdit*>("editor");
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->isHidden());
    editor->setText("101");
    emit editor->editingFinished();
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{57798});
    EXPECT_FALSE(view.Sheet()->KillActive());
    editor->setText("7");
    emit editor->editingFinished();
    EXPECT_EQ(view.Model().Current()->filter[1], 7);
    EXPECT_EQ(grid->item(0, 2)->text(), "7");
    EXPECT_TRUE(view.Sheet()->KillActive());
}

TEST(VarnView, TheProgressNamesTheStationItTransfers)
{
    CScopedScriptedPrompt prompt;
    CVarnViewFixture f;
    QStringList groups;
    f.host.runProgress = [&](CProgressModel& p) {
        groups << p.Group();
        return 0;
    };
    CVarnView view(f.link, nullptr, f.host);
    ASSERT_TRUE(view.Model().AddStation(4, 2));
    QTreeWidget* tree = view.Tree();
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 2);
    // Station 2 chosen in the tree, on its station item and on one of its pages (the tree is
    // built anew after each transfer).
    for (int page : {-1, 2}) {
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        QTreeWidgetItem* station = tree->topLevelItem(0)->child(1);
        tree->setCurrentItem(page < 0 ? station : station->child(page));
        ASSERT_EQ(view.Model().Current()->nStation, 2);
        groups.clear();
        view.Model().Command(ID_VARN_DOWNLOAD);
        view.Model().Command(ID_VARN_UPLOAD);
        EXPECT_EQ(groups, (QStringList{g_QelString(57783).arg(2), g_QelString(57784).arg(2)}));
    }
}

// The pictures: every configuration page, the add-module dialog, the progress and the tip, as
// qel-<name>-<language>[-200].png.
TEST(VarnView, Pictures)
{
    CScopedScriptedPrompt prompt;
    const bool taken = g_TakeQelPictures([&](const QelPictureSaver& save) {
        CVarnViewFixture f;
        CVarnView view(f.link, nullptr, f.host);
        ASSERT_TRUE(view.Model().AddStation(8, 2));
        CVarnConfigData* r = view.Model().Current();
        r->inputType = {3, 3, 1, 14, 26, 0, 3, 3};
        r->sv = {1500, 1800, 900, 2000, 600, 0, 1200, 1250};
        r->d1 = {12000, 12000, 2000, 12000, 1500, 12000, 12000, 12000};  // D1 follows the input type
        r->alarmMode = {1, 3, 0, 0};
        view.Model().SetCurrent(nullptr);
        view.Model().SetCurrent(r);
        view.show();
        const char* pages[] = {"control", "channel", "multistage", "alarm", "save"};
        for (int p = emPageControl; p <= emPageSave; ++p) {
            view.SelectPage(VarnPage(p));
            if (p == emPageChannel)
                view.Sheet()->GridPage(1)->OpenCell(2, 3);
            save(view, QStringLiteral("wizard-%1").arg(QString::fromLatin1(pages[p])));
        }
        CScopedModalRunner runner([&](QDialog& d) {
            d.show();
            if (d.objectName() == QLatin1String("CVARNModuleAdd")) {
                save(d, QStringLiteral("add-module"));
            } else if (d.objectName() == QLatin1String("CProgressDlg")) {
                for (int i = 0; i < 3; ++i)
                    view.Model().Progress().Step();
                save(d, QStringLiteral("progress"));
            } else if (d.objectName() == QLatin1String("CTipDialog")) {
                save(d, QStringLiteral("tip"));
            }
            return int(QDialog::Rejected);
        });
        view.Model().Command(ID_VARN_ADD);
        view.Model().Command(ID_VARN_UPLOAD);
        view.ShowConnectionDiagram();
    });
    if (!taken)
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
}

}  // namespace
}  // namespace qel
