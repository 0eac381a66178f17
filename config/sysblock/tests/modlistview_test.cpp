// The module list view's wiring: pane drops in screen coordinates, dragging a module between
// slots with the mouse, the commands and their enabling, configuring a digital module. With
// QUILLET_SCREENSHOT_DIR set, pictures of the list (with a module being dragged) in Chinese and
// English.
#include "config/sysblock/modlistview.h"
#include "config/sysblock/tests/sheetscreens.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/testing/testpaths.h"
#include "resources/quillet_ids.h"
#include "resources/quillet_strings.h"
#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QResource>
#include <gtest/gtest.h>

namespace {
// Every pictured module kind, by name; analogue ones with four input channels.
class CViewModules : public ISpecModalQueryer {
public:
    BOOL GetModalInstructions(QString&, int) override { return FALSE; }
    // The tests create this object with new and never free it themselves, so its life ends here.
    // It must not be placed on the stack or used after this call.
    void Release() override { delete this; }
    BOOL GetModalInfo(const QString& name, int& type, int& identifier, int& value) override
    {
        // Derived from the layout, so both queries agree on which names exist. The value is the
        // channel count, 4 for analogue kinds and 0 for digital ones.
        tagSpecModalLayout l;
        if (!GetModalLayout(name, l))
            return FALSE;
        type = l.nType, identifier = l.nIdentifier, value = int(l.channels.size());
        return TRUE;
    }
    BOOL GetModalChannelInfo(const QString&, int&, int&, QList<WORD>&, QStringList&, QList<WORD>&, QStringList&) override
    {
        return FALSE;
    }
    BOOL GetModalRangeInfo(const QString&, int&, int&, int&) override { return FALSE; }
    BOOL GetModalLayout(const QString& name, tagSpecModalLayout& layout) override
    {
        // Each pair is identifier, then type. The map is built on the first call and shared by
        // later ones.
        static const std::map<QString, std::pair<int, int>> kinds = {
            {"NX-4AD", {4162, 0}},     {"NX-4DA", {9218, 1}},       {"NX-4TC", {16450, 3}},      {"NX-4PT", {20546, 4}},
            {"NX-8AD-I", {24704, 0}},  {"NX-8AD-V", {4224, 0}},     {"NX-8TC", {16512, 3}},      {"NX-0016ENR", {65, 255}},
            {"NX-0016ENT", {66, 255}}, {"NX-0808ENR", {2081, 255}}, {"NX-1600ENN", {4096, 255}},
        };
        const auto it = kinds.find(name);
        if (it == kinds.end())
            return FALSE;
        layout = {};
        layout.nIdentifier = it->second.first;
        layout.nType = it->second.second;
        // Type 255 marks the digital kinds, which keep an empty channel list. The others get four
        // channels whatever their name says, NX-8AD-I included.
        if (layout.nType != 255)
            for (int k = 0; k < 4; ++k)
                layout.channels.push_back({true, 2 + k, 10 + k, 40 + k});
        return TRUE;
    }
};

class ModListView : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
        // The view receives a new queryer and an empty map, so each test starts with free slots
        // and slot 0 selected.
        view.InitModel(new CViewModules, {}, QStringLiteral("NX40"));
        view.resize(view.sizeHint());
        view.show();
    }
    // The point is in canvas coordinates. Mouse takes it as it is, while pane drops need it mapped
    // to the screen first.
    QPoint SlotCenter(int slot) const { return view.Model()->SlotRect(slot).center(); }
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        // Qt reports the buttons still held after the event, so a release carries none, while a
        // press or a drag move carries the left one.
        QMouseEvent e(type, QPointF(at), QPointF(view.Canvas()->mapToGlobal(at)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
        // sendEvent delivers at once, so the model can be checked on the next line without running
        // the event loop.
        QApplication::sendEvent(view.Canvas(), &e);
    }
    // Asks the view as a menu or toolbar would: an update request for one command goes in, and the
    // enabled flag is read back.
    bool Enabled(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        view.OnUpdateCmdUI(ui);
        return ui.m_bEnabled;
    }
    CScopedScriptedPrompt prompt;
    // Declared after the prompt, so it is destroyed first and the prompt is still in place while
    // the view shuts down.
    CModListView view;
};
}  // namespace

TEST_F(ModListView, PaneDropsLandInTheSlotUnderThePointer)
{
    const QPoint slot3 = view.Canvas()->mapToGlobal(SlotCenter(3));
    EXPECT_TRUE(view.CanDropModule(QStringLiteral("NX-4AD"), slot3));
    EXPECT_TRUE(view.DropModule(QStringLiteral("NX-4AD"), slot3));
    // The same point is refused now because slot 3 has become occupied.
    EXPECT_FALSE(view.CanDropModule(QStringLiteral("NX-4AD"), slot3));
    // This point near the view's corner lies on no slot, so there is nowhere to put the module.
    EXPECT_FALSE(view.CanDropModule(QStringLiteral("NX-4AD"), view.mapToGlobal(QPoint(5, 5))));
    ASSERT_NE(view.Model()->SlotModule(3), nullptr);
    EXPECT_TRUE(view.InsertModule(QStringLiteral("NX-0016ENR")));
    // The drop into slot 3 left the selection at 0, and that slot is free, so the insert goes
    // there.
    EXPECT_EQ(view.Model()->GetSelected(), 0);
}

