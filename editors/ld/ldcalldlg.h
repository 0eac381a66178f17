#pragma once
// The subroutine call dialog: one of the project's subroutines, its parameters (its IN, OUT and
// IN_OUT local variables, extlib/compiler/callparams.h) with the value passed to each, and OK,
// which builds "CALL name values...", has the IL verifier check it and hands it to the ladder as
// one undo step (a new call at the cursor, or the edited call replaced). CLDCallModel holds the rules;
// CLDCallDlg binds the widgets.
#include "app/project/programlocals.h"
#include "platform/core/wintypes.h"
#include <QDialog>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

class CLDEditEngine;
class CLVTList;
class ICompileExecuter;
class IInstructionQueryer;
class QComboBox;
class CLDValueGrid;
struct tagFileProp;

class CLDCallModel {
public:
    static constexpr int nMaxValue = 20;
    static constexpr int nValueColumn = 4;
    static constexpr int nColumns = 6;
    struct Param {
        QString name, address, io, dataType, value, comment;
        bool badName = false;  // the subroutine's table marks the name wrong (the compile names it there)
        bool extra = false;    // a value of the call for which the subroutine has no parameter
        QString Column(int c) const;
    };
    struct Subroutine {
        QString name;
        int fileId = 0;
    };
    // The local variables of a program file; false when they cannot be read.
    using LocalVarSource = std::function<bool(const tagFileProp& file, CLVTList& out)>;
    enum EnumFocus { emFocusNone, emFocusCombo, emFocusGrid };

    // ownFileId: the program being edited, which cannot call itself. text: empty for a new call,
    // else the whole instruction of the edited call.
    CLDCallModel(int ownFileId, const QList<tagFileProp>& files, const QString& text, LocalVarSource source);

    // The given text is a call typed as a whole for a new element, not the edited call's.
    void SetNewCall() { m_bEditing = false; }
    // The parameter each value of the edited call went to, as its box showed it: the values go
    // to those parameters again (before Init).
    void SetBoundTo(const QStringList& names) { m_boundTo = names; }
    // The subroutine list, and the subroutine and values of the given text.
    void Init();
    const QList<Subroutine>& Subroutines() const { return m_subs; }
    int CurrentSubroutine() const { return m_nCurrent; }
    void SelectSubroutine(int index);
    const QList<Param>& Params() const { return m_params; }
    void SetValue(int row, const QString& value);
    const QString& InitialName() const { return m_strInitialName; }
    // Selects the subroutine of that name (in any case); false when the project has none.
    bool SelectSubroutineNamed(const QString& name);
    // The text named a subroutine and a value for each of its parameters.
    bool IsComplete() const;

    // The values joined by blanks; false with 62827 / 62826 and the row (from 1) when a value is
    // empty or holds a line break, or when a row of a value for no parameter still holds it.
    bool CollectParameters(QString& out, int* badRow = nullptr) const;
    // Each value must fit its parameter: constants only into IN parameters of numbers, bits into
    // BOOL, words into INT, DINT or REAL; false with the message and the row (from 1).
    bool CheckParameterKinds(IInstructionQueryer* queryer, int* badRow = nullptr) const;
    bool OnOK(CLDEditEngine& engine, ICompileExecuter* verifier, IInstructionQueryer* queryer, EnumFocus* focus = nullptr);

private:
    void LoadParameters(int fileId);
    void FillInitialValues();

    int m_nOwnFileId;
    QList<tagFileProp> m_files;
    LocalVarSource m_source;
    QString m_strInitialText;
    QString m_strInitialName;
    QString m_strInitialValues;
    bool m_bEditing;
    QStringList m_boundTo;
    QList<Subroutine> m_subs;
    int m_nCurrent = -1;
    QList<Param> m_params;
};

class CLDCallDlg : public QDialog {
    Q_OBJECT
public:
    CLDCallDlg(CLDEditEngine& engine, CLDCallModel& model, QWidget* parent = nullptr);
    QComboBox* SubroutineCombo() const { return m_combo; }
    CLDValueGrid* Grid() const { return m_grid; }
    void accept() override;
    // The dialog opens on a call being typed in the ladder ("CALL name values", perhaps with a
    // blank at its end): the keys that follow go where the line was going. The name box takes
    // a name typed in part, with the caret behind it; a named subroutine's value cells take the
    // values, the one being typed kept with the caret behind it. A blank moves on from the name
    // to the first value and from a value to the next; Enter is OK.
    void GoOnFromTypedLine(const QString& typed);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowParams();
    void StoreValues();
    // Opens the value cell of the row for typing, its text kept and the caret at its end.
    void EditValue(int row);
    // The name typed into the name box, chosen: the values' cells open; false when no
    // subroutine has that name.
    bool TakeTypedName();

    CLDEditEngine& m_engine;
    CLDCallModel& m_model;
    QComboBox* m_combo;
    CLDValueGrid* m_grid;
    bool m_bTypedLine = false;
    // Where the typed line goes on once the dialog shows: a value row, -1 the name box, -2 done.
    int m_nGoOnRow = -2;
    // The edit (the name box's or a value cell's) the typed line goes on in: the first key goes
    // on behind its text, whatever the edit selected as it took the focus.
    QPointer<QLineEdit> m_pGoesOn;
};

// The subroutine name of a call's first operand (its quotes taken off).
QString g_CallTargetName(const QString& operand);
// Runs the dialog through the modal runner; true when the ladder took the call. boundTo: the
// edited call's pin names.
bool g_RunCallDlg(CLDEditEngine& engine, int ownFileId, const QString& text, QWidget* parent, const QStringList& boundTo = {});
// A call typed as a whole ("CALL name values"): with enter (the user pressed Enter) entered at
// once when it names a subroutine and a value for each parameter; else the dialog opens on what
// was typed and takes the keys that follow where the line was going.
bool g_EnterTypedCall(CLDEditEngine& engine, int ownFileId, const QString& text, bool enter, QWidget* parent);
