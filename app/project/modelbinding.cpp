/*
 * Holds the queryers of one controller model and builds the objects that depend on them when first
 * asked. Bind obtains the new pair before it drops the old one; the getters then make the
 * verifiers and the keyword list from the stored pair and keep them until ReleaseModelQueryers
 * clears them. The IL operand words stand outside that cycle: a new binding leaves them as they
 * are until they are loaded again or cleared.
 */
#include "app/project/modelbinding.h"
#include "extlib/compiler/compiler.h"
#include "extlib/gorlen/keyword.h"
#include "extlib/gorlen/xmlsetting.h"
#include "extlib/queryer/modellibrary.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/prompt.h"

// The two verifier factories start empty, so GetILVerifier and GetDBVerifier return null until the
// owner has set them.
CModelBinding::CModelBinding()
    : m_makeQueryers([](const QString& path, IHardwareQueryer*& hw, IInstructionQueryer*& ins) {
          IQueryerCreater creater;
          return creater.CreateGCMQueryer(path, hw, ins);
      }),
      m_readKeyWords([](QString& text) { return g_fGetXMLSetting(CKeyWord::nResourceId, text); })
{
}

CModelBinding::~CModelBinding()
{
    ReleaseModelQueryers();
}

BOOL CModelBinding::Bind(const QString& libraryPath)
{
    IHardwareQueryer* hw = nullptr;
    IInstructionQueryer* ins = nullptr;
    if (!m_makeQueryers || !m_makeQueryers(libraryPath, hw, ins))
        return FALSE;
    if (!hw || !ins) {
        // A factory that claims success with a missing queryer must not leave half a binding.
        if (hw)
            hw->Release();
        if (ins)
            ins->Release();
        return FALSE;
    }
    // The data-block verifier holds the replaced model's D and R ranges, so it goes as well.
    ReleaseModelQueryers();
    // Stored after the release, which would otherwise release the new pair and clear the new path.
    m_hardware = hw;
    m_instruction = ins;
    m_path = libraryPath;
    return TRUE;
}

ICompileExecuter* CModelBinding::GetILVerifier()
{
    if (!m_ilVerifier && m_hardware && m_instruction && m_makeIL)
        m_ilVerifier = m_makeIL(m_instruction, m_hardware);
    return m_ilVerifier;
}

ICompileExecuter* CModelBinding::GetDBVerifier()
{
    if (!m_dbVerifier && m_hardware && m_makeDB) {
        int firstD = 0, lastD = -1, firstR = 0, lastR = -1, base = 10;
        // A failed query may have written to its outputs, so the range is set back to 0, -1, which
        // counts as empty: -1 - 0 + 1 = 0 elements.
        if (!m_hardware->GetElemRange(QStringLiteral("D"), 10, firstD, lastD, base)) {
            firstD = 0;
            lastD = -1;
        }
        if (!m_hardware->GetElemRange(QStringLiteral("R"), 10, firstR, lastR, base)) {
            firstR = 0;
            lastR = -1;
        }
        m_dbVerifier = m_makeDB(firstD, lastD, firstR, lastR);
    }
    return m_dbVerifier;
}

CKeyWord* CModelBinding::GetKeyWord()
{
    if (m_keyWord || m_keyWordFailed || !m_hardware)
        return m_keyWord.get();
    auto list = std::make_unique<CKeyWord>();
    QString text;
    if (m_readKeyWords && m_readKeyWords(text) && list->LoadXMLSettingsFromBuffer(text)) {
        m_keyWord = std::move(list);
    } else {
        // Set before the message box: a request that arrives while the box is open gets null
        // instead of a second message.
        m_keyWordFailed = true;
        AfxMessageBox(63220, MB_OK | MB_ICONEXCLAMATION);
    }
    return m_keyWord.get();
}

BOOL CModelBinding::LoadILOperandWords()
{
    if (!m_instruction)
        return FALSE;
    // Filled apart from m_ilWords, so a failed query keeps the earlier words.
    QStringList words;
    if (!m_instruction->GetAllILOperand(words))
        return FALSE;
    m_ilWords = words;
    return TRUE;
}

void CModelBinding::ReleaseModelQueryers()
{
    ReleaseILVerifier();
    ReleaseDBVerifier();
    m_keyWord.reset();
    m_keyWordFailed = false;
    if (m_hardware) {
        m_hardware->Release();
        m_hardware = nullptr;
    }
    if (m_instruction) {
        m_instruction->Release();
        m_instruction = nullptr;
    }
    m_path.clear();
}

void CModelBinding::ReleaseILVerifier()
{
    if (m_ilVerifier) {
        m_ilVerifier->Release();
        m_ilVerifier = nullptr;
    }
}

void CModelBinding::ReleaseDBVerifier()
{
    if (m_dbVerifier) {
        m_dbVerifier->Release();
        m_dbVerifier = nullptr;
    }
}

int CModelBinding::GetModelIdentifier(const QString& libraryPath)
{
    // Reads the library by path and ignores the current binding, so it also works unbound; the
    // error text is dropped.
    tagModelTexts texts;
    QString error;
    if (!g_ReadModelLibrary(libraryPath, 2052, MODEL_READ_IDENTIFIER, texts, error))
        return 0;
    return texts.nCode;
}
