/*
 * Answers EtherCAT slave queries from one loaded description file. CreateEthercatQueryer gets the
 * file through g_LoadEsiCached and gives it to a queryer that shares ownership of it. The three
 * fill methods look up the device matching the identity already in the caller's record, then pass
 * both to a fieldbus helper; a null record or an unmatched identity returns FALSE before any
 * helper runs. The queryer lives on the heap until Release deletes it.
 */
#include "extlib/queryer/ethercatqueryer.h"
#include "extlib/fieldbus/esilookup.h"
#include "extlib/queryer/queryer.h"

namespace {

class CEthercatQueryer final : public IEthercatQueryer {
public:
    explicit CEthercatQueryer(std::shared_ptr<const tagEsiFile> file) : m_file(std::move(file)) {}

    void Release() override { delete this; }

    BOOL GetDeviceList(std::vector<tagEtherCATSlaveInfo>& list) override
    {
        list.clear();
        for (const auto& d : m_file->devices)
            list.push_back(d.info);
        return TRUE;
    }

    BOOL GetSlaveInfo(tagEtherCATSlave* slave) override
    {
        const tagEsiDevice* d = slave ? Find(*slave) : nullptr;
        if (!d)
            return FALSE;
        g_FillNewSlave(*slave, *d);
        return TRUE;
    }

    BOOL UpdateSlave(tagEtherCATCfg* desc) override
    {
        const tagEsiDevice* d = desc ? Find(*desc) : nullptr;
        if (!d)
            return FALSE;
        g_FillDescription(*desc, *d);
        return TRUE;
    }

    BOOL FillSlaveDefaults(tagEtherCATSlave* slave) override
    {
        const tagEsiDevice* d = slave ? Find(*slave) : nullptr;
        if (!d)
            return FALSE;
        g_RefreshSlaveFromDevice(*slave, *d);
        return TRUE;
    }

private:
    ~CEthercatQueryer() override = default;
    // Returns the first match in file order, or null. The pointer refers into the file that m_file
    // keeps alive.
    const tagEsiDevice* Find(const tagEtherCATSlaveInfo& id) const
    {
        for (const auto& d : m_file->devices)
            if (d.info.SameDevice(id))
                return &d;
        return nullptr;
    }
    std::shared_ptr<const tagEsiFile> m_file;
};

}  // namespace

IEthercatQueryer* IQueryerCreater::CreateEthercatQueryer(const QString& path)
{
    int error = 0;
    std::shared_ptr<const tagEsiFile> file = g_LoadEsiCached(path, m_language, &error);
    // On failure the reason goes to m_error and the caller gets null.
    if (!file) {
        m_error = QStringLiteral("cannot read the EtherCAT description %1 (error %2)").arg(path).arg(error);
        return nullptr;
    }
    return new CEthercatQueryer(std::move(file));
}
