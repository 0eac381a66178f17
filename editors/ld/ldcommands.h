#pragma once
// The elementary changes of a ladder as undoable commands. A document operation groups the
// commands of one user edit in an UNDO::MultiCommand and hands it to its history.
#include "app/project/undo.h"
#include "extlib/gorlen/ldelement.h"
#include <QString>
#include <list>
#include <vector>

class CLDEditEngine;

// A list of elements that one command adds (add flag) or removes; undoing does the opposite.
class CLDElemListCommand : public UNDO::Command {
public:
    void AddElem(const LDElemPtr& elem)
    {
        if (elem)
            m_lstElems.push_back(elem);
    }
    void SetElems(const std::list<LDElemPtr>& elems);
    bool IsEmpty() const { return m_lstElems.empty(); }
    bool Execute() override { return Apply(m_bAdd); }
    bool Unexecute() override { return Apply(!m_bAdd); }

protected:
    CLDElemListCommand(BOOL bAdd, CLDEditEngine* doc) : m_pDoc(doc), m_bAdd(bAdd) {}
    virtual bool Apply(bool add) = 0;
    void RemoveAll();
    std::list<LDElemPtr> m_lstElems;
    CLDEditEngine* m_pDoc;
    BOOL m_bAdd;
};

// Adds or removes elements.
class CLDElemCommand : public CLDElemListCommand {
public:
    CLDElemCommand(BOOL bAdd, CLDEditEngine* doc) : CLDElemListCommand(bAdd, doc) {}

private:
    bool Apply(bool add) override;
};

// Adds or removes block comments.
class CLDBlockCommand : public CLDElemListCommand {
public:
    CLDBlockCommand(BOOL bAdd, CLDEditEngine* doc) : CLDElemListCommand(bAdd, doc) {}

private:
    bool Apply(bool add) override;
};

// Moves elements by a column and row offset, vertical lines with them.
class CLDMoveCommand : public UNDO::Command {
public:
    CLDMoveCommand(CLDEditEngine* doc, int colOffset, int rowOffset) : m_pDoc(doc), m_nColOffset(colOffset), m_nRowOffset(rowOffset) {}
    void AddElem(const LDElemPtr& elem)
    {
        if (elem)
            m_lstElems.push_back(elem);
    }
    void SetElems(const std::list<LDElemPtr>& elems);
    bool IsEmpty() const { return m_lstElems.empty(); }
    bool Execute() override;
    bool Unexecute() override;

private:
    void Move(int sign);
    CLDEditEngine* m_pDoc;
    std::list<LDElemPtr> m_lstElems;
    int m_nColOffset;
    int m_nRowOffset;
    // A group may be executed early and then again by the history: the move happens once.
    BOOL m_bDone = FALSE;
};

// Inserts (insert flag) or deletes rows.
class CLDLineCommand : public UNDO::Command {
public:
    CLDLineCommand(CLDEditEngine* doc, BOOL bInsert, std::uint32_t row, std::uint32_t count)
        : m_pDoc(doc), m_bInsert(bInsert), m_nRow(row), m_nCount(count) {}
    bool Execute() override;
    bool Unexecute() override;

private:
    CLDEditEngine* m_pDoc;
    BOOL m_bInsert;
    std::uint32_t m_nRow;
    BOOL m_bDone = FALSE;
    std::uint32_t m_nCount;
};

// Adds or removes vertical lines at cells.
class CLDVLineCommand : public UNDO::Command {
public:
    CLDVLineCommand(BOOL bAdd, CLDEditEngine* doc, BOOL bConnect) : m_pDoc(doc), m_bAdd(bAdd), m_bConnect(bConnect) {}
    void AddCell(const tagCoordinate& cell) { m_lstCells.push_back(cell); }
    void SetCells(const std::list<tagCoordinate>& cells) { m_lstCells = cells; }
    bool IsEmpty() const { return m_lstCells.empty(); }
    bool Execute() override;
    bool Unexecute() override;

private:
    std::list<tagCoordinate> m_lstCells;
    std::vector<char> m_changed;
    CLDEditEngine* m_pDoc;
    BOOL m_bAdd;
    BOOL m_bConnect;
};

// Changes the text and height of one element (block comments, find and replace).
class CLDModifyCommand : public UNDO::Command {
public:
    CLDModifyCommand(CLDEditEngine* doc, const LDElemPtr& elem, const QString& oldText, const QString& newText,
                     int oldHeight, int newHeight)
        : m_pDoc(doc), m_pElem(elem), m_strOld(oldText), m_strNew(newText), m_nOldHeight(oldHeight), m_nNewHeight(newHeight) {}
    bool Execute() override;
    bool Unexecute() override;

private:
    void Apply(const QString& text, int height);
    CLDEditEngine* m_pDoc;
    LDElemPtr m_pElem;
    QString m_strOld;
    QString m_strNew;
    int m_nOldHeight;
    int m_nNewHeight;
};