TEST_F(ModListView, DraggingMovesAModuleAndTheCommandsFollowTheSelection)
{
    ASSERT_TRUE(view.Model()->DropModule(QStringLiteral("NX-4TC"), 1));
    // A drag is press, move, release. The press picks up the module in slot 1, and after the
    // release over slot 4 it sits there, selected.
    Mouse(QEvent::MouseButtonPress, SlotCenter(1));
    Mouse(QEvent::MouseMove, SlotCenter(4));
    Mouse(QEvent::MouseButtonRelease, SlotCenter(4));
    EXPECT_TRUE(view.Model()->IsSlotEmpty(1));
    ASSERT_NE(view.Model()->SlotModule(4), nullptr);
    EXPECT_EQ(view.Model()->GetSelected(), 4);
    EXPECT_TRUE(Enabled(ID_MODULE_CONFIGURE));
    EXPECT_TRUE(Enabled(ID_EDIT_CLEAR));

    // An empty slot: configure and delete are off, delete all stays on.
    Mouse(QEvent::MouseButtonPress, SlotCenter(7));
    // Press and release on the same slot make a plain click, which selects without moving a
    // module.
    Mouse(QEvent::MouseButtonRelease, SlotCenter(7));
    EXPECT_EQ(view.Model()->GetSelected(), 7);
    EXPECT_FALSE(Enabled(ID_MODULE_CONFIGURE));
    EXPECT_FALSE(Enabled(ID_EDIT_CLEAR));
    EXPECT_TRUE(Enabled(ID_EDIT_CLEAR_ALL));

    // A digital module needs no configuration and says so.
    ASSERT_TRUE(view.Model()->DropModule(QStringLiteral("NX-0016ENR"), 7));
    // The click above left slot 7 selected, so the command acts on the digital module just dropped
    // there.
    view.OnCmdMsg(ID_MODULE_CONFIGURE);
    // Ids() covers the whole test, so this also shows that the drops, the drag and the click
    // raised no message.
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{63426});
    view.OnCmdMsg(ID_EDIT_CLEAR_ALL);
    // Delete all clears slot 4 as well as the selected slot 7.
    EXPECT_TRUE(view.Model()->Map().empty());
}

// The parameter is the language identifier: 2052 for Chinese, 1033 for English.
class ModListScreens : public ::testing::TestWithParam<int> {};

TEST_P(ModListScreens, ListWithModules)
{
    const int language = GetParam();
    QString why;
    const QString folder = sheetscreens::Prepare(language, why);
    // An empty folder name means no pictures are to be taken, and the test is skipped with the
    // reason given.
    if (folder.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString suffix = sheetscreens::Suffix(language);
    CModListView view;
    view.InitModel(new CViewModules, {}, QStringLiteral("NX40"));
    int slot = 0;
    // Seven modules go into slots 0 to 6, so slot 9 stays free as the target of the drag below.
    for (const char* n : {"NX-4AD", "NX-4DA", "NX-8AD-I", "NX-4TC", "NX-4PT", "NX-0808ENR", "NX-1600ENN"})
        view.Model()->DropModule(QString::fromLatin1(n), slot++);
    view.Model()->Select(2);
    view.resize(view.sizeHint());
    view.show();
    // Lets pending layout and paint events run before the picture is taken.
    QApplication::processEvents();
    EXPECT_TRUE(view.grab().save(folder + QStringLiteral("/modules-list") + suffix + QStringLiteral(".png")));
    // A module on its way from slot 1 to slot 9.
    const QPoint from = view.Model()->SlotRect(1).center();
    // The offset from the centre shows the dragged module between positions, not squarely on its
    // target.
    const QPoint to = view.Model()->SlotRect(9).center() + QPoint(-20, 12);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), QPointF(view.Canvas()->mapToGlobal(from)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.Canvas(), &press);
    // A move is caused by no button, so the held left button appears in the second button
    // argument. No release follows, which keeps the drag in progress while the picture is taken.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(view.Canvas()->mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view.Canvas(), &move);
    QApplication::processEvents();
    EXPECT_TRUE(view.grab().save(folder + QStringLiteral("/modules-dragging") + suffix + QStringLiteral(".png")));
}

// One run per language; the suffix in the file names keeps the two sets of pictures apart.
INSTANTIATE_TEST_SUITE_P(Languages, ModListScreens, ::testing::Values(2052, 1033));
