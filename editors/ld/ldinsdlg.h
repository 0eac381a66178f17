#pragma once
// The application instruction dialog: a category and an instruction name from the model's
// instruction description, one row per operand with its kinds and hints, and the values the
// user types or picks. OK joins name and values into one instruction line, has the IL verifier
// check it and hands it to the ladder, which inserts it at the cursor or replaces the edited
// instruction. CLDInsModel holds the rules; CLDInsDlg binds the widgets.
#include "platform/core/wintypes.h"
#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class CLDEditEngine;
class ICompileExecuter;
class IInstructionQueryer;
class QComboBox;
class QLabel;
class CLDValueGrid;
class QPushButton;

class CLDInsModel {
public:
    static constexpr int nMaxValue = 20;
    static constexpr int nValueColumn = 4;
    static constexpr int nKindColumn = 5;
    static constexpr int nColumns = 7;
    // One operand: the seven columns of its row.
    struct Param {
        QString name, io, dataType, required, value, kinds, remark;
        QString Column(int c) const;
    };
    enum EnumFocus { emFocusNone, emFocusName, emFocusGrid };

    // text: empty or a name for a new instruction, the whole instruction of an edited one.
    CLDInsModel(IInstructionQueryer* queryer, BOOL bFixedCategory, const QString& text);

    // Categories, names of the first category, the given name and its operand values.
    void Init();
    // (category type, caption) in the model's order.
    const QList<QPair<int, QString>>& Categories() const { return m_categories; }
    int CurrentCategory() const { return m_nCategory; }
    void SelectCategory(int index);
    const QStringList& Names() const { return m_names; }
    // The first name that begins with the text (case-insensitive); -1 when none.
    int FindName(const QString& prefix) const;
    // The name chosen in the list (its text); the rows follow a new name, the same keeps them.
    void SelectName(const QString& entry);
    const QString& SelectedName() const { return m_strSelected; }
    const QString& Description() const { return m_strDescription; }
    const QList<Param>& Params() const { return m_params; }
    void SetValue(int row, const QString& value);
    bool IsEditing() const { return !m_strGivenOperands.isEmpty(); }
    bool IsFixedCategory() const { return m_bFixedCategory; }

    // The operands joined (empty required ones as "??", empty optional ones as "-") and the IO
    // kind of each row.
    QString BuildOperandText(QList<unsigned>* io = nullptr) const;
    // OK with the name the user typed or chose: verifies and hands the instruction to the
    // engine. False (the dialog stays) with the message shown and the field to focus.
    bool OnOK(CLDEditEngine& engine, ICompileExecuter* verifier, const QString& nameText, EnumFocus* focus = nullptr);
    // Why a typed name is no instruction of the dialog: none typed, an instruction of the model
    // that is typed in the ladder itself, or no instruction of the model (id: the text's).
    QString RefusalOfName(const QString& typed, UINT* id = nullptr) const;

    static QString IOTypeText(DWORD io);
    static QString DataTypeText(DWORD type);

private:
    void FillNames();
    void FillParamRows();
    void LoadOperandValues();

    IInstructionQueryer* m_pQueryer;
    BOOL m_bFixedCategory;
    QString m_strGivenName;
    QString m_strGivenOperands;
    QList<QPair<int, QString>> m_categories;
    int m_nCategory = -1;
    QStringList m_names;
    QString m_strSelected;
    QString m_strDescription;
    QList<Param> m_params;
};

class CLDInsDlg : public QDialog {
    Q_OBJECT
public:
    CLDInsDlg(CLDEditEngine& engine, IInstructionQueryer* queryer, BOOL bFixedCategory, const QString& text, QWidget* parent = nullptr);
    void SetTitle(const QString& caption) { setWindowTitle(caption); }
    CLDInsModel& Model() { return m_model; }
    QComboBox* CategoryCombo() const { return m_category; }
    QComboBox* NameCombo() const { return m_name; }
    CLDValueGrid* Grid() const { return m_grid; }
    QLabel* DescriptionLabel() const { return m_description; }
    QPushButton* HelpButton() const { return m_help; }
    void accept() override;
    // A double click on a cell of the grid (rows from 1 as in the grid, row 0 the header).
    void OnGridDblClick(int row, int column);

private:
    void ShowCategories();
    void ShowNames();
    void ShowParams();
    void StoreValues();
    void OnCategoryChanged(int index);
    void OnNameChanged(int index);
    void ChooseTypedName();
    bool eventFilter(QObject* watched, QEvent* event) override;

    CLDInsModel m_model;
    CLDEditEngine& m_engine;
    QComboBox* m_category;
    QComboBox* m_name;
    QPushButton* m_help;
    QLabel* m_description;
    CLDValueGrid* m_grid;
    bool m_bFilling = false;
};

// Runs the dialog through the modal runner; true when the ladder took the instruction.
bool g_RunInsDlg(CLDEditEngine& engine, BOOL bFixedCategory, const QString& text, const QString& caption, QWidget* parent);
