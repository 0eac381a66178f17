#pragma once
// A hardware queryer for tests: a model that answers its element ranges from a table and
// nothing else. The test owns it (Release does nothing); a test that hands it over derives and
// overrides Release.
#include "extlib/queryer/queryer.h"

#include <QString>
#include <map>
#include <utility>

namespace testutil {

class CStubHardware : public IHardwareQueryer {
public:
    struct Range {
        int last;        // highest element number (a value: X377 is 0377)
        int base = 10;   // 8 for X and Y
    };
    CStubHardware(std::map<QString, Range> ranges, QString model) : m_ranges(std::move(ranges)), m_model(std::move(model)) {}

    // The answer of IsElemIndexValid for every element.
    bool indexValid = true;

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
        const auto it = m_ranges.find(letters);
        if (it == m_ranges.end())
            return FALSE;
        first = 0;
        last = it->second.last;
        base = it->second.base;
        return TRUE;
    }
    BOOL GetModCharacter(tagModCharacter&) override { return FALSE; }
    void Release() override {}
    BOOL IsElemIndexValid(const QString&, int) override { return indexValid ? TRUE : FALSE; }
    BOOL GetDefaultIntPriority(QByteArray&) override { return FALSE; }
    QString GetModelName() override { return m_model; }

private:
    std::map<QString, Range> m_ranges;
    QString m_model;
};

}  // namespace testutil
