// The application instruction dialog as a user meets it: opened from the ladder's command, shown,
// its parameter grid whole in either language, and a name typed into its name box and taken
// with Enter.
#include "app/strovikapp.h"
#include "editors/ld/lddlgparts.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldinsdlg.h"
#include "editors/ld/ldview.h"
#include "editors/ld/tests/ldtestutil.h"
#include "extlib/gorlen/errorcenter.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/testing/testpaths.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_ids.h"
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResource>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A ladder of the NX20 model shown in its view, in the language given.
struct InsFixture {
    CStrovikApp app;
    CScopedScriptedPrompt prompt;
    CLDDoc doc;
    CLDView* view = new CLDView;
    int language;
    explicit InsFixture(int lang = 2052) : language(lang)
    {
        g_SetProgramFolder(g_TestBinDir());
        ldtest::UseLanguage(2052);
        if (language == 1033) {
            EXPECT_TRUE(QResource::registerResource(g_TestBinPath(QStringLiteral("languages.rcc"))));
            g_SetStringLanguage(QStringLiteral("quillet"), 1033);
        }
        EXPECT_TRUE(app.CreateModelQueryers(g_fGetConfigPath() + QStringLiteral("/NX20.so")));
        view->SetDocument(&doc);
        view->resize(900, 600);
        view->OnInitialUpdate();
        view->show();
        QApplication::processEvents();
    }
    ~InsFixture()
    {
        delete view;
        g_SetStringTables({}, {});
        if (language == 1033)
            QResource::unregisterResource(g_TestBinPath(QStringLiteral("languages.rcc")));
    }
    QString Dump() const { return ldtest::Dump(*doc.GetLDData()); }
};

// Typing on a cell of the grid: the first key opens its editor, the rest goes there, Enter ends it.
void TypeIntoCell(QWidget* grid, const QString& text)
{
    QTest::keyClick(grid, text[0].toLatin1());
    QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

int OutputMessages()
{
    int n = 0;
    for (int page = emPageComm; page <= emPageFind; ++page)
        n += CErrorCenter::Instance()->GetPageCount(page);
    return n;
}

}  // namespace

// At the size the dialog opens with, every column title of the parameter grid is whole and the
// grid needs no sideways scrolling: the remarks column is in view, in Chinese and in English.
TEST(LDInsDialogShown, TheParameterGridFitsTheDialogInEitherLanguage)
{
    for (int language : {2052, 1033}) {
        InsFixture f(language);
        ldtest::Load(*f.doc.GetLDData(), QStringLiteral("X0"));
        f.view->SetCursorCell(tagCoordinate(0, 1), TRUE);
        bool seen = false;
        CScopedModalRunner runner([&](QDialog& d) {
            auto& dlg = dynamic_cast<CLDInsDlg&>(d);
            dlg.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
            QTest::mouseClick(dlg.NameCombo()->lineEdit(), Qt::LeftButton);
            QTest::keyClicks(dlg.NameCombo()->lineEdit(), QStringLiteral("MOV"));
            QTest::keyClick(dlg.NameCombo()->lineEdit(), Qt::Key_Return);
            QApplication::processEvents();
            CLDValueGrid* grid = dlg.Grid();
            EXPECT_EQ(grid->rowCount(), 2) << language;
            EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0) << language << ": the grid is wider than its window";
            int right = 0;
            for (int c = 0; c < grid->columnCount(); ++c) {
                EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->sectionSizeHint(c))
                    << language << " " << grid->horizontalHeaderItem(c)->text().toStdString();
                right = std::max(right, grid->columnViewportPosition(c) + grid->columnWidth(c));
            }
            EXPECT_LE(right, grid->viewport()->width()) << language << ": the remarks are in view";
            seen = true;
            return int(QDialog::Rejected);
        });
        f.view->OnCmdMsg(ID_LD_APP_INSTRUCTION);
        EXPECT_TRUE(seen);
    }
}

// A name typed into the name box and Enter: the name is chosen, its parameters shown and the
// first value waits for typing; the dialog stays open, nothing reaches the ladder or the output
// pane. The values typed next and OK write the instruction.
TEST(LDInsDialogShown, EnterInTheNameBoxChoosesTheNameAndLeavesTheDialogOpen)
{
    InsFixture f;
    ldtest::Load(*f.doc.GetLDData(), QStringLiteral("X0"));
    f.view->SetCursorCell(tagCoordinate(0, 1), TRUE);
    const int messagesBefore = OutputMessages();
    CScopedModalRunner runner([&](QDialog& d) {
        auto& dlg = dynamic_cast<CLDInsDlg&>(d);
        dlg.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        dlg.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
        // The keys go where a user's keys go after the click: to the widget with the keyboard.
        QTest::mouseClick(dlg.NameCombo()->lineEdit(), Qt::LeftButton);
        QWidget* name = QApplication::focusWidget();
        if (!name) {
            ADD_FAILURE() << "nothing has the keyboard after the click on the name box";
            return int(QDialog::Rejected);
        }
        QTest::keyClicks(name, QStringLiteral("mov"));
        QTest::keyClick(name, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_TRUE(dlg.isVisible()) << "Enter in the name box is no OK";
        EXPECT_EQ(dlg.result(), int(QDialog::Rejected));
        EXPECT_EQ(dlg.NameCombo()->currentText(), "MOV");
        EXPECT_EQ(dlg.Model().SelectedName(), "MOV");
        EXPECT_EQ(dlg.Grid()->rowCount(), 2);
        EXPECT_NE(dlg.DescriptionLabel()->text(), "");
        EXPECT_TRUE(dlg.Grid()->hasFocus());
        EXPECT_EQ(dlg.Grid()->currentRow(), 0);
        EXPECT_EQ(dlg.Grid()->currentColumn(), CLDInsModel::nValueColumn);
        EXPECT_EQ(OutputMessages(), messagesBefore) << "no message in the output pane";
        EXPECT_EQ(f.Dump(), "X0") << "nothing reaches the ladder";
        // The first value typed where the cursor waits, the second below it, then OK.
        TypeIntoCell(dlg.Grid(), QStringLiteral("K10"));
        QTest::keyClick(dlg.Grid(), Qt::Key_Down);
        TypeIntoCell(dlg.Grid(), QStringLiteral("D0"));
        EXPECT_TRUE(dlg.isVisible());
        QTest::mouseClick(dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        return dlg.result();
    });
    f.view->OnCmdMsg(ID_LD_APP_INSTRUCTION);
    EXPECT_EQ(f.Dump(), "X0 [MOV_K10_D0]");
    EXPECT_EQ(OutputMessages(), messagesBefore);
    // A name that no entry begins with is refused where it was typed.
    CScopedModalRunner unknown([&](QDialog& d) {
        auto& dlg = dynamic_cast<CLDInsDlg&>(d);
        dlg.show();
        dlg.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
        QTest::mouseClick(dlg.NameCombo()->lineEdit(), Qt::LeftButton);
        QWidget* name = QApplication::focusWidget();
        QTest::keyClicks(name, QStringLiteral("QQQ"));
        QTest::keyClick(name, Qt::Key_Return);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(f.prompt->Ids(), std::vector<UINT>{65034});
        EXPECT_TRUE(f.prompt->Records().front().text.contains(QStringLiteral("QQQ")));
        return int(QDialog::Rejected);
    });
    f.view->OnCmdMsg(ID_LD_APP_INSTRUCTION);
}
