/*
 * Passes the calls of the link interface on to static functions of the communication library. The
 * adapter has no fields, so link, protocol and device settings live in the library and are shared
 * by whatever instances exist.
 */
#include "tools/monitorcore/monitorlink.h"

long CTavrinOscilloLink::SetData(int cmd, tagOscilloSetting* setting)
{
    return CCommunicater::OscilloSetData(cmd, setting, emExecuteBlock, emCommandLevelNormal);
}

long CTavrinOscilloLink::GetData(tagOscilloData* block)
{
    return CCommunicater::OscilloGetData(block, 0, emExecuteBlock, emCommandLevelNormal);
}

long CTavrinOscilloLink::WriteElem(CSoftAddrMap* map) { return CCommunicater::OscilloWriteElem(map); }

void CTavrinOscilloLink::SetInterface(EnumInterfaceType type) { CCommunicater::SetInterface(type); }

void CTavrinOscilloLink::SetConfig(const tagSerialInfo& link) { CCommunicater::SetCommunicatCPPCfg(&link, 0); }

void CTavrinOscilloLink::SetProtocol(EnumProtocalType protocol) { CCommunicater::SetProtocal(&protocol); }

void CTavrinOscilloLink::SetSerialDevice(int port, const QString& device) { CCommunicater::SetSerialDeviceName(port, device); }

int CTavrinOscilloLink::OpenError(QString* target) { return CCommunicater::LastOpenError(target); }

void CTavrinOscilloLink::CloseLink() { CCommunicater::CloseCPPSerialPort(); }

// The caller's code is written only when the library returns 1. After another result it keeps its
// old value, so test the result before using the code.
long CTavrinOscilloLink::ReadModelCode(int* code)
{
    tagGCMInfo info;
    const long r = CCommunicater::GetGCMInfo(&info, emExecuteBlock, emCommandLevelNormal);
    if (r == 1)
        *code = info.wModelCode;
    return r;
}
