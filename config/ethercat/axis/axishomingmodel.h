#pragma once
// The homing page of a motion axis without widgets: which signals the axis has and the
// directions, the homing methods of the drive profile that fit them (1-35), the speeds with their
// ordering, the time-out, the switch logic and, for a local pulse axis, the inputs carrying the
// switches; and the picture of the chosen method.
#include "extlib/fieldbus/ethercatcfg.h"
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

class CEtherCATDocModel;

namespace axishome {
// The list indices of the signal lists (0 "未分配", 1 "使用", 2 "不使用") and of the direction
// lists (0 "未分配", 1 "负向", 2 "正向") and the record's bytes (0xFF, 1, 0).
int IndexOfByte(std::uint8_t b);
std::uint8_t ByteOfIndex(int index);
enum ESignal { sgOrigin, sgZ, sgPosLimit, sgNegLimit, sgHomeDir, sgOriginInputDir, kSignals };
// The methods (1-35, ascending) that fit the six list indices.
std::vector<int> Methods(const std::array<int, kSignals>& index);
// "Home7.jpg" for a local pulse axis, "Home7-N.jpg" for a bus axis, of method number - 1.
QString PictureName(int method, bool localPulse);
// The file shown: <config>/pic/CN or EN/<name>, else Null.jpg of the same folder; empty when
// neither exists.
QString PicturePath(const QString& configFolder, bool chinese, const QString& name);
}  // namespace axishome

class CAxisReturnModel {
public:
    // The inputs of a local pulse axis: origin, positive and negative limit (kind X/M/S + number).
    enum EInput { inOrigin, inPosLimit, inNegLimit, kInputs };
    struct Item {
        QString text;
        int data;   // method number - 1
    };
    // doc: the element ranges and the checks of the input numbers.
    CAxisReturnModel(tagEtherCATAxis& axis, const CEtherCATDocModel* doc, std::function<void()> modified)
        : m_axis(axis), m_doc(doc), m_modified(std::move(modified))
    {
    }
    // Rebuilds the lists; the stored method is replaced by the first offered when it does not fit.
    void Init();

    int SignalIndex(int s) const { return m_index[size_t(s)]; }
    static QStringList SignalTexts();
    static QStringList DirectionTexts();
    static QStringList LogicTexts();
    int OriginLogic() const { return m_axis.m_byOriginLogic; }
    int PosLimitLogic() const { return m_axis.m_byHwPosLimitLogic; }
    int NegLimitLogic() const { return m_axis.m_byHwNegLimitLogic; }
    const std::vector<Item>& MethodItems() const { return m_methods; }
    int MethodIndex() const { return m_nMethod; }
    QString PictureName() const { return axishome::PictureName(m_axis.m_wHomeMethod & 0xFF, m_axis.m_wAxisType == 1); }

    QString HomeSpeedText() const;
    QString HomeAccText() const;
    QString ApproachSpeedText() const;
    QString TimeoutText() const { return QString::number(m_axis.m_wHomeTimeout); }

    // Enabling: the Z list only for a bus servo axis, the origin input direction only with an
    // origin signal, the input rows only shown for a local pulse axis and enabled with their signal.
    bool ZEnabled() const { return m_axis.m_wAxisType == 0; }
    bool OriginDirEnabled() const { return m_axis.m_byOriginSignal == 1; }
    bool InputsShown() const { return m_axis.m_wAxisType == 1; }
    bool InputEnabled(int row) const;
    bool ZInputEnabled() const { return m_axis.m_byZSignal == 1; }
    int InputKind(int row) const { return int(InputWord(row) >> 16); }
    QString InputNoText(int row) const;
    // The label of an input row ("原点输入选择：", ...), which a refusal of its number names.
    static QString InputLabel(int row);
    int ZInput() const { return m_axis.m_nZInput; }

    // One of the signal, direction or hardware logic lists changed (s: ESignal, or -1/-2 for the
    // positive/negative limit logic).
    void SetSignal(int s, int index);
    void SetOriginLogic(int index);
    void SelectMethod(int index);
    void SetHomeAcc(const QString& text);
    // 1-65535; else 62828 with 1 and 65535, false and nothing stored.
    bool SetTimeout(const QString& text);
    // The speeds are committed when their edit loses the focus; the text to show is returned.
    QString CommitHomeSpeed(const QString& text);
    QString CommitApproachSpeed(const QString& text);
    void SetInputKind(int row, int kind);
    // false after the element check refused the text (the edit returns to InputNoText).
    bool SetInputNo(int row, const QString& text);
    void SetZInput(int index);

private:
    std::uint32_t InputWord(int row) const;
    std::uint32_t& InputWord(int row);
    void FillMethods();
    void Modified() const { if (m_modified) m_modified(); }

    tagEtherCATAxis& m_axis;
    const CEtherCATDocModel* m_doc;
    std::function<void()> m_modified;
    std::array<int, axishome::kSignals> m_index{};
    std::vector<Item> m_methods;
    int m_nMethod = 0;
};
