// The instruction guides through the real main window with every module registered: the project
// tree offers the installed test guide for the project's model, command 33019 lists and runs it,
// and the programs it wrote appear in the tree and compile.
#include "app/panes/workspacebar.h"
#include "app/projecttree/projecttree.h"
#include "editors/ld/instrguidedlg.h"
#include "editors/ld/tests/guidetestutil.h"
#include "extlib/compiler/ucodefile.h"
#include "extlib/gorlen/ucodecrypt.h"
#include "platform/core/fileio.h"
#include "quillet/tests/projectfixture.h"
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QListWidget>
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

struct GuideRun : quillettest::ProjectFixture, ::testing::WithParamInterface<int> {
    guidetest::CGuideInstallation install;
    void SetUp() override
    {
        language = DWORD(GetParam());
        ASSERT_TRUE(install.Install(QStringLiteral("testguide")));
        ProjectFixture::SetUp();
        // The program's folders from here on: the build's models, the test guide as a plug-in.
        g_SetProgramFolder(install.Folder());
    }
    CWorkSpaceTreeCtrl* Tree() const
    {
        auto* bar = qobject_cast<CWorkspaceBar*>(frame->GetPane(ID_VIEW_WORKSPACEBAR));
        return bar ? bar->GetTree() : nullptr;
    }
    // The texts of the children of the first node with that text.
    QStringList Children(const QString& node) const
    {
        CWorkSpaceTreeCtrl* tree = Tree();
        std::function<HTREEITEM(HTREEITEM)> find = [&](HTREEITEM first) -> HTREEITEM {
            for (HTREEITEM h = first; h; h = tree->GetNextSiblingItem(h)) {
                if (tree->GetItemText(h) == node)
                    return h;
                if (HTREEITEM inner = find(tree->GetChildItem(h)))
                    return inner;
            }
            return nullptr;
        };
        QStringList out;
        if (HTREEITEM h = tree ? find(tree->GetRootItem()) : nullptr)
            for (HTREEITEM c = tree->GetChildItem(h); c; c = tree->GetNextSiblingItem(c))
                out << tree->GetItemText(c);
        return out;
    }
};

}  // namespace

TEST_P(GuideRun, Command33019ListsTheTestGuideRunsItAndItsProgramsCompile)
{
    const QString name = language == 1033 ? QStringLiteral("Test Wizard") : QStringLiteral("测试向导");
    ASSERT_TRUE(NewProjectIn(1, QStringLiteral("NX40")));
    EXPECT_EQ(Children(g_LoadString(IDS_TREE_WIZARDS)), QStringList{name});

    QStringList listed;
    CScopedModalRunner runner([&](QDialog& d) {
        if (auto* select = qobject_cast<CInstructionDlg*>(&d)) {
            for (int i = 0; i < select->List()->count(); ++i)
                listed << select->List()->item(i)->text();
            select->List()->setCurrentRow(0);
            select->OnNext();
            return d.result();
        }
        return int(QDialog::Accepted);  // the guide's wizard with its programs as they are
    });
    (*prompt)->Answer(IDYES);  // 62721: generate, saving the project first
    frame->Router().Route(ID_TOOLS_INSTRUCTION_WIZARD);
    EXPECT_EQ(listed, QStringList{name});
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{IDS_GENERATE_WIZARD_INSTRUCTION});
    QApplication::processEvents();
    const QStringList programs = Children(g_LoadString(IDS_TREE_PROGRAMS));
    for (const char* p : {"GUIDE_SET", "GUIDE_RUN", "GUIDE_INT"})
        EXPECT_TRUE(programs.contains(QString::fromLatin1(p))) << p << " in " << programs.join(u',').toStdString();
    EXPECT_FALSE(app->GetProjCenter()->IsOwnModified()) << "the project file lists the new programs";

    // The main program calls the guide's subroutines; the project's own subroutine returns.
    Write(Record(emFileIL, emPOUMain), {"LD SM0", "CALL \"GUIDE_SET\"", "LD X0", "CALL \"GUIDE_RUN\"", "END"});
    for (const tagFileProp& f : app->GetProjCenter()->GetFileList())
        if (f.strName == QStringLiteral("SBR_1"))
            Write(f, {"LD SM0", "MOV K1 D200", "SRET"});
    ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL));
    for (const tagErrorMessage& m : Page())
        EXPECT_FALSE(m.strCode.startsWith(u'E')) << m.strText.toStdString();
    QByteArray masked, plain;
    ASSERT_TRUE(g_ReadWholeFile(Release("PLCAPP.UCD"), masked, 1 << 24));
    ASSERT_TRUE(CUCodeCrypt::Decrypt(masked, plain));
    CUCodeImage code;
    ASSERT_TRUE(code.Decode(plain));
    int subroutines = 0;
    for (const auto& p : code.m_programs)
        subroutines += p.kind == 1;
    EXPECT_EQ(subroutines, 3) << "the project's own and the guide's two";
    EXPECT_FALSE(install.AnyLoaded());

    // The project pane with the guide's programs (written when QUILLET_SCREENSHOT_DIR is set).
    QString why;
    const QString folder = frametest::PictureFolder(int(language), why);
    if (!folder.isEmpty()) {
        frame->resize(1100, 760);
        frame->show();
        QDockWidget* pane = frame->GetPane(ID_VIEW_WORKSPACEBAR);
        // The program blocks and the guide node open, the other nodes closed.
        if (auto* tree = pane->findChild<QTreeWidget*>()) {
            tree->expandAll();
            const QSet<QString> open{g_LoadString(IDS_TREE_PROGRAMS), g_LoadString(IDS_TREE_WIZARDS)};
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                if ((*it)->parent() && (*it)->childCount() > 0 && !open.contains((*it)->text(0)))
                    (*it)->setExpanded(false);
        }
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        const QString suffix = (language == 1033 ? QStringLiteral("-en") : QStringLiteral("-zh")) +
                               (qgetenv("QT_SCALE_FACTOR") == "2" ? QStringLiteral("-200") : QString());
        QDir().mkpath(folder);
        EXPECT_TRUE(pane->grab().save(folder + QStringLiteral("/guide-host-tree") + suffix + QStringLiteral(".png")));
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, GuideRun, ::testing::Values(2052, 1033));
