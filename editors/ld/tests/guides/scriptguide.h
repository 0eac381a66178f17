#pragma once
// A guide for the tests: its wizard is one dialog (run through the modal runner, so a test answers
// it) that shows what the guide was handed and holds the programs to return as a script:
//   SUB <name> / INT <name>   starts a subroutine / an interrupt routine; the lines that follow
//                             are its instruction-list lines
//   ?<question>               asks the question (Yes/No) through the prompt service; No cancels
//   EXTRA <text>              an entry of the result's unused first list
//   REGISTER                  registers a meta type of the guide's own image (which a plug-in
//                             must not do: the host then keeps the library loaded)
// Accepting returns the programs, rejecting cancels.
#include "platform/core/prompt.h"
#include "platform/widgets/modalrunner.h"
#include "plugins/api/guideapi.h"
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMetaType>
#include <QObject>
#include <QPlainTextEdit>
#include <QVBoxLayout>

// A type of the guide's own, known only inside its library.
struct tagScriptGuideOwnType {
    int n = 0;
};

class CScriptGuide : public QObject, public IQuilletPlugin, public IInstructionGuide {
    Q_OBJECT
    Q_INTERFACES(IQuilletPlugin IInstructionGuide)
public:
    bool Attach(IPluginServices& services) override
    {
        m_services = &services;
        return true;
    }
    void Detach() override { m_services = nullptr; }

    int Instruction(const tagGuideParam* param, int, tagGuideResult* result) override
    {
        if (!param)
            return 0;
        return Run(Describe(*param), DefaultScript(), result);
    }

protected:
    virtual QString DefaultScript() const = 0;

    QString Describe(const tagGuideParam& p) const
    {
        return QStringLiteral("model=%1 id=%2 language=%3 D=%4-%5 M=%6-%7 Y=%8-%9 files=%10 busy=%11")
            .arg(p.strModel)
            .arg(p.nModelID)
            .arg(m_services ? m_services->Language() : 0)
            .arg(p.nDFirst)
            .arg(p.nDLast)
            .arg(p.nMFirst)
            .arg(p.nMLast)
            .arg(p.nYFirst)
            .arg(p.nYLast)
            .arg(p.lstFileNames.join(u','))
            .arg(m_services && m_services->IsLinkBusy() ? 1 : 0);
    }

    int Run(const QString& received, const QString& script, tagGuideResult* result)
    {
        QDialog dlg(m_services ? m_services->MainWindow() : nullptr);
        dlg.setObjectName(QStringLiteral("TestGuideDialog"));
        auto* label = new QLabel(received, &dlg);
        label->setObjectName(QStringLiteral("received"));
        auto* edit = new QPlainTextEdit(script, &dlg);
        edit->setObjectName(QStringLiteral("script"));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
        auto* layout = new QVBoxLayout(&dlg);
        layout->addWidget(label);
        layout->addWidget(edit);
        layout->addWidget(buttons);
        if (g_RunModal(dlg) != QDialog::Accepted)
            return 0;
        tagGuideResult out;
        QList<tagBaseData>* program = nullptr;
        for (const QString& line : edit->toPlainText().split(u'\n')) {
            if (line.startsWith(QLatin1String("SUB ")))
                program = &out.mapSubPrograms[line.mid(4)];
            else if (line.startsWith(QLatin1String("INT ")))
                program = &out.mapIntPrograms[line.mid(4)];
            else if (line.startsWith(u'?')) {
                if (AfxMessageBox(line.mid(1), MB_YESNO | MB_ICONQUESTION) != IDYES)
                    return 0;
            } else if (line == QLatin1String("REGISTER"))
                (void)QMetaType::fromType<tagScriptGuideOwnType>().id();
            else if (line.startsWith(QLatin1String("EXTRA ")))
                out.lstExtra1 << tagBaseData{0, 0, line.mid(6)};
            else if (program)
                *program << tagBaseData{0, 0, line};
        }
        if (result)
            *result = out;
        return 1;
    }

    IPluginServices* m_services = nullptr;
};
