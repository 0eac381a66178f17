#pragma once
// The queryer over one EtherCAT slave description file (IQueryerCreater::CreateEthercatQueryer).
// It answers through the fieldbus library's one description reader.
#include "platform/core/wintypes.h"

#include <vector>

struct tagEtherCATSlaveInfo;
struct tagEtherCATSlave;
struct tagEtherCATCfg;

class IEthercatQueryer {
public:
    virtual void Release() = 0;
    // One entry per device of the file, in file order, every identity field but the file name.
    virtual BOOL GetDeviceList(std::vector<tagEtherCATSlaveInfo>& list) = 0;
    // Fills a new slave whose identity part is assigned: clock settings, PDOs, slot modules.
    virtual BOOL GetSlaveInfo(tagEtherCATSlave* slave) = 0;
    // Fills a description record whose identity part is assigned: clock modes, PDOs, dictionary.
    virtual BOOL UpdateSlave(tagEtherCATCfg* desc) = 0;
    // Refreshes a configured slave from the file.
    virtual BOOL FillSlaveDefaults(tagEtherCATSlave* slave) = 0;

protected:
    virtual ~IEthercatQueryer() = default;
};
