/*
 * Puts the export and import models behind two dialogs with a common layout: a folder line with a
 * chooser, the grid, and buttons to run and to close. A derived constructor creates its model on
 * the base's grid, fills it with Init and hands it to Bind, in that order. Clicks pass through the
 * virtual OnBrowse and OnRun into the model, and the labels are then read back from it.
 */
#include "app/dialogs/progexportdlg.h"
#include "app/dialogs/progexport.h"
#include "app/strovikapp.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/modalrunner.h"
#include <QDialogButtonBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CPrgLibDlgBase::CPrgLibDlgBase(const QString& caption, const QString& group, const QString& action, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(caption);
    m_grid = new CFlexGrid(this);
    m_folder = new QLabel(this);
    m_folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* browse = new QPushButton(QStringLiteral("…"), this);
    auto* box = new QGroupBox(group, this);
    auto* row = new QHBoxLayout(box);
    row->addWidget(m_folder, 1);
    row->addWidget(browse);
    auto* run = new QPushButton(action, this);
    auto* close = new QPushButton(g_DialogText(QStringLiteral("关闭窗口")), this);
    // Enter closes the dialog unless another button has the focus, so a run is not started by
    // accident.
    close->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(run);
    buttons->addWidget(close);
    auto* l = new QVBoxLayout(this);
    l->addWidget(box);
    l->addWidget(m_grid, 1);
    l->addLayout(buttons);
    resize(640, 420);
    // The viewport, not the grid, has the width left for columns. Until Bind has set m_base, the
    // filter ignores its resizes.
    m_grid->viewport()->installEventFilter(this);
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    // OnRun is pure virtual in this class; the lambda calls it at click time, when the derived
    // object is complete.
    connect(run, &QPushButton::clicked, this, [this] { OnRun(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void CPrgLibDlgBase::Bind(CPrgLibModel* model)
{
    // The base only borrows the model; the derived dialog owns it. The widths set here are a first
    // guess that each later resize corrects.
    m_base = model;
    ShowFolder();
    model->Layout(m_grid->viewport()->width() * CFlexGridModel::kTwipsPerPixel);
}

void CPrgLibDlgBase::ShowFolder()
{
    if (m_base)
        m_folder->setText(m_base->m_strFolder);
}

void CPrgLibDlgBase::FocusAfterRun()
{
    // The row is -1 when no cell was marked, and the focus then stays where it is.
    if (m_base && m_base->m_nFocusRow >= 0)
        m_grid->setFocus();
}

bool CPrgLibDlgBase::eventFilter(QObject* watched, QEvent* event)
{
    // The columns share the width the grid really has: the dialog's own size says nothing of it
    // before the dialog is shown and laid out.
    if (watched == m_grid->viewport() && event->type() == QEvent::Resize && m_base)
        m_base->Layout(m_grid->viewport()->width() * CFlexGridModel::kTwipsPerPixel);
    return QDialog::eventFilter(watched, event);
}

void CPrgLibDlgBase::OnBrowse()
{
    if (!m_base)
        return;
    // A cancelled chooser passes an empty string on, and the model decides what that means. The
    // label is read from the model afterwards because the stored folder may have gained a "/".
    m_base->OnBrowse(g_PromptFolder(QString(), m_base->BrowseStart()));
    ShowFolder();
}

CExportPrgdlg::CExportPrgdlg(QWidget* parent)
    : CPrgLibDlgBase(g_DialogText(QStringLiteral("程序导出")), g_DialogText(QStringLiteral("导出路径")),
                     g_DialogText(QStringLiteral("导出程序")), parent),
      m_model(std::make_unique<CExportPrgModel>(m_grid->Grid()))
{
    // Bind shows the folder that Init sets, so Init comes first.
    m_model->Init();
    Bind(m_model.get());
}

// Defined here, where the model's type is complete: the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
CExportPrgdlg::~CExportPrgdlg() = default;

void CExportPrgdlg::OnRun()
{
    m_model->OnExport();
    FocusAfterRun();
}

CImportPrgDlg::CImportPrgDlg(QWidget* parent)
    : CPrgLibDlgBase(g_DialogText(QStringLiteral("程序导入")), g_DialogText(QStringLiteral("导入路径")),
                     g_DialogText(QStringLiteral("导入程序")), parent),
      m_model(std::make_unique<CImportPrgModel>(m_grid->Grid())), m_leftOut(new QLabel(this))
{
    m_leftOut->setObjectName(QStringLiteral("leftOut"));
    m_leftOut->setWordWrap(true);
    m_leftOut->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // File names go into this text; as plain text, a "<" in one of them is not read as markup.
    m_leftOut->setTextFormat(Qt::PlainText);
    // Under the list, above the buttons.
    if (auto* column = qobject_cast<QVBoxLayout*>(layout()))
        column->insertWidget(column->indexOf(m_grid) + 1, m_leftOut);
    m_model->Init();
    Bind(m_model.get());
    ShowLeftOut();
}

CImportPrgDlg::~CImportPrgDlg() = default;

// FocusAfterRun has no use here, since the import marks no cell with FocusCell.
void CImportPrgDlg::OnRun() { m_model->OnImport(); }

void CImportPrgDlg::OnBrowse()
{
    CPrgLibDlgBase::OnBrowse();
    // The model has just listed the folder again, so the note must follow the new list.
    ShowLeftOut();
}

void CImportPrgDlg::ShowLeftOut()
{
    const QString text = m_model->LeftOutText();
    m_leftOut->setText(text);
    // Hidden when empty, so the note takes no room from the grid.
    m_leftOut->setVisible(!text.isEmpty());
}

void g_RunProgramExport(QWidget* parent)
{
    CStrovikApp* app = AfxGetApp();
    // ExportProgram reads the programs from their files, so edits still in memory have to be
    // written first.
    if (!app || !app->SaveCurrentProject())
        return;
    CExportPrgdlg dlg(parent);
    g_RunModal(dlg);
}

void g_RunProgramImport(QWidget* parent)
{
    CStrovikApp* app = AfxGetApp();
    // An overwritten program's open document is closed and opened again, so the user's edits are
    // saved beforehand.
    if (!app || !app->SaveCurrentProject())
        return;
    CImportPrgDlg dlg(parent);
    g_RunModal(dlg);
}
