/*
 * Narrows a program's element kinds to those the installed model libraries describe and fills in
 * their limits. The folder's library list and the ranges read from it are kept in two static
 * caches, so a library is opened only the first time a combination of folder, model and letters is
 * asked for. Neither cache has a lock, so calls belong on one thread. Lookups by name or code use
 * the same library list.
 */
#include "tools/monitorcore/modelelems.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/paths.h"
#include <QList>
#include <algorithm>
#include <map>
#include <optional>

namespace {
// One model's element ranges by letters: the last address and the number base.
struct tagRange {
    int last = 0;
    int base = 10;
};
using RangeMap = std::map<QString, tagRange>;

// The installed model libraries, looked up once per configuration folder: they do not change
// while a monitor runs.
const QList<tagGcmLib>& InstalledModels()
{
    // An empty list is kept as well. References into a std::map survive later insertions, so the
    // returned one stays valid when another folder is added.
    static std::map<QString, QList<tagGcmLib>> found;
    const QString folder = g_fGetConfigPath();
    if (const auto it = found.find(folder); it != found.end())
        return it->second;
    QList<tagGcmLib> libs;
    IQueryerCreater().SupportedQuery(folder, libs, 0);
    return found[folder] = libs;
}

// The ranges a model describes for the letters asked; nullopt when its description cannot be read.
std::optional<RangeMap> ReadRanges(const QString& libraryPath, const QStringList& letters)
{
    IHardwareQueryer* hw = nullptr;
    IInstructionQueryer* ins = nullptr;
    if (!IQueryerCreater().CreateGCMQueryer(libraryPath, hw, ins))
        return std::nullopt;
    RangeMap ranges;
    for (const QString& l : letters) {
        int first = 0, last = 0, base = 10;
        // A letter without a usable range is left out of the map, which later drops its kind from
        // the offered list.
        if (hw->GetElemRange(l, 10, first, last, base) && last >= first)
            ranges[l] = tagRange{last, base};
    }
    // Both interfaces come from the one call and both must be released, though only the hardware
    // one is asked.
    hw->Release();
    ins->Release();
    return ranges;
}

// The ranges of the model (or of every installed model for an empty name), read once.
std::optional<RangeMap> ModelRanges(const QString& model, const QStringList& letters)
{
    static std::map<QString, std::optional<RangeMap>> cache;
    // The letters belong to the key because the stored map holds only what was asked: the same
    // model with other letters is a separate entry. A nullopt is stored too, so an unreadable
    // description is not tried again.
    const QString key = g_fGetConfigPath() + u'|' + model + u'|' + letters.join(u',');
    if (const auto it = cache.find(key); it != cache.end())
        return it->second;
    std::optional<RangeMap> out;
    for (const tagGcmLib& lib : InstalledModels()) {
        if (!model.isEmpty() && lib.strName.compare(model, Qt::CaseInsensitive) != 0)
            continue;
        const std::optional<RangeMap> one = ReadRanges(lib.strPath, letters);
        if (!one)
            continue;
        // Created at the first readable library, so an empty map (read, no letter found) stays
        // distinct from nullopt (nothing readable).
        if (!out)
            out.emplace();
        for (const auto& [letter, range] : *one) {
            tagRange& r = (*out)[letter];
            r.base = range.base;
            // With several models the widest range wins: D up to 7999 in one and 9999 in another
            // gives 9999.
            r.last = std::max(r.last, range.last);
        }
        // A named model ends the search only once it has been read; an unreadable match goes on to
        // the next library.
        if (!model.isEmpty())
            break;
    }
    cache[key] = out;
    return out;
}
}  // namespace

std::vector<tagElemKind> g_ModelElemKinds(const std::vector<tagElemKind>& programKinds, const QString& model)
{
    QStringList letters;
    for (const tagElemKind& k : programKinds)
        letters << k.group;
    std::optional<RangeMap> ranges = g_IsKnownModel(model) ? ModelRanges(model, letters) : std::nullopt;
    // Reached for an empty or unknown name and also for a known model whose description cannot be
    // read.
    if (!ranges)
        ranges = ModelRanges(QString(), letters);
    if (!ranges)
        return programKinds;
    std::vector<tagElemKind> out;
    for (const tagElemKind& k : programKinds) {
        const auto it = ranges->find(k.group);
        if (it == ranges->end())
            continue;
        // Copied from the program's kind, so the remaining fields and the list order stay the
        // program's.
        tagElemKind kind = k;
        kind.largest = it->second.last;
        kind.octal = it->second.base == 8;
        out.push_back(kind);
    }
    return out;
}

bool g_IsKnownModel(const QString& model)
{
    if (model.isEmpty())
        return false;
    for (const tagGcmLib& lib : InstalledModels())
        if (lib.strName.compare(model, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString g_ModelNameOfCode(int code)
{
    for (const tagGcmLib& lib : InstalledModels())
        if (lib.nCode == code)
            return lib.strName;
    // OnRun takes an empty name as a model still unknown.
    return QString();
}
