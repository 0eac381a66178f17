/*
 * Keeps a private map from slot to module and applies edits to it: placing, moving, removing and
 * configuring. Layout must supply the controller rectangle before slot positions and hit tests are
 * meaningful. SlotModule decides what counts as an occupied slot, and the checks for placing,
 * moving and removing rest on it. Edits set m_bModified; Save copies the map into the system
 * block, refreshes the cross reference and clears the flag on success.
 */
#include "config/sysblock/modlistmodel.h"
#include "extlib/gorlen/crossrefconfig.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/moduleentry.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"

namespace modpictures {
namespace {
// In the order of the pictures.
constexpr std::array<std::uint16_t, nModuleKinds> kPictureIds = {4162, 12834, 9218, 20546, 16450, 65,   66,
                                                                 2081, 2082,  4096, 24704, 4224,  16512};
}  // namespace

int PictureIndex(std::uint16_t identifier)
{
    for (size_t i = 0; i < kPictureIds.size(); ++i)
        if (kPictureIds[i] == identifier)
            return int(i);
    return -1;
}

std::uint16_t IdentifierOf(int index)
{
    return index >= 0 && index < nModuleKinds ? kPictureIds[size_t(index)] : 0;
}
}  // namespace modpictures

CModListModel::CModListModel(ISpecModalQueryer* queryer, const CSpecModalsMap& map) : m_queryer(queryer)
{
    // Entries beyond the fifteen slots have no place to be shown; they are dropped with the
    // next save rather than kept out of sight.
    for (const auto& [slot, module] : map)
        if (slot < nSlots)
            m_map.emplace(slot, module);
}

void CModListModel::Layout(const QRect& controller, QSize slotSize)
{
    m_controller = controller;
    m_slotSize = slotSize;
}

QRect CModListModel::SlotRect(int slot) const
{
    if (slot < 0 || slot >= nSlots)
        return {};
    // With the controller's left edge at 20, slot 0 starts at 20 + 298 = 318 and slot 14 at 318 +
    // 83 * 14 = 1480.
    return {m_controller.left() + nFirstSlotOffset + nSlotPitch * slot, m_controller.top(), m_slotSize.width(),
            m_slotSize.height()};
}

QRect CModListModel::SlotHitRect(int slot) const
{
    QRect r = SlotRect(slot);
    if (r.isNull())
        return r;
    // A picture shorter than the controller still takes clicks in the space below it; a taller one
    // keeps its own bottom.
    r.setBottom(std::max(r.bottom(), m_controller.bottom()));
    return r;
}

int CModListModel::HitTestSlot(QPoint p) const
{
    const QRect first = SlotHitRect(0), last = SlotHitRect(nSlots - 1);
    if (p.x() < first.left() || p.y() < first.top() || p.x() > last.right() || p.y() > last.bottom())
        return -1;
    // The division finds the pitch cell, and contains() then rejects the gap between pictures.
    // With slots 72 wide starting at 318, x = 395 gives cell 0, but slot 0 ends at 389, so the
    // result is -1; x = 401 gives slot 1.
    const int c = (p.x() - first.left()) / nSlotPitch;
    return c < nSlots && SlotHitRect(c).contains(p) ? c : -1;
}

QSize CModListModel::ScrollSize() const
{
    return {SlotRect(nSlots - 1).right() + 30, m_controller.bottom() + 30};
}

const SpecModal* CModListModel::SlotModule(int slot) const
{
    const auto it = m_map.find(std::uint16_t(slot));
    // An entry whose identifier has no picture counts as empty, although it stays in the map. The
    // result points into m_map, so it must not be used after that entry is removed.
    if (slot < 0 || slot >= nSlots || it == m_map.end() || modpictures::PictureIndex(it->second.GetIdentifier()) < 0)
        return nullptr;
    return &it->second;
}

void CModListModel::Select(int slot)
{
    if (slot >= 0 && slot < nSlots)
        m_selected = slot;
}

int CModListModel::CountFourChannelModules() const
{
    int n = 0;
    for (int s = 0; s < nSlots; ++s)
        if (const SpecModal* m = SlotModule(s); m && modentry::IsFourChannelModule(m->GetIdentifier()))
            ++n;
    return n;
}

QString CModListModel::ModuleName(const QString& itemText)
{
    // The pane may show a description after the name.
    QString name = itemText.trimmed();
    const qsizetype at = name.indexOf(u' ');
    return at < 0 ? name : name.left(at);
}

