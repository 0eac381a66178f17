#pragma once
// What the system block's communication module page asks of the CANopen configuration: the sheet of
// a CANopen extension module on the module's stored record (CCommModal::body), with the EDS files of
// the configuration folders. The CANopen module registers it (g_RegisterCANopenModuleEditor); without
// it the module's settings are not available.
#include <QByteArray>

class ICanOpenModuleEditor {
public:
    virtual ~ICanOpenModuleEditor() = default;
    // 1 when the sheet closed with OK and wrote body, 0 when it was cancelled (body untouched), -1
    // when body is not a record this version reads (nothing opened).
    virtual int EditCanOpenModule(QByteArray& body) = 0;
};
