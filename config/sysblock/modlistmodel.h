#pragma once
// The rules of the expansion module list, without widgets: fifteen slots to the right of the
// controller, each showing at most one module of the view's own copy of the system block's
// module map. Modules come from the instruction pane (dropped on an empty slot, or inserted at
// the selected slot or the next empty one after it, wrapping from 14 to 0), move between slots,
// are removed one by one or all at once, and the analogue ones are configured through their
// dialogs. Save writes the map back into the system block and rebuilds the module registers'
// cross-reference entries. Only modules with a picture can be placed.
#include "extlib/gorlen/sysblockinfo.h"
#include <QRect>
#include <QString>
#include <array>

class ISpecModalQueryer;
class CDataManageCenter;

// The pictures of the controller and of the module kinds, by module identifier.
namespace modpictures {
constexpr int nModuleKinds = 13;
// Index 0..12 of the module's picture; -1 for an identifier without a picture.
int PictureIndex(std::uint16_t identifier);
// The identifier drawn by picture index (the inverse of PictureIndex).
std::uint16_t IdentifierOf(int index);
}  // namespace modpictures

class CModListModel {
public:
    static constexpr int nSlots = 15;
    static constexpr int nSlotPitch = 83;         // slots start every 83 units
    static constexpr int nFirstSlotOffset = 298;  // from the controller picture's left
    static constexpr int nMaxFourChannelDrops = 8;
    enum EConfigure { emConfigNone, emConfigAnalog, emConfigTemperature, emConfigDigital };

    // queryer: not owned, may be null (then no module can be made).
    CModListModel(ISpecModalQueryer* queryer, const CSpecModalsMap& map);

    // Geometry in view units: the controller picture's rectangle and the size of a module
    // picture; slot i lies at controller left + 298 + 83 i, as high as the controller picture.
    void Layout(const QRect& controller, QSize slotSize);
    QRect SlotRect(int slot) const;     // the picture's place
    QRect SlotHitRect(int slot) const;  // down to the controller picture's bottom
    int HitTestSlot(QPoint p) const;    // -1 outside every slot
    QSize ScrollSize() const;

    // The module a slot shows (null for an empty slot).
    const SpecModal* SlotModule(int slot) const;
    bool IsSlotEmpty(int slot) const { return !SlotModule(slot); }
    int GetSelected() const { return m_selected; }
    void Select(int slot);
    int CountFourChannelModules() const;

    // The pane's item text to the module name.
    static QString ModuleName(const QString& itemText);
    // A new entry for the module; empty (after message 62844) when the queryer cannot make it.
    std::optional<SpecModal> CreateModuleEntry(const QString& itemText) const;

    bool CanDropModule(const QString& itemText, int slot) const;
    bool DropModule(const QString& itemText, int slot);
    bool InsertModule(const QString& itemText);
    // Moves the module of one slot to an empty slot, with its configuration.
    bool MoveModule(int from, int to);
    bool RemoveModule(int slot);
    void RemoveAll();

    // What configuring the selected slot opens; emConfigDigital shows message 63426.
    EConfigure ConfigureKind() const;
    // Takes a confirmed configuration of the selected slot's module.
    void SetSelectedModule(const SpecModal& edited);

    const CSpecModalsMap& Map() const { return m_map; }
    bool IsModified() const { return m_bModified; }
    void SetModified(bool on) { m_bModified = on; }

    // Writes the map into the system block, rebuilds and saves the cross reference and saves
    // the system block file; false (still modified) when the system block file cannot be written.
    bool Save(CDataManageCenter& center, const QString& crossRefPath, const QString& sysBlockPath);

private:
    bool Place(int slot, SpecModal entry);
    int NextSlot(int slot) const { return (slot + 1) % nSlots; }

    ISpecModalQueryer* m_queryer;
    CSpecModalsMap m_map;
    int m_selected = 0;
    bool m_bModified = false;
    QRect m_controller;
    QSize m_slotSize{75, 120};
};
