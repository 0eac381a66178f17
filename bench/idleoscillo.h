#pragma once
// A controller that is never asked: the monitor benchmarks hand blocks to the models directly.
#include "tools/monitorcore/monitorlink.h"

class CIdleOscilloLink : public IOscilloLink {
public:
    long SetData(int, tagOscilloSetting* s) override
    {
        s->wGranted = 8;
        return 1;
    }
    long GetData(tagOscilloData*) override { return 1; }
    long WriteElem(CSoftAddrMap*) override { return 1; }
    void SetInterface(EnumInterfaceType) override {}
    void SetConfig(const tagSerialInfo&) override {}
    void SetProtocol(EnumProtocalType) override {}
    void SetSerialDevice(int, const QString&) override {}
};
