#pragma once
// The PDO mapping page of a servo motion slave without widgets: the objects of the drive's
// receive and transmit PDOs as its description assigns them, each on one or two consecutive D
// registers from a start register per direction, and the one PDO group per direction OK stores.
#include "config/ethercat/motionslave/motionslavemodel.h"

#include <array>
#include <vector>

namespace motion {

// One mappable object as the description lists it.
struct tagPdoObject {
    std::uint32_t index = 0;
    std::uint32_t subIndex = 0;
    std::uint32_t bitLen = 0;
    QString m_strName;
    QString m_strDataType;
    // D registers it takes: 2 above 16 bits, else 1.
    int Span() const { return (bitLen & 0xFF) > 16 ? 2 : 1; }
};

// The objects of the PDOs the description assigns (the first PDO when it assigns none), in
// order; receive: the drive's RxPDOs (outputs), transmit: its TxPDOs (inputs). Gaps are left out.
void g_DescriptionPdoObjects(const tagEtherCATCfg* desc, std::vector<tagPdoObject>& receive,
                             std::vector<tagPdoObject>& transmit);

class CMotionPdoModel {
public:
    struct tagDirection {
        std::vector<tagPdoObject> objects;
        QString startText;       // the start edit
        int shownStart = 0;      // where the grid's registers start
        int count = 0;           // registers the objects take
        bool mappable = false;
    };
    using Row = std::array<QString, 4>;   // name, type, size, first register

    CMotionPdoModel(const tagEtherCATCfg* desc, IHardwareQueryer* queryer);
    void Load(const tagMotionSlave& record);
    static QStringList ColumnTitles();

    tagDirection& Direction(bool transmit) { return transmit ? m_tx : m_rx; }
    const tagDirection& Direction(bool transmit) const { return transmit ? m_tx : m_rx; }
    std::vector<Row> Rows(bool transmit) const;
    tagElemRange RangeD() const { return m_rangeD; }

    // The renumber button: the grid's registers from the start edit; refused (62683) past the
    // model's D range.
    bool Renumber(bool transmit);
    // Refused (62683, nothing written) when either direction runs past the D range, starts below
    // it, or the two directions' registers overlap.
    bool OnOK(tagMotionSlave& copy);

private:
    tagDirection m_rx, m_tx;
    tagElemRange m_rangeD;
};

}  // namespace motion
