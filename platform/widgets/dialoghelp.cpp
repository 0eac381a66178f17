/*
 * Keeps a dialog's help id in a dynamic property and hands it to the IDialogHelp service when F1
 * is pressed.
 */
#include "platform/widgets/dialoghelp.h"
#include "platform/core/services.h"
#include <QShortcut>
#include <QVariant>
#include <QWidget>

namespace {
constexpr char kProperty[] = "dialogHelpId";
}

void g_SetDialogHelpID(QWidget* dialog, unsigned templateId)
{
    if (!dialog)
        return;
    // The property also marks that the shortcut exists. A second call only replaces the id, since
    // two F1 shortcuts in one window would be ambiguous and neither would send activated. The
    // lambda reads the id at each press, so it uses the latest one.
    const bool first = !dialog->property(kProperty).isValid();
    dialog->setProperty(kProperty, templateId);
    if (!first)
        return;
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), dialog);
    f1->setContext(Qt::WindowShortcut);
    QObject::connect(f1, &QShortcut::activated, dialog, [dialog] {
        if (IDialogHelp* help = g_GetService<IDialogHelp>())
            help->ShowDialogHelp(dialog, g_DialogHelpID(dialog));
    });
}

unsigned g_DialogHelpID(const QWidget* dialog)
{
    return dialog ? dialog->property(kProperty).toUInt() : 0;
}
