/*
 * Holds the rules behind the program property dialog and the interrupt list, without any widgets.
 * Both models get their data through two callbacks, which by default ask the running application
 * for the interrupt map and the project's records. CFilePropModel checks the edited texts in OnOK,
 * after which Result gives the changed record. CIntListModel splits the map into free and assigned
 * interrupts in Init and keeps each list sorted by number. In both, -1 stands for no interrupt.
 */
#include "app/dialogs/fileprop.h"
#include "app/project/naming.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/datafile.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"
#include <algorithm>

InterruptMapSource g_AppInterruptMap()
{
    // The application is looked up on each call, not when the callback is made, so a callback kept
    // by a model follows whatever is open at that moment.
    return [](std::map<int, QString>& map) {
        CStrovikApp* app = AfxGetApp();
        IHardwareQueryer* hw = app ? app->GetHardwareQueryer() : nullptr;
        return hw && hw->GetInterruptMap(map);
    };
}

RecordSource g_AppRecords()
{
    return [] {
        CStrovikApp* app = AfxGetApp();
        return app && app->GetProjCenter() ? app->GetProjCenter()->GetFileList() : QList<tagFileProp>();
    };
}

// The caption keeps the name the record came with, even after m_strName is edited. EventText can
// be called in the body because m_interrupts is set in the initializer list.
CFilePropModel::CFilePropModel(const tagFileProp& record, bool editable, InterruptMapSource interrupts,
                               RecordSource records)
    : m_record(record), m_bInterrupt(record.nKind == emPOUInterrupt), m_bEditable(editable),
      m_interrupts(std::move(interrupts)), m_records(std::move(records))
{
    m_strAuthor = record.strAuthor;
    m_strName = record.strName;
    m_strDesc = record.strDesc;
    m_nNumber = record.nNumber;
    m_strEvent = EventText(m_nNumber);
    m_strCaption = record.strName;
}

QString CFilePropModel::EventText(int number) const
{
    // -1 is answered before the map is asked for, so "not set" appears even without a model. A
    // number the map lacks still shows, with an empty name.
    if (number == -1)
        return g_LoadString(IDS_NOT_SET);
    std::map<int, QString> map;
    if (!m_interrupts || !m_interrupts(map))
        return {};
    const auto it = map.find(number);
    return g_FormatString(IDS_INTERRUPT_ITEM, {it != map.end() ? it->second : QString(), QString::number(number)});
}

void CFilePropModel::SetInterrupt(int number)
{
    m_nNumber = number;
    m_strEvent = EventText(number);
}

