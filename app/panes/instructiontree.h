#pragma once
// The instruction tree without its widget: filled per editor kind from the bound model's
// instruction description (through the query library), with the keyboard, double-click, drag
// and help rules of the instruction pane. What an instruction does in the editor is the active
// document's decision; the tree only hands it the name.
#include "app/projecttree/projecttreectrl.h"
#include <QString>

class IInstructionQueryer;
class ISpecModalQueryer;
class CMDIDocBase;

// Kinds of tree: 0 none, 1 ladder instructions, 2 instruction-list instructions, 3 SFC elements,
// 4 special modules.
enum EnumInstructionTree : int { emTreeNone = 0, emTreeLD = 1, emTreeIL = 2, emTreeSFC = 3, emTreeModules = 4 };

// What the tree asks of the application and the main window: the pane hands the tree the host
// of the running environment; tests hand it their own.
class IInstructionTreeHost {
public:
    virtual ~IInstructionTreeHost() = default;
    // The bound model's instruction queryer; null without a bound model.
    virtual IInstructionQueryer* InstructionQueryer() = 0;
    // The project's controller model.
    virtual QString ModelName() = 0;
    // The special-module queryer of the bound model library, released by the caller; null when
    // there is none.
    virtual ISpecModalQueryer* CreateSpecModalQueryer() = 0;
    // The active MDI child's document: inserts, drags and drops go to it.
    virtual CMDIDocBase* ActiveDocument() = 0;
    virtual void FocusActiveChild() = 0;
    virtual void ShowHelpKeyword(const QString& keyword) = 0;
};

class CInstructionTreeCtrl : public CTreeCtrlEx {
public:
    explicit CInstructionTreeCtrl(IInstructionTreeHost& host) : m_host(host) {}

    // Image lists per kind (bitmap resource, image count).
    static int ImageListOf(int kind);

    // Refills the tree for a kind; returns the bitmap of the image list loaded (0 for none).
    int Fill(int kind);
    int GetImageList() const { return m_nImageList; }

    // The instruction name of an item: its text before the first " (".
    static QString InstructionName(const QString& itemText);
    bool IsInstruction(HTREEITEM item) const { return item && GetParentItem(item); }

    // Keys while an item is selected: Up and Down wrap over the visible items, Enter toggles a
    // category and inserts an instruction. Returns true when the key was used.
    enum EKey { KeyUp, KeyDown, KeyEnter };
    bool HandleKey(EKey key);
    // Double-click on the selected item: inserts an instruction; true when one went to the
    // document (the focus then moves to the document).
    bool DoubleClick();
    // Dragging an instruction: begin (false for a category), move (true when the active document
    // accepts it at that screen point) and drop.
    bool BeginDrag(HTREEITEM item);
    bool DragMove(int x, int y);
    void Drop(int x, int y);
    void CancelDrag();
    bool IsDragging() const { return m_bDragging; }
    // F1: the keyword of the selected item (empty: the standard help handles it).
    QString HelpKeyword() const;
    bool ShowHelp();

private:
    IInstructionTreeHost& m_host;
    void FillInstructions(int kind);
    void FillModules();
    void Insert(HTREEITEM item);

    int m_nImageList = 0;
    bool m_bDragging = false;
    QString m_strDragName;
    bool m_bInserted = false;
};
