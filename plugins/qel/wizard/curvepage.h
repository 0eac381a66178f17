#pragma once
// The curve monitoring page over CCurveModel: the zoom buttons, the channel menu, the cursor
// read-out, the colour legend and the plot, which the model draws into an image on every paint.
#include "platform/core/wintypes.h"
#include "plugins/qel/wizard/curvemodel.h"
#include <QWidget>

class QLineEdit;
class QMenu;
class QPushButton;

namespace qel {

// The command ids of the channel menu: the measured value of CH1-CH8 and the control output.
enum : UINT { ID_CURVE_TEMP1 = 32804, ID_CURVE_DUTY1 = 32772 };

class CCurveSurface;

class CCurvePage : public QWidget {
    Q_OBJECT
public:
    explicit CCurvePage(QWidget* parent = nullptr);
    CCurveModel& Model() { return m_model; }
    // The station shown, or a sample appended to it: the view scrolls with the newest sample.
    void SetStation(const CVarnConfigData* r);
    QWidget* Surface() const;
    QPushButton* Button(int index) const { return m_buttons[index]; }  // zoom in/out X, in/out Y, channels
    QLineEdit* ValueReadOut() const { return m_value; }
    QLineEdit* TimeReadOut() const { return m_time; }
    // The channel menu with one submenu per channel of the station; the caller owns it.
    QMenu* MakeChannelMenu(QWidget* parent);
    // The surface's texts in the current language.
    static CCurveTexts Texts();

private:
    friend class CCurveSurface;
    void ShowChannelMenu(const QPoint& global);
    void ReadOut(QPointF logical);
    void Redraw();

    CCurveModel m_model;
    CCurveSurface* m_surface = nullptr;
    QWidget* m_legend = nullptr;
    QPushButton* m_buttons[5] = {};
    QLineEdit* m_value = nullptr;
    QLineEdit* m_time = nullptr;
};

}  // namespace qel
