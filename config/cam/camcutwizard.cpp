/*
 * Edits the constant operands of a rotary or chasing cut instruction given as blank-separated
 * text. The constructor maps tokens to fields by position, keeps defaults for placeholders and
 * shows variables as labels. Check validates the texts and then their combination; Preview builds
 * m_cycle only after Check has passed. InstructionText walks the original tokens again and
 * replaces just the numbers and placeholders, so variables and other operands survive. Token
 * positions come from FieldOfToken in both directions, which keeps reading and writing aligned.
 */
#include "config/cam/camcutwizard.h"
#include "extlib/compiler/illine.h"
#include "platform/core/strings.h"
#include "platform/core/textnum.h"
#include <cmath>
#include <optional>

namespace {
enum : unsigned {
    kWizAbove = 64260,
    kWizDecimalRange = 63002,
    kWizIntRange = 62828,
    kWizSyncBelowCut = 64376,
    kWizSyncBelowSlave = 64377,
    kWizSyncBelowRange = 64380,
    kWizRangeBelowCut = 64381,
    kWizFitMode1 = 64382,
    kWizFitMode0 = 64383,
};
// A bit in an operand's type mask, tested with &; a type without it is written as an integer.
constexpr unsigned kRealType = 32;

// Marks an operand not filled in yet: the constructor leaves the field's default, and
// InstructionText writes a number in its place.
bool IsPlaceholder(const QString& t)
{
    return t == QLatin1String("-") || t == QLatin1String("??");
}

tagCutMessage WizMessage(int focus, unsigned id, const QStringList& args = {})
{
    return {focus, args.isEmpty() ? g_LoadString(id) : g_FormatString(id, args)};
}
}  // namespace

// Returns 1 for an integer constant, 2 for a real one and 0 for anything else, such as a variable
// name. Integers are tried first, and value is meaningful only for a result other than 0.
int g_CutOperandClass(const QString& token, double& value)
{
    const QString upper = token.trimmed().toUpper();
    qint64 i = 0;
    if (CILLineChecker::ParseInteger(upper, i)) {
        value = double(i);
        return 1;
    }
    if (CILLineChecker::ParseReal(upper, value))
        return 2;
    return 0;
}

CCutWizardModel::CCutWizardModel(Kind kind, const QString& text, const QList<unsigned>& dataTypes)
    : m_kind(kind), m_text(text), m_types(dataTypes)
{
    // Stands in when the caller passes no types. The chasing list has one more entry, the 4 at
    // index 3, because that instruction has a return coefficient.
    if (m_types.isEmpty())
        m_types = kind == Kind::RotaryCut ? QList<unsigned>{4, 4, 32, 32, 32, 32, 4, 1, 32, 32, 1, 1, 1, 1, 4}
                                          : QList<unsigned>{4, 4, 32, 4, 32, 32, 32, 4, 1, 32, 32, 1, 1, 1, 1, 4};
    // Defaults come first, so a field whose operand is a placeholder or a variable still has a
    // number to check and preview with.
    const bool rotary = kind == Kind::RotaryCut;
    m_texts[kWizSlave] = QStringLiteral("%1").arg(rotary ? 500 : 200);
    m_texts[kWizSync] = QStringLiteral("100");
    m_texts[kWizK] = QStringLiteral("1");
    m_texts[kWizCut] = QStringLiteral("%1").arg(rotary ? 200 : 400);
    if (!rotary)
        m_texts[kWizReturn] = QStringLiteral("100");

    // Tokens are addressed by position, so the split keeps empty ones; two blanks in a row would
    // count as an extra token.
    const QStringList tokens = text.split(QLatin1Char(' '));
    // The last token is the ErrorID output and is never a parameter.
    for (int t = 0; t + 1 < tokens.size(); ++t) {
        const int field = FieldOfToken(t);
        if (!field)
            continue;
        const QString& tok = tokens[t];
        if (IsPlaceholder(tok))
            continue;
        double v = 0;
        const int cls = g_CutOperandClass(tok, v);
        // A variable keeps its name in the label, "( name )", while the field holds its default.
        // InstructionText later leaves that token alone.
        if (cls == 0) {
            m_labels[field] = QStringLiteral("( ") + tok + QStringLiteral(" )");
            continue;
        }
        // The mode lives in m_mode, not in m_texts. Negative numbers collapse to -1, while 2 and
        // above, or a real constant, leave the initial mode.
        if (field == kWizMode) {
            if (cls == 1 && v < 2)
                m_mode = v < 0 ? -1 : int(v);
            continue;
        }
        // The constant's own class sets the display: integer 400 shows as "400", real 1.05 as
        // "1.050000".
        m_texts[field] = cls == 1 ? QString::asprintf("%d", int(v)) : QString::asprintf("%f", v);
    }
    // Run for its effect on m_cycle; a failure is no error while the wizard opens, so the message
    // is dropped.
    tagCutMessage ignored;
    Preview(&ignored);
    if (m_cycle.points.empty()) {
        // The values do not pass: the frame shows a flat line until they do.
        m_cycle.dMasterLength = 1000;
        m_cycle.dSlaveLow = -500;
        m_cycle.dSlaveHigh = 500;
        m_cycle.points = {{0, 0, 0, 0, emCamCurve}, {1000, 0, 0, 0, emCamCurve}};
    }
}

