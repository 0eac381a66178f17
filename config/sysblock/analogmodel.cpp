/*
 * Holds the editing state of one analogue module: a copy of its entry, the text of each field and,
 * per group, the shown channel and the chosen mode. Init reads the mode lists and ranges, then
 * LoadChannel turns a channel record into texts; SaveChannel goes the other way, checking the
 * texts and writing them into the record. Step saves the shown channel before it loads the next
 * one, and OnOK saves the module fields and the channels on display. A failed check shows a
 * message, notes the field in m_focus and passes false up through the callers.
 */
#include "config/sysblock/analogmodel.h"
#include "extlib/gorlen/moduleentry.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include <cmath>

namespace {
constexpr int kCalibrationLimit = 10000;
// Upper bounds of the sample count; the lower bound is 1 for both kinds.
constexpr int kMaxSamples = 4096, kMaxTemperatureSamples = 256;
// A temperature calibration point may lie this far outside the module's measuring range.
constexpr int kTemperatureMargin = 1000;

bool IsTemperatureType(std::int32_t type)
{
    return type == 3 || type == 4;
}

// An item without a value becomes an empty text, which the form presents as the module's built-in
// default. StoreChannel turns it back into nullopt, so it is not mistaken for 0.
QString ValueText(const QByteArray& record, int offset)
{
    const auto v = modentry::ItemValue(record, offset);
    return v ? QString::number(*v) : QString();
}

// A number as the dialogs accept it: decimal, optionally signed, with an optional fraction.
bool ParseNumber(const QString& text, double& value)
{
    bool ok = false;
    value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}
}  // namespace

CAnalogModuleModel::CAnalogModuleModel(const SpecModal& entry, ISpecModalQueryer* modules, IHardwareQueryer* hardware)
    : m_kind(KindOf(entry)), m_entry(entry), m_modules(modules), m_hardware(hardware)
{
    // Inputs are the records with a nonzero first byte; each kind is taken from its first record on.
    if (m_kind == emTC) {
        // A temperature module has one group, so its records are all inputs, whatever their first
        // byte says.
        m_groups[emInputs].count = int(m_entry.m_channels.size());
        return;
    }
    for (int i = 0; i < int(m_entry.m_channels.size()); ++i) {
        GroupState& g = m_groups[modentry::IsInputChannel(m_entry.m_channels[size_t(i)]) ? emInputs : emOutputs];
        // The first record of a kind fixes where its group starts. With four input records
        // followed by two output records, inputs get first 0 and count 4, outputs first 4 and
        // count 2.
        if (g.count++ == 0)
            g.first = i;
    }
    for (GroupState& g : m_groups)
        g.count = std::min(g.count, int(m_entry.m_channels.size()) - g.first);
}

// Types 3 and 4 are temperature modules; any other type is handled as an input/output module.
CAnalogModuleModel::Kind CAnalogModuleModel::KindOf(const SpecModal& entry)
{
    return IsTemperatureType(entry.GetType()) ? emTC : emADDA;
}

QString CAnalogModuleModel::Caption() const
{
    return m_entry.m_strName + g_LoadString(62879);
}

