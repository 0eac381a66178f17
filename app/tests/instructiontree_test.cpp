#include "app/panes/instructionbar.h"
#include "app/panes/instructiontree.h"
#include "app/mdidocbase.h"
#include "app/panes/projecttreeview.h"
#include "app/tests/panetestutil.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/paths.h"
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>
#include "platform/testing/testpaths.h"

namespace {

// An instruction description of three ladder categories (one with nothing in it) and one SFC category.
class CFakeInstructions : public IInstructionQueryer {
public:
    BOOL GetAllILOperand(QStringList&) override { return FALSE; }
    BOOL QueryNodeList(const QString& xpath, int type, QStringList& names, int flag, QList<WORD>& codes, int) override
    {
        flags << flag;
        if (xpath.contains(QLatin1String("SFC"))) {
            names = {"初始步进符", "普通步进符", "梯形图块", "转移符", "跳转符", "重置符"};
            codes = {0, 1, 2, 3, 4, 5};
            return TRUE;
        }
        if (type == 0) {
            names = {"LD (常开触点)", "LD20 (比较触点)", "MPS (进栈)", "OUT"};
            codes = {0, 2, 9999, 4};
            return TRUE;
        }
        if (type == 1) {
            names = {"OUT (线圈)"};
            codes = {4};
            return TRUE;
        }
        if (type == 10)
            return TRUE;   // a category the model has nothing of
        return FALSE;
    }
    BOOL QueryInstructionList(const QString& xpath, QStringList& ids, QStringList& captions) override
    {
        if (xpath.contains(QLatin1String("SFC"))) {
            ids = {"2"};
            captions = {"SFC元素"};
        } else {
            ids = {"0", "1", "10"};
            captions = {"触点指令", "线圈指令", "运动控制"};
        }
        return TRUE;
    }
    BOOL GetFunctionCaption(const QString&, int, QString&) override { return FALSE; }
    BOOL GetInstructionInfo(tagInstructionInfo&) override { return FALSE; }
    BOOL GetInstructionComment(const QString&, QString&) override { return FALSE; }
    BOOL CheckInstruction(const QString&, int&) override { return FALSE; }
    BOOL GetOperandTypes(const QString&, QList<DWORD>&, QList<DWORD>&) override { return FALSE; }
    BOOL GetOperandTypesEx(const QString&, QList<DWORD>&, QList<DWORD>&, QList<DWORD>*) override { return FALSE; }
    BOOL GetOperandTexts(const QString&, QStringList&, QStringList&) override { return FALSE; }
    BOOL GetOperandFlags(const QString&, QList<DWORD>&) override { return FALSE; }
    BOOL GetOperandKnLimits(const QString&, int, int&, int&, DWORD&) override { return FALSE; }
    DWORD GetElemTypeCode(const QString&) override { return 0; }
    BOOL GetInstructionNames(QStringList&) override { return FALSE; }
    void Release() override {}
    QList<int> flags;
};

class CFakeModules : public ISpecModalQueryer {
public:
    explicit CFakeModules(QString names) : m_names(std::move(names)) {}
    BOOL GetModalInstructions(QString& names, int kind) override
    {
        EXPECT_EQ(kind, 2);
        names = m_names;
        return TRUE;
    }
    void Release() override { ++released; }
    BOOL GetModalInfo(const QString&, int&, int&, int&) override { return FALSE; }
    BOOL GetModalChannelInfo(const QString&, int&, int&, QList<WORD>&, QStringList&, QList<WORD>&, QStringList&) override
    {
        return FALSE;
    }
    BOOL GetModalRangeInfo(const QString&, int&, int&, int&) override { return FALSE; }
    BOOL GetModalLayout(const QString&, tagSpecModalLayout&) override { return FALSE; }
    int released = 0;

private:
    QString m_names;
};

// The active document: records what reaches its instruction operations.
class CRecordingDoc : public CMDIDocBase {
public:
    BOOL InsertInstruction(const QString& name) override
    {
        calls << "insert " + name;
        return TRUE;
    }
    BOOL CanDropInstruction(const QString& name, int x, int y) override
    {
        calls << QStringLiteral("over %1 %2,%3").arg(name).arg(x).arg(y);
        return x < 100;
    }
    void DropInstruction(const QString& name, int x, int y) override
    {
        calls << QStringLiteral("drop %1 %2,%3").arg(name).arg(x).arg(y);
    }
    QStringList calls;
};

QStringList Children(const CTreeCtrlEx& t, HTREEITEM parent)
{
    QStringList out;
    for (HTREEITEM h : t.GetChildren(parent))
        out << t.GetItemText(h);
    return out;
}

QList<int> Images(const CTreeCtrlEx& t, HTREEITEM parent)
{
    QList<int> out;
    for (HTREEITEM h : t.GetChildren(parent))
        out << t.GetItemImage(h);
    return out;
}

// The fixture is the tree's host: the queryers, the active document, focus and help.
class InstructionTree : public ::testing::Test, public IInstructionTreeHost {
protected:
    void SetUp() override { panetest::LoadChineseStrings(); }
    void TearDown() override { g_SetStringTables({}, {}); }
    IInstructionQueryer* InstructionQueryer() override { return queryer; }
    QString ModelName() override { return QStringLiteral("NX20"); }
    ISpecModalQueryer* CreateSpecModalQueryer() override { return modules.get(); }
    CMDIDocBase* ActiveDocument() override { return &doc; }
    void FocusActiveChild() override { ++focused; }
    void ShowHelpKeyword(const QString& k) override { help << k; }

