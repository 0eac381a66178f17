/*
 * Keeps the arrangement of the main window's toolbars as plain data. A fixed table of the
 * program's toolbars feeds the defaults, the name check, the resets and the loader. The button
 * edits find a toolbar by its id, check the request first and return false when they change
 * nothing. Two rules hold across edits and loading: a command other than the separator stands once
 * on a toolbar, and the zoom combo box stands at most once in the whole set. Loading fills a
 * scratch set and replaces the caller's set only after every check has passed.
 */
#include "mainframe/toolbarset.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>

namespace {
// Save writes this text and the version below, and Load demands both exactly, so changing either
// makes entries already stored unreadable.
const QString kFormat = QStringLiteral("Quillet toolbars");
constexpr int kVersion = 1;

// The caption is a string id, looked up when names are compared. The id serves both as control id
// and as show/hide command.
struct ProgramBar {
    UINT caption;
    UINT id;
    QList<UINT> buttons;
};

// The row order is the order of Defaults, ProgramToolbars and every loaded set. The zoom combo box
// may stand in one row only: ResetToolbar takes it off all toolbars before restoring a row that
// has it.
const std::vector<ProgramBar>& ProgramBars()
{
    static const std::vector<ProgramBar> bars = {
        {IDS_TOOLBAR_STANDARD, ID_VIEW_TOOLBAR, {ID_PROJECT_NEW, ID_PROJECT_OPEN, ID_FILE_SAVE, ID_PROJECT_SAVE, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, 0, ID_EDIT_UNDO, ID_EDIT_REDO, ID_EDIT_CLEAR, 0, ID_EDIT_FIND, ID_EDIT_FIND_IN_PROJECT, 0,
                                                 ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT, 0, ID_VIEW_INSTRUCTIONBAR, ID_VIEW_WORKSPACEBAR, ID_VIEW_OUTPUTBAR}},
        {IDS_TOOLBAR_BOOKMARK, ID_VIEW_BOOKMARK_TOOLBAR, {ID_BOOKMARK_TOGGLE, ID_BOOKMARK_NEXT, ID_BOOKMARK_PREV, ID_BOOKMARK_CLEAR_ALL}},
        {IDS_TOOLBAR_COMPILE, ID_VIEW_COMPILE_TOOLBAR, {ID_PLC_COMPILE, ID_PLC_COMPILE_ALL}},
        {IDS_TOOLBAR_PLC, ID_VIEW_PLC_TOOLBAR, {ID_SERIAL_SETTINGS, 0, ID_PLC_RUN, ID_PLC_STOP, 0, ID_PLC_DOWNLOAD, ID_PLC_UPLOAD, 0, ID_PLC_MONITOR, ID_DEBUG_WRITE_ELEMENT, ID_DEBUG_FORCE, ID_DEBUG_UNFORCE, ID_DEBUG_UNFORCE_ALL}},
        {IDS_TOOLBAR_LD, ID_VIEW_LD_TOOLBAR, {ID_LD_NO_CONTACT, ID_LD_NC_CONTACT, ID_LD_RISING_CONTACT, ID_LD_FALLING_CONTACT, ID_LD_STEP_POINT, ID_LD_COMPARE_CONTACT, ID_LD_COIL, ID_LD_APP_INSTRUCTION, ID_LD_SUBROUTINE_CALL, ID_LD_HLINE, ID_LD_VLINE,
                                              ID_LD_INVERTER, ID_LD_DELETE_VLINE, ID_LD_RISING_PULSE, ID_LD_FALLING_PULSE}},
        {IDS_TOOLBAR_SFC, ID_VIEW_SFC_TOOLBAR, {ID_SFC_LADDER_BLOCK, ID_SFC_INITIAL_STEP, ID_SFC_STEP, ID_SFC_TRANSITION, ID_SFC_JUMP, ID_SFC_RESET, ID_SFC_SEL_BRANCH, ID_SFC_SEL_MERGE, ID_SFC_PAR_BRANCH, ID_SFC_PAR_MERGE, ID_SFC_HLINE,
                                                ID_SFC_VLINE, ID_SFC_LINE_RIGHT_DOWN, ID_SFC_LINE_RIGHT_UP}},
        {IDS_TOOLBAR_ZOOM, ID_VIEW_ZOOM_TOOLBAR, {ID_VIEW_ZOOM_COMBO}},
    };
    return bars;
}

bool IsProgramToolbar(UINT id)
{
    return std::any_of(ProgramBars().begin(), ProgramBars().end(), [id](const ProgramBar& b) { return b.id == id; });
}

// The length is that of the name as typed, outer blanks included, although the name is stored
// trimmed.
bool ValidName(const QString& name) { return !name.trimmed().isEmpty() && name.size() <= CToolbarSet::kMaxNameLength; }
}  // namespace

