/*
 * Works out which operand of a subroutine call goes to which parameter, and rewrites calls when
 * the parameters have changed order. Parameters come from a subroutine's local variables, by way
 * of a call table or another source with the same interface. For each line that kept its parameter
 * names, the text is split, the subroutine's present parameters are fetched, and the operands are
 * matched by name or else by place. A match by name that fits updates the line; one that does not
 * gives messages and leaves the line alone. The small name helpers keep quoting and letter case
 * alike on both sides of these lookups.
 */
#include "extlib/compiler/callparams.h"
#include "extlib/compiler/cmpproject.h"
#include "extlib/compiler/illine.h"
#include "extlib/gorlen/lvtlist.h"
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

bool g_IsCallParameter(const QString& io, const QString& name)
{
    return (io == u"IN" || io == u"OUT" || io == u"IN_OUT") && !name.trimmed().isEmpty();
}

bool g_IsCallParameter(const CLVTItem& v) { return g_IsCallParameter(v.GetIOTypeStr(), v.GetValueName()); }

// Whatever is neither OUT nor IN_OUT gives 0, TEMP included, so filter with g_IsCallParameter
// first, as g_CallPinsOf does.
unsigned g_CallPinKind(const QString& io)
{
    return io == u"OUT" ? 1u : io == u"IN_OUT" ? 2u : 0u;
}

void g_CallPinsOf(const CLVTList& locals, QList<unsigned>& kinds, QStringList& names)
{
    kinds.clear();
    names.clear();
    // The two lists grow together, so one index serves both. Entries that are null or no parameter
    // are skipped without leaving a gap.
    for (int i = 0; i < locals.GetCount(); ++i)
        if (const CLVTItem* v = locals.GetAt(i); v && g_IsCallParameter(*v)) {
            kinds << g_CallPinKind(v->GetIOTypeStr());
            names << v->GetValueName().trimmed();
        }
}

bool g_IsCallInstruction(const QString& mnemonic)
{
    // The comparison is exact and in upper case; g_SplitCall raises the word before asking.
    return mnemonic == QLatin1String("CALL") || mnemonic == QLatin1String("CALLP");
}

QString g_CalleeName(const QString& operand)
{
    QString name = operand.trimmed();
    // The size check keeps a single quote mark from counting as both the opening and the closing
    // one.
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        name = name.mid(1, name.size() - 2);
    return name;
}

bool g_IsBareCallee(const QString& name)
{
    // A name longer than 32 characters also needs quotes, as does an empty one.
    if (name.isEmpty() || name.size() > 32 || (name.front() >= u'0' && name.front() <= u'9'))
        return false;
    // The letter test is Unicode-wide, so letters beyond A to Z also pass without quotes.
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == u'_'))
            return false;
    return true;
}

QString g_CalleeText(const QString& name)
{
    return g_IsBareCallee(name) ? name : u'"' + name + u'"';
}

namespace {
// The names a box is drawn with while its subroutine is unknown: they name no parameter.
bool MadeUpNames(const QStringList& names)
{
    // One name out of pattern is enough to make the list real: IN1, IN3 is not made up. A
    // subroutine whose parameters are truly named IN1, IN2 is taken as made up, and its calls bind
    // by place.
    for (int i = 0; i < names.size(); ++i)
        if (names[i] != QStringLiteral("IN%1").arg(i + 1))
            return false;
    return true;
}

// Names that tell the operands apart: one for each, none empty, none twice.
bool UsableNames(const QStringList& names, qsizetype operands)
{
    if (names.size() != operands || names.isEmpty() || MadeUpNames(names))
        return false;
    QSet<QString> seen;
    for (const QString& n : names) {
        // The key is trimmed and in upper case because g_BindCall matches without regard to case;
        // "a" and "A" would be the same parameter there.
        const QString key = n.trimmed().toUpper();
        if (key.isEmpty() || seen.contains(key))
            return false;
        seen.insert(key);
    }
    return true;
}
}  // namespace

