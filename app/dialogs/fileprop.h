#pragma once
// The rules of the program property dialog and of the interrupt list it opens: the name,
// author and description of a program and, for an interrupt routine, the interrupt that starts
// it. The dialogs bind their widgets to these models; refusals go through the prompt service.
#include "app/project/projcenter.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <map>

// The model's interrupts (number → event name); false when the model gives no map (or no
// model is bound).
using InterruptMapSource = std::function<bool(std::map<int, QString>& map)>;
// The project's file records at the time of asking.
using RecordSource = std::function<QList<tagFileProp>()>;

// What the application gives the dialogs: the bound model's interrupts and the open project's
// records (empty sources when no project is open).
InterruptMapSource g_AppInterruptMap();
RecordSource g_AppRecords();

class CFilePropModel {
public:
    static constexpr int nMaxName = 20;
    static constexpr int nMaxAuthor = 20;
    static constexpr int nMaxDesc = 128;
    static constexpr int nShrinkPixels = 30;

    CFilePropModel(const tagFileProp& record, bool editable, InterruptMapSource interrupts, RecordSource records);

    // "未设置" for -1; "name（中断号=n）" with the model's map; empty without one.
    QString EventText(int number) const;
    bool IsInterruptRoutine() const { return m_bInterrupt; }
    bool IsEditable() const { return m_bEditable; }
    // Pixels the dialog loses when the interrupt row is hidden.
    int ShrinkBy() const { return m_bInterrupt ? 0 : nShrinkPixels; }

    // The interrupt list chose a number.
    void SetInterrupt(int number);
    // OK: false keeps the dialog open with the refused field focused (FocusField). A text longer
    // than its field holds is refused as typed, naming the field. Not editable: nothing happens.
    bool OnOK();
    enum Field { nameField, authorField, descField };
    Field FocusField() const { return m_focus; }
    // The record with the dialog's values (what the caller writes back).
    tagFileProp Result() const;

    const tagFileProp& Record() const { return m_record; }
    const InterruptMapSource& Interrupts() const { return m_interrupts; }
    const RecordSource& Records() const { return m_records; }

    QString m_strCaption;
    QString m_strName;
    QString m_strAuthor;
    QString m_strDesc;
    QString m_strEvent;
    int m_nNumber = -1;

private:
    tagFileProp m_record;
    bool m_bInterrupt;
    Field m_focus = nameField;
    bool m_bEditable;
    InterruptMapSource m_interrupts;
    RecordSource m_records;
};

// The interrupt list: free interrupts (with a last row "-1 未设置") and those already assigned
// to interrupt routines. Rows carry their interrupt number as item data.
class CIntListModel {
public:
    struct Row {
        QStringList texts;
        int data = -1;
    };
    enum List { emFree = 0, emAssigned = 1 };

    CIntListModel(const QString& caption, InterruptMapSource interrupts, RecordSource records);

    // Fills both lists (the dialog's opening) and sorts them ascending.
    void Init();
    static QStringList Headers(List list);
    const QVector<Row>& Rows(List list) const { return list == emFree ? m_free : m_assigned; }
    bool IsAscending(List list) const { return list == emFree ? m_bFreeAscending : m_bAssignedAscending; }

    // A click in the free list (row index, -1 when no row is selected).
    void OnSelectFree(int row);
    // A click on a column header: the first column flips the list's order.
    void OnColumnClick(List list, int column);
    // OK: the number is taken from the current edit's text.
    void OnOK(const QString& currentText);
    QString CurrentText() const { return QString::number(m_nChosen); }

    QString m_strCaption;
    int m_nChosen = -1;

private:
    void Sort(List list);
    InterruptMapSource m_interrupts;
    RecordSource m_records;
    QVector<Row> m_free;
    QVector<Row> m_assigned;
    bool m_bFreeAscending = true;
    bool m_bAssignedAscending = true;
};