bool CAnalogModuleModel::Init()
{
    int third = 0;
    // On this return and the next one m_ready stays unset, so IsEnabled answers false for each
    // field and OnOK leaves the entry as it is.
    if (!m_hardware || !m_hardware->GetElemRange(QStringLiteral("D"), 10, m_dFirst, m_dLast, third))
        return false;
    int closedIn = 0, closedOut = 0;
    QList<WORD> inIds, outIds;
    QStringList inNames, outNames;
    if (!m_modules || !m_modules->GetModalChannelInfo(m_entry.m_strName, closedIn, closedOut, inIds, inNames, outIds, outNames) ||
        !m_modules->GetModalRangeInfo(m_entry.m_strName, m_low, m_high, m_defaultSamples)) {
        AfxMessageBox(62880, MB_OK | MB_ICONWARNING);
        return false;
    }
    // A list whose ids and names do not pair up stays empty.
    const auto fill = [](GroupState& g, int closed, const QList<WORD>& ids, const QStringList& names) {
        g.closed = closed;
        if (ids.size() == names.size()) {
            g.ids = ids;
            g.names = names;
        }
    };
    // The lists and the closed mode have to be in place before LoadChannel runs, since it looks up
    // the record's mode in ids and ApplyMode compares it with closed.
    fill(m_groups[emInputs], closedIn, inIds, inNames);
    fill(m_groups[emOutputs], closedOut, outIds, outNames);
    m_ready = true;
    m_text[fIdentify] = ValueText(m_entry.m_entry, modentry::nIdentify);
    m_text[fVersion] = ValueText(m_entry.m_entry, modentry::nVersion);
    m_text[fErrorState] = ValueText(m_entry.m_entry, modentry::nErrorState);
    if (IsVisible(fColdJunction))
        m_text[fColdJunction] = ValueText(m_entry.m_entry, modentry::nColdJunction);
    for (int g = 0; g < emGroupCount; ++g) {
        if (!HasGroup(Group(g)))
            continue;
        // Fields start out enabled, and LoadChannel then disables them if the first channel is
        // closed. Doing it in the other order would open a closed channel. The vectors give both
        // arms of the conditional one type.
        for (int f : g == emInputs ? std::vector<int>(kInputFields.begin(), kInputFields.end())
                                   : std::vector<int>(kOutputFields.begin(), kOutputFields.end()))
            m_enabled[size_t(f)] = true;
        LoadChannel(Group(g), 0);
    }
    return true;
}

bool CAnalogModuleModel::IsVisible(int field) const
{
    // Relies on the order of the field constants: the module fields come first up to
    // fColdJunction, then the input fields, then the output fields from fOutValue on. IsEnabled
    // counts on the same order.
    if (field != fColdJunction)
        return m_kind == emADDA || field < fOutValue;
    return m_kind == emTC && modentry::ItemRegister(m_entry.m_entry, modentry::nColdJunction) != modentry::nNoRegister;
}

bool CAnalogModuleModel::IsEnabled(int field) const
{
    if (!m_ready || !IsVisible(field))
        return false;
    if (field <= fColdJunction)
        return true;
    // The second condition is the open or closed state that ApplyMode left for the group's fields.
    return HasGroup(field >= fOutValue ? emOutputs : emInputs) && m_enabled[size_t(field)];
}

bool CAnalogModuleModel::IsRegisterField(int field)
{
    switch (field) {
    case fIdentify:
    case fVersion:
    case fErrorState:
    case fColdJunction:
    case fInAverage:
    case fInCurrent:
    case fOutValue: return true;
    default: return false;
    }
}

// The dialog puts a digits validator on these fields, so neither a sign nor a fraction can be
// typed there.
bool CAnalogModuleModel::IsDigitsOnly(int field) const
{
    return IsRegisterField(field) || field == fInSamples;
}

// The lengths follow the limits of the checks: three characters hold 256 temperature samples, four
// hold 4096 samples, and six hold -10000.
int CAnalogModuleModel::MaxLength(int field) const
{
    if (IsRegisterField(field))
        return 4;
    if (m_kind == emTC)
        return field == fInSamples ? 3 : 5;
    switch (field) {
    case fInSamples: return 4;
    case fInStandard1:
    case fInMeasured1:
    case fOutStandard1:
    case fOutMeasured1: return 6;
    default: return 5;
    }
}

QString CAnalogModuleModel::GroupCaption(Group g) const
{
    const UINT id = m_kind == emTC ? 62887 : (g == emInputs ? 62881 : 62882);
    // Channels are counted from 0 inside the model and from 1 on the screen.
    return g_FormatString(id, {QString::number(m_groups[g].shown + 1)});
}

// Input and output fields share offsets because each channel has a record of its own. The first
// four offsets belong to the module's record and the rest to a channel record, so the caller has
// to pick the matching one.
int CAnalogModuleModel::ItemOffset(int field)
{
    switch (field) {
    case fIdentify: return modentry::nIdentify;
    case fVersion: return modentry::nVersion;
    case fErrorState: return modentry::nErrorState;
    case fColdJunction: return modentry::nColdJunction;
    case fInSamples: return modentry::nSamples;
    case fInAverage: return modentry::nAverage;
    case fInCurrent:
    case fOutValue: return modentry::nCurrent;
    case fInStandard1:
    case fOutStandard1: return modentry::nStandard1;
    case fInStandard2:
    case fOutStandard2: return modentry::nStandard2;
    case fInMeasured1:
    case fOutMeasured1: return modentry::nMeasured1;
    case fInMeasured2:
    case fOutMeasured2: return modentry::nMeasured2;
    default: return -1;
    }
}

