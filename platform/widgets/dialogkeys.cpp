#include "platform/widgets/dialogkeys.h"
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>

namespace {
// Sees the key on its way up from the focused widget, after the widget let it pass.
class CEnterSwallower final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                event->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};
}  // namespace

void g_KeepEnterInDialog(QDialog& dialog)
{
    for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
        b->setDefault(false);
        b->setAutoDefault(false);
    }
    dialog.installEventFilter(new CEnterSwallower(&dialog));
}
