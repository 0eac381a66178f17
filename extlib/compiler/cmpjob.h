#pragma once
// The compile, back-translation and conversion job behind the executers of compiler.h, shared by
// its two sources: cmpjob.cpp (the job's life, the compile and the conversion) and
// cmpjobupload.cpp (the back-translation of an upload). Not for use outside the library.
#include "extlib/compiler/cmpmodel.h"
#include "extlib/compiler/cmpproject.h"
#include "extlib/compiler/compiler.h"
#include "extlib/compiler/ucodefile.h"
#include "extlib/gorlen/errorcenter.h"
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <condition_variable>
#include <mutex>

class CCallTable;
class CDataManageCenter;
class CGVTList;
class CPOUTable;

namespace cmpjob {

enum EnumFromFile { emRead, emUnreadable, emRefused };
// A program's lines, local variables and protection from its file's bytes (`stored`, in the
// language of `source`); a ladder or chart whose lines cannot be made is said in `out`.
EnumFromFile ProgramFromFile(const CModelTables& model, tagCmpProgram& p, QVector<tagCmpMessage>& out);

class CCompileJob final : public ICompileExecuter {
public:
    enum Kind { emCompile, emConvert };

    CCompileJob(Kind kind, const QList<tagCmpFile>* files, HWND window, int option, CDataManageCenter* data, CErrorCenter* messages)
        : m_kind(kind), m_files(files ? *files : QList<tagCmpFile>()), m_window(window), m_option(option), m_data(data),
          m_messages(messages ? messages : CErrorCenter::Instance())
    {
    }

    BOOL Execute() override;
    void Cancel() override { m_cancel = true; }
    BOOL Wait(int ms) override;
    void Release() override { Unref(); }

private:
    ~CCompileJob() override = default;
    void Unref()
    {
        if (--m_refs == 0)
            delete this;
    }
    bool Prepare();
    void TableFaults(const CGVTList& table);
    void Run();
    bool Work();
    bool Compile();
    bool CompileDataBlock();
    bool Convert();
    bool BackTranslate();
    // Per program of the code: its file carried in the program information compiles to it.
    QVector<bool> CarriedFiles(const CUCodeImage& code, const CPouImage& info, const QVector<tagCmpProgram>& fromCode,
                               const QVector<tagUGlobal>& globals) const;
    bool LoadProgram(const tagCmpFile& f, tagCmpProgram& p, QVector<tagCmpMessage>& out);
    // A program whose file does not read: said with its file and the cause; false.
    static bool Unreadable(const tagCmpProgram& p, QVector<tagCmpMessage>& out);
    CCallTable ProjectCalls() const;
    bool LoadDataBlock();
    bool WriteRelease(const QMap<QString, QByteArray>& files, const QStringList& owned);
    void Report(const QVector<tagCmpMessage>& messages);
    void Report(const QString& code, const QString& text, const QString& path = {});
    void Note(const QString& text);
    int Page() const { return emPageCompile; }

    const Kind m_kind;
    const QList<tagCmpFile> m_files;
    const HWND m_window;
    const int m_option;
    CDataManageCenter* m_data;
    CErrorCenter* m_messages;

    CModelTables m_model;
    tagCmpInput m_in;
    // What a project compile says of the system block: D registers two configurations both map,
    // bus servo axes without their drive objects (warnings); two axes on one drive (an error).
    QVector<tagCmpMessage> m_configWarnings;
    // The global variable table's rows that cannot be compiled.
    QVector<tagCmpMessage> m_tableFaults;
    QString m_folder;
    CPOUTable* m_pouTable = nullptr;
    int m_errors = 0, m_warnings = 0;

    std::atomic<int> m_refs{1};
    std::atomic<bool> m_cancel{false};
    std::mutex m_lock;
    std::condition_variable m_doneSignal;
    bool m_started = false, m_done = true;
};

}  // namespace cmpjob
