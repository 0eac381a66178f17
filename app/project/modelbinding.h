#pragma once
// The binding of the open project to its controller model: the model's hardware and instruction
// queryers, the model-dependent objects made on first use (IL verifier, data-block verifier,
// keyword list) and the IL operand words. The application object owns one binding.
//
// Objects from the factories are never deleted, only released through their interface; every
// member is null again after its release. A failed Bind leaves the earlier binding untouched.
#include "extlib/gorlen/keyword.h"
#include "platform/core/wintypes.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class IHardwareQueryer;
class IInstructionQueryer;
class ICompileExecuter;

class CModelBinding : public IKeyWordSource {
public:
    // Makes both queryers of a model library; the default asks the query library.
    using QueryerFactory = std::function<BOOL(const QString& libraryPath, IHardwareQueryer*& hardware,
                                              IInstructionQueryer*& instruction)>;
    // The IL verifier of the bound model (the queryers outlive it: it is released first).
    using ILVerifierFactory = std::function<ICompileExecuter*(IInstructionQueryer*, IHardwareQueryer*)>;
    // The data-block verifier over the model's D and R ranges (an absent range is 0, -1).
    using DBVerifierFactory = std::function<ICompileExecuter*(long firstD, long lastD, long firstR, long lastR)>;
    // Reads the XML settings text of the keyword list; the default reads the program's resource.
    using KeyWordReader = std::function<bool(QString& text)>;

    CModelBinding();
    ~CModelBinding() override;
    CModelBinding(const CModelBinding&) = delete;
    CModelBinding& operator=(const CModelBinding&) = delete;

    void SetQueryerFactory(QueryerFactory f) { m_makeQueryers = std::move(f); }
    void SetILVerifierFactory(ILVerifierFactory f) { m_makeIL = std::move(f); }
    void SetDBVerifierFactory(DBVerifierFactory f) { m_makeDB = std::move(f); }
    void SetKeyWordReader(KeyWordReader f) { m_readKeyWords = std::move(f); }

    // Binds the model library (an absolute path in the configuration folder). On failure
    // nothing changes and FALSE is returned. On success the replaced queryers, the keyword list
    // and both verifiers are released.
    BOOL Bind(const QString& libraryPath);
    QString GetHardwareFile() const { return m_path; }
    BOOL IsBound() const { return m_hardware != nullptr; }

    IHardwareQueryer* GetHardwareQueryer() const { return m_hardware; }
    IInstructionQueryer* GetInstructionQueryer() const { return m_instruction; }
    // Nothing fills the communication-link slot; it is null in every state.
    void* GetCommLinkedQueryer() const { return nullptr; }

    // Made on first use while bound; null unbound, without a factory, or when creation fails
    // (a later call tries again).
    ICompileExecuter* GetILVerifier();
    ICompileExecuter* GetDBVerifier();
    // The keyword list, read on first use while bound. When its text cannot be read or is
    // malformed the user is told once (63220) and the binding goes on without a list: null
    // until the next binding, as every name typed would otherwise ask again.
    CKeyWord* GetKeyWord() override;

    // The IL words of the bound model (the IL editor's keyword list).
    BOOL LoadILOperandWords();
    const QStringList& GetILOperandWords() const { return m_ilWords; }
    void ClearILOperandWords() { m_ilWords.clear(); }

    // Release and null; nothing when already null. ReleaseModelQueryers drops the keyword list
    // and, as the verifiers borrow the queryers, both verifiers first.
    void ReleaseModelQueryers();
    void ReleaseILVerifier();
    void ReleaseDBVerifier();

    // The model code of a model library (its GetModuleIdentifier); 0 when the library cannot be
    // loaded from the configuration folder or has no such export.
    static int GetModelIdentifier(const QString& libraryPath);

private:
    QueryerFactory m_makeQueryers;
    ILVerifierFactory m_makeIL;
    DBVerifierFactory m_makeDB;
    KeyWordReader m_readKeyWords;

    QString m_path;
    IHardwareQueryer* m_hardware = nullptr;
    IInstructionQueryer* m_instruction = nullptr;
    ICompileExecuter* m_ilVerifier = nullptr;
    ICompileExecuter* m_dbVerifier = nullptr;
    std::unique_ptr<CKeyWord> m_keyWord;
    bool m_keyWordFailed = false;
    QStringList m_ilWords;
};
