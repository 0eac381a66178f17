#pragma once
// The instruction pane: the instruction tree of the active editor (ladder, instruction list,
// SFC elements) or the special modules of the model for the expansion module list.
#include "platform/core/wintypes.h"
#include <QDockWidget>
#include <memory>

class CInstructionTreeCtrl;
class CTreeCtrlView;
class IInstructionTreeHost;

class CInstructionBar : public QDockWidget {
    Q_OBJECT
public:
    // host: what the tree asks of the environment; null: the application and its main window.
    explicit CInstructionBar(QWidget* parent = nullptr, IInstructionTreeHost* host = nullptr);
    ~CInstructionBar() override;

    // Refills the tree for a kind (0-4) and sets the caption.
    void ShowInstructions(int kind);
    int GetTreeKind() const { return m_nKind; }
    void ClearTree();

    CInstructionTreeCtrl* GetTree() const { return m_pTree; }
    CTreeCtrlView* GetView() const { return m_pView; }

private:
    std::unique_ptr<IInstructionTreeHost> m_pOwnHost;
    CInstructionTreeCtrl* m_pTree;
    CTreeCtrlView* m_pView;
    int m_nKind = 0;
};
