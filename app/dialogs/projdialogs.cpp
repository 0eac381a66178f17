/*
 * Builds the modal windows for passwords and project properties. Except in the plain password
 * prompt, which takes whatever is typed, a rule model decides whether OK may close the window: the
 * accept override passes the entries to the model's OnOK and, on a refusal, moves the focus and
 * stays open. The property window shares its model with the caller by reference: edits go into it
 * as they happen, the folder box is refilled from it, and the caller reads the result there.
 */
#include "app/dialogs/projdialogs.h"
#include "app/project/passwordmodels.h"
#include "app/dialogs/projproperty.h"
#include "platform/widgets/modalrunner.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The parent owns the edit, so callers keep a plain pointer. Qt cuts longer input at the limit,
// pasted text included.
QLineEdit* PasswordEdit(QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(kMaxPasswordLength);
    return e;
}

// accept is virtual, so this connection runs the override of the window passed in, and its checks
// come before closing. Cancel goes to reject and checks nothing.
QDialogButtonBox* Buttons(QDialog* d)
{
    auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    b->button(QDialogButtonBox::Ok)->setText(g_DialogText(QStringLiteral("确定")));
    b->button(QDialogButtonBox::Cancel)->setText(g_DialogText(QStringLiteral("取消")));
    QObject::connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return b;
}
}

CPassWordDlg::CPassWordDlg(const QString& word, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(g_DialogText(QStringLiteral("密码校验")));
    auto* box = new QGroupBox(g_FormatString(IDS_ENTER_PASSWORD_FOR, {word}), this);
    m_edit = PasswordEdit(box);
    (new QVBoxLayout(box))->addWidget(m_edit);
    auto* l = new QVBoxLayout(this);
    l->addWidget(box);
    l->addWidget(Buttons(this));
}

QString CPassWordDlg::GetPassword() const { return m_edit->text(); }

CProjCryptDlg::CProjCryptDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(g_DialogText(QStringLiteral("设置工程密码")));
    m_password = PasswordEdit(this);
    m_confirm = PasswordEdit(this);
    auto* form = new QFormLayout;
    form->addRow(g_DialogText(QStringLiteral("密码：")), m_password);
    form->addRow(g_DialogText(QStringLiteral("确认密码：")), m_confirm);
    auto* l = new QVBoxLayout(this);
    l->addLayout(form);
    l->addWidget(new QLabel(g_DialogText(QStringLiteral("该密码会在以后每次打开工程时进行校验\n将密码设置为空表示取消工程密码")), this));
    l->addWidget(Buttons(this));
}

QString CProjCryptDlg::GetPassword() const { return m_password->text(); }

void CProjCryptDlg::accept()
{
    int focus = 0;
    // A fresh model judges both texts at each OK, so nothing carries over from a refused try. Only
    // focus 2 leads to the confirmation box; other values go to the first.
    if (!CProjCryptModel().OnOK(m_password->text(), m_confirm->text(), focus)) {
        (focus == 2 ? m_confirm : m_password)->setFocus();
        return;
    }
    QDialog::accept();
}

// The model is kept by reference and must outlive the window. m_confirm stays null unless the
// model wants a confirmation, and accept tells the two forms apart by that.
CCryptDlg::CCryptDlg(CCryptModel& model, QWidget* parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(model.Caption());
    m_password = PasswordEdit(this);
    auto* form = new QFormLayout;
    form->addRow(g_DialogText(QStringLiteral("密码：")), m_password);
    if (model.ShowsConfirmation()) {
        m_confirm = PasswordEdit(this);
        form->addRow(g_DialogText(QStringLiteral("确认密码：")), m_confirm);
    }
    auto* l = new QVBoxLayout(this);
    auto* explanation = new QLabel(model.Explanation(), this);
    explanation->setTextFormat(Qt::PlainText);
    l->addWidget(explanation);
    l->addLayout(form);
    l->addWidget(Buttons(this));
}

void CCryptDlg::accept()
{
    int focus = 0;
    // Without a confirmation box the model gets an empty string in its place, and a focus of 2
    // falls back to the password box.
    if (!m_model.OnOK(m_password->text(), m_confirm ? m_confirm->text() : QString(), focus)) {
        if (focus == 2 && m_confirm)
            m_confirm->setFocus();
        else
            m_password->setFocus();
        return;
    }
    QDialog::accept();
}

