/*
 * Judges single program lines and builds their normal layout. VerifyLine and CheckLine have the
 * verifier fill a tagCheckResult; on failure g_CheckResultMessages turns its parallel error lists
 * into text. NormalizeLine and FormatLine then build the new line from that result and take only
 * the comment from the typed line, through g_LineComment. They must therefore be given the result
 * of a successful check of that same line.
 */
#include "editors/text/textrules.h"
#include "app/mdidocbase.h"
#include "extlib/compiler/compiler.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/iltokens.h"
#include "extlib/gorlen/textbasedata.h"

QString g_CheckResultMessages(const tagCheckResult& result)
{
    QString message;
    for (int i = 0; i < result.m_arrErrCode.size(); ++i) {
        QStringList args{result.m_arrErrText.value(i)};
        // The three lists are read by the same index; value() tolerates a shorter text or number
        // list, and -1 stands for an error without a number.
        if (result.m_arrErrArg.value(i, -1) != -1)
            args << QString::number(result.m_arrErrArg.value(i));
        message += CErrorCenter::GetMessageW(result.m_arrErrCode.at(i), args);
        message += QLatin1Char('\n');
    }
    return message;
}

QString g_LineComment(const QString& line)
{
    const QList<tagILToken> tokens = g_SplitILLine(line);
    if (tokens.isEmpty() || tokens.last().kind != tagILToken::emComment)
        return {};
    QString comment = line.mid(tokens.last().start);
    while (!comment.isEmpty() && comment.back().isSpace())
        comment.chop(1);
    return comment;
}

BOOL CILLineRules::VerifyLine(const QString& text, QString& message, tagCheckResult& result) const
{
    if (text.isEmpty() || m_bProtected || !m_pVerifier)
        return TRUE;
    if (!m_pVerifier->Verify(text, result, 0, 0)) {
        message = g_CheckResultMessages(result);
        return FALSE;
    }
    // A line without an instruction, such as a bare comment, has nothing whose placement could be
    // checked.
    if (result.m_strInstruction.isEmpty())
        return TRUE;
    // Whether this instruction may stand in this program (main, subroutine, interrupt).
    return result.CheckPlacement(emStandAlone, m_nProgramKind, m_nShowSymbol, message) ? TRUE : FALSE;
}

QString CILLineRules::NormalizeLine(const QString& text, const tagCheckResult& result, int addressWay)
{
    // The comment as the user wrote it, with its "//".
    const QString comment = g_LineComment(text);
    if (result.m_strInstruction.isEmpty())
        return comment;
    QString out = result.m_strInstruction.toUpper();
    int width = int(out.size());
    const QStringList& operands = addressWay ? result.m_lstSymbol : result.m_lstOperand;
    if (!result.m_lstOperand.isEmpty() || !result.m_lstSymbol.isEmpty()) {
        // With tab stops every 8 columns, two tabs after a short mnemonic and one after a mnemonic
        // of 8 to 15 letters both end at column 16, so the operands line up.
        if (width < 8) {
            out += QStringLiteral("\t\t");
            width += 2;
        } else {
            out += QLatin1Char('\t');
            width += 1;
        }
        for (int i = 0; i < operands.size(); ++i) {
            // A symbol form left empty falls back to the operand's address.
            QString op = operands.at(i);
            if (op.isEmpty())
                op = result.m_lstOperand.value(i);
            out += QLatin1Char(' ') + op;
        }
    }
    if (!comment.isEmpty()) {
        // For "LD" with the operand I0.0, width is 2 + 2 = 4 and out holds 9 characters, so 32 - 9
        // = 23 blanks put the comment at index 32.
        g_fAddSpaceChar(out, std::max(1, width + 28 - int(out.size())));
        out += comment;
    }
    return out;
}

BOOL CDBLineRules::CheckLine(const QString& line, QString* errors, tagCheckResult* result) const
{
    if (line.trimmed().isEmpty() || !m_pVerifier)
        return TRUE;
    tagCheckResult local;
    tagCheckResult& r = result ? *result : local;
    if (m_pVerifier->Verify(line, r, 0, 0))
        return TRUE;
    if (errors)
        *errors = g_CheckResultMessages(r);
    return FALSE;
}

BOOL CDBLineRules::FormatLine(QString& line, const tagCheckResult& result)
{
    const QString comment = g_LineComment(line);
    QStringList tokens = result.m_lstSymbol;
    QString out;
    if (!tokens.isEmpty()) {
        const QString first = tokens.first();
        const QChar c = first.isEmpty() ? QChar() : first.front().toUpper();
        // Only a first symbol starting with D or R is taken as the address; otherwise all symbols
        // are values and the address field stays blank.
        if (c == u'D' || c == u'R') {
            out = first.toUpper();
            tokens.removeFirst();
        }
        g_fAddSpaceChar(out, 8 - int(out.size()));
        out += tokens.join(QStringLiteral(", "));
        if (!comment.isEmpty())
            g_fAddSpaceChar(out, 28 - int(out.size()));
    }
    out += comment;
    // The length is tested on the finished text, before line is assigned, so a refused line keeps
    // its old content.
    if (out.size() > nMaxLineWidth)
        return FALSE;
    line = out;
    return TRUE;
}