int CAnalogModuleModel::ModeOffset(Group g) const
{
    return g == emInputs ? modentry::nInMode : modentry::nOutMode;
}

// Gives -1 when no listed mode is selected, for instance because the lists did not pair up and ids
// stayed empty.
int CAnalogModuleModel::SelectedMode(Group g) const
{
    const GroupState& s = m_groups[g];
    return s.index >= 0 && s.index < s.ids.size() ? int(s.ids[s.index]) : -1;
}

void CAnalogModuleModel::ChooseMode(Group g, int index)
{
    // A combo box reports index -1 when its selection is cleared, which must not replace the
    // chosen mode.
    if (!HasGroup(g) || index < 0 || index >= m_groups[g].ids.size())
        return;
    m_groups[g].index = index;
    ApplyMode(g);
}

void CAnalogModuleModel::ApplyMode(Group g)
{
    GroupState& s = m_groups[g];
    const int mode = SelectedMode(g);
    // Applying the mode already in force would overwrite calibration values the user has edited
    // with the defaults again.
    if (mode < 0 || mode == s.applied)
        return;
    s.applied = mode;
    const bool open = mode != s.closed;
    const int* fields = g == emInputs ? kInputFields.data() : kOutputFields.data();
    const int n = g == emInputs ? int(kInputFields.size()) : int(kOutputFields.size());
    for (int i = 0; i < n; ++i)
        m_enabled[size_t(fields[i])] = open;
    // A closed channel keeps its texts on display, greyed out; StoreChannel is what drops them on
    // saving.
    if (!open)
        return;
    // The calibration fields: standard 1, standard 2, measured 1, measured 2.
    const int* cal = fields + (g == emInputs ? 3 : 1);
    const auto set = [this, cal](int s1, int s2, int m1, int m2) {
        m_text[size_t(cal[0])] = QString::number(s1);
        m_text[size_t(cal[1])] = QString::number(s2);
        m_text[size_t(cal[2])] = QString::number(m1);
        m_text[size_t(cal[3])] = QString::number(m2);
    };
    // A temperature module starts from its own measuring range, with measured equal to standard,
    // so the defaults make no correction.
    if (m_kind == emTC) {
        set(m_low, m_high, m_low, m_high);
    } else {
        switch (mode) {
        case 1: set(0, 10000, 0, 10000); break;
        case 2: set(0, 2000, 0, 2000); break;
        // In mode 3 the two pairs differ: standard 0 to 2000 stands against measured 400 to 2000.
        // A mode without a case here leaves the calibration texts as they were.
        case 3: set(0, 2000, 400, 2000); break;
        default: break;
        }
    }
    // A sample count the user has already entered survives a change of mode.
    if (g == emInputs && m_text[fInSamples].trimmed().isEmpty())
        m_text[fInSamples] = QString::number(m_defaultSamples);
}

void CAnalogModuleModel::LoadChannel(Group g, int channel)
{
    GroupState& s = m_groups[g];
    const QByteArray& rec = Record(g, channel);
    const int mode = modentry::GetI16(rec, ModeOffset(g));
    // The sign test is needed because the cast to WORD wraps: a stored -1 becomes 65535 and could
    // match a listed id.
    if (const qsizetype i = s.ids.indexOf(WORD(mode)); i >= 0 && mode >= 0)
        s.index = int(i);
    // Has to come before the texts are read, because a new mode fills in default calibration
    // values. The record's own values then replace them, empty ones included, so the defaults last
    // just when the user picks a mode.
    ApplyMode(g);
    const auto show = [this, &rec](int f) { m_text[size_t(f)] = ValueText(rec, ItemOffset(f)); };
    if (g == emInputs)
        for (int f : kInputFields)
            show(f);
    else
        for (int f : kOutputFields)
            show(f);
}

// Drops the fraction towards zero, so 12.7 gives 12 and -0.5 gives 0. Empty or unreadable text
// also gives 0, so callers that must tell it from a real 0 test for emptiness first.
int CAnalogModuleModel::IntOf(const QString& text)
{
    double v = 0;
    return ParseNumber(text.trimmed(), v) ? int(std::trunc(v)) : 0;
}

