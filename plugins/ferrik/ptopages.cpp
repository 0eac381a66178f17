/*
 * Checks what the wizard's pages hold and stores it, working on texts and numbers alone. A store
 * function returns its first failure, with the message and the field to focus, and writes to the
 * configuration only after its checks have passed, so a refused page changes nothing. The pages
 * build on each other through the configuration: the number of steps in it decides how many
 * registers the table takes, and the names stored by the third page make up the summary.
 */
#include "plugins/ferrik/ptopages.h"
#include "plugins/ferrik/ferrikstrings.h"
#include <QRegularExpression>
#include <climits>

// Only the top speed depends on the model; the other members keep the structure's defaults.
tagPTOConfig tagPTOConfig::ForModel(int modelCode)
{
    tagPTOConfig c;
    c.nMaxSpeed = MaxSpeedLimit(modelCode);
    return c;
}

quint32 tagPTOConfig::MaxSpeedLimit(int modelCode)
{
    // The pulse outputs of these two models run at 100 kHz.
    return modelCode == 50 || modelCode == 40 ? 100000 : 200000;
}

tagPTOCheck g_ReadPTONumber(const QString& text, quint32 lo, quint32 hi, int field, quint32& value)
{
    bool ok = false;
    // Read as a signed 64-bit number so that "-5" or "5000000000" still counts as a number and
    // gets the message naming the range. With 50 to 30000, " 50 " passes and "49" is refused. The
    // caller's value is written on success only.
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok)
        return tagPTOCheck::Fail(IDS_PTO_NUMBER, {}, field);
    if (v < qlonglong(lo) || v > qlonglong(hi))
        return tagPTOCheck::Fail(IDS_PTO_INT_RANGE, {QString::number(lo), QString::number(hi)}, field);
    value = quint32(v);
    return {};
}

tagPTOSpeedFields tagPTOSpeedFields::From(const tagPTOConfig& c)
{
    return {c.strOutput, QString::number(c.nMaxSpeed), QString::number(c.nMinSpeed), QString::number(c.nAccTime),
            QString::number(c.nDecTime)};
}

tagPTOCheck g_StoreSpeedPage(const tagPTOSpeedFields& f, int modelCode, tagPTOConfig& config)
{
    // One upper-case Y and one digit up to 7: "y0" and "Y8" are refused.
    static const QRegularExpression outputs(QStringLiteral("^Y[0-7]$"));
    if (!outputs.match(f.output).hasMatch())
        return tagPTOCheck::Fail(IDS_PTO_NUMBER, {}, IDC_PTO_OUTPUT);
    quint32 vmax = 0, vmin = 0, ta = 0, td = 0;
    // The list is built before the loop starts, so the four fields are read in this order whatever
    // their outcome, and the first failure among them is the one reported.
    for (const tagPTOCheck& c : {g_ReadPTONumber(f.maxSpeed, 1, tagPTOConfig::MaxSpeedLimit(modelCode), IDC_PTO_MAX_SPEED, vmax),
                                 g_ReadPTONumber(f.minSpeed, 1, 65535, IDC_PTO_MIN_SPEED, vmin),
                                 g_ReadPTONumber(f.accTime, 50, 30000, IDC_PTO_ACC_TIME, ta),
                                 g_ReadPTONumber(f.decTime, 50, 30000, IDC_PTO_DEC_TIME, td)})
        if (!c.Passed())
            return c;
    // Compared once both speeds are known to be in range. Equal speeds are refused as well: 1000
    // and 1000 would leave nothing to ramp between.
    if (vmin >= vmax)
        return tagPTOCheck::Fail(IDS_PTO_MIN_NOT_BELOW_MAX, {}, IDC_PTO_MAX_SPEED);
    config.strOutput = f.output;
    config.nMaxSpeed = vmax;
    config.nMinSpeed = vmin;
    config.nAccTime = ta;
    config.nDecTime = td;
    return {};
}

// Three steps take 4 × 3 + 5 = 17 registers. The end shown on the page and the range stored both
// rest on this count.
int g_PTONeededRegisters(int steps)
{
    return 4 * steps + 5;
}

bool g_ParsePTOStart(const QString& text, int& start)
{
    static const QRegularExpression form(QStringLiteral("^D[0-9]+$"));
    const QString t = text.trimmed();
    // The form admits no sign and no blank after the D, so the number read below cannot be
    // negative. "D0100" reads as 100; "d100" is refused.
    if (!form.match(t).hasMatch())
        return false;
    bool ok = false;
    const qlonglong v = t.mid(1).toLongLong(&ok);
    // Digits past the register numbers do not read (rather than wrapping round).
    if (!ok || v > INT_MAX)
        return false;
    start = int(v);
    return true;
}

QString g_PTONeededText(int steps)
{
    return ferrik::Format(IDS_PTO_NEEDED, {QString::number(g_PTONeededRegisters(steps))});
}

