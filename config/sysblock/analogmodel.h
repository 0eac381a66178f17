#pragma once
// The configuration of one analogue expansion module, without widgets: which D registers of the
// controller receive the module's identification code, version, error state (and, for a
// temperature module, its cold-junction value), and per channel its mode, the samples averaged,
// the D registers of the average and of the current (or output) value and two calibration
// points. The model edits its own copy of the module's entry; the caller takes Entry() back only
// when OnOK succeeds, so Cancel drops every edit, also the channels saved by navigation.
//
// Two layouts share the rules: analogue input, output and mixed modules (types 0-2) show an
// input group and an output group; temperature modules (types 3, 4) one group over all their
// channels, with temperature bounds from the module's description.
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/core/wintypes.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <climits>

class ISpecModalQueryer;
class IHardwareQueryer;

class CAnalogModuleModel {
public:
    enum Kind { emADDA, emTC };
    enum Group { emInputs, emOutputs, emGroupCount };
    enum Field {
        fIdentify,
        fVersion,
        fErrorState,
        fColdJunction,
        fInSamples,
        fInAverage,
        fInCurrent,
        fInStandard1,
        fInStandard2,
        fInMeasured1,
        fInMeasured2,
        fOutValue,
        fOutStandard1,
        fOutStandard2,
        fOutMeasured1,
        fOutMeasured2,
        fFieldCount
    };
    static constexpr int nNoField = -1;

    // queryers: not owned, may be null (then the model stays empty, as the dialog opens).
    CAnalogModuleModel(const SpecModal& entry, ISpecModalQueryer* modules, IHardwareQueryer* hardware);
    // The layout a module type takes: 3 and 4 the temperature one, the others the analogue one.
    static Kind KindOf(const SpecModal& entry);
    Kind GetKind() const { return m_kind; }

    // The module's display name followed by " 配置".
    QString Caption() const;
    // Asks the D range and the module's modes and bounds and shows the entry. False when the
    // model stays empty: without a hardware queryer silently, after message 62880 when the
    // module description cannot be read.
    bool Init();
    bool IsReady() const { return m_ready; }

    const SpecModal& Entry() const { return m_entry; }
    int DFirst() const { return m_dFirst; }
    int DLast() const { return m_dLast; }

    QString Text(int field) const { return m_text[size_t(field)]; }
    void SetText(int field, const QString& text) { m_text[size_t(field)] = text; }
    bool IsEnabled(int field) const;
    // The cold-junction field exists only for a module whose entry names its register.
    bool IsVisible(int field) const;
    int MaxLength(int field) const;
    bool IsDigitsOnly(int field) const;
    // Whether a field names a D register of the controller (the form marks them "D").
    static bool IsRegisterField(int field);

    bool HasGroup(Group g) const { return m_ready && m_groups[g].count > 0; }
    int ChannelCount(Group g) const { return m_groups[g].count; }
    int Shown(Group g) const { return m_groups[g].shown; }
    QString GroupCaption(Group g) const;
    QStringList ModeNames(Group g) const { return m_groups[g].names; }
    // The combo's selection (-1 none) and the user's choice of it.
    int ModeIndex(Group g) const { return m_groups[g].index; }
    void ChooseMode(Group g, int index);
    bool CanPrevious(Group g) const { return HasGroup(g) && m_groups[g].shown > 0; }
    bool CanNext(Group g) const { return HasGroup(g) && m_groups[g].shown < m_groups[g].count - 1; }
    // Saves the shown channel and shows the previous (next) one; false when the save refused.
    bool Previous(Group g) { return Step(g, -1); }
    bool Next(Group g) { return Step(g, +1); }

    // Checks the module's register fields and saves the shown channels; false (after the
    // message) keeps the dialog open with FocusField() naming the refused field.
    bool OnOK();
    int FocusField() const { return m_focus; }

private:
    struct GroupState {
        int count = 0, first = 0, shown = 0;
        int closed = 0;
        QList<WORD> ids;
        QStringList names;
        int index = -1;
        int applied = INT_MIN;  // the mode last applied, none before the first load
    };
    static constexpr std::array<int, 7> kInputFields{fInSamples,   fInAverage,   fInCurrent,  fInStandard1,
                                                     fInStandard2, fInMeasured1, fInMeasured2};
    static constexpr std::array<int, 5> kOutputFields{fOutValue, fOutStandard1, fOutStandard2, fOutMeasured1, fOutMeasured2};

    static int ItemOffset(int field);
    int ModeOffset(Group g) const;
    QByteArray& Record(Group g, int channel) { return m_entry.m_channels[size_t(m_groups[g].first + channel)]; }
    int SelectedMode(Group g) const;
    void ApplyMode(Group g);
    void LoadChannel(Group g, int channel);
    bool SaveChannel(Group g);
    bool SaveInput();
    bool SaveOutput();
    bool SaveTemperature();
    void StoreChannel(Group g, const int* fields, int n);
    bool Step(Group g, int delta);

    // The number checks of the dialogs: an empty text passes; else a number whose integer part
    // lies within [lo, hi], or message 62884 with the bounds.
    bool CheckRange(int field, int lo, int hi);
    bool CheckD(int field) { return CheckRange(field, m_dFirst, m_dLast); }
    bool CheckNotEmpty(int field, UINT message);
    bool Refuse(int field, UINT message, const QString& text = {});
    static int IntOf(const QString& text);

    Kind m_kind;
    SpecModal m_entry;
    ISpecModalQueryer* m_modules;
    IHardwareQueryer* m_hardware;
    bool m_ready = false;
    int m_dFirst = 0, m_dLast = 0;
    int m_low = 0, m_high = 0, m_defaultSamples = 0;
    std::array<GroupState, emGroupCount> m_groups;
    std::array<QString, fFieldCount> m_text;
    std::array<bool, fFieldCount> m_enabled{};
    int m_focus = nNoField;
};
