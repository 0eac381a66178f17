#pragma once
// The rules of the chart's element dialogs, without widgets: what the step field accepts as it is
// typed into, how an entered step text is read, and when the text and comment of a step, a
// ladder block, a jump or a reset are accepted (refusals as string ids). The dialogs in
// sfcdlg.h only bind widgets to these.
#include "platform/core/wintypes.h"
#include <QString>

class CSFCData;
class ISFCDocEnv;

// The step field: the key filter and the step letter kept in front of a number.
class CSFCStepTextRules {
public:
    // Whether the step field of an element type takes the character typed (control characters
    // included: in the address form a Ctrl combination that arrives as a character is refused).
    static bool AcceptsChar(int elemType, bool showSymbol, char16_t code);
    // Whether a whole text may stand in the field, however it arrived (typed, pasted, dropped,
    // from an input method): every character passes AcceptsChar but a step's own letter "S" in
    // front of its number.
    static bool AcceptsText(int elemType, bool showSymbol, QStringView text);
    // The field after a change: an empty field becomes "S" (caret behind it), a number "S" and
    // the number (each end of the selection one place to the right unless at the start). False,
    // nothing changed, for other texts and for ladder blocks.
    static bool ApplyStepLetter(int elemType, QString& text, int& selStart, int& selEnd);
    // The text as the dialog reads it: for steps, jumps and resets a step string becomes "S" and
    // its number without leading zeros ("S007" → "S7").
    static QString ReadEnteredText(int elemType, const QString& text);
};

// The text and comment dialog of steps, initial steps, ladder blocks, jumps and resets.
class CSFCInputModel {
public:
    enum Mode { emAdd = 0, emModify = 1 };
    enum Result { emStay, emAccept, emUnchanged };
    static constexpr int nMaxTextLength = 16;
    static constexpr int nMaxCommentLength = 40;
    // A step's comment has no limit of the dialog's own, only that of the chart's file form (a
    // longer one could not be read back).
    static constexpr int nMaxStepComment = 4096;

    // chart and env stay the caller's; text and comment are the element's (empty when adding).
    CSFCInputModel(const CSFCData& chart, ISFCDocEnv& env, int elemType, int mode, const QString& text, const QString& comment);

    // Prepares the fields. 0, or the id of the message after which the dialog ends as cancelled
    // before it is shown (62690: no S number left for a new step).
    UINT Init();
    QString Caption() const;
    int ElemType() const { return m_nType; }
    bool ShowSymbol() const { return m_bShowSymbol; }
    const QString& FieldText() const { return m_strField; }
    const QString& InitialComment() const { return m_strInitComment; }
    bool CommentEnabled() const { return m_nType == 0 || m_nType == 1; }
    int CommentLimit() const { return CommentEnabled() ? nMaxStepComment : nMaxCommentLength; }
    // The spin beside the step field; disabled for ladder blocks and when the model gives no S
    // range.
    bool SpinEnabled() const { return m_bSpin; }
    long SpinMin() const { return m_lSpinMin; }
    long SpinMax() const { return m_lSpinMax; }
    long SpinPos() const { return m_lSpinPos; }

    // What the fields hold now (read as the dialog reads them).
    void SetEntered(const QString& text, const QString& comment);
    const QString& EnteredText() const { return m_strEntered; }
    const QString& EnteredComment() const { return m_strEnteredComment; }
    bool TextChanged() const;
    // 0 when the entered text may stand, else the id of the message that says why not.
    UINT Validate();
    // OK pressed: accept, nothing changed (ends like Cancel), or stay with message set.
    Result OnOK(UINT& message);
    // The words of a refusal of Validate: a step or name the chart has already is named; a step
    // number refused gives the numbers the element takes.
    QString RefusalText(UINT message) const;

    // After OK: the text in the chart's display form and the comment; each leaves out as it is
    // when the entered value is empty.
    void GetStepText(QString& out) const;
    void GetComment(QString& out) const;

private:
    // "S20~S1023": the step addresses this element takes on the project's model; empty when unknown.
    QString StepRange() const;
    QString AddressForm(const QString& text) const;
    QString SymbolForm(const QString& text) const;

    const CSFCData& m_chart;
    ISFCDocEnv& m_env;
    int m_nType;
    int m_nMode;
    bool m_bShowSymbol;
    QString m_strInitText;
    QString m_strInitComment;
    QString m_strField;
    QString m_strEntered;
    QString m_strEnteredComment;
    bool m_bSpin = false;
    long m_lSpinMin = 0;
    long m_lSpinMax = 0;
    long m_lSpinPos = 0;
};
