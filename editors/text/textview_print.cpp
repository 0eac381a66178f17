// The print commands of the program text views and the headers the instruction list and the data
// block print in front of their text; the pages themselves are CTextPrintLayout's.
#include "app/project/projcenter.h"
#include "app/strovikapp.h"
#include "editors/text/dbview.h"
#include "editors/text/ilview.h"
#include "editors/text/textctrl.h"
#include "editors/text/textdoc.h"
#include "editors/text/textlexer.h"
#include "editors/text/textprint.h"
#include "extlib/gorlen/lvtlist.h"
#include "platform/core/services.h"
#include "platform/core/strings.h"
#include "platform/widgets/printjob.h"
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>

namespace {
// The project's file name and the record of the view's program (false when it has none).
bool PrintRecordOf(const CTextDoc* doc, QString& project, tagFileProp& record)
{
    CStrovikApp* app = AfxGetApp();
    project = app ? QFileInfo(app->GetProjectFileName()).fileName() : QString();
    return app && doc && app->GetProjectFile(doc->GetFileID(), record);
}

// The program's name as the project shows it: a data block's in the interface's language, not as
// the record stored it when the project was made.
QString PrintNameOf(const CTextDoc* doc, bool known, const tagFileProp& record)
{
    if (!known)
        return doc ? doc->GetDocTitle() : QString();
    const IProjectService* project = g_GetService<IProjectService>();
    const QString title = project && project->ProjCenter() ? project->ProjCenter()->GetFileTitle(record.nID) : QString();
    return title.isEmpty() ? record.strName : title;
}

// The local variables as columns of blanks (the print font is fixed-pitch).
QStringList AlignedColumns(const QStringList& tabbed)
{
    QVector<qsizetype> widths;
    for (const QString& line : tabbed) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        widths.resize(std::max(widths.size(), cells.size()), 0);
        for (qsizetype c = 0; c < cells.size(); ++c)
            widths[c] = std::max(widths[c], cells[c].size());
    }
    QStringList out;
    for (const QString& line : tabbed) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        QString text;
        for (qsizetype c = 0; c < cells.size(); ++c)
            text += c + 1 < cells.size() ? cells[c].leftJustified(widths[c] + 3) : cells[c];
        out << text;
    }
    return out;
}
}  // namespace

QStringList CILView::BuildPrintHeader() const
{
    QStringList header;
    QString project;
    tagFileProp record;
    CTextDoc* doc = GetTextDoc();
    const bool known = PrintRecordOf(doc, project, record);
    header << g_LoadString(62812) + project;
    header << g_LoadString(62813) + PrintNameOf(doc, known, record);
    if (known && record.nType == emFileIL)
        header << g_LoadString(62814) + record.strAuthor << QString();
    header << g_LoadString(62743) << QString();
    // An empty variable table prints its title alone.
    if (const CLVTList* vars = doc ? doc->GetLVTList() : nullptr) {
        const QStringList lines = AlignedColumns(CTextPrintLayout::LocalVarLines(*vars));
        if (!lines.isEmpty()) {
            const QString rule(lines.first().size(), QLatin1Char('-'));
            header << rule << lines << rule << QString();
        }
    }
    header << g_LoadString(62815) << QString();
    return header;
}

QStringList CDBTextBaseView::BuildPrintHeader() const
{
    QString project;
    tagFileProp record;
    CTextDoc* doc = GetTextDoc();
    const bool known = PrintRecordOf(doc, project, record);
    return {g_LoadString(63104) + project,
            g_LoadString(63105) + PrintNameOf(doc, known, record),
            known && record.nType == emFileIL ? g_LoadString(63106) + record.strAuthor : QString(), QString()};
}

std::unique_ptr<CTextPrintLayout> CGCMTextView::MakePrintLayout() const
{
    // The text is laid out in columns of blanks on paper.
    const CTextLexer* lexer = Lexer();
    const tagTextLook look = lexer ? lexer->Look() : tagTextLook{};
    const QFont font = g_FixedPitchFont(look.fontName, look.fontSize);
    return std::make_unique<CTextPrintLayout>(IsDataBlockPrint() ? CTextPrintLayout::emDataBlock : CTextPrintLayout::emProgram,
                                              font, BuildPrintHeader(), m_pCtrl->GetText());
}

void CGCMTextView::OnFilePrint()
{
    std::unique_ptr<CTextPrintLayout> pages = MakePrintLayout();
    g_RunPrintDialog(this, *pages);
}

void CGCMTextView::OnFilePrintPreview()
{
    std::unique_ptr<CTextPrintLayout> pages = MakePrintLayout();
    g_RunPrintPreview(this, *pages);
}

void CGCMTextView::RegisterPrintCommands()
{
    // A protected program shows nothing, so it prints nothing either.
    auto printable = [this](CCmdUI& ui) {
        CTextDoc* doc = GetTextDoc();
        ui.Enable(!(doc && doc->IsProtected()));
    };
    OnCommand(ID_FILE_PRINT, [this] { OnFilePrint(); });
    CCmdTarget::OnUpdate(ID_FILE_PRINT, printable);
    OnCommand(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
    CCmdTarget::OnUpdate(ID_FILE_PRINT_PREVIEW, printable);
    OnCommand(ID_FILE_PRINT_SETUP, [this] { g_RunPageSetup(this); });
    CCmdTarget::OnUpdate(ID_FILE_PRINT_SETUP, [](CCmdUI& ui) { ui.Enable(); });
}
