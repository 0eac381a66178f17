#include "sim/exec/nxdescription.h"
#include "extlib/compiler/cmpmodel.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/paths.h"
#include <QMutex>
#include <map>
#include <memory>

namespace {
constexpr int kDescriptionLanguage = 1033;
}

const CModelTables* g_NxModelTables(const NxModel& model, QString* error)
{
    static QMutex lock;
    static std::map<QString, std::unique_ptr<CModelTables>> loaded;
    const QString name = QString::fromLatin1(model.name);
    QMutexLocker guard(&lock);
    if (auto it = loaded.find(name); it != loaded.end())
        return it->second.get();
    // A failure is not remembered: a later call may find the folder (tests point at it late).
    const QString path = g_fGetConfigPath() + u'/' + name + QStringLiteral(".so");
    IQueryerCreater creater(kDescriptionLanguage);
    IHardwareQueryer* hw = nullptr;
    IInstructionQueryer* ins = nullptr;
    if (!creater.CreateGCMQueryer(path, hw, ins)) {
        if (error)
            *error = QStringLiteral("cannot read the model description %1: %2").arg(path, creater.ErrorString());
        return nullptr;
    }
    auto tables = std::make_unique<CModelTables>();
    tables->Load(ins, hw);
    hw->Release();
    ins->Release();
    return loaded.emplace(name, std::move(tables)).first->second.get();
}
