#pragma once
// The slots page of a modular slave without widgets: the slots with the module placed in each,
// and the module types the description offers. Placing a type into a slot first empties the slot
// (its module's PDOs leave the slave), then adds the new module's; both actions move on to the
// next slot, from the last back to the first.
#include "config/ethercat/slave/objentrymodel.h"
#include <QStringList>
#include <functional>

struct tagEtherCATSlave;

class CSlaveSlotsModel {
public:
    explicit CSlaveSlotsModel(std::function<void()> modified = {});
    static QStringList SlotHeaders();
    static QStringList ModuleHeaders();

    // The page's showing: the first slot and the first module type focused.
    void Init(tagEtherCATSlave* slave);
    int SlotCount() const;
    QString SlotText(int row, int column) const;
    int ModuleCount() const;
    QString ModuleText(int row, int column) const;
    int SlotFocus() const { return m_nSlot; }
    int ModuleFocus() const { return m_nModule; }
    void SetSlotFocus(int row) { m_nSlot = row >= 0 && row < SlotCount() ? row : -1; }
    void SetModuleFocus(int row) { m_nModule = row >= 0 && row < ModuleCount() ? row : -1; }

    // "<< 添加": false when no slot or no module type is focused.
    bool Place();
    // "删除 >>": true when a module was removed; the focus moves on either way. A module that
    // drives axes is removed only after the user agreed (question 65005 naming them); No leaves
    // the slot and the focus as they were.
    bool Empty();
    // The axes bound to a slot of the slave, by their names (none by default).
    void SetBoundAxes(std::function<QStringList(int slot)> axes) { m_boundAxes = std::move(axes); }

private:
    void MoveOn();

    tagEtherCATSlave* m_pSlave = nullptr;
    CPageModified m_modified;
    std::function<QStringList(int slot)> m_boundAxes;
    int m_nSlot = -1, m_nModule = -1;
};