// Returns false in each case, so that a check can end in "return Refuse(...)". The field stays in
// m_focus for the dialog to put the cursor on.
bool CAnalogModuleModel::Refuse(int field, UINT message, const QString& text)
{
    m_focus = field;
    AfxMessageBox(text.isEmpty() ? g_LoadString(message) : text, MB_OK | MB_ICONWARNING, message);
    return false;
}

bool CAnalogModuleModel::CheckRange(int field, int lo, int hi)
{
    const QString t = m_text[size_t(field)].trimmed();
    // Empty passes here because some fields may be left to the module's default; where a value is
    // required, the callers add CheckNotEmpty.
    if (t.isEmpty())
        return true;
    double v = 0;
    // Compares the truncated number because that is what IntOf stores: with an upper limit of
    // 10000, 10000.9 passes and is stored as 10000, while 0.5 fails a lower limit of 1.
    if (ParseNumber(t, v) && std::trunc(v) >= lo && std::trunc(v) <= hi)
        return true;
    return Refuse(field, 62884, g_FormatString(62884, {QString::number(lo), QString::number(hi)}));
}

bool CAnalogModuleModel::CheckNotEmpty(int field, UINT message)
{
    return !m_text[size_t(field)].trimmed().isEmpty() || Refuse(field, message);
}

void CAnalogModuleModel::StoreChannel(Group g, const int* fields, int n)
{
    GroupState& s = m_groups[g];
    QByteArray& rec = Record(g, s.shown);
    // Without a selected mode the record keeps the one it has.
    const int mode = SelectedMode(g) >= 0 ? SelectedMode(g) : modentry::GetI16(rec, ModeOffset(g));
    modentry::SetI16(rec, ModeOffset(g), std::int16_t(mode));
    for (int i = 0; i < n; ++i) {
        const int f = fields[i];
        const QString t = m_text[size_t(f)].trimmed();
        // A closed channel keeps only its mode.
        modentry::SetItemValue(rec, ItemOffset(f),
                               mode == s.closed || t.isEmpty() ? std::nullopt
                                                               : std::optional<std::int16_t>(std::int16_t(IntOf(t))));
    }
}

bool CAnalogModuleModel::SaveInput()
{
    const int lim = kCalibrationLimit;
    // The chain stops at the first refusal, so the user gets one message at a time and m_focus
    // names the field it is about.
    const bool ok =
        CheckRange(fInSamples, 1, kMaxSamples) && CheckNotEmpty(fInSamples, 63209) && CheckRange(fInStandard1, -lim, lim) &&
        CheckNotEmpty(fInStandard1, 63210) && CheckRange(fInStandard2, -lim, lim) && CheckNotEmpty(fInStandard2, 63211) &&
        CheckRange(fInMeasured1, -lim, lim) && CheckNotEmpty(fInMeasured1, 63210) && CheckRange(fInMeasured2, -lim, lim) &&
        CheckNotEmpty(fInMeasured2, 63211) && CheckD(fInAverage) && CheckD(fInCurrent);
    if (!ok)
        return false;
    // The measured points of an input may fall; its standard points may not.
    if (IntOf(m_text[fInStandard2]) < IntOf(m_text[fInStandard1]))
        return Refuse(fInStandard2, 62883);
    return true;
}

bool CAnalogModuleModel::SaveOutput()
{
    const int lim = kCalibrationLimit;
    if (!CheckD(fOutValue) || !CheckRange(fOutStandard1, -lim, lim) || !CheckNotEmpty(fOutStandard1, 63212) ||
        !CheckRange(fOutStandard2, -lim, lim) || !CheckNotEmpty(fOutStandard2, 63213))
        return false;
    // The standard pair is settled before the measured pair is looked at. Unlike an input, an
    // output must not fall in its measured points either; equal points pass in both pairs.
    if (IntOf(m_text[fOutStandard2]) < IntOf(m_text[fOutStandard1]))
        return Refuse(fOutStandard2, 62883);
    if (!CheckRange(fOutMeasured1, -lim, lim) || !CheckNotEmpty(fOutMeasured1, 63212) || !CheckRange(fOutMeasured2, -lim, lim) ||
        !CheckNotEmpty(fOutMeasured2, 63213))
        return false;
    if (IntOf(m_text[fOutMeasured2]) < IntOf(m_text[fOutMeasured1]))
        return Refuse(fOutMeasured2, 62883);
    return true;
}

