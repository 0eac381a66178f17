#pragma once
// The commands of the chart view and the rules that enable them. A rule is a plain function of
// the view's state (tagSFCCommandState), so the whole table is tested without a window; the edits
// themselves (CSFCChartEditor) work on the document and the headless cursor model, and the view
// only runs them and shows their messages.
#include "editors/sfc/sfcviewmodel.h"
#include "platform/core/wintypes.h"
#include "resources/quillet_ids.h"
#include <vector>

class CSFCDoc;

// What the enable rules look at.
struct tagSFCCommandState {
    bool canEdit = false;  // not protected, and not monitoring unless modifying online
    bool isProtected = true;
    int selected = 0;  // elements in the selection
    int selType = -1;  // type of the first selected element
    std::uint8_t selLineFlags = 0;
    bool selDownConnectable = false;      // the first selected element continues downwards
    bool selUpIsDownConnectable = false;  // the element above it continues downwards
    std::uint32_t cursorRow = 0;
    std::uint32_t cursorCol = 0;
    bool leftIsLine = false;            // the cell left of the cursor holds a line
    bool aboveDownConnectable = false;  // the element above the cursor continues downwards
    bool canUndo = false;
    bool canRedo = false;
    bool clipboardHasChart = false;
};

// The state of a command of the chart view; false for an id the view does not handle.
bool g_SFCCommandEnabled(UINT id, const tagSFCCommandState& s, bool& enabled);
// Every command id the chart view handles.
const std::vector<UINT>& g_SFCViewCommandIds();
// An element whose flow goes on below it: steps, transitions and lines joining down.
bool g_SFCIsDownConnectable(const CSFCElemBase* e);
// The state of a chart and a cursor model (canEdit, undo, redo and the clipboard are the caller's).
tagSFCCommandState g_SFCCommandState(CSFCDoc& doc, const CSFCViewModel& model);

// The element edits of the chart view, each through the document's undoable commands.
class CSFCChartEditor {
public:
    CSFCChartEditor(CSFCDoc& doc, CSFCViewModel& model) : m_doc(doc), m_model(model) {}

    // One new element into its cell (replacing what is there), one undo step; then the cursor
    // one row down when asked.
    void AddElement(const SFCElemPtr& e, bool moveDown);
    // A group of elements, one undo step; the selection becomes their bounding rectangle.
    bool InsertElements(CSFCElemList& list);

    // A new step of the kind (0 initial, 1 common) with the first free number; 0, or the id of
    // the message to show with its argument (62759 with the kind's name) when none is free.
    UINT InsertStep(int kind, QString& messageArg);
    void InsertLadderBlock();
    void InsertTransition();
    // A jump (4) or reset (5) to the target.
    void InsertJumpOrReset(int type, const QString& target);
    // The selection and parallel branch and merge structures at the cursor (command ids).
    void InsertStructure(UINT id);
    void HorizontalLine();
    void VerticalLine();
    // Right then up (true) or right then down (false).
    void ObliqueLine(bool up);
    // Deletes the rows of the selection (each row an undo step).
    void DeleteSelectedRows();
    // The selection rectangle over the whole grid; the cursor stays.
    void SelectAll();

private:
    SFCElemPtr LineLeftOfCursor() const;

    CSFCDoc& m_doc;
    CSFCViewModel& m_model;
};
