#pragma once
// A model queryer for the EtherCAT tests that answers only element ranges.
#include "extlib/queryer/queryer.h"

// The element ranges of a small model: D0-D7999, X0-X377 and Y0-Y377 (octal), M0-M7679.
class CRangeQueryer final : public IHardwareQueryer {
public:
    BOOL GetInverterFaultText(int, QString&, QString&) override { return FALSE; }
    BOOL GetExpModuleTypeName(int, QString&) override { return FALSE; }
    BOOL GetCommModuleTypeName(int, QString&) override { return FALSE; }
    BOOL GetBatteryStateText(int, QString&) override { return FALSE; }
    BOOL GetRunErrorText(int, QString&, QString&) override { return FALSE; }
    BOOL GetRunStateText(int, QString&) override { return FALSE; }
    BOOL GetCPUVersion(QString&) override { return FALSE; }
    BOOL GetSysElemTableName(QString&) override { return FALSE; }
    int GetMaxSubroutineCount() override { return 64; }
    BOOL GetDataBlockInfo(tagDataBlockInfo&) override { return FALSE; }
    int GetMaxIntRoutineCount() override { return 0; }
    BOOL GetInterruptMap(std::map<int, QString>&) override { return FALSE; }
    BOOL IsReservedElem(const QString&) override { return FALSE; }
    BOOL GetElemFormat(const QString&, int&, int&) override { return FALSE; }
    BOOL GetElemRange(const QString& letters, int, int& first, int& last, int& base) override
    {
        const struct {
            const char* letters;
            int last, base;
        } ranges[] = {{"D", 7999, 10}, {"R", 999, 10}, {"W", 999, 10}, {"X", 0377, 8}, {"Y", 0377, 8}, {"M", 7679, 10}, {"S", 1023, 10}};
        for (const auto& r : ranges)
            if (letters == QLatin1String(r.letters)) {
                first = 0;
                last = r.last;
                base = r.base;
                return TRUE;
            }
        return FALSE;
    }
    BOOL GetModCharacter(tagModCharacter&) override { return FALSE; }
    void Release() override {}
    BOOL IsElemIndexValid(const QString&, int) override { return TRUE; }
    BOOL GetDefaultIntPriority(QByteArray&) override { return FALSE; }
    QString GetModelName() override { return QStringLiteral("NX60"); }
};
