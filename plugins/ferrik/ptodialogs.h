#pragma once
// The wizard's windows: thin over the page checks (ptopages.h) and the outline model
// (ptooutline.h). Every dialog runs through g_RunModal and every message through the prompt
// service, so tests drive them as the user would.
#include "plugins/api/guideapi.h"
#include "plugins/ferrik/ptoconfig.h"
#include "plugins/ferrik/ptooutline.h"
#include <QDialog>
#include <QList>
#include <QSpinBox>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

// A number field of the wizard: any digits may be typed, so that a value out of range reaches
// the page's check (which names the range) instead of losing keystrokes; the arrows step within
// [lo, hi] only.
class CPTONumberSpin : public QSpinBox {
public:
    CPTONumberSpin(QWidget* parent, int lo, int hi);
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;

private:
    int m_lo, m_hi;
};

// Shows a check's message (nothing for a passed check) and moves the focus to its field inside
// the window; false when it failed.
bool g_ShowPTOCheck(const tagPTOCheck& check, QWidget* window);

class CPTOPageBase : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Checks the page's fields and stores them in the record; false keeps the wizard here.
    virtual bool StoreData(tagPTOConfig& config) { return (void)config, true; }
    void SetData(tagPTOConfig* config)
    {
        if (config)
            m_config = config;
    }
    // Called whenever the page is shown, to refresh it from the record.
    virtual void ShowPage() {}

protected:
    tagPTOConfig* m_config = nullptr;
};

class CInputSpeedTimePage : public CPTOPageBase {
    Q_OBJECT
public:
    CInputSpeedTimePage(const tagGuideParam& param, QWidget* parent = nullptr);
    bool StoreData(tagPTOConfig& config) override;
    void ShowPage() override;
    QComboBox* Output() const { return m_output; }
    QSpinBox* MaxSpeed() const { return m_max; }
    QSpinBox* MinSpeed() const { return m_min; }
    QSpinBox* AccTime() const { return m_acc; }
    QSpinBox* DecTime() const { return m_dec; }

private:
    const tagGuideParam& m_param;
    QComboBox* m_output;
    QSpinBox *m_max, *m_min, *m_acc, *m_dec;
};

class CAssignElemAddrPage : public CPTOPageBase {
    Q_OBJECT
public:
    CAssignElemAddrPage(const tagGuideParam& param, QWidget* parent = nullptr);
    bool StoreData(tagPTOConfig& config) override;
    void ShowPage() override;
    QLineEdit* Start() const { return m_start; }
    QString NeededText() const;
    QString EndText() const;
    void OnDefault();
    // Asked once the block reads: the places of the project that already write it.
    std::function<QStringList(int, int)> writers;

private:
    void UpdateEnd();
    const tagGuideParam& m_param;
    QLabel *m_needed, *m_end;
    QLineEdit* m_start;
};

class CSubProgramPage : public CPTOPageBase {
    Q_OBJECT
public:
    CSubProgramPage(const tagGuideParam& param, QWidget* parent = nullptr);
    bool StoreData(tagPTOConfig& config) override;
    QLineEdit* ParamName() const { return m_param_name; }
    QLineEdit* ExecName() const { return m_exec_name; }

private:
    const tagGuideParam& m_param;
    QLineEdit *m_param_name, *m_exec_name;
};

class CEndPage : public CPTOPageBase {
    Q_OBJECT
public:
    explicit CEndPage(QWidget* parent = nullptr);
    void ShowPage() override;
    QStringList Lines() const;

private:
    QListWidget* m_list;
};

class CPTOWizardDlg : public QDialog {
    Q_OBJECT
public:
    CPTOWizardDlg(tagPTOConfig& config, QWidget* parent = nullptr);
    void AddPage(CPTOPageBase* page);
    int PageCount() const { return int(m_pages.size()); }
    int CurrentPage() const { return m_current; }
    CPTOPageBase* Page(int i) const { return m_pages.value(i); }
    bool SetActivePage(int index);
    QPushButton* NextButton() const { return m_next; }
    QPushButton* PreviousButton() const { return m_previous; }

    void OnNext();
    void OnPrevious();
    void OnCancel();

protected:
    void reject() override { OnCancel(); }
    void showEvent(QShowEvent* event) override;

private:
    tagPTOConfig& m_config;
    QList<CPTOPageBase*> m_pages;
    int m_current = -1;
    QStackedWidget* m_stack;
    QPushButton *m_previous, *m_next, *m_cancel;
};

// The motion outline editor over a working copy of the record's steps.
class CPTOOutLineDefDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPTOOutLineDefDlg(tagPTOConfig& config, QWidget* parent = nullptr);
    CPTOOutline& Model() { return m_model; }
    QSpinBox* Speed() const { return m_speed; }
    QSpinBox* Pulses() const { return m_pulses; }
    QString CurrentText() const;
    QString TotalText() const;

    void OnNewStep();
    void OnUpdateStep();
    void OnDeleteStep();
    void OnPrevious();
    void OnNext();
    void OnOK();
    void OnCancel();

protected:
    void reject() override { OnCancel(); }

private:
    bool TakeFields();
    void Refresh();
    tagPTOConfig& m_config;
    CPTOOutline m_model;
    QWidget* m_graph;
    QLabel *m_step, *m_range;
    QSpinBox *m_speed, *m_pulses;
    QLineEdit* m_total;
    QPushButton *m_new, *m_update, *m_delete, *m_prev, *m_nextStep;
};

// Runs the wizard on the record: true when it ended with Finish.
// writers: the places of the project that write a block of D registers (null: not asked).
bool g_RunPTOWizard(tagPTOConfig& config, const tagGuideParam& param, QWidget* parent,
                    const std::function<QStringList(int, int)>& writers = {});
