#include "plugins/ferrik/ptogenerate.h"
#include "plugins/ferrik/ferrikstrings.h"

namespace {
// The host takes one line per entry: a comment block is split at its line feeds, the line feed
// that ends its last line closing that line rather than opening an empty one.
void AppendCommentLines(QStringList& out, const QString& block)
{
    QStringList lines = block.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    out << lines;
}

QString Num(qint64 value)
{
    return QString::number(value);
}
}  // namespace

tagPTOPrograms g_GeneratePTO(const tagPTOConfig& config)
{
    using ferrik::Format;
    tagPTOPrograms p;
    const qint64 start = config.nStartD;
    const qint64 n = config.steps.size();
    const qint64 b = start + 4 * n;
    AppendCommentLines(p.paramLines, ferrik::Text(IDS_PTO_PARAM_COMMENT));
    p.paramLines << QStringLiteral("LD SM0");
    for (qint64 i = 0; i < n; ++i) {
        const tagPTOStepData& s = config.steps[int(i)];
        p.paramLines << Format(IDS_PTO_DMOV, {Num(s.nSpeed), Num(start + 4 * i)});
        p.paramLines << Format(IDS_PTO_DMOV, {Num(s.nPulses), Num(start + 4 * i + 2)});
    }
    p.paramLines << Format(IDS_PTO_DMOV, {Num(config.nMaxSpeed), Num(b)});
    p.paramLines << Format(IDS_PTO_MOV, {Num(config.nMinSpeed), Num(b + 2)});
    p.paramLines << Format(IDS_PTO_MOV, {Num(config.nAccTime), Num(b + 3)});
    p.paramLines << Format(IDS_PTO_MOV, {Num(config.nDecTime), Num(b + 4)});
    // The project's compiler wants every subroutine to end in its return.
    p.paramLines << QStringLiteral("SRET");

    AppendCommentLines(p.execLines, Format(IDS_PTO_EXEC_COMMENT, {config.strParamName}));
    p.execLines << QStringLiteral("LD SM0");
    p.execLines << Format(IDS_PTO_PLS, {Num(start), Num(n), config.strOutput});
    p.execLines << QStringLiteral("SRET");
    return p;
}

bool g_GeneratePTO(tagGuideResult* result, const tagPTOConfig* config)
{
    if (!result || !config)
        return false;
    const tagPTOPrograms p = g_GeneratePTO(*config);
    auto toData = [](const QStringList& lines) {
        tagChildProgramData data;
        data.reserve(lines.size());
        for (const QString& line : lines)
            data << tagBaseData{0, 0, line};
        return data;
    };
    result->mapSubPrograms.insert(config->strParamName, toData(p.paramLines));
    result->mapSubPrograms.insert(config->strExecName, toData(p.execLines));
    return true;
}
