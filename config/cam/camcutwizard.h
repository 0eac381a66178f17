#pragma once
// The headless model of the two cut instruction wizards: it reads the parameter operands of an
// MC_RotaryCut or MC_ChasingCut instruction text into fields, checks them, builds the cycle the
// preview draws and rewrites the text. Operands that name an element are kept; every constant
// is written in the form its operand's data type asks for (a REAL operand stays real).
#include "config/cam/camcutmodel.h"
#include <QList>
#include <QString>
#include <QStringList>

enum CutWizardField : int {
    kWizMode = 1754,
    kWizSlave = 1925,  // slave length of one revolution, or the movement range
    kWizSync = 1926,
    kWizK = 1927,
    kWizCut = 1928,
    kWizReturn = 1930,  // chasing cut only
};

class CCutWizardModel {
public:
    enum class Kind { RotaryCut, ChasingCut };
    // dataTypes: the operands' data type bits from the model's instruction description (empty:
    // the instruction's own).
    CCutWizardModel(Kind kind, const QString& instructionText, const QList<unsigned>& dataTypes = {});

    Kind GetKind() const { return m_kind; }
    // The editable fields in dialog order (the mode list first).
    std::vector<int> Fields() const;
    // Label control id beside a field.
    static int LabelId(int field);
    // The label the dialog shows beside a field.
    static QString FieldLabel(Kind kind, int field);

    int Mode() const { return m_mode; }
    void SetMode(int mode) { m_mode = mode; }
    QString Text(int field) const { return m_texts.value(field); }
    void SetText(int field, const QString& text) { m_texts[field] = text; }
    // "( D100 )" beside a field whose operand names an element; empty otherwise.
    QString Label(int field) const { return m_labels.value(field); }

    // A field whose text is no whole number (an integer for the return coefficient) is refused
    // naming it, before the rules between the values.
    bool Check(tagCutMessage* msg) const;
    // With a passing check the cycle is rebuilt; false leaves the preview as it was.
    bool Preview(tagCutMessage* msg);
    const tagCutCycle& Cycle() const { return m_cycle; }

    // The instruction text with the new values; empty when the received text was empty.
    QString InstructionText() const;

private:
    double Real(int field) const;
    qint64 Integer(int field) const;
    // The field a token index feeds (0: none).
    int FieldOfToken(int token) const;
    int OperandOfToken(int token) const { return token - 1; }

    Kind m_kind;
    QString m_text;
    QList<unsigned> m_types;
    int m_mode = 0;
    QMap<int, QString> m_texts;
    QMap<int, QString> m_labels;
    tagCutCycle m_cycle;
};

// The class of an operand text: 0 not a constant (an element, a symbol), 1 integer, 2 real.
int g_CutOperandClass(const QString& token, double& value);