    CFakeInstructions fake;
    IInstructionQueryer* queryer = &fake;
    std::unique_ptr<CFakeModules> modules;
    CRecordingDoc doc;
    int focused = 0;
    QStringList help;
};

TEST_F(InstructionTree, FilledPerEditorKind)
{
    CInstructionTreeCtrl t(*this);
    EXPECT_EQ(t.Fill(emTreeLD), 316);
    // A category with nothing in it is left out.
    ASSERT_EQ(Children(t, nullptr), (QStringList{"触点指令", "线圈指令"}));
    HTREEITEM contacts = t.GetRootItem();
    // 9999 leaves MPS off the ladder tree; names are shown in display form; images are picture + 1.
    EXPECT_EQ(Children(t, contacts), (QStringList{"LD (常开触点)", "LD>= (比较触点)", "OUT"}));
    EXPECT_EQ(Images(t, contacts), (QList<int>{1, 3, 5}));
    EXPECT_EQ(fake.flags.first(), 1);

    fake.flags.clear();
    EXPECT_EQ(t.Fill(emTreeIL), 435);
    EXPECT_EQ(Children(t, t.GetRootItem()), (QStringList{"LD (常开触点)", "LD>= (比较触点)", "MPS (进栈)", "OUT"}));
    EXPECT_EQ(Images(t, t.GetRootItem()), (QList<int>{1, 1, 1, 1}));
    EXPECT_EQ(fake.flags.first(), 0);

    EXPECT_EQ(t.Fill(emTreeSFC), 433);
    EXPECT_EQ(Children(t, nullptr), QStringList{"SFC元素"});
    EXPECT_EQ(Images(t, t.GetRootItem()), (QList<int>{1, 2, 3, 4, 5, 6}));

    EXPECT_EQ(t.Fill(emTreeNone), 0);
    EXPECT_EQ(t.GetCount(), 0);
    queryer = nullptr;   // no bound model
    t.Fill(emTreeLD);
    EXPECT_EQ(t.GetCount(), 0);
}

TEST_F(InstructionTree, ModuleTreeSplitsTheNames)
{
    const std::pair<QString, QStringList> cases[] = {
        {"AD4|DA2", {"AD4", "DA2"}},
        {"AD4|DA2|", {"AD4", "DA2"}},
        {"AD4||DA2", {"AD4", "", "DA2"}},
        {"", {}},
    };
    for (const auto& [names, children] : cases) {
        SCOPED_TRACE(names.toStdString());
        modules = std::make_unique<CFakeModules>(names);
        CInstructionTreeCtrl t(*this);
        EXPECT_EQ(t.Fill(emTreeModules), 457);
        EXPECT_EQ(Children(t, nullptr), QStringList{"NX20"});
        EXPECT_EQ(Children(t, t.GetRootItem()), children);
        EXPECT_TRUE(t.IsExpanded(t.GetRootItem()));
        EXPECT_EQ(modules->released, 1);
    }
    modules.reset();   // the queryer cannot be created: the root alone
    CInstructionTreeCtrl t(*this);
    t.Fill(emTreeModules);
    EXPECT_EQ(t.GetCount(), 1);
}

TEST_F(InstructionTree, InsertDragAndDropReachTheActiveDocument)
{
    CInstructionTreeCtrl t(*this);
    t.Fill(emTreeLD);
    HTREEITEM contacts = t.GetRootItem();
    HTREEITEM cmp = t.GetChildren(contacts)[1];

    t.SelectItem(cmp);
    EXPECT_TRUE(t.DoubleClick());
    EXPECT_EQ(doc.calls, QStringList{"insert LD>="});
    EXPECT_EQ(focused, 1);
    t.SelectItem(contacts);   // a category inserts nothing
    EXPECT_FALSE(t.DoubleClick());
    EXPECT_EQ(focused, 1);

    doc.calls.clear();
    EXPECT_FALSE(t.BeginDrag(contacts));
    EXPECT_TRUE(t.BeginDrag(cmp));
    EXPECT_EQ(t.GetDropHilightItem(), cmp);
    EXPECT_TRUE(t.DragMove(40, 50));
    EXPECT_FALSE(t.DragMove(140, 50));
    t.Drop(60, 70);
    EXPECT_FALSE(t.IsDragging());
    EXPECT_EQ(doc.calls, (QStringList{"over LD>= 40,50", "over LD>= 140,50", "drop LD>= 60,70"}));
    t.Drop(1, 1);   // no drag any more: nothing
    EXPECT_EQ(doc.calls.size(), 3);
}

TEST_F(InstructionTree, KeysWrapToggleAndInsert)
{
    CInstructionTreeCtrl t(*this);
    t.Fill(emTreeLD);
    HTREEITEM contacts = t.GetRootItem();
    HTREEITEM coils = t.GetNextSiblingItem(contacts);
    EXPECT_FALSE(t.HandleKey(CInstructionTreeCtrl::KeyDown)) << "no selection: keys go the usual way";

    t.SelectItem(contacts);
    EXPECT_TRUE(t.HandleKey(CInstructionTreeCtrl::KeyEnter));
    EXPECT_TRUE(t.IsExpanded(contacts));
    t.HandleKey(CInstructionTreeCtrl::KeyUp);   // first visible → last visible
    EXPECT_EQ(t.GetSelectedItem(), coils);
    t.HandleKey(CInstructionTreeCtrl::KeyDown);  // last → first
    EXPECT_EQ(t.GetSelectedItem(), contacts);
    t.HandleKey(CInstructionTreeCtrl::KeyDown);
    EXPECT_EQ(t.GetItemText(t.GetSelectedItem()), QStringLiteral("LD (常开触点)"));
    EXPECT_EQ(t.GetDropHilightItem(), t.GetSelectedItem());
    t.HandleKey(CInstructionTreeCtrl::KeyEnter);
    EXPECT_EQ(doc.calls, QStringList{"insert LD"});
    EXPECT_TRUE(t.ShowHelp());
    EXPECT_EQ(help, QStringList{"LD"});

    t.SelectItem(contacts);
    t.HandleKey(CInstructionTreeCtrl::KeyEnter);
    EXPECT_FALSE(t.IsExpanded(contacts));
    t.ShowHelp();
    EXPECT_EQ(help.last(), QStringLiteral("触点指令")) << "a category's keyword is its whole text";
}

TEST_F(InstructionTree, PaneCaptionAndKind)
{
    CInstructionBar bar(nullptr, this);
    EXPECT_EQ(bar.windowTitle(), QStringLiteral("指令树"));
    bar.ShowInstructions(emTreeLD);
    EXPECT_EQ(bar.GetTreeKind(), emTreeLD);
    EXPECT_EQ(bar.GetView()->topLevelItemCount(), 2);
    modules = std::make_unique<CFakeModules>(QStringLiteral("AD4"));
    bar.ShowInstructions(emTreeModules);
    EXPECT_EQ(bar.windowTitle(), QStringLiteral("模块树"));
    bar.ClearTree();
    EXPECT_EQ(bar.GetTreeKind(), 0);
    EXPECT_EQ(bar.GetTree()->GetCount(), 0);
    EXPECT_EQ(bar.windowTitle(), QStringLiteral("指令树")) << "the modules went with the tree";
}

// The installed descriptions through the query library: the ladder tree lists exactly the
// instructions whose picture is not 9999, the instruction-list tree all of them, and neither
// shows a category the model has nothing of (no motion control folder on a model without axes).
TEST_F(InstructionTree, InstalledModelsShowWhatTheyHaveAndNoEmptyFolder)
{
    const struct {
        const char* model;
        bool motion;
    } cases[] = {{"NX20", false}, {"NX24", false}, {"NX40", false}, {"NX46", true}};
    g_SetProgramFolder(g_TestBinDir());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        IHardwareQueryer* hw = nullptr;
        IInstructionQueryer* ins = nullptr;
        IQueryerCreater creater(2052);
        if (!creater.CreateGCMQueryer(g_fGetConfigPath() + QStringLiteral("/%1.so").arg(QLatin1String(c.model)), hw, ins))
            GTEST_SKIP() << "model libraries not built: " << creater.ErrorString().toStdString();
        queryer = ins;
        const QString xpath = QStringLiteral("//INSTRUCTION_DESC/INSTRUCTTYPE/instruct");
        QStringList ids, captions;
        ASSERT_TRUE(ins->QueryInstructionList(xpath, ids, captions));
        int shown = 0, all = 0;
        QStringList ldFolders, ilFolders;
        for (int i = 0; i < ids.size(); ++i) {
            QStringList names;
            QList<WORD> pics;
            ASSERT_TRUE(ins->QueryNodeList(xpath, ids[i].toInt(), names, 1, pics, 1));
            const auto pictured = int(std::count_if(pics.begin(), pics.end(), [](WORD p) { return p != 9999; }));
            all += int(names.size());
            shown += pictured;
            if (pictured)
                ldFolders << captions[i];
            if (!names.isEmpty())
                ilFolders << captions[i];
        }
        CInstructionTreeCtrl ld(*this), il(*this);
        ld.Fill(emTreeLD);
        il.Fill(emTreeIL);
        EXPECT_EQ(Children(ld, nullptr), ldFolders);
        EXPECT_EQ(Children(il, nullptr), ilFolders);
        EXPECT_EQ(ld.GetCount() - int(ldFolders.size()), shown);
        EXPECT_EQ(il.GetCount() - int(ilFolders.size()), all);
        for (HTREEITEM folder : ld.GetChildren(nullptr))
            EXPECT_TRUE(ld.ItemHasChildren(folder)) << ld.GetItemText(folder).toStdString();
        EXPECT_EQ(Children(il, nullptr).contains(QStringLiteral("运动控制")), c.motion);
        // Comparison contacts are listed in display form.
        bool signs = false;
        for (HTREEITEM f : ld.GetChildren(nullptr))
            for (const QString& n : Children(ld, f))
                signs |= n.startsWith(QLatin1String("LD>="));
        EXPECT_TRUE(signs);
        ins->Release();
        hw->Release();
    }
}

}  // namespace
