// The element dialogs and the chart window's variable pane rendered offscreen in Chinese and, when
// the build's language bundle is there, in English. With QUILLET_SCREENSHOT_DIR set the pictures
// are written there (docs/screenshots); with QT_SCALE_FACTOR=2 their names end in "-200".
#include "app/strovikapp.h"
#include "editors/sfc/sfcdlg.h"
#include "editors/sfc/sfcdocs.h"
#include "extlib/gorlen/lvtlist.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/paths.h"
#include "platform/core/strings.h"
#include "platform/testing/testpaths.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_strings.h"
#include "tables/lvtgrid.h"
#include "tables/tabledocs.h"
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QResource>
#include <QSplitter>
#include <gtest/gtest.h>

namespace {

// Backs the document with real hardware and instruction queryers loaded from a library, and holds
// both until the destructor releases them. The remaining overrides are inert: no symbols, no
// palette names, and messages are dropped.
class CShotEnv : public ISFCDocEnv {
public:
    CShotEnv()
    {
        // Set before g_fGetConfigPath is asked for the library's path; the destructor resets the
        // folder to an empty string so later tests don't inherit it.
        g_SetProgramFolder(g_TestBinDir());
        IQueryerCreater creater;
        creater.CreateGCMQueryer(g_fGetConfigPath() + QStringLiteral("/NX40.so"), hw, ins);
    }
    ~CShotEnv() override
    {
        g_SetProgramFolder(QString());
        // Both pointers start null, so a creation that delivered nothing leaves nothing to
        // release.
        if (hw)
            hw->Release();
        if (ins)
            ins->Release();
    }
    IHardwareQueryer* hw = nullptr;
    IInstructionQueryer* ins = nullptr;
    bool ShowSymbol() const override { return false; }
    QString OtherForm(const QString&, bool) const override { return {}; }
    const ISymbolSource* Symbols() const override { return nullptr; }
    IHardwareQueryer* Hardware() const override { return hw; }
    void Message(const QString&) override {}
    QStringList PaletteNames() const override { return {}; }
};

// Pending events are processed first so that outstanding layout and paint work is in the picture.
// Without an output folder nothing is written, but the events are still handled.
void SaveShot(QWidget& w, const QString& name)
{
    QApplication::processEvents();
    const QString dir = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2") ? QStringLiteral("-200") : QString();
    if (!dir.isEmpty())
        w.grab().save(QDir(dir).filePath(name + scale + QStringLiteral(".png")));
}

SFCElemPtr ShotElem(int type, std::uint32_t row, std::uint32_t col, const QString& text, const QString& comment = {})
{
    const tagCoordinate cell(row, col);
    SFCElemPtr e = CSFCElemBase::CreateElem(type, &cell, &text);
    e->SetComment(comment);
    return e;
}

}  // namespace