CProjPropertyDlg::CProjPropertyDlg(CProjPropertyModel& model, QWidget* parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(model.Caption());
    m_temp = new QCheckBox(g_DialogText(QStringLiteral("临时工程")), this);
    m_name = new QLineEdit(this);
    m_folder = new QLineEdit(this);
    m_browse = new QPushButton(QStringLiteral("…"), this);
    m_plc = new QComboBox(this);
    m_plc->addItems(model.ModelNames());
    m_editor = new QComboBox(this);
    m_editor->addItems(CProjPropertyModel::EditorNames());
    m_desc = new QLineEdit(this);
    m_desc->setMaxLength(128);
    m_temp->setObjectName(QStringLiteral("1907"));
    m_name->setObjectName(QStringLiteral("1052"));
    m_folder->setObjectName(QStringLiteral("1056"));
    m_browse->setObjectName(QStringLiteral("1053"));
    m_plc->setObjectName(QStringLiteral("1045"));
    m_editor->setObjectName(QStringLiteral("1046"));
    m_desc->setObjectName(QStringLiteral("1048"));
    // The folder takes the room: a path is long, the button beside it needs only its dots.
    m_browse->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Room for two ellipses in the button's font plus 16 pixels: if they measure 24, the limit is
    // 40.
    m_browse->setMaximumWidth(m_browse->fontMetrics().horizontalAdvance(QStringLiteral("……")) + 16);
    m_folder->setMinimumWidth(m_folder->fontMetrics().averageCharWidth() * 48);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_browse);
    auto* form = new QFormLayout;
    form->addRow(m_temp);
    form->addRow(g_DialogText(QStringLiteral("工程名：")), m_name);
    form->addRow(g_DialogText(QStringLiteral("保存路径：")), folderRow);
    form->addRow(g_DialogText(QStringLiteral("PLC类型：")), m_plc);
    form->addRow(g_DialogText(QStringLiteral("默认编辑器：")), m_editor);
    form->addRow(g_DialogText(QStringLiteral("工程描述：")), m_desc);
    auto* l = new QVBoxLayout(this);
    l->addLayout(form);
    l->addWidget(Buttons(this));

    // One flag covers name, folder, browse button and temporary box. Controller and editor follow
    // another: they can also be changed in the properties, but not for an upload or import.
    const bool nameEditable = model.NameEditable();
    m_name->setEnabled(nameEditable);
    // The folder of a project that exists is shown, greyed as its button is: no focus, no caret.
    m_folder->setEnabled(nameEditable);
    m_browse->setEnabled(nameEditable);
    m_temp->setEnabled(nameEditable);
    m_plc->setEnabled(model.ModelEditable());
    m_editor->setEnabled(model.ModelEditable());
    m_name->setText(model.m_strName);
    m_desc->setText(model.m_strDesc);
    // The lists are set once from the model; after that the user's choice is the model's.
    m_plc->setCurrentIndex(int(model.ModelNames().indexOf(model.m_strModel)));
    m_editor->setCurrentIndex(model.m_nEditor);
    // Connected only after the lists are filled: addItems selects the first entry of an empty box,
    // and a handler connected earlier would write that over the model's own choice.
    connect(m_plc, &QComboBox::currentIndexChanged, this,
            [this](int i) { m_model.m_strModel = i < 0 ? QString() : m_plc->itemText(i); });
    connect(m_editor, &QComboBox::currentIndexChanged, this, [this](int i) { m_model.m_nEditor = i; });
    // textEdited comes from typing and not from setText, so Refresh and the temporary box can
    // refill the edits without calling back into the model.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_model.OnNameChanged(t);
        Refresh();
    });
    // A folder can be typed as well as chosen: the text is taken as it stands.
    connect(m_folder, &QLineEdit::textEdited, this, [this](const QString& t) { m_model.OnFolderTyped(t); });
    connect(m_browse, &QPushButton::clicked, this, [this] {
        m_model.OnBrowse(g_PromptFolder(QString(), m_model.m_strBase));
        Refresh();
    });
    // The model sets or clears the name, so the box is refilled from it before Refresh shows the
    // matching folder.
    connect(m_temp, &QCheckBox::toggled, this, [this](bool on) {
        m_model.OnTemporary(on);
        m_name->setEnabled(!on);
        m_folder->setReadOnly(on);
        m_browse->setEnabled(!on);
        m_name->setText(m_model.m_strName);
        Refresh();
    });
    Refresh();
    // The user names a new project first: a name typed at once goes into its box.
    if (nameEditable) {
        m_name->setFocus();
        m_name->selectAll();
    }
}

// The cursor goes to the end so that the tail of a long path shows. Typing in the folder box does
// not come here, as the cursor would jump at each key.
void CProjPropertyDlg::Refresh()
{
    m_folder->setText(m_model.m_strFolder);
    m_folder->setCursorPosition(int(m_model.m_strFolder.size()));
}

void CProjPropertyDlg::accept()
{
    // With nothing selected the text is empty and the index is -1, which OnOK refuses as no
    // controller and no editor.
    m_model.m_strModel = m_plc->currentText();
    m_model.m_nEditor = m_editor->currentIndex();
    m_model.m_strDesc = m_desc->text();
    if (!m_model.m_bTemporary)
        m_model.m_strName = m_name->text();
    // Needs no starting value, as OnOK assigns it before its first check. A refusal with
    // emFocusNone lands in the default case and leaves the focus where it is.
    CProjPropertyModel::Focus focus;
    if (!m_model.OnOK(focus)) {
        switch (focus) {
        case CProjPropertyModel::emFocusName: m_name->setFocus(); m_name->selectAll(); break;
        case CProjPropertyModel::emFocusBrowse: m_browse->setFocus(); break;
        case CProjPropertyModel::emFocusModel: m_plc->setFocus(); break;
        case CProjPropertyModel::emFocusEditor: m_editor->setFocus(); break;
        default: break;
        }
        return;
    }
    QDialog::accept();
}

bool CProjectDialogs::RunProjProperty(CProjPropertyModel& model)
{
    // Must come before the window is built, because the constructor reads the caption, lists, name
    // and folder from the model. After Cancel the model may still hold edits, so the caller has to
    // go by the return value.
    model.Init();
    CProjPropertyDlg dlg(model);
    return g_RunModal(dlg) == QDialog::Accepted;
}

bool CProjectDialogs::AskPassword(const QString& word, QString& typed)
{
    CPassWordDlg dlg(word);
    if (g_RunModal(dlg) != QDialog::Accepted)
        return false;
    // Written only after OK: a cancelled prompt leaves the caller's string as it was, while an
    // empty password confirmed with OK still returns true.
    typed = dlg.GetPassword();
    return true;
}
