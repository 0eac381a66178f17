/*
 * Checks the password dialogs' input and, for a file, carries out the encryption or decryption.
 * Both OnOK methods return true only when the dialog may close. On refusal, focus tells the caller
 * which field to return to: 1 for the password, 2 for the confirmation, 0 when neither is at
 * fault. CProjCryptModel only validates, while CCryptModel goes on to change the file and then
 * runs its optional callbacks.
 */
#include "app/passwordmodels.h"
#include "extlib/gorlen/crypter.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"

// Accepts space (0x20) to tilde (0x7E). An empty string passes too, so callers test for emptiness
// first.
bool g_IsPrintableAsciiPassword(const QString& password)
{
    for (QChar c : password)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

bool CProjCryptModel::OnOK(const QString& password, const QString& confirm, int& focus) const
{
    focus = 0;
    // Two empty fields count as a choice of no password, which the user must confirm. A
    // confirmation without a password is refused.
    if (password.isEmpty()) {
        if (confirm.isEmpty()) {
            if (AfxMessageBox(63362, MB_YESNO | MB_ICONQUESTION) == IDYES)
                return true;
            focus = 1;
            return false;
        }
        AfxMessageBox(62905, MB_OK | MB_ICONEXCLAMATION);
        focus = 1;
        return false;
    }
    if (password.size() > kMaxPasswordLength || !g_IsPrintableAsciiPassword(password)) {
        AfxMessageBox(63241, MB_OK | MB_ICONEXCLAMATION);
        focus = 1;
        return false;
    }
    if (confirm != password) {
        AfxMessageBox(62907, MB_OK | MB_ICONEXCLAMATION);
        focus = 2;
        return false;
    }
    return true;
}

QString CCryptModel::Caption() const { return g_LoadString(m_nMode == 1 ? 62903 : 62904); }
QString CCryptModel::Explanation() const { return g_LoadString(m_nMode == 1 ? 62838 : 62839); }

bool CCryptModel::OnOK(const QString& password, const QString& confirm, int& focus)
{
    focus = 0;
    if (password.isEmpty()) {
        AfxMessageBox(62905, MB_OK | MB_ICONEXCLAMATION);
        focus = 1;
        return false;
    }
    // Length, character set and confirmation are checked only when encrypting. Decryption just
    // needs a non-empty password to compare.
    if (m_nMode == 1) {
        if (password.size() > kMaxPasswordLength || !g_IsPrintableAsciiPassword(password)) {
            AfxMessageBox(63241, MB_OK | MB_ICONEXCLAMATION);
            focus = 1;
            return false;
        }
        if (confirm.isEmpty() || confirm != password) {
            AfxMessageBox(confirm.isEmpty() ? 62906 : 62907, MB_OK | MB_ICONEXCLAMATION);
            focus = 2;
            return false;
        }
    }
    int id = -1;
    if (findFileId)
        findFileId(m_strPath, id);
    const QString fileName = m_strPath.mid(m_strPath.lastIndexOf(u'/') + 1);
    if (m_nMode == 1) {
        // Pending edits must reach the disk first, because EncryptFileW works on the file at
        // m_strPath and not on the open document.
        if (saveModifiedDoc && !saveModifiedDoc(id)) {
            AfxMessageBox(62908, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        if (!CCrypter::EncryptFileW(m_strPath, password, CCrypter::nHeaderLen, CCrypter::nFieldOffset)) {
            AfxMessageBox(62909, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        if (cryptChange)
            cryptChange(fileName, 1);
        if (closeDocWindow)
            closeDocWindow(id);
        AfxMessageBox(62910, MB_OK | MB_ICONINFORMATION);
        return true;
    }
    int match = 0;
    // A false return means the check itself failed. A wrong password returns true with match still
    // 0, and only that case sends the user back to the field. The test has to stay ahead of
    // DecryptFileW, which is not passed the password.
    if (!CCrypter::VerifyPSW(m_strPath, password, CCrypter::nHeaderLen, match)) {
        AfxMessageBox(62911, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!match) {
        AfxMessageBox(62842, MB_OK | MB_ICONEXCLAMATION);
        focus = 1;
        return false;
    }
    if (!CCrypter::DecryptFileW(m_strPath, CCrypter::nHeaderLen, CCrypter::nFieldOffset)) {
        AfxMessageBox(62912, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (cryptChange)
        cryptChange(fileName, 0);
    if (closeDocWindow)
        closeDocWindow(id);
    if (openProjectFile)
        openProjectFile(id);
    AfxMessageBox(62913, MB_OK | MB_ICONINFORMATION);
    return true;
}
