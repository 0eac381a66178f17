/*
 * Loads what a model's library says about it and answers the simulator's questions from that copy.
 * The public functions all go through Describe, which under one mutex finds the model's entry in a
 * static map or builds it: tables, capabilities, the encoded default system block and the
 * expansion modules. Entries are not removed here, so pointers into them outlast the lock. When
 * loading fails, the public functions return their fallbacks and the next call tries again.
 */
#include "sim/exec/nxdescription.h"
#include "extlib/compiler/cmpmodel.h"
#include "extlib/compiler/ucodefile.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/queryer/modalpoints.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/paths.h"
#include <QMutex>
#include <map>
#include <memory>

namespace {
constexpr int kDescriptionLanguage = 1033;

struct NxDescription {
    std::unique_ptr<CModelTables> tables;
    QByteArray defaultSysBlock;
    tagModCharacter caps;
    std::map<QString, NxModuleDescription> modules;  // by upper-case name
};

// The expansion modules the model's descriptions name, with their type codes and points.
std::map<QString, NxModuleDescription> DescribeModules(IQueryerCreater& creater, IHardwareQueryer& hw, const QString& path)
{
    std::map<QString, NxModuleDescription> out;
    // When two codes carry the same name, the higher one wins, because the later pass overwrites
    // typeCode.
    for (int code = 0; code < 256; ++code)
        if (QString name; hw.GetExpModuleTypeName(code, name) && !name.trimmed().isEmpty())
            out[name.trimmed().toUpper()].typeCode = code;
    ISpecModalQueryer* q = creater.CreateSpecModalQueryer(path);
    // Without this second source the modules keep their type codes and report 0 points.
    if (!q)
        return out;
    QString names;
    q->GetModalInstructions(names, 2);
    for (const QString& n : names.split(u'|', Qt::SkipEmptyParts)) {
        tagSpecModalLayout layout;
        int inputs = 0, outputs = 0;
        if (!q->GetModalLayout(n, layout) || layout.nType != 255 || !g_SpecModalPoints(q, n, inputs, outputs))
            continue;
        // Both sources meet under the trimmed upper-case name. A module known only here gets a new
        // entry, whose typeCode stays -1.
        NxModuleDescription& d = out[n.trimmed().toUpper()];
        d.inputs = inputs;
        d.outputs = outputs;
    }
    q->Release();
    return out;
}

const NxDescription* Describe(const NxModel& model, QString* error)
{
    static QMutex lock;
    static std::map<QString, std::unique_ptr<NxDescription>> loaded;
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
    // The entry is filled completely before it enters the map, so a later call cannot find a
    // half-loaded one.
    auto d = std::make_unique<NxDescription>();
    d->tables = std::make_unique<CModelTables>();
    d->tables->Load(ins, hw);
    // The configuration a new project of the model starts with, as its system block file.
    hw->GetModCharacter(d->caps);
    tagSysBlockInfo info;
    info.Reset();
    info.ApplyModelDefaults(d->caps.Value(u"SaveAreaMode"), d->caps.Value(u"FilterMode"));
    CRawImage ssc(ucode::emSSC);
    ssc.m_nModel = model.code;
    ssc.m_body = info.GetDownloadImage();
    d->defaultSysBlock = ssc.Encode();
    d->modules = DescribeModules(creater, *hw, path);
    // Both queryers are let go only now, since the tables, the capabilities and the module list
    // were read through them.
    hw->Release();
    ins->Release();
    // The map holds pointers, so the address returned stays the same while other models are added.
    return loaded.emplace(name, std::move(d)).first->second.get();
}
}  // namespace

const CModelTables* g_NxModelTables(const NxModel& model, QString* error)
{
    const NxDescription* d = Describe(model, error);
    return d ? d->tables.get() : nullptr;
}

QByteArray g_NxDefaultSysBlock(const NxModel& model)
{
    const NxDescription* d = Describe(model, nullptr);
    return d ? d->defaultSysBlock : QByteArray();
}

int g_NxModelCapability(const NxModel& model, QStringView key)
{
    const NxDescription* d = Describe(model, nullptr);
    return d ? d->caps.Value(key) : 0;
}

bool g_NxModelHasEthernet(const NxModel& model)
{
    const NxDescription* d = Describe(model, nullptr);
    return !d || d->caps.Value(u"EthernetSurport") != 0;
}

NxModuleDescription g_NxDescribeModule(const NxModel& model, const QString& name)
{
    const NxDescription* d = Describe(model, nullptr);
    if (!d)
        return {};
    // The key is normalised as in DescribeModules, so " ab " finds "AB". An unknown name gives
    // typeCode -1 and 0 points.
    const auto it = d->modules.find(name.trimmed().toUpper());
    return it != d->modules.end() ? it->second : NxModuleDescription{};
}
