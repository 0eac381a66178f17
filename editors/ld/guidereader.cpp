#include "editors/ld/guidereader.h"
#include "extlib/gorlen/crypter.h"
#include "extlib/gorlen/ildata.h"
#include "platform/core/archive.h"
#include "platform/core/textnum.h"
#include <QRegularExpression>
#include <algorithm>
#include <climits>
#include <vector>

namespace {
// A number as the C run time reads it, within the range of int.
int Number(QStringView text)
{
    return int(std::clamp<qint64>(g_LeadingInteger(text), INT_MIN, INT_MAX));
}

// The line without its comment, trimmed, its first count characters dropped, trimmed on the left.
QString Operands(const QString& line, int count)
{
    QString text = line.left(line.indexOf(QLatin1String("//"))).trimmed().mid(count);
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    return text.mid(i);
}
}  // namespace

BOOL CReadIL::ReadILFile(const QString& path, const QString& displayName)
{
    m_strName = displayName;
    m_pData.reset();
    m_strVerifier.clear();
    QByteArray plain;
    if (!CCrypter::DecryptProg(path, plain, m_strVerifier))
        return FALSE;
    if (plain.isEmpty())
        return TRUE;
    CILData program;
    try {
        CArchive ar(plain);
        ar.SetFileName(path);
        program.Serialize(ar);
    } catch (const std::exception&) {
        return FALSE;
    }
    m_pData = std::make_unique<tagWexolGuideData>(ParseGuideProgram(program, m_strName));
    return TRUE;
}

tagWexolGuideData CReadIL::ParseGuideProgram(const CTextBaseData& program, const QString& displayName)
{
    tagWexolGuideData record;
    record.strName = displayName;
    bool firstMov = true, firstLd = true, pairOpen = false, needStep = true;
    int valueIndex = 0, nextStep = 1;
    // Steps in the order they were opened; a step stays the current one after it was stored
    // until a MOV opens the next, as the guide's programs are read.
    std::vector<tagWexolStepData> steps;
    std::vector<int> keys;  // step number per opened step, 0 until it is stored
    int current = -1;
    QString source, destination, high;
    QString line;
    for (int n = 0; program.GetLineText(n, line); ++n) {
        if (line.contains(QLatin1String("MOV"))) {
            const QString operands = Operands(line, 3);
            if (const qsizetype blank = operands.indexOf(u' '); blank >= 0) {
                source = operands.left(blank);
                destination = operands.mid(blank + 1).mid(1);
            }
            if (firstMov) {
                firstMov = false;
                record.nFirstRegister = int(std::max<qint64>(qint64(Number(destination)) - 2, INT_MIN));
                const int s = Number(source);
                record.nSourceTens = qint16(s / 10);
                record.nSourceUnits = qint16(s % 10);
            }
            if (!pairOpen) {
                high = source;
                pairOpen = true;
            } else {
                const int low = Number(source);
                const int value = valueIndex == 0 ? low : int((quint32(Number(high)) & 0xFFFF) << 16 | (quint32(low) & 0xFFFF));
                if (valueIndex <= 7 && current >= 0)
                    steps[size_t(current)].nValue[valueIndex] = value;
                ++valueIndex;
                pairOpen = false;
            }
            if (needStep) {
                steps.push_back({});
                keys.push_back(0);
                current = int(steps.size()) - 1;
                needStep = false;
            }
            continue;
        }
        if (!line.contains(QLatin1String("LD"))) {
            int kind = 0;
            if (line.contains(QLatin1String("LIN")))
                kind = 1;
            else if (line.contains(QLatin1String("CCW")))
                kind = 3;
            else if (line.contains(QLatin1String("CW")))
                kind = 2;
            // A motion line without an open step (before the first MOV, or right after another
            // motion line) closes nothing and is skipped, so every step is stored once.
            if (kind == 0 || needStep)
                continue;
            ParseMotionLine(record, line);
            steps[size_t(current)].nKind = kind;
            keys[size_t(current)] = nextStep++;
            needStep = true;
            valueIndex = 0;
            continue;
        }
        if (firstLd) {
            const QString operand = Operands(line, 2);
            if (operand.startsWith(u'M')) {
                record.nRelay = Number(QStringView(operand).mid(1));
                firstLd = false;
            }
        }
    }
    for (size_t i = 0; i < steps.size(); ++i)
        if (keys[i] > 0)
            record.mapSteps.insert(keys[i], steps[i]);
    return record;
}

void CReadIL::ParseMotionLine(tagWexolGuideData& record, const QString& line)
{
    QString text = line.toUpper();
    text = text.left(text.indexOf(QLatin1String("//")));
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    if (const qsizetype y = text.indexOf(u'Y'); y >= 0)
        text = text.mid(y);
    text.remove(u'Y');
    int index = 0;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString& piece : text.split(blanks, Qt::SkipEmptyParts)) {
        if (index == 4)
            break;
        record.nMotion[index++] = Number(piece);
    }
}