tagCallBinding g_BindCall(const QStringList& operands, const QStringList& boundTo, const QStringList& params)
{
    tagCallBinding b;
    if (!UsableNames(boundTo, operands.size())) {
        // By place, as the text says.
        b.operands = operands;
        // value() gives an empty string past the end, so byParam has one entry for each parameter
        // even when operands run short.
        for (qsizetype i = 0; i < params.size(); ++i)
            b.byParam << operands.value(i);
        // With operands D0, D1, D2 and parameters A, B, the surplus D2 is listed as gone, with no
        // parameter name to go with it.
        for (qsizetype i = params.size(); i < operands.size(); ++i) {
            b.gone << operands[i];
            b.goneTo << QString();
        }
        for (qsizetype i = operands.size(); i < params.size(); ++i)
            b.unfed << params[i];
        return b;
    }
    b.byName = true;
    // Each operand may serve one parameter. If the subroutine has the same name twice, the second
    // finds nothing left and counts as unfed.
    QVector<bool> used(operands.size(), false);
    QStringList bound;
    for (const QString& p : params) {
        qsizetype found = -1;
        for (qsizetype i = 0; i < boundTo.size() && found < 0; ++i)
            if (!used[i] && boundTo[i].trimmed().compare(p.trimmed(), Qt::CaseInsensitive) == 0)
                found = i;
        if (found < 0) {
            b.unfed << p;
            b.byParam << QString();
            continue;
        }
        used[found] = true;
        // Operands are collected in parameter order: D0, D1 kept for A, B become D1, D0 when the
        // parameters are now B, A.
        bound << operands[found];
        b.byParam << operands[found];
    }
    for (qsizetype i = 0; i < operands.size(); ++i)
        if (!used[i]) {
            b.gone << operands[i];
            b.goneTo << boundTo[i].trimmed();
        }
    // A partial match would be missing operands, so the call's own order is handed back unless
    // everything fits.
    b.operands = b.Fits() ? bound : operands;
    return b;
}

bool g_SplitCall(const QString& text, QString& instruction, QString& callee, QStringList& operands)
{
    // A comment behind the instruction is no operand.
    QString code = text;
    if (const qsizetype comment = code.indexOf(QLatin1String("//")); comment >= 0)
        code.truncate(comment);
    QStringList words = code.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // The outputs are written after this check, so a false result leaves them as the caller had
    // them.
    if (words.size() < 2 || !g_IsCallInstruction(words.front().toUpper()))
        return false;
    instruction = words.takeFirst();
    callee = words.takeFirst();
    operands = words;
    return true;
}

bool g_HasBoundCalls(const QVector<tagCmpLine>& lines)
{
    return std::any_of(lines.begin(), lines.end(), [](const tagCmpLine& l) { return !l.boundTo.isEmpty(); });
}

bool g_BindCallLines(QVector<tagCmpLine>& lines, const ICallParameters& calls, const tagCmpProgram& where,
                     QVector<tagCmpMessage>& messages)
{
    bool fit = true;
    for (tagCmpLine& line : lines) {
        if (line.boundTo.isEmpty())
            continue;
        QString instruction, callee;
        QStringList operands;
        QList<unsigned> pinKinds;
        QStringList params;
        // The callee goes in as written, quotes and all; CCallTable takes them off itself.
        if (!g_SplitCall(line.text, instruction, callee, operands) || !calls.GetCallParameters(callee, pinKinds, params))
            continue;  // not a call, or one of no subroutine (the compile names it)
        const tagCallBinding b = g_BindCall(operands, line.boundTo, params);
        if (!b.byName) {
            // Without the kept names the line no longer counts as bound, in later passes as well.
            line.boundTo.clear();  // counted as any call written as text
            continue;
        }
        if (b.Fits()) {
            // The text is rebuilt when the order really changed. Otherwise it stays exactly as
            // written, with its spacing and any comment.
            if (b.operands != operands)
                line.text = (QStringList{instruction, callee} + b.operands).join(u' ');
            // The operands now stand in the present order, so the kept names must follow. With the
            // old names left in place, the next pass would pair them wrongly.
            line.boundTo = params;
            continue;
        }
        // The loop goes on after a misfit, so one pass reports every call that does not fit.
        fit = false;
        const QString text = CILLineChecker::CanonicalText(line.text);
        const QString name = g_CalleeName(callee);
        for (qsizetype i = 0; i < b.gone.size(); ++i)
            g_AddMessage(messages, where, line.place, QStringLiteral("E2151"), text, {b.gone[i], b.goneTo[i], name});
        for (const QString& p : b.unfed)
            g_AddMessage(messages, where, line.place, QStringLiteral("E2152"), text, {p, name});
    }
    return fit;
}

void CCallTable::Add(const QString& subroutine, const QVector<tagCmpLocal>& locals)
{
    Entry e;
    // Kinds 0 to 2 are the parameter kinds and serve directly as pin kinds, with the same numbers
    // as g_CallPinKind; other locals are passed over.
    for (const tagCmpLocal& l : locals)
        if (l.io >= 0 && l.io <= 2 && !l.name.trimmed().isEmpty()) {
            e.kinds << unsigned(l.io);
            e.names << l.name.trimmed();
        }
    // Adding a subroutine again replaces its entry, and names that differ just in case share one.
    m_subs.insert(subroutine.trimmed().toUpper(), e);
}

bool CCallTable::GetCallParameters(const QString& subroutine, QList<unsigned>& kinds, QStringList& names) const
{
    const auto it = m_subs.constFind(g_CalleeName(subroutine).toUpper());
    // An unknown subroutine leaves both lists untouched, while a known one without parameters
    // returns true with empty lists.
    if (it == m_subs.constEnd())
        return false;
    kinds = it->kinds;
    names = it->names;
    return true;
}
