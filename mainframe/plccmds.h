#pragma once
// The operating commands of the controller that the main window offers (stop, reset, clearing
// errors, the destructive clear and format operations) and the confirmation code dialog that the
// destructive ones ask for. The commands themselves are CMainFrame's (mainfrm_plccmds.cpp).
#include "platform/core/wintypes.h"
#include <QDialog>
#include <QString>
#include <cstdint>
#include <vector>

class QLineEdit;

// One destructive operation: the command, whether the Modbus link refuses it, the controller's
// command code, the operation's text, and whether success forgets the remembered passwords.
struct tagPlcClearOp {
    UINT id;
    bool modbusRefused;
    int code;
    UINT text;
    bool forgetPasswords;
};
const std::vector<tagPlcClearOp>& g_PlcClearOps();
const tagPlcClearOp* g_FindPlcClearOp(UINT id);

// The confirmation code: two values of a pseudo-random generator (0-32767) seeded with the time in
// seconds, written in decimal and joined; its last four characters.
class CValidateModel {
public:
    static QString MakeCode(int first, int second);
    void Generate(std::uint32_t seedSeconds);
    const QString& Code() const { return m_code; }
    // The entry equals the code exactly; otherwise the message 62775 and false.
    bool OnOK(const QString& entry) const;

private:
    QString m_code;
};

// Dialog 353 "验证": shows the code and takes the user's entry.
class CValidateDlg : public QDialog {
    Q_OBJECT
public:
    explicit CValidateDlg(QWidget* parent = nullptr);
    const CValidateModel& Model() const { return m_model; }
    QLineEdit* Entry() const { return m_pEntry; }
    void accept() override;

private:
    CValidateModel m_model;
    QLineEdit* m_pEntry = nullptr;
};
