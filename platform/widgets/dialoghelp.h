#pragma once
// F1 in a dialog opens the help topic of its template. The dialog names its template once; the
// application, which owns the help, maps related templates onto shared topics and shows the
// topic beside the dialog (usable while the dialog stays modal).
class QString;
class QWidget;

class IDialogHelp {
public:
    virtual ~IDialogHelp() = default;
    virtual void ShowDialogHelp(QWidget* dialog, unsigned templateId) = 0;
    // A topic of the help by its keyword, for a view's F1.
    virtual void ShowTopic(const QString& keyword) = 0;
};

// Gives the dialog the help topic of its template: F1 anywhere in it asks the application's
// IDialogHelp (nothing happens without one).
void g_SetDialogHelpID(QWidget* dialog, unsigned templateId);
// The template a dialog was given (0: none).
unsigned g_DialogHelpID(const QWidget* dialog);
