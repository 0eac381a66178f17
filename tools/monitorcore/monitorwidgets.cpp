/*
 * Connects Qt controls to model objects that hold the rules: handlers and OK copy the fields into
 * the model, the model decides, and the Show methods copy its state back. The link settings are
 * edited on local copies, so Cancel leaves the model's link as it was. A confirmed language switch
 * merely sets a flag on the CMonitorApp; its loop acts on it once the window has closed.
 * g_RunMonitorProgram encloses all this: it prepares resources, prompts and the communication
 * library, runs the passes, then closes the port and destroys the library.
 */
#include "tools/monitorcore/monitorwidgets.h"
#include "platform/core/paths.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include "platform/widgets/qtprompt.h"
#include "config/link/commsettingdlg.h"
#include "extlib/tavrin/communicater.h"
#include "platform/core/prompt.h"
#include "tools/monitorcore/monitorbase.h"
#include "tools/monitorcore/processwatch.h"
#include "platform/core/termsignal.h"
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QToolTip>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QResource>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

QPixmap g_GridPicture(EGridPicture picture, qreal dpr)
{
    const int size = 16;
    // Allocated in device pixels, then given its ratio, so the drawing code keeps to 16 by 16
    // logical units: at a ratio of 2 the picture holds 32 by 32 pixels.
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    // A new pixmap has undefined content, so it is cleared before painting.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (picture) {
    case EGridPicture::Ticked:
    case EGridPicture::Empty:
        p.setPen(QPen(QColor(80, 80, 80), 1));
        p.setBrush(Qt::white);
        // The half units put the one-unit pen on whole pixels: centred on 2.5 it covers 2 to 3,
        // which stays sharp despite antialiasing.
        p.drawRect(QRectF(2.5, 2.5, 11, 11));
        if (picture == EGridPicture::Ticked) {
            p.setPen(QPen(QColor(0, 110, 0), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF{{4.5, 8}, {7, 10.5}, {11.5, 5}});
        }
        break;
    case EGridPicture::Gear: {
        QPainterPath gear;
        for (int i = 0; i < 16; ++i) {
            // Sixteen points 22.5 degrees apart, with the radius alternating between 7 and 5, give
            // eight teeth: point 0 lies at (15, 8), point 1 at about (12.6, 9.9).
            const double a = i * std::numbers::pi / 8, r = (i % 2) ? 5.0 : 7.0;
            const QPointF pt(8 + r * std::cos(a), 8 + r * std::sin(a));
            i ? gear.lineTo(pt) : gear.moveTo(pt);
        }
        gear.closeSubpath();
        // Under the path's default odd-even fill, the circle inside the outline becomes a hole.
        gear.addEllipse(QPointF(8, 8), 2.2, 2.2);
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(QColor(150, 150, 160));
        p.drawPath(gear);
        break;
    }
    case EGridPicture::Cross:
        p.setPen(QPen(QColor(210, 30, 30), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    }
    return pm;
}

QPixmap g_ColourSwatch(const QColor& colour, qreal dpr)
{
    QPixmap pm(QSize(28, 14) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(colour);
    QPainter p(&pm);
    p.setPen(Qt::black);
    // The outline reaches one unit past the given width and height, so 27 by 13 puts it on the
    // last column and row of the 28 by 14 picture.
    p.drawRect(0, 0, 27, 13);
    return pm;
}

// ---- the channel dialog ------------------------------------------------------------------------

CElemSelectDlg::CElemSelectDlg(CElemSelectModel::Variant variant, bool addMode, QWidget* parent, std::vector<tagElemKind> kinds)
    : QDialog(parent), m_model(variant, addMode, std::move(kinds))
{
    setWindowTitle(g_LoadString(m_model.CaptionId()));
    auto* form = new QFormLayout;
    m_kind = new QComboBox(this);
    m_kind->addItems(m_model.KindTexts());
    form->addRow(g_DialogText(QStringLiteral("通道选择：")), m_kind);
    m_address = new QLineEdit(this);
    // An empty field passes this validator too, so the address can still be missing when OK is
    // pressed.
    m_address->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), m_address));
    m_addressLabel = new QLabel(g_DialogText(QStringLiteral("元件地址：")), this);
    form->addRow(m_addressLabel, m_address);
    m_axis = new QComboBox(this);
    // The list position is the axis number stored in the model: "Axis3" is entry 3. An entry put
    // ahead of Axis0 would shift them all.
    for (int i = 0; i < kAxisCount; ++i)
        m_axis->addItem(QStringLiteral("Axis%1").arg(i));
    m_axisLabel = new QLabel(g_DialogText(QStringLiteral("轴号：")), this);
    form->addRow(m_axisLabel, m_axis);
    m_item = new QComboBox(this);
    for (int i = 0; i < kAxisItemCount; ++i)
        m_item->addItem(QString::fromLatin1(g_AxisItemTable()[i].name));
    m_itemLabel = new QLabel(g_DialogText(QStringLiteral("参数：")), this);
    form->addRow(m_itemLabel, m_item);
    m_type = new QComboBox(this);
    form->addRow(g_DialogText(QStringLiteral("数据类型：")), m_type);
    m_colour = new QPushButton(this);
    m_colourLabel = new QLabel(g_DialogText(QStringLiteral("颜色设置：")), this);
    form->addRow(m_colourLabel, m_colour);
    m_colour->setVisible(m_model.IsColourShown());
    m_colourLabel->setVisible(m_model.IsColourShown());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(g_DialogText(QStringLiteral("确定")));
    buttons->button(QDialogButtonBox::Cancel)->setText(g_DialogText(QStringLiteral("取消")));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(buttons);
    m_kind->setMinimumWidth(200);

    // activated fires for a user's choice, not for setCurrentIndex, so Show can set the lists
    // without running these handlers again.
    connect(m_kind, &QComboBox::activated, this, [this](int k) {
        m_model.OnKindChange(k);
        Show();
    });
    connect(m_item, &QComboBox::activated, this, [this](int i) {
        m_model.OnItemChange(i);
        Show();
    });
    connect(m_type, &QComboBox::activated, this, [this](int i) { m_model.m_type = i; });
    connect(m_axis, &QComboBox::activated, this, [this](int i) { m_model.m_axis = i; });
    // The model has to follow the typing, because Show writes its address back into the edit:
    // without this, choosing another kind would discard what was typed.
    connect(m_address, &QLineEdit::textEdited, this, [this](const QString& t) { m_model.m_address = t; });
    connect(m_colour, &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(g_ColorFromRef(m_model.m_elem.nColor), this);
        // A cancelled colour dialog returns an invalid colour, and the old one stays.
        if (c.isValid()) {
            m_model.m_elem.nColor = g_RefFromColor(c);
            ShowColour();
        }
    });
    // Comes last because it fills the controls made above. A caller that sets another channel
    // through Model() has to call Open again.
    Open();
}