bool CFilePropModel::OnOK()
{
    if (!m_bEditable)
        return false;
    // The checks after the length loop all concern the name, so only that loop moves the focus
    // elsewhere.
    m_focus = nameField;
    // Only the name is trimmed before it is measured: 20 characters and a trailing space pass, 21
    // characters do not. Author and description count as typed.
    const QString name = m_strName.trimmed();
    // A text longer than its field holds (pasted, say) is refused as it stands, not cut. The
    // lengths count the characters the user sees.
    const struct {
        Field field;
        const char* label;
        int length, limit;
    } limits[] = {{nameField, "程序名称：", g_UserLength(name), nMaxName},
                  {authorField, "作者：", g_UserLength(m_strAuthor), nMaxAuthor},
                  {descField, "程序说明：", g_UserLength(m_strDesc), nMaxDesc}};
    for (const auto& l : limits)
        if (l.length > l.limit) {
            // The message needs the bare field name, so "作者：" becomes "作者". Both colon forms are
            // cut because a translated label may end in the ASCII one.
            QString label = g_DialogText(QString::fromUtf8(l.label)).trimmed();
            while (label.endsWith(u':') || label.endsWith(u'：'))
                label.chop(1);
            m_focus = l.field;
            AfxMessageBox(g_FormatString(IDS_NAME_TOO_LONG, {label, QString::number(l.limit), QString::number(l.length)}),
                          MB_OK | MB_ICONEXCLAMATION, IDS_NAME_TOO_LONG);
            return false;
        }
    if (name.isEmpty()) {
        AfxMessageBox(IDS_PROGRAM_NAME_EMPTY, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!g_fIsValidSBRName(name)) {
        // The refusal names the characters that break the rule, and the rule.
        AfxMessageBox(g_LoadString(IDS_PROGRAM_NAME_INVALID) + QStringLiteral("\n\n") + g_ProgramNameFault(name),
                      MB_OK | MB_ICONEXCLAMATION, IDS_PROGRAM_NAME_INVALID);
        return false;
    }
    // Names are compared without regard to case: "Main" is refused when another record is called
    // "MAIN".
    const QString upper = name.toUpper();
    if (m_records)
        for (const tagFileProp& f : m_records()) {
            // The record being edited is still in the project's list and would otherwise clash
            // with its own name.
            if (f.nID == m_record.nID || f.nKind == emPOUNone)
                continue;
            if (f.strName.toUpper() == upper) {
                AfxMessageBox(IDS_PROGRAM_NAME_TAKEN, MB_OK | MB_ICONEXCLAMATION);
                return false;
            }
        }
    // The trimmed name is stored only once every check has passed; a refused one stays as typed.
    m_strName = name;
    return true;
}

tagFileProp CFilePropModel::Result() const
{
    // Starting from a copy keeps the fields the dialog doesn't edit. The number is written only
    // for interrupt routines.
    tagFileProp r = m_record;
    r.strName = m_strName;
    r.strAuthor = m_strAuthor;
    r.strDesc = m_strDesc;
    if (m_bInterrupt)
        r.nNumber = m_nNumber;
    return r;
}

CIntListModel::CIntListModel(const QString& caption, InterruptMapSource interrupts, RecordSource records)
    : m_strCaption(caption), m_interrupts(std::move(interrupts)), m_records(std::move(records))
{
}

QStringList CIntListModel::Headers(List list)
{
    if (list == emFree)
        return {g_LoadString(IDS_COLUMN_INTERRUPT_NO), g_LoadString(IDS_COLUMN_INTERRUPT_EVENT)};
    return {g_LoadString(IDS_COLUMN_INTERRUPT_ROUTINE), g_LoadString(IDS_COLUMN_INTERRUPT_NO), g_LoadString(IDS_COLUMN_INTERRUPT_EVENT)};
}

// With interrupts 0, 1 and 8 in the map and a routine on 1, the assigned list gets 1 and the free
// list gets 0, 8 and -1. Without a map only the -1 row remains. m_nChosen is left alone, so a
// number set beforehand survives.
void CIntListModel::Init()
{
    m_free.clear();
    m_assigned.clear();
    std::map<int, QString> map;
    if (m_interrupts && m_interrupts(map)) {
        std::map<int, QString> freeSet = map;
        const QList<tagFileProp> records = m_records ? m_records() : QList<tagFileProp>();
        for (const tagFileProp& f : records) {
            if (f.nKind != emPOUInterrupt || f.nNumber == -1)
                continue;
            const auto it = map.find(f.nNumber);
            // A number the map doesn't have appears in neither list.
            if (it == map.end())
                continue;
            // Two routines on the same number give two rows here; the second erase finds nothing
            // and does no harm.
            m_assigned.push_back({{f.strName, QString::number(f.nNumber), it->second}, f.nNumber});
            freeSet.erase(f.nNumber);
        }
        for (const auto& [number, name] : freeSet)
            m_free.push_back({{QString::number(number), name}, number});
    }
    // Added even without a map, so that an interrupt can always be cleared. Sorting ascending then
    // puts -1 ahead of the numbers from 0 up.
    m_free.push_back({{QStringLiteral("-1"), g_LoadString(IDS_NOT_SET)}, -1});
    m_bFreeAscending = m_bAssignedAscending = true;
    Sort(emFree);
    Sort(emAssigned);
}

void CIntListModel::Sort(List list)
{
    QVector<Row>& rows = list == emFree ? m_free : m_assigned;
    const bool asc = IsAscending(list);
    // Being stable, the sort keeps routines that share a number in their previous order, in both
    // directions.
    std::stable_sort(rows.begin(), rows.end(),
                     [asc](const Row& a, const Row& b) { return asc ? a.data < b.data : a.data > b.data; });
}

void CIntListModel::OnSelectFree(int row)
{
    // The index counts in the current sort order, so the view must show the rows just as Rows
    // returns them. An index outside the list chooses -1.
    m_nChosen = row >= 0 && row < m_free.size() ? m_free[row].data : -1;
}

void CIntListModel::OnColumnClick(List list, int column)
{
    if (column != 0)
        return;
    bool& asc = list == emFree ? m_bFreeAscending : m_bAssignedAscending;
    asc = !asc;
    Sort(list);
}

void CIntListModel::OnOK(const QString& currentText)
{
    bool ok = false;
    // Empty or non-numeric text ends as -1, the same as "not set".
    const int n = currentText.trimmed().toInt(&ok);
    m_nChosen = ok ? n : -1;
}
