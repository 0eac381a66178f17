#pragma once
// The comment dialogs of the ladder view: the text of a block comment, and the comments of the
// elements one instruction uses (kept in the project's global variable table). The rules are in
// CLDEditCommModel; the dialogs only bind widgets and run through the modal runner.
#include "platform/core/wintypes.h"
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

class CGVTList;
class QLineEdit;
class QPlainTextEdit;
struct tagCheckResult;

class CLDBlockCommDlg : public QDialog {
    Q_OBJECT
public:
    explicit CLDBlockCommDlg(QWidget* parent = nullptr);
    // The text in its stored form (lines separated by "\r\n"); set before running, read after OK.
    QString m_strText;
    QPlainTextEdit* Edit() const { return m_edit; }
    void showEvent(QShowEvent* event) override;
    void accept() override;

    // The stored form of a typed text (trimmed at both ends, lines joined by "\r\n") and back.
    static QString ToStored(const QString& typed);
    static QString ToShown(const QString& stored);

private:
    QPlainTextEdit* m_edit;
};

// Runs the block comment dialog on text; true with the new text on OK.
bool g_RunBlockCommDlg(QString& text, QWidget* parent);

// The elements of one checked instruction that can take a comment, with their comments.
class CLDEditCommModel {
public:
    static constexpr int nMaxComment = 40;
    struct Row {
        QString address;
        QString label;    // "address(symbol):" or "address:"
        QString comment;
    };
    // The operand texts, symbols and operand classes of a check result; gvt and sys give the
    // comments shown (the global table first, then the controller's element list).
    CLDEditCommModel(const QStringList& operands, const QStringList& symbols, const QList<std::uint16_t>& classes,
                     const CGVTList* gvt, const CGVTList* sys);
    explicit CLDEditCommModel(const tagCheckResult& result, const CGVTList* gvt, const CGVTList* sys);

    const QList<Row>& Rows() const { return m_rows; }
    void SetComment(int row, const QString& text);
    // The address a row's label names.
    static QString AddressOfLabel(const QString& label);
    // Writes every row's comment into the table; a row the table refuses is reported (63257 with
    // its address) and the others are still written. Returns the number of refused rows.
    int Store(CGVTList& gvt) const;

private:
    QList<Row> m_rows;
};

class CLDEditCommDlg : public QDialog {
    Q_OBJECT
public:
    explicit CLDEditCommDlg(CLDEditCommModel& model, QWidget* parent = nullptr);
    QList<QLineEdit*> Edits() const { return m_edits; }
    void accept() override;

private:
    CLDEditCommModel& m_model;
    QList<QLineEdit*> m_edits;
};

// Edits the element comments of a checked instruction and saves the global variable table on
// OK. IDCANCEL without a dialog (message 63256) when no element can take a comment.
int g_RunEditCommDlg(const tagCheckResult& result, QWidget* parent);