void CElemSelectDlg::Open()
{
    m_model.Open();
    Show();
    ShowColour();
}

void CElemSelectDlg::ShowColour()
{
    m_colour->setIcon(QIcon(g_ColourSwatch(g_ColorFromRef(m_model.m_elem.nColor), devicePixelRatioF())));
    m_colour->setIconSize(QSize(28, 14));
}

void CElemSelectDlg::Show()
{
    const bool axis = m_model.m_kind == m_model.AxisKind();
    m_kind->setCurrentIndex(m_model.m_kind);
    m_address->setText(m_model.m_address);
    m_axis->setCurrentIndex(m_model.m_axis);
    m_item->setCurrentIndex(m_model.m_item);
    // The types on offer can change with the kind or item, so the list is rebuilt. The index must
    // follow the refill, since clearing drops the selection and adding to an empty list selects
    // its first entry.
    m_type->clear();
    m_type->addItems(m_model.m_types);
    m_type->setCurrentIndex(m_model.m_type);
    // The address row and the two axis rows exclude each other; labels are switched along with
    // their fields.
    m_address->setVisible(!axis);
    m_addressLabel->setVisible(!axis);
    for (QWidget* w : {static_cast<QWidget*>(m_axis), static_cast<QWidget*>(m_axisLabel), static_cast<QWidget*>(m_item),
                       static_cast<QWidget*>(m_itemLabel)})
        w->setVisible(axis);
}

