#pragma once
// The guide selection dialog of command 33019 ("指令向导"): the guides that serve the project's
// model in a sorted list, the chosen one named below it, "下一步" to run it.
#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QListWidget;

// Its rules without a window.
class CInstructionDlgModel {
public:
    // Replaces the names to show; they are shown sorted.
    void SetWizardList(const QStringList& names);
    const QStringList& Names() const { return m_names; }
    // The text below the list for the entry at index (62791 with its name); empty for none.
    QString SelectionText(int index) const;
    // "下一步": false (after 62722) without a selection, which then stays empty.
    bool OnNext(int index);
    QString GetSelectedWizard() const { return m_strSelected; }

private:
    QStringList m_names;
    QString m_strSelected;
};

class CInstructionDlg : public QDialog {
    Q_OBJECT
public:
    explicit CInstructionDlg(QWidget* parent = nullptr);
    void SetWizardList(const QStringList& names);
    QString GetSelectedWizard() const { return m_model.GetSelectedWizard(); }
    QListWidget* List() const { return m_list; }
    void OnNext();
    void OnSelChange();
    // The row of the selected guide; -1 while none is.
    int ChosenRow() const;

private:
    CInstructionDlgModel m_model;
    QListWidget* m_list;
    QLabel* m_selection;
};
