// The IL and data-block verifiers of the editors.
//
// Data block: D<n> or R<n>, then values (integers in the IL constant forms, reals), "//" comment.
// Message keys: E2111 data block: bad address, E2112 data block: bad value, E2118 data block: a line
// not in the form "address values" (an assignment, a ';' comment), named with the form (the IL
// line keys are listed in illine.h).
#include "extlib/compiler/compiler.h"
#include "extlib/compiler/illine.h"
#include <QRegularExpression>
#include <algorithm>

namespace {

// Checks single source lines and fills a tagCheckResult with either their parts or the message
// that rejects them. The IL side hands the line to a CILLineChecker that works on the verifier's
// own model tables. The data-block side parses here and stops at the first failure, testing the
// form of the line, the address, the number of values, each value and finally the end of the
// block. Both are created through ICompilerCreater, used as ICompileExecuter and ended with
// Release.
constexpr unsigned kVerifiedInt = 0x02 | 0x04, kVerifiedReal = 0x20;

class CILVerifier : public ICompileExecuter {
public:
    CILVerifier(IInstructionQueryer* ins, IHardwareQueryer* hw, const ISymbolSource* symbols) : m_checker(&m_model, symbols)
    {
        m_model.Attach(ins, hw);
    }
    BOOL Verify(const QString& line, tagCheckResult& r, int, int) override { return m_checker.Check(line, r, nullptr); }
    // Deletes the object itself, so it has to come from new, as in CreateILVerifier, and the
    // pointer is dead afterwards.
    void Release() override { delete this; }

private:
    // Must stay declared before m_checker, which receives its address in the constructor: members
    // are built in this order and destroyed in reverse.
    CModelTables m_model;
    CILLineChecker m_checker;
};

class CDBVerifier : public ICompileExecuter {
public:
    CDBVerifier(long firstD, long lastD, long firstR, long lastR) : m_d{firstD, lastD}, m_r{firstR, lastR} {}

    BOOL Verify(const QString& line, tagCheckResult& r, int, int) override
    {
        r = tagCheckResult();
        bool badString = false;
        QStringList words = CILLineChecker::SplitLine(line, r.m_strComment, badString);
        if (words.isEmpty()) {
            r.m_nClass = 3;
            return TRUE;
        }
        // At most nine digits, so toLong fits even a 32-bit long.
        static const QRegularExpression addrForm(QStringLiteral("^(D|R)(\\d{1,9})$"));
        static const QRegularExpression elementForm(QStringLiteral("^[A-Z]+\\d*$"));
        // "D200=120 ;bag length": the forms of other languages are named with the form of ours.
        const bool foreign = !elementForm.match(words.first().toUpper()).hasMatch() ||
                             std::any_of(words.cbegin(), words.cend(), [](const QString& w) { return w.contains(u'=') || w.startsWith(u';'); });
        if (foreign)
            return Fail(r, QStringLiteral("E2118"), line.trimmed());
        const QString addr = words.takeFirst().toUpper();
        auto m = addrForm.match(addr);
        const auto& range = m.hasMatch() && m.captured(1) == QLatin1String("R") ? m_r : m_d;
        const long number = m.hasMatch() ? m.captured(2).toLong() : -1;
        // A word such as X5 passes elementForm and is turned away here. A range whose last number
        // lies below its first accepts no address at all.
        if (!m.hasMatch() || number < range.first || number > range.second || range.second < range.first)
            return Fail(r, QStringLiteral("E2111"), addr);
        if (words.isEmpty() || words.size() > 256)
            return Fail(r, QStringLiteral("E2112"), addr, int(words.size()));
        r.m_lstSymbol << addr;
        long words16 = 0;
        for (const QString& w : words) {
            const QString v = w.toUpper();
            qint64 iv = 0;
            double dv = 0;
            if (CILLineChecker::IsIntegerForm(v) && CILLineChecker::ParseInteger(v, iv)) {
                // One word may be written signed or unsigned, hence -32768 to 65535; 65536 is an
                // error and is not spread over two words.
                if (iv < -32768 || iv > 65535)
                    return Fail(r, QStringLiteral("E2112"), w);
                words16 += 1;
            } else if (CILLineChecker::ParseReal(v, dv)) {
                words16 += 2;
            } else {
                return Fail(r, QStringLiteral("E2112"), w);
            }
            r.m_lstSymbol << v;
            r.m_lstOperand << v;
            r.m_lstDataType << std::uint16_t(iv || !dv ? kVerifiedInt : kVerifiedReal);
            r.m_arrOperandClass << std::uint16_t(1);
        }
        // Integers take one word and reals two. With 7999 as the last D, D7998 followed by a real
        // and an integer needs 3 words and would end at 7998 + 3 - 1 = 8000, so it fails.
        if (number + words16 - 1 > range.second)
            return Fail(r, QStringLiteral("E2111"), addr, int(words16));
        // The address goes in front of all three lists together, so one index means the same
        // operand in each; class 0 marks the address, 1 a value.
        r.m_lstOperand.prepend(addr);
        r.m_lstDataType.prepend(std::uint16_t(kVerifiedInt));
        r.m_arrOperandClass.prepend(std::uint16_t(0));
        r.m_strInstruction = addr;
        r.m_nClass = 3;
        return TRUE;
    }
    void Release() override { delete this; }

private:
    // Values accepted before the failing one stay in the lists of r, so the return value or the
    // class 0xFFFF has to be looked at first.
    static BOOL Fail(tagCheckResult& r, const QString& key, const QString& text, int arg = -1)
    {
        r.AddError(key, text, arg);
        r.m_nClass = 0xFFFF;
        return FALSE;
    }
    std::pair<long, long> m_d, m_r;
};

}  // namespace


ICompileExecuter* ICompilerCreater::CreateILVerifier(IInstructionQueryer* instructions, IHardwareQueryer* hardware,
                                                      const ISymbolSource* symbols)
{
    return new CILVerifier(instructions, hardware, symbols);
}

ICompileExecuter* ICompilerCreater::CreateDBVerifier(long firstD, long lastD, long firstR, long lastR)
{
    return new CDBVerifier(firstD, lastD, firstR, lastR);
}
