#pragma once
// Dialogs whose Enter key never closes them: an edit still takes the key first (its
// returnPressed and editingFinished run), then the dialog swallows it instead of pressing a
// default button. The dialog's buttons lose their default roles, so that Enter on a focused
// button does nothing either (Space presses it).
class QDialog;

void g_KeepEnterInDialog(QDialog& dialog);
