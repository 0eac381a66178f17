#pragma once
// The compiler proper: programs given as IL lines (ladders arrive converted, with the cell of
// every line) are checked line by line, then as programs and as a project, and encoded into the
// download files. Every finding is a message with its catalogue code and the place it refers to.
// Plain data in, bytes and messages out: no files, no queryers, no threads here.
#include "extlib/compiler/cmpmodel.h"
#include "extlib/compiler/ucodefile.h"
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>

// Where a line comes from: an IL line (a, -1) or a ladder cell (row a, column b).
struct tagCmpPlace {
    int a = -1;
    int b = -1;
    // A line of a chart's element: its cell (a, b) and the cell (c, d) in the element's ladder
    // that the line comes from; -1 where the line has no ladder cell.
    int c = -1;
    int d = -1;
};

struct tagCmpLine {
    QString text;
    tagCmpPlace place;
    // A call drawn as a box in a ladder: the parameter each of its operands was passed to, as
    // the box showed it (callparams.h binds them by these names); empty for other lines.
    QStringList boundTo = {};
};

struct tagCmpLocal {
    QString name;
    int io = 3;    // 0 IN, 1 OUT, 2 IN_OUT, 3 TEMP
    int type = 0;  // ucode::EnumVarType
    QString comment;
    quint32 check = 0;  // what the variable table marked wrong in the row (CLVTItem::GetCheckResult)
};

struct tagCmpProgram {
    int fileId = -1;
    int source = 0;   // 0 IL, 1 ladder, 2 SFC
    int kind = 0;     // 0 main program, 1 subroutine, 2 interrupt routine
    int number = -1;  // subroutine or interrupt number; -1 when none was given
    QString name;
    QString path;
    QString protection;  // password verifier of a protected program
    QVector<tagCmpLine> lines;
    QVector<tagCmpLocal> locals;
    // What the code does not hold, carried beside it for an upload: the program's properties
    // and its file as stored (empty: not carried).
    QString author;
    QString description;
    QByteArray stored;
};

struct tagCmpMessage {
    QString code;          // catalogue code
    QString text;          // first argument: the program and place, then what is wrong
    QStringList args;      // further arguments
    QString path;          // program file of the place
    int locationKind = -1; // 0 ladder cell, 1 a chart's element and the cell in its ladder, 3 text line, -1 none
    int a = -1, b = -1;    // line, or row and column (of the element in a chart)
    int c = -1, d = -1;    // with locationKind 1: row and column in the element's ladder
    bool warning = false;
};
// Its members move by their bytes: a list of thousands of messages grows without copying each.
Q_DECLARE_TYPEINFO(tagCmpMessage, Q_RELOCATABLE_TYPE);

// The data block: its lines and where they come from.
struct tagCmpDataBlock {
    QString path;
    QString name;
    QStringList lines;
};

struct tagCmpInput {
    std::uint32_t model = 0;
    QString modelName;
    QVector<tagCmpProgram> programs;
    QVector<tagUGlobal> globals;
    bool hasDataBlock = false;
    tagCmpDataBlock dataBlock;
    bool hasSysBlock = false;
    QByteArray sysBlock;       // the system block record's stored form
    QByteArray sysBlockPlain;  // its plain-data region (the older controllers' image)
    bool keepDataBlockSource = false;  // the model keeps DatBlock.DB
    long dRange[2] = {0, -1}, rRange[2] = {0, -1};
};

struct tagCmpOutput {
    QMap<QString, QByteArray> files;  // release file name -> bytes (plain)
    QVector<tagCmpMessage> messages;
    int errors = 0;
    int warnings = 0;
    std::uint32_t steps = 0;
    std::uint32_t capacity = 0;
};

class CProjectCompiler {
public:
    CProjectCompiler(const CModelTables& model, const std::atomic<bool>* cancel = nullptr) : m_model(model), m_cancel(cancel) {}

    // Checks and encodes the programs (and, when given, the tables); files are produced only
    // when nothing was found wrong.
    void CompileProject(const tagCmpInput& in, tagCmpOutput& out) const;
    // Checks one program on its own (calls are checked against nothing); produces no files.
    void CheckProgram(const tagCmpInput& in, tagCmpOutput& out) const;
    // The data block alone: PLCAPP.DB and, when the model keeps it, DatBlock.DB.
    void CompileDataBlock(const tagCmpInput& in, tagCmpOutput& out) const;

    // The first argument of a message: program and place ("MAIN(12)", "MAIN(3,2)") and detail.
    static QString Where(const tagCmpProgram& program, const tagCmpPlace& place, const QString& detail = {});

private:
    bool Cancelled() const { return m_cancel && m_cancel->load(); }

    const CModelTables& m_model;
    const std::atomic<bool>* m_cancel;
};

// Adds a message for a place of a program.
void g_AddMessage(QVector<tagCmpMessage>& messages, const tagCmpProgram& program, const tagCmpPlace& place,
                  const QString& code, const QString& detail, const QStringList& args = {}, bool warning = false);
