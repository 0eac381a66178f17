#pragma once
// The channel dialog of the monitor programs without widgets: which element kind, address, axis
// and item a channel samples, the data types offered and the checks of OK. Corvel offers bit
// and word areas with colours; Dravin word areas only, without BOOL and without a colour. The
// kinds and their ranges are the controller model's (g_ModelElemKinds).
#include "extlib/tavrin/communicater.h"
#include "platform/core/wintypes.h"
#include "tools/monitorcore/monitorkit.h"
#include <QStringList>

class CElemSelectModel {
public:
    enum Variant { emCorvel, emDravin };
    // kinds: the element kinds offered, in list order; empty: the program's kinds.
    CElemSelectModel(Variant variant, bool addMode, std::vector<tagElemKind> kinds = {});

    // The channel edited (the caller sets it before Open); the result of OK.
    tagOscilloElem m_elem;

    // Controls.
    int m_kind = 0;          // index into the kinds; AxisKind() for axis items
    QString m_address;       // digits only
    int m_axis = 0;          // 0-31
    int m_item = 0;          // index into the axis item table
    QStringList m_types;     // the data-type list
    int m_type = 0;          // its selection

    const std::vector<tagElemKind>& Kinds() const { return m_kinds; }
    int AxisKind() const { return int(m_kinds.size()); }
    // The kind list's texts; the last one is the axis items' (string 163 or 137).
    QStringList KindTexts() const;
    UINT CaptionId() const;
    bool IsColourShown() const { return m_variant == emCorvel; }

    // Fills the controls from m_elem.
    void Open();
    void OnKindChange(int kind);
    void OnItemChange(int item);
    // False with the range message, naming the address field, the address and the kind's range,
    // when the address is beyond it (the dialog stays open and selects the address); true with
    // m_elem set otherwise.
    bool OnOK();

private:
    void RebuildTypes();

    Variant m_variant;
    bool m_add;
    std::vector<tagElemKind> m_kinds;
};