// The order is also the one in which Check reports unreadable fields.
std::vector<int> CCutWizardModel::Fields() const
{
    if (m_kind == Kind::RotaryCut)
        return {kWizMode, kWizSlave, kWizSync, kWizK, kWizCut};
    return {kWizMode, kWizSlave, kWizReturn, kWizSync, kWizK, kWizCut};
}

int CCutWizardModel::LabelId(int field)
{
    switch (field) {
    case kWizMode: return 1394;
    case kWizSlave: return 1267;
    case kWizSync: return 1395;
    case kWizK: return 1396;
    case kWizCut: return 1397;
    case kWizReturn: return 1398;
    default: return 0;
    }
}

// The first two tokens are not parameters, so token 2 is the mode. The return coefficient shifts
// what follows it: the sync length is token 4 for a rotary cut and token 5 for a chasing cut. 0
// means no field.
int CCutWizardModel::FieldOfToken(int token) const
{
    static const int rotary[] = {kWizMode, kWizSlave, kWizSync, kWizK, kWizCut};
    static const int chasing[] = {kWizMode, kWizSlave, kWizReturn, kWizSync, kWizK, kWizCut};
    const int i = token - 2;
    if (m_kind == Kind::RotaryCut)
        return i >= 0 && i < 5 ? rotary[i] : 0;
    return i >= 0 && i < 6 ? chasing[i] : 0;
}

// Check puts this name in front of its message for a text it cannot read.
QString CCutWizardModel::FieldLabel(Kind kind, int field)
{
    const bool rotary = kind == Kind::RotaryCut;
    switch (field) {
    case kWizMode: return rotary ? dlgtext::T("飞剪模式") : dlgtext::T("追剪模式");
    case kWizSlave: return rotary ? dlgtext::T("从轴一圈长度(mm)") : dlgtext::T("从轴移动范围(mm)");
    case kWizReturn: return dlgtext::T("返回系数");
    case kWizSync: return dlgtext::T("同步区长度(mm)");
    case kWizK: return dlgtext::T("同步区补偿系数");
    case kWizCut: return dlgtext::T("切料长度(mm)");
    default: return QString();
    }
}

// Only read once Check has passed the field's text as a whole number.
double CCutWizardModel::Real(int field) const
{
    return g_ReadNumber(m_texts.value(field)).value_or(0.0);
}

// An integer-typed operand takes the whole part of a real field's number (1.05 gives 1).
qint64 CCutWizardModel::Integer(int field) const
{
    // Whole numbers are read directly, which spares large ones the rounding of a double.
    const QString text = m_texts.value(field);
    if (const std::optional<qint64> v = g_ReadInteger(text))
        return *v;
    const double v = std::trunc(g_ReadNumber(text).value_or(0.0));
    // The bound keeps the cast within the range of qint64; larger numbers give 0.
    return std::abs(v) < 9.0e18 ? qint64(v) : 0;
}

