#pragma once
// The project pane: the project tree of the open project with its context menus, double-click
// opening and node commands.
#include "platform/core/wintypes.h"
#include <QDockWidget>
#include <memory>

class CWorkSpaceTreeCtrl;
class CTreeCtrlView;
class IProjTreeHost;


class CWorkspaceBar : public QDockWidget {
    Q_OBJECT
public:
    explicit CWorkspaceBar(QWidget* parent = nullptr);
    ~CWorkspaceBar() override;

    // Services of the tree (the running application's when not set).
    void SetHost(std::unique_ptr<IProjTreeHost> host);

    void ShowProject();
    void ClearTree();
    BOOL RefreshProgramNodes(int fileId, int rebuild);
    // One record changed: its node follows (the rest of the tree stays as it is).
    void RefreshFileNode(int fileId);
    // The sections rebuild their entries (the EtherCAT slaves after the device dialog).
    void RefreshEtherCATNodes();
    bool IsBuilt() const { return m_bBuilt; }

    CWorkSpaceTreeCtrl* GetTree() const { return m_pTree.get(); }
    CTreeCtrlView* GetView() const { return m_pView; }
    // Shows the context menu of the node at a screen point; asked for by the keyboard, the menu of
    // the selected node, at that point, its first command active.
    void ShowContextMenu(const QPoint& globalPos, bool byKeyboard = false);

private:
    void CreateTree();

    std::unique_ptr<IProjTreeHost> m_pHost;
    std::unique_ptr<CWorkSpaceTreeCtrl> m_pTree;
    CTreeCtrlView* m_pView = nullptr;
    bool m_bBuilt = false;
};
