#pragma once
// Download files back into programs: every instruction of the code becomes one IL line in the
// operand forms the compiler reads, so that compiling the lines gives the same code again.
#include "extlib/compiler/cmpproject.h"

class CBackTranslator {
public:
    explicit CBackTranslator(const CModelTables& model) : m_model(model) {}

    // The programs of the code with the names, kinds, numbers, local variables and protection of
    // the program information. False with a reason when the two files do not belong together.
    bool Translate(const CUCodeImage& code, const CPouImage& info, QVector<tagCmpProgram>& programs, QString& error) const;
    // The lines of a compiled data block.
    static QStringList DataBlockLines(const CDataBlockImage& block);
    // True when program p of both codes is the same program: the same instructions with the same
    // operands and links (texts compared as texts, links within the program as offsets).
    static bool SameProgram(const CUCodeImage& a, const CUCodeImage& b, int p);

    QString OperandText(const CUCodeImage& code, const tagUOperand& op, const tagUPouProgram& info) const;

private:
    QString Number(const QString& letters, std::uint32_t value) const;
    const CModelTables& m_model;
};