// Works in two stages: the texts must be numbers first, since Real turns unreadable text into 0,
// and only then are the values checked against one another. The first problem ends the check.
bool CCutWizardModel::Check(tagCutMessage* msg) const
{
    // The instruction is written with the numbers typed: "1.05" is no return coefficient of 1,
    // nor "400mm" a cut length of 400.
    for (const int field : Fields()) {
        // The mode has no text to parse.
        if (field == kWizMode)
            continue;
        const QString text = m_texts.value(field);
        QString why;
        if (field == kWizReturn) {
            // A REAL constant of the instruction ("100.0") shows as "100.000000" and is whole.
            const std::optional<double> v = g_ReadNumber(text);
            if (!v || std::trunc(*v) != *v)
                why = g_FormatString(kWizIntRange, {QStringLiteral("40"), QStringLiteral("500")});
        } else if (!g_ReadNumber(text)) {
            why = dlgtext::T("请输入一个数字。");
        }
        if (!why.isEmpty()) {
            if (msg)
                *msg = {field, g_FieldMessage(FieldLabel(m_kind, field), why)};
            return false;
        }
    }
    const double K = Real(kWizK), S = Real(kWizSync), C = Real(kWizCut), R = Real(kWizSlave);
    // The slave field is passed as R for both kinds; the chasing check also needs the return
    // coefficient and the mode.
    const CutParamFault fault = m_kind == Kind::RotaryCut ? g_RotaryCutParamFault(C, R, S, K)
                                                          : g_ChasingCutParamFault(C, R, S, K, Integer(kWizReturn), m_mode);
    tagCutMessage m;
    switch (fault) {
    case CutParamFault::None: return true;
    case CutParamFault::ReturnCoef:
        m = WizMessage(kWizReturn, kWizIntRange, {QStringLiteral("40"), QStringLiteral("500")});
        break;
    case CutParamFault::Compensation:
        m = WizMessage(kWizK, kWizDecimalRange, {QStringLiteral("0.8"), QStringLiteral("1.2")});
        break;
    case CutParamFault::SyncZone: m = WizMessage(kWizSync, kWizAbove, {QStringLiteral("0")}); break;
    case CutParamFault::SyncVsCut: m = WizMessage(kWizSync, kWizSyncBelowCut); break;
    case CutParamFault::SyncVsSlave: m = WizMessage(kWizSync, kWizSyncBelowSlave); break;
    case CutParamFault::SyncVsRange: m = WizMessage(kWizSync, kWizSyncBelowRange); break;
    case CutParamFault::RangeVsCut: m = WizMessage(kWizSlave, kWizRangeBelowCut); break;
    // Modes other than 1, including -1, share the text for mode 0.
    case CutParamFault::Fit: m = WizMessage(kWizSlave, m_mode == 1 ? kWizFitMode1 : kWizFitMode0); break;
    }
    if (msg)
        *msg = m;
    return false;
}

// When Check fails, m_cycle stays as it was, so the last valid curve remains available.
bool CCutWizardModel::Preview(tagCutMessage* msg)
{
    if (!Check(msg))
        return false;
    const double K = Real(kWizK), S = Real(kWizSync), C = Real(kWizCut), R = Real(kWizSlave);
    // The curve knows two modes, so -1 is drawn like 0; m_mode itself stays unchanged for
    // InstructionText.
    const int mode = m_mode == 1 ? 1 : 0;
    m_cycle = m_kind == Kind::RotaryCut ? g_RotaryCutCycle(C, R, S, K, mode)
                                        : g_ChasingCutCycle(C, R, S, K, int(Integer(kWizReturn)), mode);
    return true;
}

QString CCutWizardModel::InstructionText() const
{
    if (m_text.isEmpty())
        return {};
    const QStringList tokens = m_text.split(QLatin1Char(' '));
    QString out;
    for (int t = 0; t < tokens.size(); ++t) {
        QString tok = tokens[t];
        // Excludes the last token, as the constructor does, so the output operand is never
        // overwritten.
        const int field = t + 1 < tokens.size() ? FieldOfToken(t) : 0;
        double v = 0;
        if (field && (IsPlaceholder(tok) || g_CutOperandClass(tok, v) != 0)) {
            // The operand's type decides the format, not the text typed: 1.05 is written as
            // "1.050000" for a real operand and as "1" for an integer one. A missing type entry
            // reads as 0 and gives an integer.
            const unsigned type = m_types.value(OperandOfToken(t), 0);
            if (field == kWizMode)
                tok = QString::number(m_mode);
            else if (type & kRealType)
                tok = QString::asprintf("%f", Real(field));
            else
                tok = QString::number(Integer(field));
        }
        out += QLatin1Char(' ') + tok;
    }
    // Removes the blank that the loop puts before the first token.
    return out.trimmed();
}