const std::vector<std::pair<UINT, UINT>>& CToolbarSet::ProgramToolbars()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<std::pair<UINT, UINT>> list = [] {
        std::vector<std::pair<UINT, UINT>> l;
        for (const ProgramBar& b : ProgramBars())
            l.emplace_back(b.caption, b.id);
        return l;
    }();
    return list;
}

QList<UINT> CToolbarSet::DefaultButtons(UINT id)
{
    for (const ProgramBar& b : ProgramBars())
        if (b.id == id)
            return b.buttons;
    return {};
}

CToolbarSet CToolbarSet::Defaults()
{
    CToolbarSet set;
    for (const ProgramBar& b : ProgramBars())
        set.m_bars.push_back({b.id, QString(), b.buttons});
    return set;
}

UINT CToolbarSet::ToggleCommandOf(UINT id)
{
    // User toolbars map by offset: 59434 is the third id, so its command is 32793 + 2 = 32795.
    if (IsUserToolbar(id))
        return kFirstUserCommand + (id - kFirstUserId);
    return IsProgramToolbar(id) ? id : 0;
}

UINT CToolbarSet::ToolbarOfToggleCommand(UINT command)
{
    // The upper bound is excluded: the last command, 32802, gives 59441, which is kLastUserId.
    if (command >= kFirstUserCommand && command < kFirstUserCommand + kMaxUserToolbars)
        return kFirstUserId + (command - kFirstUserCommand);
    return IsProgramToolbar(command) ? command : 0;
}

// The pointer leads into m_bars, so adding or deleting a toolbar can invalidate it.
const tagToolbarSpec* CToolbarSet::Find(UINT id) const
{
    for (const tagToolbarSpec& b : m_bars)
        if (b.id == id)
            return &b;
    return nullptr;
}

tagToolbarSpec* CToolbarSet::FindMutable(UINT id) { return const_cast<tagToolbarSpec*>(Find(id)); }

