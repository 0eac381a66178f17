#pragma once
// The communication check of the temperature-module wizard without its window: is the
// controller there (over which link) and of a known model, is its serial port set up for the
// mode, and which stations answer. The dialog shows what a check gives.
#include "plugins/qel/core/qelfiles.h"
#include "plugins/qel/core/qellink.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct tagSysBlockInfo;

namespace qel {

// What the check asks of the controller besides the module frames; every call blocks.
class IQelCheckLink : public IQelLink {
public:
    virtual long GetModelCode(std::uint16_t* code) = 0;
    virtual long GetRunState(int* state) = 0;  // 1 running
    // The link to the controller as the user set it up ("127.0.0.1:9016"); empty when unknown.
    virtual QString LinkName() const { return {}; }
    // Uploads the controller's system block into path.
    virtual long UploadSystemBlock(const QString& path) = 0;
    // SM bits; false while one of them has no value yet.
    virtual bool ReadSpecialBits(int first, int count, QVector<bool>& values) = 0;
};

// The serial port settings the check reads from a system block.
struct QelPortSetup {
    int port = 1;               // COM1 or COM2
    std::int32_t protocol = 0;  // 2 MODBUS, 3 N:N
    std::uint16_t nnWord = 0;   // baud code bits 0-2, parity bits 4-5, protocol bits 13-15
    std::int16_t nnStation = 0;
    std::int16_t nnRefresh = 0;
    std::int16_t nnStations = 0;
    std::uint16_t modbusWord = 0;  // as nnWord; bit 11 ASCII, bit 12 master
    std::int16_t modbusAddress = 0;
};
// The port the modules hang on: the first of COM1, COM2 set to the mode's protocol (COM1 when none).
QelPortSetup g_QelPortSetup(const tagSysBlockInfo& info, QelMode mode);

struct QelCheckResult {
    QString plcLabel;    // beside "Connection to PLC:"
    QString setupLabel;  // beside the settings caption
    QString description;
    QStringList rows;            // column 1 of the station list, one per station (MODBUS 1-9, N:N 1-7)
    bool inquiryFailed = false;  // the N:N scan got no answer (message 57693)
};

class CQelCommCheck {
public:
    // text: the wizard's string table; modelName: the known model of a model code (empty: none).
    CQelCommCheck(IQelCheckLink& link, std::function<QString(unsigned)> text, std::function<QString(std::uint16_t)> modelName);
    QelCheckResult Run(QelMode mode);
    // The port report and the settings reasons of a system block (steps the check runs after
    // its upload); public for the tests of the rules.
    void CheckSetup(QelMode mode, const QelPortSetup& port, QelCheckResult& result, int* stationsToScan, bool* setupOk) const;

private:
    QString FailureText(long result) const;
    // "Link: <the link>" when the link has a name.
    QString LinkLine() const;
    void ScanModbus(const QelPortSetup& port, QelCheckResult& r);
    void ScanNN(int stations, QelCheckResult& r);

    IQelCheckLink& m_link;
    std::function<QString(unsigned)> m_text;
    std::function<QString(std::uint16_t)> m_modelName;
};

}  // namespace qel
