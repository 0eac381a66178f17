#pragma once
// Reads a program the positioning guide generated back into the guide's parameters: the guide
// host hands them to the guide when the user modifies that program. The environment keeps no
// copy of the parameters; they are recovered from the MOV, LD, LIN, CW and CCW lines the guide
// writes.
#include "platform/core/wintypes.h"
#include "plugins/api/guideapi.h"
#include <QString>
#include <memory>

class CTextBaseData;

class CReadIL {
public:
    // Reads the program file (a protected one too: the caller has checked its password) and
    // parses it. FALSE when the file cannot be read or is no instruction-list program. An empty
    // program file reads as TRUE without a record.
    BOOL ReadILFile(const QString& path, const QString& displayName);
    // The record of the last successful read (null for an empty program); the caller takes it.
    std::unique_ptr<tagWexolGuideData> TakeGuideData() { return std::move(m_pData); }
    // The stored verifier of a protected program (empty for a plain one), to write it back
    // protected.
    QString Verifier() const { return m_strVerifier; }

    static tagWexolGuideData ParseGuideProgram(const CTextBaseData& program, const QString& displayName);
    // The four motion numbers from one LIN, CW or CCW line (a line with fewer numbers sets only
    // that many of them).
    static void ParseMotionLine(tagWexolGuideData& record, const QString& line);

private:
    QString m_strName;
    QString m_strVerifier;
    std::unique_ptr<tagWexolGuideData> m_pData;
};
