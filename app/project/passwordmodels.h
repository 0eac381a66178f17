#pragma once
// Rules of the password dialogs: setting the project password, encrypting and decrypting a
// program. Passwords are never shown, logged or kept beyond the dialog.
#include "platform/core/wintypes.h"
#include <QString>
#include <functional>

constexpr int kMaxPasswordLength = 16;

// Every character between the space and the tilde.
bool g_IsPrintableAsciiPassword(const QString& password);

// Set-project-password dialog. OnOK: false keeps the dialog open, focus 1 password, 2 confirmation.
struct CProjCryptModel {
    bool OnOK(const QString& password, const QString& confirm, int& focus) const;
};

// Encrypt (mode 1) / decrypt (mode 0) dialog of one program file.
class CCryptModel {
public:
    CCryptModel(const QString& path, int mode) : m_strPath(path), m_nMode(mode) {}
    QString Caption() const;
    QString Explanation() const;
    bool ShowsConfirmation() const { return m_nMode == 1; }
    // The whole OK: checks, protection change, cross reference and windows. False keeps the
    // dialog open (focus as above; 0 when a failure stopped it).
    bool OnOK(const QString& password, const QString& confirm, int& focus);

    // The environment: save an open modified program first (false: not saved), close its window,
    // open it again, and mark the program in the cross reference.
    std::function<bool(int fileId)> saveModifiedDoc;
    std::function<void(int fileId)> closeDocWindow;
    std::function<void(int fileId)> openProjectFile;
    std::function<void(const QString& fileName, int flag)> cryptChange;
    std::function<bool(const QString& path, int& fileId)> findFileId;

private:
    QString m_strPath;
    int m_nMode;
};
