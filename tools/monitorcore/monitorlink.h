#pragma once
// The controller calls of the monitor programs, behind an interface so that the engine and the
// windows' models are tested with a scripted controller as well as against the simulator.
// Every call blocks until the controller answered; 1 = success.
#include "extlib/tavrin/communicater.h"

class IOscilloLink {
public:
    virtual ~IOscilloLink() = default;
    // 146 (channels and period) or 148 (run flag); may change the granted period.
    virtual long SetData(int cmd, tagOscilloSetting* setting) = 0;
    // Appends what was sampled since the last call to the block's records.
    virtual long GetData(tagOscilloData* block) = 0;
    virtual long WriteElem(CSoftAddrMap* map) = 0;
    // The link the next call uses.
    virtual void SetInterface(EnumInterfaceType type) = 0;
    virtual void SetConfig(const tagSerialInfo& link) = 0;
    virtual void SetProtocol(EnumProtocalType protocol) = 0;
    // The serial device of port number `port` when it was chosen by its path (empty: the
    // library's own device for that number).
    virtual void SetSerialDevice(int port, const QString& device) = 0;
    // Why the link could not be opened last time: the system's error number (EBUSY: another
    // program holds the serial port named by target), 0 when unknown.
    virtual int OpenError(QString* target) { (void)target; return 0; }
    // Lets go of the link (a serial port is free for other programs); the next call opens it again.
    virtual void CloseLink() {}
    // The model code of the controller from its information answer (90 for an NX46); 1 =
    // answered, anything else: no answer (the link's result), 0 when the link cannot ask.
    virtual long ReadModelCode(int* code) { (void)code; return 0; }
};

// The communication library.
class CTavrinOscilloLink : public IOscilloLink {
public:
    long SetData(int cmd, tagOscilloSetting* setting) override;
    long GetData(tagOscilloData* block) override;
    long WriteElem(CSoftAddrMap* map) override;
    void SetInterface(EnumInterfaceType type) override;
    void SetConfig(const tagSerialInfo& link) override;
    void SetProtocol(EnumProtocalType protocol) override;
    void SetSerialDevice(int port, const QString& device) override;
    int OpenError(QString* target) override;
    void CloseLink() override;
    long ReadModelCode(int* code) override;
};
