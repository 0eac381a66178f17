#pragma once
// View > Toolbars > Customize: the commands by category (the menus' popups) to drag onto a
// toolbar or add to the toolbar chosen below, the buttons of that toolbar (remove, move,
// separator), and the toolbars themselves (show, new, rename, delete, reset). Every change is
// handed to the frame at once, so the toolbars follow while the dialog is open.
#include "mainframe/toolbarset.h"
#include <QDialog>
#include <QIcon>
#include <functional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;

// The mime type of a command dragged out of the dialog (its id as decimal text).
inline constexpr const char* kCommandMimeType = "application/x-quillet-command";

struct tagCommandCategory {
    QString name;
    QList<UINT> commands;
    QStringList texts;   // each command's menu text, plain
};

// What the dialog needs of the main window.
struct tagCustomizeHost {
    std::function<QString(UINT command)> commandText;
    std::function<QIcon(UINT command)> commandIcon;
    std::function<QString(UINT toolbar)> toolbarCaption;  // for the program's toolbars
    std::function<bool(UINT toolbar)> isShown;
    std::function<void(UINT toolbar, bool shown)> show;
    std::function<void(const CToolbarSet& set)> apply;
    std::function<void()> help;
};

// The name of a new or renamed user toolbar.
class CToolbarNameDlg : public QDialog {
    Q_OBJECT
public:
    CToolbarNameDlg(const QString& name, QWidget* parent = nullptr);
    QString Name() const;
    void SetName(const QString& name);
    // What OK asks of the name: the refusal to tell (the dialog stays open with the name typed),
    // or nothing when the name is taken.
    void SetRefusal(std::function<QString(const QString& name)> refusal) { m_refusal = std::move(refusal); }
    void accept() override;

private:
    QLineEdit* m_pEdit;
    std::function<QString(const QString&)> m_refusal;
};

class CCustomizeDlg : public QDialog {
    Q_OBJECT
public:
    CCustomizeDlg(const CToolbarSet& set, std::vector<tagCommandCategory> categories, tagCustomizeHost host, QWidget* parent = nullptr);

    const CToolbarSet& Set() const { return m_set; }
    QTabWidget* Tabs() const { return m_pTabs; }

    // What the controls do (public for the tests, which drive the dialog without a mouse).
    void SelectCategory(int index);
    bool SelectCommand(UINT command);
    void SelectToolbar(UINT toolbar);
    UINT CurrentToolbar() const;
    void OnAddCommand();
    void OnAddSeparator();
    void OnRemoveButton();
    void OnMoveButton(int step);
    void OnNewToolbar();
    void OnRenameToolbar();
    void OnDeleteToolbar();
    void OnResetToolbar();
    void OnResetAll();
    // A command dropped onto a toolbar's button list at a row (-1: at the end).
    void DropCommand(UINT toolbar, int pos, UINT command);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* MakeCommandsPage();
    QWidget* MakeToolbarsPage();
    void FillCommands();
    void FillToolbarLists();
    void FillButtons();
    void Changed();
    QString Caption(UINT toolbar) const;
    QString CommandText(UINT id) const;
    QIcon CommandIcon(UINT id) const;
    bool AskName(QString& name, UINT except);

    CToolbarSet m_set;
    std::vector<tagCommandCategory> m_categories;
    tagCustomizeHost m_host;
    QTabWidget* m_pTabs = nullptr;
    QListWidget* m_pCategories = nullptr;
    QListWidget* m_pCommands = nullptr;
    QComboBox* m_pTarget = nullptr;
    QListWidget* m_pButtons = nullptr;
    QListWidget* m_pToolbars = nullptr;
    QPushButton* m_pRename = nullptr;
    QPushButton* m_pDelete = nullptr;
    bool m_bFilling = false;
};