bool CAnalogModuleModel::SaveTemperature()
{
    // With a measuring range of 0 to 5000, points from -1000 to 6000 are accepted.
    const int lo = m_low - kTemperatureMargin, hi = m_high + kTemperatureMargin;
    const bool ok = CheckRange(fInSamples, 1, kMaxTemperatureSamples) && CheckNotEmpty(fInSamples, 63209) && CheckD(fInAverage) &&
                    CheckD(fInCurrent) && CheckRange(fInStandard1, lo, hi) && CheckNotEmpty(fInStandard1, 62888) &&
                    CheckRange(fInStandard2, lo, hi) && CheckNotEmpty(fInStandard2, 62889) && CheckRange(fInMeasured1, lo, hi) &&
                    CheckNotEmpty(fInMeasured1, 62890) && CheckRange(fInMeasured2, lo, hi) && CheckNotEmpty(fInMeasured2, 62891);
    if (!ok)
        return false;
    // Stricter than for the other modules: equal points are refused too, in both pairs, and the
    // cursor goes to the first point instead of the second.
    if (IntOf(m_text[fInStandard1]) >= IntOf(m_text[fInStandard2]))
        return Refuse(fInStandard1, 62892);
    if (IntOf(m_text[fInMeasured1]) >= IntOf(m_text[fInMeasured2]))
        return Refuse(fInMeasured1, 62893);
    return true;
}

bool CAnalogModuleModel::SaveChannel(Group g)
{
    // A missing group counts as saved, so OnOK can call this for both groups whatever the module
    // has.
    if (!HasGroup(g))
        return true;
    const int mode = SelectedMode(g);
    // A closed channel skips the checks because its values are not stored, so leftover text in its
    // disabled fields cannot block the user.
    if (mode != m_groups[g].closed) {
        const bool ok = m_kind == emTC ? SaveTemperature() : (g == emInputs ? SaveInput() : SaveOutput());
        if (!ok)
            return false;
    }
    if (g == emInputs)
        StoreChannel(g, kInputFields.data(), int(kInputFields.size()));
    else
        StoreChannel(g, kOutputFields.data(), int(kOutputFields.size()));
    return true;
}

bool CAnalogModuleModel::Step(Group g, int delta)
{
    GroupState& s = m_groups[g];
    if (!(delta < 0 ? CanPrevious(g) : CanNext(g)))
        return false;
    m_focus = nNoField;
    // The texts of the shown channel exist just in m_text, and LoadChannel overwrites them, so
    // they have to reach the record first. On a refusal shown does not change.
    if (!SaveChannel(g))
        return false;
    s.shown += delta;
    LoadChannel(g, s.shown);
    return true;
}

bool CAnalogModuleModel::OnOK()
{
    m_focus = nNoField;
    // A dialog that could not fill itself shows nothing: OK keeps the entry as it came.
    if (!m_ready)
        return true;
    const bool temperature = m_kind == emTC;
    const bool coldJunction = temperature && modentry::GetI16(m_entry.m_entry, modentry::nCount) >= 2;
    // The module fields are all checked before the first of them is written.
    if (!CheckD(fErrorState) || (coldJunction && !CheckD(fColdJunction)) || !CheckD(fIdentify) || !CheckD(fVersion))
        return false;
    // The conversion-speed choice is not offered: the module keeps its own speed.
    if (!temperature && HasGroup(emInputs))
        modentry::SetItemValue(m_entry.m_entry, modentry::nSpeed, std::nullopt);
    const auto store = [this](int field) {
        const QString t = m_text[size_t(field)].trimmed();
        modentry::SetItemValue(m_entry.m_entry, ItemOffset(field),
                               t.isEmpty() ? std::nullopt : std::optional<std::int16_t>(std::int16_t(IntOf(t))));
    };
    store(fErrorState);
    if (temperature)
        store(fColdJunction);
    store(fIdentify);
    store(fVersion);
    // Just the channels on display need saving here, as Step has stored the others on leaving
    // them. If a channel is refused, the module fields are already in the copied entry, and the
    // next OK writes them again.
    return SaveChannel(emInputs) && SaveChannel(emOutputs);
}
