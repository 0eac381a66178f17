#pragma once
// The cam channel settings sheet: a tree of the four fixed channels (Y0, Y2, Y4, Y6), each with
// its axis-control, execution-control and stop-control page, over CCamSheetModel. The sheet edits
// the records it is given and stores them all on OK, or none.
#include "config/cam/camsheetmodel.h"
#include "platform/widgets/propertysheet.h"
#include <map>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLineEdit;

class CCamSettingPage : public CPropertyPage {
    Q_OBJECT
public:
    CCamSettingPage(CCamSheetModel& model, int page);
    int PageIndex() const { return m_page; }
    bool OnInitDialog() override;
    bool OnKillActive() override;
    // Copies the controls into the model's values.
    void Pull();
    void FocusField(CamSheetField field);
    QWidget* FieldWidget(CamSheetField field) const;

private:
    void BuildAxis();
    void BuildExec();
    void BuildStop();
    void Push();
    void UpdateEnables();
    QLineEdit* AddNumber(CamSheetField field);
    QComboBox* AddList(CamSheetField field, const QStringList& items);
    QButtonGroup* AddChoice(CamSheetField field);

    CCamSheetModel& m_model;
    int m_page;
    int m_channel;
    std::map<CamSheetField, QWidget*> m_fields;
    std::map<CamSheetField, QButtonGroup*> m_choices;
};

class CCamSettingDlg : public CTreeSheet {
    Q_OBJECT
public:
    // `cams` null: the pages show defaults and OK stores nothing.
    CCamSettingDlg(const QString& caption, tagCamSettings* cams, bool editable, QWidget* parent = nullptr, int startPage = 0);
    CCamSheetModel& Model() { return m_model; }
    CCamSettingPage* Page(int index) const { return m_pages[size_t(index)]; }
    void OnOK() override;

private:
    CCamSheetModel m_model;
    std::vector<CCamSettingPage*> m_pages;
};