TEST(SFCDialogPictures, DialogsAndPane)
{
    quillet_InitStringResources();
    // registerResource returns false when the bundle can't be loaded; the 1033 pass is then
    // skipped instead of failing.
    const bool english = QResource::registerResource(g_TestBinPath(QStringLiteral("languages.rcc")));
    for (int language : {2052, 1033}) {
        if (language == 1033 && !english)
            continue;
        CStrovikApp app;
        g_SetStringLanguage(QStringLiteral("quillet"), language);
        const QString suffix = language == 2052 ? QStringLiteral("-zh") : QStringLiteral("-en");
        const bool zh = language == 2052;
        // Declared before doc, which keeps a pointer to it: locals are destroyed in reverse order,
        // so the document goes first.
        CShotEnv env;
        CSFCDoc doc;
        doc.SetEnvironment(&env);
        // One column of five cells; the dialogs below are opened on row 2 (S20) and row 3 (the
        // transition).
        CSFCElemList list{ShotElem(0, 0, 0, QStringLiteral("S0"), zh ? QString::fromUtf8("待机") : QStringLiteral("Idle")),
                          ShotElem(3, 1, 0, QString(), zh ? QString::fromUtf8("启动按钮") : QStringLiteral("Start pressed")),
                          ShotElem(1, 2, 0, QStringLiteral("S20"), zh ? QString::fromUtf8("加料") : QStringLiteral("Filling")),
                          ShotElem(3, 3, 0, QString(), zh ? QString::fromUtf8("液位高") : QStringLiteral("Level high")),
                          ShotElem(4, 4, 0, QStringLiteral("S0"))};
        doc.PlaceElements(&list);

        // The step dialog as the properties of S20 open it.
        CScopedModalRunner runner([&](QDialog& d) {
            d.show();
            if (auto* input = qobject_cast<CSFCInputDlg*>(&d)) {
                EXPECT_EQ(input->StepField()->text(), QStringLiteral("S20"));
                SaveShot(d, QStringLiteral("sfc-dlg-step") + suffix);
            } else if (auto* trans = qobject_cast<CSFCTransDlg*>(&d)) {
                EXPECT_FALSE(trans->DescriptionField()->toPlainText().isEmpty());
                SaveShot(d, QStringLiteral("sfc-dlg-transition") + suffix);
            }
            // Rejecting makes each g_EditSFCElement call below return false, as if the user had
            // cancelled.
            return int(QDialog::Rejected);
        });
        EXPECT_FALSE(g_EditSFCElement(doc, CSFCElemBase::GetItemKeyByCoordinate(tagCoordinate(2, 0)), nullptr));
        EXPECT_FALSE(g_EditSFCElement(doc, CSFCElemBase::GetItemKeyByCoordinate(tagCoordinate(3, 0)), nullptr));
        // Needed besides the checks in the callback, which would pass silently if neither cast
        // matched or no dialog opened.
        EXPECT_EQ(runner.Dialogs(), (QStringList{"CSFCInputDlg", "CSFCTransDlg"}));

        // The chart window: its local variables above the chart.
        CLVTList* vars = doc.GetLVTList();
        ASSERT_TRUE(vars);
        // Name, data type and comment. The third column is used in the Chinese pass only; in
        // English the comments stay empty.
        const char* rows[][3] = {{"FillTime", "INT", "加料时间"}, {"Level", "REAL", "液位"}, {"Done", "BOOL", ""}};
        for (const auto& r : rows) {
            vars->AddElemToEnd(1);
            CLVTItem* item = vars->GetAt(vars->GetCount() - 1);
            item->SetValueName(QString::fromLatin1(r[0]));
            item->SetDataTypeStr(QString::fromLatin1(r[1]));
            item->SetComment(zh ? QString::fromUtf8(r[2]) : QString());
        }
        // Runs after the loop, when all three variables have their data type.
        vars->ReAssignAddress(0, env.hw, 0);
        QSplitter window(Qt::Vertical);
        // Created without a parent; addWidget hands both to the splitter, which deletes them with
        // itself.
        auto* pane = new CLVTView;
        auto* view = new CSFCView;
        doc.AddView(pane);
        doc.AddView(view);
        window.addWidget(pane);
        window.addWidget(view);
        window.resize(640, 420);
        pane->OnInitialUpdate();
        view->OnInitialUpdate();
        // The pane needs its list before FillGrid can show the three variables.
        pane->SetLVTList(vars);
        pane->FillGrid();
        window.setSizes({110, 310});
        window.show();
        pane->GetGrid()->SyncLayout();
        // Grid row 1 holds the first variable, so row 0 is not a variable row.
        EXPECT_EQ(pane->GetGrid()->Grid().TextMatrix(1, CLVTGrid::colName), QStringLiteral("FillTime"));
        SaveShot(window, QStringLiteral("sfc-dlg-locals") + suffix);
        // The splitter is destroyed before doc, so the views are taken out while they still exist;
        // otherwise the document would keep pointers to deleted widgets.
        doc.RemoveView(pane);
        doc.RemoveView(view);
    }
    // The string language is global and would otherwise stay 1033 after an English pass.
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
}