bool CToolbarSet::IsNameFree(const QString& name, UINT except) const
{
    if (!ValidName(name))
        return false;
    // The exception lets a toolbar change only the case of its own name, as from Cuts to cuts. The
    // default of 0 excepts nothing, since 0 is no user toolbar's id.
    for (const tagToolbarSpec& b : m_bars)
        if (b.id != except && IsUserToolbar(b.id) && b.name.trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return false;
    // Nor the caption of a toolbar of the program: the View menu and the list would show two.
    for (const ProgramBar& b : ProgramBars())
        if (g_LoadString(b.caption).trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

UINT CToolbarSet::AddUserToolbar(const QString& name)
{
    if (!IsNameFree(name))
        return 0;
    // The lowest free id is taken, so the id of a deleted toolbar is used again, while the new
    // toolbar itself goes to the end of the list.
    for (UINT id = kFirstUserId; id <= kLastUserId; ++id)
        if (!Find(id)) {
            m_bars.push_back({id, name.trimmed(), {}});
            return id;
        }
    return 0;
}

bool CToolbarSet::RenameUserToolbar(UINT id, const QString& name)
{
    tagToolbarSpec* b = IsUserToolbar(id) ? FindMutable(id) : nullptr;
    // A name that is the same after trimming counts as no change and returns false.
    if (!b || !IsNameFree(name, id) || b->name == name.trimmed())
        return false;
    b->name = name.trimmed();
    return true;
}

bool CToolbarSet::DeleteUserToolbar(UINT id)
{
    if (!IsUserToolbar(id))
        return false;
    const auto it = std::find_if(m_bars.begin(), m_bars.end(), [id](const tagToolbarSpec& b) { return b.id == id; });
    if (it == m_bars.end())
        return false;
    m_bars.erase(it);
    return true;
}

bool CToolbarSet::InsertButton(UINT bar, int pos, UINT command)
{
    tagToolbarSpec* b = FindMutable(bar);
    // Separators are exempt from the duplicate check but count towards the limit of 64.
    if (!b || b->buttons.size() >= kMaxButtons || (command != 0 && b->buttons.contains(command)))
        return false;
    // This comes after the checks above, so a refused insertion leaves the combo box where it was.
    if (command == ID_VIEW_ZOOM_COMBO)
        for (tagToolbarSpec& other : m_bars)
            other.buttons.removeAll(ID_VIEW_ZOOM_COMBO);
    // Any position outside the list appends, not just -1.
    b->buttons.insert(pos < 0 || pos > b->buttons.size() ? b->buttons.size() : pos, command);
    return true;
}

bool CToolbarSet::RemoveButton(UINT bar, int pos)
{
    tagToolbarSpec* b = FindMutable(bar);
    if (!b || pos < 0 || pos >= b->buttons.size())
        return false;
    b->buttons.removeAt(pos);
    return true;
}

bool CToolbarSet::MoveButton(UINT bar, int from, int to)
{
    tagToolbarSpec* b = FindMutable(bar);
    if (!b || from < 0 || from >= b->buttons.size() || to < 0 || to >= b->buttons.size() || from == to)
        return false;
    // The button ends up at index to of the finished list: moving 0 to 2 in A, B, C gives B, C, A.
    b->buttons.move(from, to);
    return true;
}

void CToolbarSet::ResetToolbar(UINT id)
{
    tagToolbarSpec* b = FindMutable(id);
    if (!b)
        return;
    // Empty for a user toolbar, which is how the assignment at the end clears it.
    const QList<UINT> defaults = DefaultButtons(id);
    // The zoom combo box comes home from a toolbar it was moved to.
    if (defaults.contains(ID_VIEW_ZOOM_COMBO))
        for (tagToolbarSpec& other : m_bars)
            other.buttons.removeAll(ID_VIEW_ZOOM_COMBO);
    b->buttons = defaults;
}

void CToolbarSet::ResetAll()
{
    // Resetting the zoom toolbar also takes the combo box off any user toolbar; the other buttons
    // there stay.
    for (const ProgramBar& p : ProgramBars())
        ResetToolbar(p.id);
}

QByteArray CToolbarSet::Save() const
{
    QJsonArray bars;
    for (const tagToolbarSpec& b : m_bars) {
        QJsonObject o;
        o.insert(QStringLiteral("id"), qint64(b.id));
        // Program toolbars are stored without a name, and Load does not look for one.
        if (IsUserToolbar(b.id))
            o.insert(QStringLiteral("name"), b.name);
        QJsonArray buttons;
        for (UINT c : b.buttons)
            buttons.append(qint64(c));
        o.insert(QStringLiteral("buttons"), buttons);
        bars.append(o);
    }
    QJsonObject root;
    root.insert(QStringLiteral("format"), kFormat);
    root.insert(QStringLiteral("version"), kVersion);
    root.insert(QStringLiteral("bars"), bars);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

bool CToolbarSet::Load(const QByteArray& bytes, const std::function<bool(UINT)>& knownCommand, CToolbarSet& out)
{
    // The size is checked before parsing, so an oversized entry costs no parsing work.
    if (bytes.isEmpty() || bytes.size() > kMaxStoredBytes)
        return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject root = doc.object();
    // A version that is missing or not a whole number reads as -1 and so never matches.
    if (root.value(QStringLiteral("format")).toString() != kFormat || root.value(QStringLiteral("version")).toInt(-1) != kVersion ||
        !root.value(QStringLiteral("bars")).isArray())
        return false;
    const QJsonArray bars = root.value(QStringLiteral("bars")).toArray();
    // At most 7 + 10 = 17 toolbars.
    if (bars.size() > qsizetype(ProgramBars().size()) + kMaxUserToolbars)
        return false;
    // An id read as a JSON number must be a whole number in range.
    auto idOf = [](const QJsonValue& v, UINT& id) {
        if (!v.isDouble())
            return false;
        const double d = v.toDouble();
        // The range is tested first, so the cast to qint64 only sees values it can hold. A value
        // such as 12.5 becomes 12, differs and is refused.
        if (d < 0 || d > 65535 || d != double(qint64(d)))
            return false;
        id = UINT(d);
        return true;
    };
    CToolbarSet set;
    QSet<UINT> ids;
    bool zoomPlaced = false;
    for (const QJsonValue& v : bars) {
        if (!v.isObject())
            return false;
        const QJsonObject o = v.toObject();
        tagToolbarSpec spec;
        if (!idOf(o.value(QStringLiteral("id")), spec.id) || ids.contains(spec.id) || !(IsUserToolbar(spec.id) || IsProgramToolbar(spec.id)))
            return false;
        ids.insert(spec.id);
        if (IsUserToolbar(spec.id)) {
            spec.name = o.value(QStringLiteral("name")).toString();
            // The scratch set holds only the toolbars read so far, so the second of two equal
            // names is the one that fails the entry.
            if (!set.IsNameFree(spec.name))
                return false;
            spec.name = spec.name.trimmed();
        }
        if (!o.value(QStringLiteral("buttons")).isArray())
            return false;
        const QJsonArray buttons = o.value(QStringLiteral("buttons")).toArray();
        if (buttons.size() > kMaxButtons)
            return false;
        for (const QJsonValue& bv : buttons) {
            UINT c = 0;
            // Separators skip both the command lookup and the duplicate check. Without a
            // knownCommand function, only separators are accepted.
            if (!idOf(bv, c) || (c != 0 && (!knownCommand || !knownCommand(c))) || (c != 0 && spec.buttons.contains(c)))
                return false;
            if (c == ID_VIEW_ZOOM_COMBO) {
                // The flag spans all toolbars of the entry, unlike the duplicate check above,
                // which sees one toolbar.
                if (zoomPlaced)
                    return false;
                zoomPlaced = true;
            }
            spec.buttons << c;
        }
        set.m_bars.push_back(spec);
    }
    // A program toolbar missing from the entry keeps its default buttons, in the program's order.
    CToolbarSet result;
    // Program toolbars are laid out in table order whatever order the entry had.
    for (const ProgramBar& p : ProgramBars()) {
        const tagToolbarSpec* stored = set.Find(p.id);
        result.m_bars.push_back(stored ? *stored : tagToolbarSpec{p.id, QString(), p.buttons});
        // If the entry has the combo box on another toolbar and leaves out the zoom toolbar, the
        // defaults filled in here would bring a second one.
        if (!stored && zoomPlaced)
            result.m_bars.back().buttons.removeAll(ID_VIEW_ZOOM_COMBO);
    }
    // User toolbars follow the program's, in the order they were stored.
    for (const tagToolbarSpec& b : set.m_bars)
        if (IsUserToolbar(b.id))
            result.m_bars.push_back(b);
    out = std::move(result);
    return true;
}
