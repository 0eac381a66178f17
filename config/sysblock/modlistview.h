#pragma once
// The expansion module list: the document (no file of its own: it saves into the system block)
// and the view that draws the controller with its fifteen slots over CModListModel.
#include "app/mdidocbase.h"
#include "config/sysblock/modlistmodel.h"
#include "platform/widgets/docview.h"
#include <memory>

class CModListView;
class IHardwareQueryer;
class QScrollArea;

class CModListDoc : public CMDIDocBase {
    Q_OBJECT
public:
    BOOL DoFileSave() override;
    void DropInstruction(const QString& text, int x, int y) override;
    BOOL InsertInstruction(const QString& text) override;
    BOOL CanDropInstruction(const QString& text, int x, int y) override;
    CModListView* GetModListView() const;
};

class CModListView : public CView {
    Q_OBJECT
public:
    CModListView();
    ~CModListView() override;
    void OnInitialUpdate() override;
    // Shows a module map (the project's on the first update); takes the module queryer (may be
    // null). hardware (not owned, may be null) gives the configuration dialogs the D range.
    void InitModel(ISpecModalQueryer* queryer, const CSpecModalsMap& map, const QString& modelName,
                   IHardwareQueryer* hardware = nullptr);
    // For tests and the document: the rules behind the picture (null before the first update).
    CModListModel* Model() const { return m_model.get(); }
    // The widget the list is drawn on and clicked in, inside the view's scroll area: slot
    // rectangles are in its coordinates.
    QWidget* Canvas() const { return m_canvas; }
    QScrollArea* ScrollArea() const { return m_scroll; }
    // Scrolls the list so that the slot is in sight.
    void ShowSlot(int slot);
    // Pane operations, screen coordinates.
    bool DropModule(const QString& text, QPoint screen);
    bool CanDropModule(const QString& text, QPoint screen) const;
    bool InsertModule(const QString& text);
    void OnConfigureModule();
    // The view's map into the system block; false when the system block file cannot be written.
    bool Save();
    // Draws the whole list (the controller, the slots, a module being carried) into a painter.
    void PaintList(class QPainter& p) const;
    QSize sizeHint() const override;

private:
    friend class CModListCanvas;
    // The canvas's mouse, in its coordinates.
    void Press(QPoint at, Qt::MouseButton button);
    void Move(QPoint at);
    void Release(QPoint at, Qt::MouseButton button);
    void DoubleClick(QPoint at, Qt::MouseButton button);
    void ShowMenu(QPoint global);
    void Changed();

    QScrollArea* m_scroll = nullptr;
    QWidget* m_canvas = nullptr;
    std::unique_ptr<CModListModel> m_model;
    ISpecModalQueryer* m_queryer = nullptr;
    IHardwareQueryer* m_hardware = nullptr;
    QString m_modelName;
    int m_carrying = -1;  // the slot a module is carried from
    QPoint m_grab, m_pointer;
};

// Draws a module kind's picture (by picture index) or the controller into a rectangle.
void g_PaintModulePicture(QPainter& p, const QRect& r, int pictureIndex, const QString& name);
void g_PaintControllerPicture(QPainter& p, const QRect& r, const QString& modelName);