QString g_PTOEndText(const QString& startText, int steps)
{
    int start = 0;
    if (!g_ParsePTOStart(startText, start))
        return {};
    // The end is inclusive: a start of D3000 with three steps gives 3000 + 17 − 1 = 3016. The sum
    // is taken in 64 bits because a start up to INT_MAX reads.
    return ferrik::Format(IDS_PTO_END_ELEMENT, {QString::number(qint64(start) + g_PTONeededRegisters(steps) - 1)});
}

tagPTOCheck g_StoreElementPage(const QString& startText, const tagGuideParam& param, tagPTOConfig& config)
{
    const int needed = g_PTONeededRegisters(int(config.steps.size()));
    int start = 0;
    // The start is compared only after it has been read, and in 64 bits, so that a very large one
    // is refused instead of overflowing.
    if (g_ParsePTOStart(startText, start) && start >= param.nDFirst && qint64(start) + needed <= param.nDLast) {
        config.nStartD = start;
        config.nLastD = start + needed - 1;
        return {};
    }
    // A text that does not read and a start out of range share this message. Field 0 means that no
    // focus is moved.
    return tagPTOCheck::Fail(IDS_PTO_START_RANGE,
                             {QString::number(param.nDFirst), QString::number(qint64(param.nDLast) - needed)}, 0);
}

// An empty name passes here; g_StoreNamePage refuses it beforehand with its own message.
bool g_IsValidPTOName(const QString& name)
{
    static const QString refused = QStringLiteral(" \"*,./:<>?\\|");
    for (const QChar c : name)
        if (refused.contains(c))
            return false;
    return true;
}

// The checks run in pairs, parameter name first: length, emptiness, characters, then the two names
// against each other and against the existing files. The first failure is reported.
tagPTOCheck g_StoreNamePage(const QString& paramName, const QString& execName, const tagGuideParam& param, tagPTOConfig& config)
{
    const QString maxChars = QString::number(kPTOMaxNameLength);
    if (paramName.size() > kPTOMaxNameLength)
        return tagPTOCheck::Fail(IDS_PTO_MAX_CHARS, {maxChars}, IDC_PTO_PARAM_NAME);
    if (execName.size() > kPTOMaxNameLength)
        return tagPTOCheck::Fail(IDS_PTO_MAX_CHARS, {maxChars}, IDC_PTO_EXEC_NAME);
    if (paramName.isEmpty())
        return tagPTOCheck::Fail(IDS_PTO_NAME_EMPTY, {}, IDC_PTO_PARAM_NAME);
    if (execName.isEmpty())
        return tagPTOCheck::Fail(IDS_PTO_NAME_EMPTY, {}, IDC_PTO_EXEC_NAME);
    if (!g_IsValidPTOName(paramName))
        return tagPTOCheck::Fail(IDS_PTO_PARAM_INVALID, {}, IDC_PTO_PARAM_NAME);
    if (!g_IsValidPTOName(execName))
        return tagPTOCheck::Fail(IDS_PTO_EXEC_INVALID, {}, IDC_PTO_EXEC_NAME);
    // Case does not tell names apart: "pls_set" and "PLS_SET" count as the same, here and in the
    // comparison with the existing files.
    if (paramName.compare(execName, Qt::CaseInsensitive) == 0)
        return tagPTOCheck::Fail(IDS_PTO_NAMES_SAME, {}, IDC_PTO_EXEC_NAME);
    auto exists = [&param](const QString& name) {
        for (const QString& f : param.lstFileNames)
            if (f.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    if (exists(paramName))
        return tagPTOCheck::Fail(IDS_PTO_NAME_EXISTS, {paramName}, IDC_PTO_PARAM_NAME);
    if (exists(execName))
        return tagPTOCheck::Fail(IDS_PTO_NAME_EXISTS, {execName}, IDC_PTO_EXEC_NAME);
    config.strParamName = paramName;
    config.strExecName = execName;
    return {};
}

// Twelve places give ten lines and a last one that counts the other 2; exactly ten give no such
// line.
QString g_PTOPlacesText(const QStringList& places)
{
    constexpr int shown = 10;
    // A program line as its file keeps it is aligned with tabs: in a box one space reads better.
    QStringList lines;
    for (const QString& place : places.mid(0, shown))
        lines << place.simplified();
    if (places.size() > shown)
        lines << ferrik::Format(IDS_PTO_MORE_PLACES, {QString::number(places.size() - shown)});
    return lines.join(u'\n');
}

QStringList g_PTOSummary(const tagPTOConfig& config)
{
    return {ferrik::Format(IDS_PTO_SUMMARY_PARAM, {config.strParamName}),
            ferrik::Format(IDS_PTO_SUMMARY_EXEC, {config.strExecName})};
}
