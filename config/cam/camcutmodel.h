#pragma once
// The headless models of the flying-shear and chasing-cut parameter dialogs: the field texts by
// control id, the check sequences as tables of (field, limits, message, focus), the cut cycle of
// the previewed order and the write-back into the channel's parameter block. The dialogs only
// move texts between their edits and these models and show what they answer.
#include "extlib/cam/camcut.h"
#include "extlib/gorlen/camcutset.h"
#include <QMap>
#include <QString>
#include <vector>

// Field ids are the dialogs' control ids, so a check names the control that gets the focus.
enum CutFieldId : int {
    kCutOrderMode = 1637,
    kCutOrderLen1 = 1638,
    kCutOrderLen2 = 1053,
    kCutOrderLen3 = 1054,
    kCutOrderLen4 = 1055,
    kCutCount1 = 1056,
    kCutCount2 = 1057,
    kCutCount3 = 1058,
    kCutCount4 = 1059,
    kCutDwell = 1643,
    kCutFeedDiameter = 1646,
    kCutFeedPulses = 1647,
    // flying shear
    kFlyKnifeDiameter = 1639,
    kFlyKnifeCount = 1640,
    kFlySyncAngle = 1641,
    kFlyCompensation = 1642,
    kFlyStartRatio = 1644,
    kFlyKnifePulses = 1645,
    kFlyCutType = 1650,
    kFlyFixedLength = 1651,
    // chasing cut
    kChaseTravel = 1060,
    kChaseCarriagePulses = 1061,
    kChaseSlaveSyncStart = 1062,
    kChaseSyncDistance = 1063,
    kChaseStroke = 1064,
    kChaseCompensation = 1065,
    kChaseMasterSyncStart = 1068,
};

// A message for the user and the field that takes the focus (0: none).
struct tagCutMessage {
    int focus = 0;
    QString text;
};

class CCutParamModel;

// One range check: value(model) must lie between low and high (each bound inclusive or not);
// else the message, formatted with its two arguments, and the focus on the field.
struct tagCutRule {
    int focus;
    double (*value)(const CCutParamModel&);
    double low;
    bool lowIncluded;
    double high;
    bool highIncluded;
    unsigned message;  // numbered text
    bool decimals;     // arguments as "%.1f" values, else integers
    double arg1;
    double (*arg2)(const CCutParamModel&);
};

class CCutParamModel {
public:
    virtual ~CCutParamModel() = default;

    QString Text(int field) const { return m_texts.value(field); }
    void SetText(int field, const QString& text) { m_texts[field] = text; }
    // A decimal field as the C library reads it: text that is not a number reads as 0.
    double Value(int field) const;
    // A count or pulse field; false when its text is not an unsigned integer.
    bool UInt(int field, quint64& value) const;

    int PreviewOrder() const { return m_previewOrder; }
    void SetPreviewOrder(int order) { m_previewOrder = order; }
    // The cycle the preview draws; HasCycle is false when the last build failed or never ran
    // (the preview then shows empty panels).
    const tagCutCycle& Cycle() const { return m_cycle; }
    bool HasCycle() const { return m_hasCycle; }

    static int OrderLengthField(int order);
    static int OrderCountField(int order);

    virtual const std::vector<tagCutRule>& Rules() const = 0;
    // The rules in order; the first failure fills msg.
    bool CheckRules(tagCutMessage* msg) const;

protected:
    // The counts and pulse fields parse as unsigned integers; false with the parse message.
    bool ExchangeIntegers(const std::vector<int>& fields, tagCutMessage* msg) const;
    // The four orders as stored: unused ones (below 0.01, negative too) as 0, counts at most 32767.
    void StoreOrders(std::array<tagCutOrder, 4>& orders) const;
    void LoadOrders(const std::array<tagCutOrder, 4>& orders);
    static QString Hundredths(std::uint32_t v);
    static std::uint32_t ToHundredths(double v);

    QMap<int, QString> m_texts;
    int m_previewOrder = 0;
    tagCutCycle m_cycle;
    bool m_hasCycle = false;
};

class CFlyCutModel : public CCutParamModel {
public:
    // cutTypeAllowed: the model lets the cut type and fixed length be edited.
    CFlyCutModel(const tagFlyCutSet& stored, bool cutTypeAllowed);
    bool CutTypeAllowed() const { return m_cutTypeAllowed; }
    const std::vector<tagCutRule>& Rules() const override;

    tagFlyCutInput Input(int order) const;
    // The cycle of an order; with messages it says why not. An unused order passes silently
    // without messages and fails with them.
    bool BuildKeyPoints(int order, bool messages, tagCutMessage* msg);
    // Preview: the rules, then the previewed order's cycle with messages.
    bool Preview(tagCutMessage* msg);
    // OK: the rules, every order silently, then the block; false leaves out untouched.
    bool Store(tagFlyCutSet& out, tagCutMessage* msg);

private:
    bool m_cutTypeAllowed;
    std::uint16_t m_storedCutType;
};

class CChaseCutModel : public CCutParamModel {
public:
    explicit CChaseCutModel(const tagFollowCutSet& stored);
    const std::vector<tagCutRule>& Rules() const override;

    tagChaseCutInput Input(int order) const;
    // The order's two own checks: A + D below its length, the dwell below its limit.
    bool CheckOrder(int order, tagCutMessage* msg) const;
    // The rules, then the cycle of the previewed order.
    bool CheckParams(tagCutMessage* msg);
    // Preview: the order checks, the rules, the cycle; warning gets the stroke warning (empty
    // when the carriage stays within its stroke).
    bool Preview(tagCutMessage* msg, QString* warning);
    bool Store(tagFollowCutSet& out, tagCutMessage* msg);
};
