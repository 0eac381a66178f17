/*
 * Judges the input of the password dialogs and changes the protection of one program file.
 * CProjCryptModel merely validates and stores nothing; CCryptModel goes on to rewrite the file
 * through CCrypter and informs the rest of the program through its optional hooks. A refused input
 * returns false with focus naming the field to correct. The hooks that mark the program and close
 * its window run after the file was rewritten, so a failure before that leaves both alone.
 */
#include "app/project/passwordmodels.h"
#include "app/project/fileproblem.h"
#include "extlib/gorlen/crypter.h"
#include "platform/core/fileio.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"
#include <QDir>

// Works on UTF-16 units, so an emoji fails by its surrogates, which lie above 0x7E. An empty
// password passes; both OnOK methods deal with that case beforehand.
bool g_IsPrintableAsciiPassword(const QString& password)
{
    for (QChar c : password)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

namespace {

// A program that could not be protected or made plain: the file, and why (it cannot be read, it
// is not a program, or its new form could not be written: a read-only or full medium).
void TellCryptFailed(UINT what, const QString& path)
{
    // The cause is sought in order: a file that cannot be read now, then the last failed write if
    // it concerned this very path, else "not a program". Callers clear the write record just
    // before the crypt step, or an older failure on the same path would be reported.
    int error = g_FileReadError(path, CCrypter::nMaxFileBytes);
    if (const tagFileFailure written = g_LastWriteFailure(); !error && written && written.path == path)
        error = written.error;
    const QString text = g_LoadString(what) + QStringLiteral(": ") + QDir::toNativeSeparators(path) + u'\n' +
                         g_FileErrorText(error ? error : int(kFileErrNotProgram), path);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION, what);
}

}  // namespace

bool CProjCryptModel::OnOK(const QString& password, const QString& confirm, int& focus) const
{
    focus = 0;
    if (password.isEmpty()) {
        if (confirm.isEmpty()) {
            // Two empty fields ask for the password to be removed. A caller must therefore read
            // true with an empty password as a confirmed removal.
            if (AfxMessageBox(IDS_REMOVE_PROJECT_PASSWORD, MB_YESNO | MB_ICONQUESTION) == IDYES)
                return true;
            focus = 1;
            return false;
        }
        AfxMessageBox(IDS_ENTER_PASSWORD, MB_OK | MB_ICONEXCLAMATION);
        focus = 1;
        return false;
    }
    // 16 characters pass and 17 are refused; size counts UTF-16 units, which equal characters for
    // ASCII.
    if (password.size() > kMaxPasswordLength || !g_IsPrintableAsciiPassword(password)) {
        AfxMessageBox(IDS_PASSWORD_INVALID_CHARACTERS, MB_OK | MB_ICONEXCLAMATION);
        focus = 1;
        return false;
    }
    if (confirm != password) {
        AfxMessageBox(IDS_CONFIRMATION_MISMATCH, MB_OK | MB_ICONEXCLAMATION);
        focus = 2;
        return false;
    }
    return true;
}

QString CCryptModel::Caption() const { return g_LoadString(m_nMode == 1 ? IDS_CAPTION_ENCRYPT_PROGRAM : IDS_CAPTION_DECRYPT_PROGRAM); }
QString CCryptModel::Explanation() const { return g_LoadString(m_nMode == 1 ? IDS_ENCRYPT_PROGRAM_NOTE : IDS_DECRYPT_PROGRAM_NOTE); }

bool CCryptModel::OnOK(const QString& password, const QString& confirm, int& focus)
{
    focus = 0;
    if (password.isEmpty()) {
        AfxMessageBox(IDS_ENTER_PASSWORD, MB_OK | MB_ICONEXCLAMATION);
        focus = 1;
        return false;
    }
    // The length and character rules bind new passwords alone; for decryption the text goes to
    // VerifyPSW as typed.
    if (m_nMode == 1) {
        if (password.size() > kMaxPasswordLength || !g_IsPrintableAsciiPassword(password)) {
            AfxMessageBox(IDS_PASSWORD_INVALID_CHARACTERS, MB_OK | MB_ICONEXCLAMATION);
            focus = 1;
            return false;
        }
        if (confirm.isEmpty() || confirm != password) {
            AfxMessageBox(confirm.isEmpty() ? IDS_ENTER_CONFIRMATION : IDS_CONFIRMATION_MISMATCH, MB_OK | MB_ICONEXCLAMATION);
            focus = 2;
            return false;
        }
    }
    // Stays -1 when no lookup is set, and the lookup's result is not examined, so the hooks below
    // must cope with -1.
    int id = -1;
    if (findFileId)
        findFileId(m_strPath, id);
    // For "a/b.x" this gives "b.x"; without a slash lastIndexOf returns -1 and mid(0) keeps the
    // whole path.
    const QString fileName = m_strPath.mid(m_strPath.lastIndexOf(u'/') + 1);
    if (m_nMode == 1) {
        // Encryption works on the file on disk, so unsaved edits must reach it first.
        if (saveModifiedDoc && !saveModifiedDoc(id)) {
            AfxMessageBox(IDS_SAVE_PROGRAM_FAILED, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        g_ForgetWriteFailure();
        if (!CCrypter::EncryptFileW(m_strPath, password, CCrypter::nHeaderLen, CCrypter::nFieldOffset)) {
            TellCryptFailed(IDS_ENCRYPT_PROGRAM_FAILED, m_strPath);
            return false;
        }
        if (cryptChange)
            cryptChange(fileName, 1);
        if (closeDocWindow)
            closeDocWindow(id);
        AfxMessageBox(IDS_PROGRAM_ENCRYPTED, MB_OK | MB_ICONINFORMATION);
        return true;
    }
    // The return value says whether the check could be made, match whether the password fits; a
    // wrong password alone sends the focus back to the field.
    int match = 0;
    if (!CCrypter::VerifyPSW(m_strPath, password, CCrypter::nHeaderLen, match)) {
        AfxMessageBox(IDS_PASSWORD_CHECK_ERROR, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!match) {
        AfxMessageBox(IDS_PASSWORD_INCORRECT, MB_OK | MB_ICONEXCLAMATION);
        focus = 1;
        return false;
    }
    g_ForgetWriteFailure();
    // DecryptFileW is not given the password, so the check above has to come before it.
    if (!CCrypter::DecryptFileW(m_strPath, CCrypter::nHeaderLen, CCrypter::nFieldOffset)) {
        TellCryptFailed(IDS_DECRYPT_PROGRAM_FAILED, m_strPath);
        return false;
    }
    if (cryptChange)
        cryptChange(fileName, 0);
    // Closed before it is opened again, as the existing window dates from before the file was
    // rewritten.
    if (closeDocWindow)
        closeDocWindow(id);
    if (openProjectFile)
        openProjectFile(id);
    AfxMessageBox(IDS_PROGRAM_DECRYPTED, MB_OK | MB_ICONINFORMATION);
    return true;
}