std::optional<SpecModal> CModListModel::CreateModuleEntry(const QString& itemText) const
{
    const QString name = ModuleName(itemText);
    int type = 0, identifier = 0, value = 0;
    SpecModal entry;
    bool made = m_queryer && m_queryer->GetModalInfo(name, type, identifier, value);
    // Type 255 needs no more than name, identifier and type, so InitEntry is skipped for it.
    if (made && type == 255) {
        entry.m_strName = name;
        entry.SetIdentifier(std::uint16_t(identifier));
        entry.SetType(255);
        return entry;
    }
    made = made && modentry::InitEntry(*m_queryer, name, entry);
    if (!made) {
        AfxMessageBox(g_FormatString(62844, {itemText}), MB_OK | MB_ICONWARNING, 62844);
        return std::nullopt;
    }
    return entry;
}

bool CModListModel::Place(int slot, SpecModal entry)
{
    if (slot < 0 || slot >= nSlots || !IsSlotEmpty(slot) || modpictures::PictureIndex(entry.GetIdentifier()) < 0)
        return false;
    // Assignment rather than emplace: the slot may still hold an entry without a picture, which
    // emplace would leave in place.
    m_map[std::uint16_t(slot)] = std::move(entry);
    m_bModified = true;
    return true;
}

bool CModListModel::CanDropModule(const QString&, int slot) const
{
    return slot >= 0 && slot < nSlots && IsSlotEmpty(slot) && CountFourChannelModules() < nMaxFourChannelDrops;
}

bool CModListModel::DropModule(const QString& itemText, int slot)
{
    if (!CanDropModule(itemText, slot))
        return false;
    std::optional<SpecModal> entry = CreateModuleEntry(itemText);
    return entry && Place(slot, std::move(*entry));
}

bool CModListModel::InsertModule(const QString& itemText)
{
    int slot = m_selected;
    // The search begins at the selected slot itself. With 13 selected and 13 and 14 taken, it goes
    // on to 0; coming back to 13 means the list is full. No entry is created before a slot is
    // found, so a full list shows no message.
    while (!IsSlotEmpty(slot)) {
        slot = NextSlot(slot);
        if (slot == m_selected)
            return false;  // every slot is taken
    }
    if (CountFourChannelModules() >= nSlots)
        return false;
    std::optional<SpecModal> entry = CreateModuleEntry(itemText);
    if (!entry || !Place(slot, std::move(*entry)))
        return false;
    m_selected = slot;
    return true;
}

bool CModListModel::MoveModule(int from, int to)
{
    // IsSlotEmpty is true for a slot out of range, so this also refuses a bad `from`; a hit test
    // result of -1 for `to` is refused as well.
    if (from == to || IsSlotEmpty(from) || to < 0 || to >= nSlots || !IsSlotEmpty(to))
        return false;
    // Extracting the node carries the whole entry, configuration included, to its new key. The
    // target key must be erased before the insert, which would otherwise keep the old entry there.
    auto node = m_map.extract(std::uint16_t(from));
    m_map.erase(std::uint16_t(to));  // an entry without a picture gives its place up
    node.key() = std::uint16_t(to);
    m_map.insert(std::move(node));
    m_selected = to;
    m_bModified = true;
    return true;
}

bool CModListModel::RemoveModule(int slot)
{
    // Entries without a picture count as empty here, so neither this nor RemoveAll takes them out
    // of the map.
    if (IsSlotEmpty(slot))
        return false;
    m_map.erase(std::uint16_t(slot));
    m_bModified = true;
    return true;
}

void CModListModel::RemoveAll()
{
    for (int s = 0; s < nSlots; ++s)
        RemoveModule(s);
}

CModListModel::EConfigure CModListModel::ConfigureKind() const
{
    const SpecModal* m = SlotModule(m_selected);
    if (!m)
        return emConfigNone;
    switch (m->GetType()) {
    case 0:
    case 1:
    case 2: return emConfigAnalog;
    case 3:
    case 4: return emConfigTemperature;
    default: return emConfigDigital;
    }
}

void CModListModel::SetSelectedModule(const SpecModal& edited)
{
    if (IsSlotEmpty(m_selected))
        return;
    m_map[std::uint16_t(m_selected)] = edited;
    m_bModified = true;
}

bool CModListModel::Save(CDataManageCenter& center, const QString& crossRefPath, const QString& sysBlockPath)
{
    tagSysBlockInfo* info = center.GetSysBlockInfoPtr();
    if (!info)
        return false;
    // The map goes into the system block first, because the cross reference is built from that
    // copy and SaveAll comes last.
    info->m_specModals = m_map;
    center.SetModifyFlag(TRUE);
    g_BuildModuleCrossRef(&info->m_specModals, xref::kFileModules, center.GetCrossRefData());
    if (!crossRefPath.isEmpty())
        center.GetCrossRefData()->SaveFile(crossRefPath);
    if (!center.SaveAll(sysBlockPath))
        return false;
    m_bModified = false;
    return true;
}
