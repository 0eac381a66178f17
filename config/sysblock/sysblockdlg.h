#pragma once
// The system block sheet: a navigation tree of the pages the project's model offers, each page a
// thin widget over its page model (sysblockmodels.h). OK lets the sheet model check every opened
// page and write them all, or show the refusing page with the focus in its field.
#include "config/sysblock/sysblockmodels.h"
#include "platform/widgets/propertysheet.h"
#include <functional>
#include <memory>
#include <vector>

class QWidget;

// One page: builds its controls on first activation and keeps them and the model in step.
class CSysBlockPage : public CPropertyPage {
    Q_OBJECT
public:
    CSysBlockPage(CSystemBlockSheetModel& sheet, int index);
    bool OnInitDialog() override;
    // The control of a refused field (null when the page has none for it).
    QWidget* FieldWidget(int field) const;
    CSysBlockPageModel* Model() const { return m_sheet.GetPage(m_index); }
    // Shows the model's values in the controls (after loading and after "默认值").
    void ShowValues();
    // Puts the focus on a refused field (a grid page selects the field's cell).
    void FocusField(int field);
    // The grid of a grid page (null for the others).
    class CFlexGrid* Grid() const { return m_grid; }

private:
    // The page's "默认值" button and the stretch below the controls.
    void AddDefaultsButton(class QVBoxLayout* lay);
    static std::function<void()> ShowAll(std::shared_ptr<std::vector<std::function<void()>>> shows);
    void BuildSaveArea();
    void BuildOutputTable();
    void BuildTimes();
    void BuildInputFilter();
    void BuildInputPoint();
    void BuildAdvanced();
    void BuildIntPriority();
    void BuildInverters();
    void BuildCommModules();
    void FocusGridCell(int field);

    CSystemBlockSheetModel& m_sheet;
    int m_index;
    std::vector<QWidget*> m_fields;          // by the model's field number
    std::function<void()> m_show;            // model → controls
    class CFlexGrid* m_grid = nullptr;
};

class CSystemBlockDlg : public CTreeSheet {
    Q_OBJECT
public:
    // record: the project's system block; page: the index of the page shown first.
    CSystemBlockDlg(const QString& caption, const tagSysBlockCaps& caps, tagSysBlockInfo* record, int page,
                    bool editable, QWidget* parent = nullptr);
    CSystemBlockSheetModel& Model() { return m_model; }
    CSysBlockPage* Page(int index) const { return m_pages[size_t(index)]; }
    void OnOK() override;

private:
    CSystemBlockSheetModel m_model;
    std::vector<CSysBlockPage*> m_pages;
};
