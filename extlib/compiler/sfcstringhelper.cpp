/*
 * Turns the texts typed into SFC elements into step addresses and checks them. CheckSFCString
 * picks the checks by element type: Get_S_String resolves the text to an S address,
 * GetSFCStepNumber takes its number and CheckIDInRange compares that with the range the hardware
 * queryer reports, while block names go to IsLADString. The functions share no state but compiled
 * patterns, and results come back as message ids in text form.
 */
#include "extlib/compiler/sfcstringhelper.h"
#include "extlib/compiler/compiler.h"
#include "extlib/queryer/queryer.h"
#include <QRegularExpression>

namespace {
const QRegularExpression& StepForm()
{
    // Nine digits at most keep the number, 999999999 at the largest, inside a 32-bit long.
    static const QRegularExpression re(QStringLiteral("^[Ss](\\d{1,9})$"));
    return re;
}
}  // namespace

bool CSFCStringHelper::GetSFCRange(long& first, long& last, IHardwareQueryer* hardware)
{
    // The defaults make an empty range, so a query that leaves them untouched counts as a failure.
    int f = 0, l = -1, base = 10;
    if (!hardware || !hardware->GetElemRange(QStringLiteral("S"), 10, f, l, base) || l < f)
        return false;
    first = f;
    last = l;
    return true;
}

bool CSFCStringHelper::Get_S_String(QString& address, const QString& text, const ISymbolSource* globals)
{
    const QString t = text.trimmed();
    auto m = StepForm().match(t);
    if (m.hasMatch()) {
        address = QStringLiteral("S") + QString::number(m.captured(1).toLong());
        return true;
    }
    // A direct address wins over a global of the same name, and the global's target must itself be
    // an address, as just one lookup is made.
    QString target;
    unsigned type = 0;
    if (globals && globals->FindGlobal(t, target, type)) {
        auto g = StepForm().match(target.trimmed());
        if (g.hasMatch()) {
            address = QStringLiteral("S") + QString::number(g.captured(1).toLong());
            return true;
        }
    }
    return false;
}

long CSFCStringHelper::GetSFCStepNumber(const QString& address)
{
    auto m = StepForm().match(address.trimmed());
    return m.hasMatch() ? m.captured(1).toLong() : -1;
}

bool CSFCStringHelper::CheckIDInRange(long number, int kind, IHardwareQueryer* hardware)
{
    long first = 0, last = -1;
    if (!GetSFCRange(first, last, hardware) || number < first || number > last)
        return false;
    // With a range starting at 0, S19 is still an initial step and S20 is the first ordinary one.
    const bool initial = number < first + nInitialSteps;
    return kind == 0 ? initial : !initial;
}

UINT CSFCStringHelper::IsLADString(const QString& text, const ISymbolSource* globals)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_\\x{4e00}-\\x{9fff}][A-Za-z0-9_\\x{4e00}-\\x{9fff}]{0,31}$"));
    // X0, SM2 and K4M0 read as addresses and are refused; LAD1 has three letters and passes.
    static const QRegularExpression address(QStringLiteral("^(K\\d+)?[A-Za-z]{1,2}\\d+$"));
    if (!name.match(text).hasMatch() || address.match(text).hasMatch())
        return 62785;
    QString target;
    unsigned type = 0;
    if (globals && globals->FindGlobal(text, target, type))
        return 62268;
    return 0;
}

QString CSFCStringHelper::GetReplaceString(const QString& text, const QString& find, const QString& replacement, BOOL bMatchCase,
                                           BOOL bWholeWord)
{
    if (find.isEmpty())
        return text;
    const Qt::CaseSensitivity cs = bMatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (!bWholeWord) {
        QString out = text;
        return out.replace(find, replacement, cs);
    }
    // Splitting keeps the empty parts between neighbouring blanks, so the spacing survives the
    // join.
    QStringList words = text.split(QLatin1Char(' '));
    for (QString& w : words)
        if (w.compare(find, cs) == 0)
            w = replacement;
    return words.join(QLatin1Char(' '));
}

QString CSFCStringHelper::CheckSFCString(const QString& text, int elemType, IHardwareQueryer* hardware, const ISymbolSource* globals)
{
    QString address;
    switch (elemType) {
    case 0:
    case 1:
        if (!Get_S_String(address, text, globals))
            return QStringLiteral("62785");
        if (!CheckIDInRange(GetSFCStepNumber(address), elemType, hardware))
            return QStringLiteral("62353");
        return QStringLiteral("true");
    case 2:
        if (UINT id = IsLADString(text, globals))
            return QString::number(id);
        return QStringLiteral("true");
    case 4:
    case 5:
        return Get_S_String(address, text, globals) ? QStringLiteral("true") : QStringLiteral("62785");
    default:
        return QStringLiteral("true");
    }
}
