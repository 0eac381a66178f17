#pragma once
// Two pages of the system block sheet that only some models offer: the interrupt priorities
// (high or low per interrupt the model names) and the frequency inverters linked over COM1 and
// COM2 (station, model and port per row; at most 30 per port, stored COM1's first).
#include "config/sysblock/sysblockmodels.h"

class CIntPriorityModel : public CSysBlockPageModel {
public:
    struct Row {
        int number = 0;
        QString name;
        bool high = false;
    };
    using CSysBlockPageModel::CSysBlockPageModel;
    Kind GetKind() const override { return emIntPriority; }
    static QString Titles();                 // "中断号|中断类型|优先级"
    static QString PriorityText(bool high);  // "高" / "低"
    const std::vector<Row>& Rows() const { return m_rows; }
    void SetHigh(int row, bool high);
    // A row's priority text as the grid's list gives it.
    void SetPriorityText(int row, const QString& text) { SetHigh(row, text == PriorityText(true)); }

    void Load(const tagSysBlockInfo& record) override;
    // The model's default priorities.
    void Defaults() override;
    void Store(tagSysBlockInfo& record) const override;

private:
    void Fill(const QByteArray& priorities);
    QByteArray WithModelLength(const std::vector<std::uint8_t>& stored) const;
    std::vector<Row> m_rows;
};

class CInverterModel : public CSysBlockPageModel {
public:
    enum Column { colStation, colModel, colPort, colCount };
    static constexpr int nMaxRows = 60;
    static constexpr int nMaxPerPort = 30;
    static constexpr int nStationLo = 1, nStationHi = 247;
    using Row = std::array<QString, colCount>;

    using CSysBlockPageModel::CSysBlockPageModel;
    Kind GetKind() const override { return emInverters; }
    static QString Titles();                    // "站号|型号|连接的串口"
    static QString PortList();                  // "COM1|COM2"
    static QStringList Manufacturers();         // the two entries of the manufacturer list
    static QString ModelText(int code);         // "" for an unknown code
    static int ModelCode(const QString& text);  // 0 for an unknown text
    // The models of a manufacturer joined by "|"; empty without one.
    static QString ModelList(int manufacturer);

    int GetManufacturer() const { return m_manufacturer; }
    void SetManufacturer(int m) { m_manufacturer = m < 0 || m > 1 ? -1 : m; }
    int RowCount() const { return int(m_rows.size()); }
    const Row& GetRow(int row) const { return m_rows[size_t(row)]; }
    void SetText(int row, int col, const QString& text);
    // Row commands; false with message 63251 once 60 rows exist.
    bool AddRow();
    bool InsertRow(int at);
    void DeleteRows(int first, int last);

    void Load(const tagSysBlockInfo& record) override;
    // Field of a refusal: row * colCount + column.
    bool Check(tagPageRefusal* refusal) const override;
    void Store(tagSysBlockInfo& record) const override;

private:
    bool IsEmptyRow(const Row& r) const;
    bool RefuseFull() const;
    std::vector<Row> m_rows;
    int m_manufacturer = -1;
};