void CElemSelectDlg::accept()
{
    // Kind and item are not copied here, as their handlers have already passed each choice to the
    // model.
    m_model.m_address = m_address->text();
    m_model.m_axis = m_axis->currentIndex();
    m_model.m_type = m_type->currentIndex();
    // A refusal keeps the dialog open, with the address selected so that the next key replaces it.
    if (!m_model.OnOK()) {
        m_address->setFocus();
        m_address->selectAll();
        return;
    }
    QDialog::accept();
}

// ---- the language dialog -----------------------------------------------------------------------

CLanguageDlg::CLanguageDlg(CMonitorApp& app, UINT failId, QWidget* parent)
    : QDialog(parent), m_model(app.RunningLanguage(), app.SelectedLanguage(), app.LanguageFile(), failId)
{
    setWindowTitle(g_DialogText(QStringLiteral("语言切换")));
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_list = new QComboBox(this);
    // The index is the language number, 0 Chinese and 1 English, so the order is fixed. The names
    // bypass g_DialogText and read the same in either language.
    m_list->addItems({QStringLiteral("简体中文"), QStringLiteral("English")});
    m_list->setCurrentIndex(m_model.m_sel);
    form->addRow(g_DialogText(QStringLiteral("当前语言")), m_list);
    lay->addLayout(form);
    lay->addWidget(new QLabel(g_DialogText(QStringLiteral("*切换语言后,重启软件生效")), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(g_DialogText(QStringLiteral("确定")));
    buttons->button(QDialogButtonBox::Cancel)->setText(g_DialogText(QStringLiteral("取消")));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(buttons);
}

// Closes even when the language file could not be written; the caller asks Model().Changed()
// whether a restart is worth offering.
void CLanguageDlg::accept()
{
    m_model.m_sel = m_list->currentIndex();
    m_model.OnOK();
    QDialog::accept();
}

// ---- the main windows' shared parts ------------------------------------------------------------

CElemWriteBox::CElemWriteBox(CMonitorModelBase& model, QWidget* parent)
    : QGroupBox(g_DialogText(QStringLiteral("元件写入")), parent), m_model(model)
{
    auto* lay = new QGridLayout(this);
    m_address = new QLineEdit(this);
    m_value = new QLineEdit(this);
    m_type = new QComboBox(this);
    // The position is what m_writeTypeIndex holds, BOOL 0 to REAL 3, so the order must match the
    // model's.
    m_type->addItems({QStringLiteral("BOOL"), QStringLiteral("INT"), QStringLiteral("DINT"), QStringLiteral("REAL")});
    m_write = new QPushButton(g_DialogText(QStringLiteral("写入")), this);
    // Push buttons in a QDialog are auto-default, so Enter in another field could trigger a write;
    // CMonitorWindow::keyPressEvent decides about Enter instead.
    m_write->setAutoDefault(false);
    lay->addWidget(new QLabel(g_DialogText(QStringLiteral("地址：")), this), 0, 0);
    lay->addWidget(m_address, 0, 1);
    lay->addWidget(new QLabel(g_DialogText(QStringLiteral("值：")), this), 1, 0);
    lay->addWidget(m_value, 1, 1);
    lay->addWidget(m_type, 2, 1);
    lay->addWidget(m_write, 3, 1);
    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    // The column keeps its width whatever the word says: a long address wraps.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Keeps typed characters such as "<" in the status from being taken for markup.
    m_status->setTextFormat(Qt::PlainText);
    lay->addWidget(m_status, 4, 0, 1, 2);
    connect(m_write, &QPushButton::clicked, this, [this] { Write(); });
}

void CElemWriteBox::ShowStatus()
{
    m_status->setText(m_model.m_writeStatus);
    m_status->setToolTip(m_model.m_writeStatus);
    // Starts from the group box's palette, not the label's, so the red of a failed write
    // disappears after the next good one.
    QPalette p = palette();
    if (m_model.m_writeFailed)
        p.setColor(QPalette::WindowText, Qt::red);
    m_status->setPalette(p);
}

void CElemWriteBox::Show()
{
    m_address->setText(m_model.m_writeAddress);
    m_value->setText(m_model.m_writeValue);
    m_type->setCurrentIndex(m_model.m_writeTypeIndex);
}

// Also called for Enter in the value edit. The fields must reach the model before OnWrite, which
// takes no arguments.
void CElemWriteBox::Write()
{
    m_model.m_writeAddress = m_address->text();
    m_model.m_writeValue = m_value->text();
    m_model.m_writeTypeIndex = m_type->currentIndex();
    m_model.OnWrite();
}

void g_EditMonitorLink(CMonitorModelBase& model, QWidget* parent)
{
    // During a run the request is dropped without a message, so the link does not change under it.
    if (model.IsRunning())
        return;
    CCommLibrary lib;
    tagSerialInfo link = model.m_serialInfo;
    // connected only satisfies the dialog's parameter list; its value is not read afterwards.
    int connected = 0, iface = model.m_interface;
    CCommSettingDlg dlg(lib, &link, &connected, &iface, model.m_device, parent);
    if (g_RunModal(dlg) == QDialog::Accepted) {
        model.m_serialInfo = link;
        model.m_interface = iface;
        // An accepted link goes back to the program-port protocol, whatever the model held before.
        model.m_protocol = emProtocalProgramPort;
        model.m_device = dlg.Model().GetDevice();
    }
    // Needed after Cancel as well, because the dialog had the library in its hands; the model's
    // unchanged link is then applied again.
    model.ApplyLink(false);
}

bool g_SwitchMonitorLanguage(CMonitorApp& app, UINT failId, UINT restartId, QWidget* parent)
{
    CLanguageDlg dlg(app, failId, parent);
    if (g_RunModal(dlg) != QDialog::Accepted || !dlg.Model().Changed())
        return false;
    // Answering No leaves the choice already saved by the dialog in place; just the restart is
    // skipped.
    if (AfxMessageBox(restartId, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    app.RequestRestart();
    return true;
}

// The position is in the widget's own coordinates. The offset keeps the tip clear of the pointer:
// (100, 40) becomes (112, 52) before mapping to the screen. The text is copied because replace
// changes a string in place.
void g_ShowHoverTip(QWidget* over, const QPoint& at, const QString& text)
{
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(over->mapToGlobal(at + QPoint(12, 12)), QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), over);
}

// ---- the program -------------------------------------------------------------------------------

int g_RunMonitorProgram(const QString& deliverable, const std::function<void(CMonitorApp&)>& pass)
{
    g_InitMonitorResources();
    g_InstallQtPromptService();
    // The English texts of the link settings dialog come with the environment's bundle.
    QResource::registerResource(g_GetProgramFolder() + QStringLiteral("/languages.rcc"));
    QStringList args = QApplication::arguments();
    // The first argument is the program's own name, not an option.
    args.removeFirst();
    // Creates the library before a window can use it; Destroy below is the counterpart.
    CCommunicater::Instance();
    // The program's own table comes first in the search, ahead of the two shared ones.
    const std::unique_ptr<CMonitorApp> app = CMonitorApp::FromArguments({deliverable, QStringLiteral("monitor"), QStringLiteral("quillet")},
                                                                        args, g_MonitorUserFolder(), g_SystemUiLanguage());
    // Started by the environment, the program ends with it; an end asked for from outside
    // (a shutdown, kill) closes the windows as the user does, so that the settings are saved.
    const CProcessEndWatcher environment(app->EnvironmentProcess() > 0 ? app->EnvironmentProcess() : 0, [&app] { app->End(); });
    // Both watchers capture app by reference, so they are declared after it and destroyed before
    // it.
    const CTermSignalWatcher termination([&app] { app->End(); });
    app->Run(pass);
    // The port is closed after the last pass, not between passes, and before the library itself
    // goes.
    CCommunicater::CloseCPPSerialPort();
    CCommunicater::Destroy();
    return 0;
}
