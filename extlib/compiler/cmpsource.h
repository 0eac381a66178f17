#pragma once
// The project files the compiler reads and writes: IL programs, ladders, the data block, and
// the local variables they carry. Protected programs are read through their mask and written
// back protected with the verifier they had.
#include "extlib/compiler/cmpproject.h"
#include <QByteArray>
#include <QString>
#include <QStringList>

class CLDData;
class CSFCData;

struct tagSourceFile {
    QByteArray lvt;        // the local variable table's stored form
    QString verifier;      // password verifier of a protected program
    int kind = 0;          // program kind of the header
};

namespace cmpsource {
// A program file as it lies on disk (protected ones in their protected form); false when it
// cannot be read or is larger than a program file may be.
bool ReadStored(const QString& path, QByteArray& stored);
// The readers below, on such bytes.
bool ReadILBytes(const QByteArray& stored, QStringList& lines, tagSourceFile& info);
bool ReadLadderBytes(const QByteArray& stored, CLDData& ladder, tagSourceFile& info);
bool ReadChartBytes(const QByteArray& stored, CSFCData& chart, tagSourceFile& info);
// An IL program: its lines.
bool ReadIL(const QString& path, QStringList& lines, tagSourceFile& info);
bool WriteIL(const QString& path, const QStringList& lines, const tagSourceFile& info);
// A ladder program.
bool ReadLadder(const QString& path, CLDData& ladder, tagSourceFile& info);
bool WriteLadder(const QString& path, CLDData& ladder, const tagSourceFile& info);
// An SFC chart.
bool ReadChart(const QString& path, CSFCData& chart, tagSourceFile& info);
bool WriteChart(const QString& path, CSFCData& chart, const tagSourceFile& info);
// Why a program file of the type (0 IL, 1 ladder, 2 chart) does not read, in the words a
// document's open uses (a missing file, a folder, no permission, zero bytes, no program, a later
// version…); empty when it reads.
QString ReadProblem(const QString& path, int type);
// The data block's lines.
bool ReadDataBlock(const QString& path, QStringList& lines);
bool WriteDataBlock(const QString& path, const QStringList& lines);
// The variables of a local variable table (empty for a table that cannot be read).
QVector<tagCmpLocal> ParseLocals(const QByteArray& lvt);
QByteArray StoreLocals(const QVector<tagCmpLocal>& locals);
}  // namespace cmpsource
