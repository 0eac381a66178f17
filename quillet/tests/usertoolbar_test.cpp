// A toolbar of the user's own in the real program: made in View > Toolbars > Customize with the
// symbolic-addressing button, which no menu offers, and that button switching the open ladder's
// operands between addresses and the global variables' names.
#include "editors/ld/lddoc.h"
#include "editors/ld/ldview.h"
#include "extlib/gorlen/projtables.h"
#include "mainframe/customizedlg.h"
#include "quillet/tests/projectfixture.h"
#include <QToolBar>
#include <QToolButton>

using namespace quillettest;

namespace {
int CategoryOf(const std::vector<tagCommandCategory>& categories, UINT command)
{
    for (size_t i = 0; i < categories.size(); ++i)
        if (categories[i].commands.contains(command))
            return int(i);
    return -1;
}

struct UserToolbar : ProjectFixture {};
}  // namespace

TEST_F(UserToolbar, ItsSymbolicAddressingButtonSwitchesTheLadder)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp main = Record(emFileLD, emPOUMain);
    Write(main, {"LD X0", "MOV K5 D0", "END"});
    CGVTItem speed;
    speed.SetName(QStringLiteral("speed"));
    speed.SetAddress(QStringLiteral("D0"));
    speed.SetDataType(2 | 4);
    app->GetDataManageCenter()->GetGVTList()->Add(speed);
    frame->resize(1280, 800);
    frame->show();
    ASSERT_TRUE(app->OpenProjectFile(main.nID));
    auto* view = qobject_cast<CLDView*>(frame->GetActiveView());
    ASSERT_TRUE(view);
    CLDDoc* doc = view->GetLDDoc();
    auto mov = [&doc] { return LadderInstruction(*doc->GetLDData(), QStringLiteral("MOV")); };
    ASSERT_EQ(mov(), QStringLiteral("MOV K5 D0"));

    const int category = CategoryOf(frame->CommandCategories(), ID_VIEW_SYMBOL);
    ASSERT_GE(category, 0);
    CScopedModalRunner runner([&](QDialog& d) {
        if (auto* name = qobject_cast<CToolbarNameDlg*>(&d)) {
            name->SetName(QStringLiteral("符号"));
            return int(QDialog::Accepted);
        }
        auto* dlg = qobject_cast<CCustomizeDlg*>(&d);
        if (!dlg)
            return int(QDialog::Rejected);
        dlg->OnNewToolbar();
        dlg->SelectCategory(category);
        EXPECT_TRUE(dlg->SelectCommand(ID_VIEW_SYMBOL));
        dlg->OnAddCommand();
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(frame->Router().Route(ID_VIEW_CUSTOMIZE));
    QToolBar* bar = frame->GetToolBar(59432);
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    ASSERT_EQ(bar->actions().size(), 1);
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(bar->actions().first()));
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->isEnabled());

    // A click shows the global variable's name in the ladder, a second one the address again.
    button->click();
    EXPECT_EQ(mov(), QStringLiteral("MOV K5 speed"));
    EXPECT_EQ(CResourceCenter::Instance()->GetInt("bShowSymbol"), 1);
    button->click();
    EXPECT_EQ(mov(), QStringLiteral("MOV K5 D0"));
    EXPECT_EQ(CResourceCenter::Instance()->GetInt("bShowSymbol"), 0);

    // Written while the names show (an edit saved then), opened again after a start of the
    // program: the ladder shows the addresses, as the button says, and the first click switches.
    button->click();
    ASSERT_EQ(mov(), QStringLiteral("MOV K5 speed"));
    ASSERT_TRUE(doc->OnSaveDocument(main.strPath));
    doc->OnCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frame->ApplyDisplayAndLinkSettings();
    ASSERT_EQ(CResourceCenter::Instance()->GetInt("bShowSymbol"), 0);
    ASSERT_TRUE(app->OpenProjectFile(main.nID));
    view = qobject_cast<CLDView*>(frame->GetActiveView());
    ASSERT_TRUE(view);
    doc = view->GetLDDoc();
    EXPECT_EQ(mov(), QStringLiteral("MOV K5 D0"));
    EXPECT_FALSE(doc->IsModified());
    button->click();
    EXPECT_EQ(mov(), QStringLiteral("MOV K5 speed"));
}
