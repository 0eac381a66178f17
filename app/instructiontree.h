#pragma once
// The instruction tree without its widget: filled per editor kind from the bound model's
// instruction description (through the query library), with the keyboard, double-click, drag
// and help rules of the instruction pane. What an instruction does in the editor is the active
// document's decision; the tree only hands it the name.
#include "app/projecttreectrl.h"
#include <QString>
#include <functional>

class IInstructionQueryer;
class ISpecModalQueryer;
class CMDIDocBase;

// Kinds of tree: 0 none, 1 ladder instructions, 2 instruction-list instructions, 3 SFC elements,
// 4 special modules.
enum EnumInstructionTree : int { emTreeNone = 0, emTreeLD = 1, emTreeIL = 2, emTreeSFC = 3, emTreeModules = 4 };

class CInstructionTreeCtrl : public CTreeCtrlEx {
public:
    // What the tree asks of the application and the main frame; unset members do nothing.
    struct Services {
        std::function<IInstructionQueryer*()> instructionQueryer;     // null without a bound model
        std::function<QString()> hardwareFile;                        // path of the model library
        std::function<QString()> modelName;                           // the project's controller model
        std::function<ISpecModalQueryer*(const QString& libraryPath)> createSpecModalQueryer;
        // The active MDI child's document (the default insert, drag and drop go to it).
        std::function<CMDIDocBase*()> activeDocument;
        std::function<bool(const QString& name)> insertToActiveDoc;   // true: the document took it
        std::function<bool(const QString& name, int x, int y)> dragOverActiveDoc;
        std::function<void(const QString& name, int x, int y)> dropOnActiveDoc;
        std::function<void()> focusActiveChild;
        std::function<void(const QString& keyword)> showHelpKeyword;
    };
    static void SetServices(const Services& services);
    static Services& GetServices();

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
    bool IsDragging() const { return m_bDragging; }
    // F1: the keyword of the selected item (empty: the standard help handles it).
    QString HelpKeyword() const;
    bool ShowHelp();

private:
    void FillInstructions(int kind);
    void FillModules();
    void Insert(HTREEITEM item);

    int m_nImageList = 0;
    bool m_bDragging = false;
    QString m_strDragName;
    bool m_bInserted = false;
};
