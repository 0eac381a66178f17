#pragma once
// The start-up parameter page of a servo motion slave without widgets, and the object browser it
// opens: the object writes the master sends the drive before operation, picked from the
// manufacturer area (0x2000-0x6FFF) of the drive's dictionary. A parameter's bit-length byte
// carries the length in bits 0-6 and the access in bit 7 (set: writable).
#include "config/ethercat/motionslave/motionslavemodel.h"

#include <array>
#include <functional>
#include <map>
#include <vector>

namespace motion {

// One sub-object; its sub-index is the description's.
struct tagEthObjBase {
    QString m_strName;
    QString m_strDataType;
    std::int32_t bitLen = 0;
    std::int32_t readOnly = 1;
    std::uint32_t defaultValue = 0;
    std::uint32_t subIndex = 0;
};

// One object of the dictionary; no sub-objects for a simple variable.
struct tagEthObject {
    std::uint32_t index = 0;
    QString m_strName;
    QString m_strDataType;
    std::int32_t bitLen = 0;
    std::int32_t readOnly = 1;
    std::uint32_t defaultValue = 0;
    std::vector<tagEthObjBase> subs;   // sub-index 1 and up
};
using EthObjectMap = std::map<std::uint32_t, tagEthObject>;

// The dictionary of a description (empty without one).
EthObjectMap g_EthObjectsOf(const tagEtherCATCfg* desc);
// Upper-case hexadecimal of at most eight digits, or empty.
bool g_IsHexValue(const QString& upper);

class CEthObjectsModel {
public:
    static constexpr std::uint32_t kFirstIndex = 0x2000;
    static constexpr std::uint32_t kLastIndex = 0x6FFF;
    using Row = std::array<QString, 6>;   // index:sub-index, name, flags, bit length, type, default

    explicit CEthObjectsModel(const EthObjectMap& dictionary);
    static QStringList ColumnTitles();
    const std::vector<Row>& Rows() const { return m_rows; }

    // Fills the fields from a row (0-based); nothing for a row outside the list.
    void Select(int row);
    QString index, subIndex, name, bitLen, value, type, flags;

    // Puts the value in upper case; refused with 63453 unless it is hexadecimal, else handed on.
    bool Add();
    std::function<void(const CEthObjectsModel&)> onAdd;

private:
    std::vector<Row> m_rows;
};

class CMotionStartupModel {
public:
    using Row = std::array<QString, 6>;   // index:sub-index, name, value, bit length, access, type

    explicit CMotionStartupModel(const tagEtherCATCfg* desc);
    void Load(const tagMotionSlave& record);
    static QStringList ColumnTitles();
    const EthObjectMap& Dictionary() const { return m_dict; }
    const std::vector<Row>& Rows() const { return m_rows; }

    static bool CanEdit(int column) { return column == 2; }
    // Ends an edit of a value cell: refused with 63453 unless hexadecimal (kept as typed).
    bool EditValue(int row, const QString& text);
    void Delete(int row);
    bool MoveUp(int row);
    bool MoveDown(int row);
    // The browser's add: a row from its fields.
    void Append(const CEthObjectsModel& browser);

    bool OnOK(tagMotionSlave& copy) const;

private:
    EthObjectMap m_dict;
    std::vector<Row> m_rows;
};

}  // namespace motion
