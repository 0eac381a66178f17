/*
 * Carries an element filter between its record and a dialog's check boxes and range texts.
 * InitDialog fills the dialog state from the record, clicks change that state, and OnOK writes it
 * back after checking each shown kind's range. OnSelectAll is different: when ticked, it resets
 * the dialog's kinds in the record at once.
 */
#include "tables/usagefilter.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"

namespace {
// A kind's position here is also its index in items and in the dialog's arrays, so the order must
// match in all of them.
const char* const kUsageFilterKinds[tagUsageFilter::nKinds] = {"X",  "Y",  "M", "S",  "C", "T", "D",
                                                               "SM", "SD", "Z", "LM", "V", "R"};
constexpr UINT kUsageRangeRefused = 62843;
constexpr int kUsageMaxRangeDigits = 5;
}  // namespace

int tagUsageFilter::IndexOf(const QString& kind)
{
    for (int i = 0; i < nKinds; ++i)
        if (kind == QLatin1String(kUsageFilterKinds[i]))
            return i;
    return -1;
}

QString tagUsageFilter::KindText(int index)
{
    return index >= 0 && index < nKinds ? QString::fromLatin1(kUsageFilterKinds[index]) : QString();
}

void CFilterModel::UpdateRangeEdit(int index)
{
    const tagUsageFilterItem& item = m_pFilter->items[size_t(index)];
    m_enabled[size_t(index)] = item.bShow != 0;
    // A kind hidden since InitDialog on a new model has an empty text; once ticked it needs a
    // range typed in, as an empty text is refused.
    if (!item.bShow)
        return;  // the text stays as it was
    // The upper bound alone decides: 5 to 0xFFFF also shows as "*".
    m_texts[size_t(index)] = item.wHigh == 0xFFFF ? QStringLiteral("*") : QStringLiteral("%1-%2").arg(item.wLow).arg(item.wHigh);
}

void CFilterModel::InitDialog()
{
    for (int i = 0; i < tagUsageFilter::nDialogKinds; ++i) {
        UpdateRangeEdit(i);
        m_checked[size_t(i)] = m_pFilter->items[size_t(i)].bShow != 0;
    }
    m_bSelectAll = true;
}

void CFilterModel::OnKindClicked(int index, bool checked)
{
    if (index < 0 || index >= tagUsageFilter::nDialogKinds)
        return;
    m_checked[size_t(index)] = checked;
    m_enabled[size_t(index)] = checked;
}

void CFilterModel::OnSelectAll(bool checked)
{
    m_bSelectAll = checked;
    if (!checked)
        return;
    for (int i = 0; i < tagUsageFilter::nDialogKinds; ++i) {
        // The record is reset first because UpdateRangeEdit builds the text from it.
        m_pFilter->items[size_t(i)] = tagUsageFilterItem{};
        m_checked[size_t(i)] = true;
        UpdateRangeEdit(i);
    }
}

bool CFilterModel::IsRangeTextValid(const QString& text, int base)
{
    if (text == QLatin1String("*"))
        return true;
    if (text.isEmpty())
        return false;
    int dashes = 0;
    for (QChar c : text) {
        if (c == u'-') {
            ++dashes;
            continue;
        }
        if (base == 10 && (c < u'0' || c > u'9'))
            return false;
        if (base == 8 && (c < u'0' || c > u'7'))
            return false;
    }
    const qsizetype dash = text.indexOf(u'-');
    // For "12-345" the dash is at 2 and the right side has 6 - 2 - 1 = 3 characters. "-5" and "5-"
    // fail for an empty side.
    return dashes == 1 && dash > 0 && dash < text.size() - 1 && dash <= kUsageMaxRangeDigits &&
           text.size() - dash - 1 <= kUsageMaxRangeDigits;
}

bool CFilterModel::ApplyRange(int index)
{
    const QString kind = tagUsageFilter::KindText(index);
    // Without hardware these limits stay, so apart from "*" only a range from 0 to 0 passes.
    int lowest = 0, highest = 0, base = 10;
    if (m_pHardware)
        m_pHardware->GetElemRange(kind, 10, lowest, highest, base);
    const QString& text = m_texts[size_t(index)];
    tagUsageFilterItem& item = m_pFilter->items[size_t(index)];
    if (IsRangeTextValid(text, base)) {
        if (text == QLatin1String("*")) {
            item.wLow = 0;
            item.wHigh = 0xFFFF;
            return true;
        }
        const qsizetype dash = text.indexOf(u'-');
        const quint32 low = text.left(dash).toUInt();
        const quint32 high = text.mid(dash + 1).toUInt();
        // Compared in 32 bits before narrowing, since five digits can reach 99999, beyond a
        // quint16.
        if (low <= high && low >= quint32(lowest) && high <= quint32(highest)) {
            item.wLow = quint16(low);
            item.wHigh = quint16(high);
            return true;
        }
    }
    // Reached for a malformed text and for a range outside the limits alike; the item's old range
    // stays.
    AfxMessageBox(g_FormatString(kUsageRangeRefused, {kind, kind, QString::number(lowest), QString::number(highest)}), MB_OK,
                  kUsageRangeRefused);
    return false;
}

bool CFilterModel::OnOK(int& focus)
{
    // All the boxes are stored before any range is checked. If Y is refused, focus becomes 1 while
    // the range of a shown X is already stored. Hidden kinds skip the check and keep their range.
    for (int i = 0; i < tagUsageFilter::nDialogKinds; ++i)
        m_pFilter->items[size_t(i)].bShow = m_checked[size_t(i)] ? 1 : 0;
    for (int i = 0; i < tagUsageFilter::nDialogKinds; ++i)
        if (m_pFilter->items[size_t(i)].bShow && !ApplyRange(i)) {
            focus = i;
            return false;
        }
    return true;
}
