#pragma once
// The small widgets the CANopen sheets and dialogs share: edits, a check box bound to a flag, a
// list with grid lines and full-row selection, and the OK/Cancel buttons with their table texts.
#include <QString>
#include <vector>
#include <QStringList>

class CPropertySheet;
class QCheckBox;
class QIcon;
class QDialog;
class QDialogButtonBox;
class QLineEdit;
class QTreeWidget;
class QWidget;

namespace canopenui {
QLineEdit* Edit(const QString& text, QWidget* parent);
// Digits only.
QLineEdit* NumberEdit(const QString& text, QWidget* parent);
// A check box that writes its state into flag.
QCheckBox* Check(const QString& text, bool& flag, QWidget* parent);
// A flat list with these column titles, sized to them.
QTreeWidget* List(const QStringList& columns, QWidget* parent);
// Makes a list at least as wide as its columns, so that none hides behind a scroll bar.
void WidenToColumns(QTreeWidget& list);
// Keeps each column at its fraction of the list's client width, whenever the list is resized.
void ColumnFractions(QTreeWidget& list, std::vector<double> fractions);
// The images of the sheets' two-level lists, 20 x 20: 0 an empty check box, 1 a ticked one, 2 a
// plus (folded), 3 a minus (unfolded).
QIcon ListImage(int image);
// OK ("确定") and Cancel ("取消") wired to the dialog.
QDialogButtonBox* OkCancel(QDialog* dialog);
// The sheet's OK and Cancel with the same texts, no Apply, and room for every tab.
void SheetButtons(CPropertySheet& sheet);
}  // namespace canopenui
