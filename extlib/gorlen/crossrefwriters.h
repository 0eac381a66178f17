#pragma once
// Where a project writes a block of elements: the program lines whose instructions put a value
// into one of them (a destination or in-out operand, a coil) and the configuration functions the
// cross reference ties to them (a Modbus buffer, process data). A tool that is about to give the
// block a use of its own (the pulse envelope's table) names these places before it does.
#include "extlib/gorlen/crossrefbuild.h"
#include <QSet>
#include <QString>
#include <QStringList>

class CCrossRefData;
class CILData;
class CLDData;
class CSFCData;

// The elements one instruction text writes, as the cross reference names them ("DMOV K1 D100"
// gives D100 and D101, "BMOV D0 D100 K3" D100 to D102, "CMP D0 D1 M0" M0 to M2). Empty for an
// instruction the model does not describe and for a call.
QStringList g_WrittenElements(const tagXrefEnv& env, const QString& instruction);

class CElementWriters {
public:
    // The block: elements of exactly these letters numbered first to last.
    CElementWriters(const tagXrefEnv& env, const QString& letters, int first, int last);

    // Each place is named as the compile page names it: "SBR_2(4): MOV K1 D100" for an
    // instruction list, "MAIN(2,3): MOV K1 D100" for a ladder, with the step or transition of a
    // chart after the program ("MAIN S21(1,2): ...").
    void AddProgram(const QString& program, const CILData& data);
    void AddProgram(const QString& program, const CLDData& data);
    void AddProgram(const QString& program, const CSFCData& data);
    // The configuration entries of the cross reference ("MODBUS: COM1 ..."); program entries
    // are left to the programs.
    void AddConfiguration(const CCrossRefData& xref);

    const QStringList& Places() const { return m_places; }

private:
    bool Hits(const QStringList& elements) const;
    bool Hits(const QString& element) const;
    void Add(const QString& place);
    void AddLadder(const QString& program, const CLDData& data);

    const tagXrefEnv& m_env;
    QString m_letters;
    int m_first, m_last;
    QStringList m_places;
    QSet<QString> m_seen;
};
