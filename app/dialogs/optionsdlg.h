#pragma once
// The system options: default editor and controller model of new projects, the column at which
// the ladder's optimised display aligns, and the user-interface language. COptionModel holds
// the rules and writes the settings; COptionDlg binds its widgets to it.
#include <QDialog>
#include <functional>
#include <QString>
#include <QStringList>

class CResourceCenter;
class QComboBox;
class QLineEdit;
class QSpinBox;
class CMultiBaseSpin;

class COptionModel {
public:
    enum Focus { emFocusNone, emFocusModel, emFocusEditor, emFocusColumn };

    // models: names of the supported models (shown sorted); languages: display names in list
    // order with the current language's index.
    void Init(const CResourceCenter& store, const QStringList& models, const QStringList& languages, int currentLanguage);

    void OnAlignChanged(int index);
    // The OK rules; refusals are told through the prompt service. True: settings written.
    bool OnOK(CResourceCenter& store, Focus& focus);

    bool ColumnEnabled() const { return m_nAlign == 1; }
    bool IsLanguageChanged() const { return m_bLanguageChanged; }

    QStringList m_models;        // sorted
    int m_nModel = -1;
    int m_nEditor = -1;          // item data 0 LD, 1 IL, 2 SFC
    int m_nAlign = 0;            // 0 right edge of the screen, 1 given column
    QString m_strColumn;         // the edit's text
    QStringList m_languages;
    int m_nLanguage = -1;
    int m_nCurrentLanguage = -1;
    // Told the chosen language index after OK (the language list selects it).
    std::function<void(int)> selectLanguage;

private:
    bool m_bLanguageChanged = false;
};

class COptionDlg : public QDialog {
    Q_OBJECT
public:
    COptionDlg(COptionModel& model, QWidget* parent = nullptr);
    void accept() override;
    bool IsLanguageChanged() const { return m_model.IsLanguageChanged(); }
    COptionModel& Model() { return m_model; }

private:
    void Store();
    COptionModel& m_model;
    QComboBox* m_editor;
    QComboBox* m_plc;
    QComboBox* m_align;
    QLineEdit* m_column;
    CMultiBaseSpin* m_spin;
    QComboBox* m_language;
};
