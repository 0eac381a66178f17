// A maintenance engineer's third day with a chart machine: the searches over the whole project
// see into the chart's transitions and step actions, replace there, lead there, and the sheet's
// "Look in" keeps "all programs" while Replace All walks through the programs; the find page
// names a ladder's contacts as the ladder shows them.
#include "app/panes/outputlist.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldview.h"
#include "editors/sfc/sfcview.h"
#include "extlib/compiler/tests/sfctestutil.h"
#include "mainframe/findinproject.h"
#include "mainframe/findsheet.h"
#include "quillet/tests/windowfixture.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

struct ThirdDaySearch : quillettest::WindowFixture {
    ThirdDaySearch() { picturePrefix = QStringLiteral("third-day"); }
    tagFileProp chart, sbr;

    // A chart project: X1 stands in the transition below S20 and in the subroutine; Y1 in the
    // action of S21 and in the subroutine.
    void MakeProject()
    {
        ASSERT_TRUE(NewProjectIn(2));
        chart = Record(emFileSFC, emPOUMain);
        ASSERT_NO_FATAL_FAILURE(WriteChart([this](CSFCData& c) { ASSERT_TRUE(sfctest::BuildSampleChart(model, c)); }));
        for (const tagFileProp& f : app->GetProjCenter()->GetFileList())
            if ((f.nType == emFileLD || f.nType == emFileIL) && f.nKind == emPOUSubroutine)
                sbr = f;
        ASSERT_GT(sbr.nID, 0);
        Write(sbr, {"LD X1", "OUT Y1"});
    }
    // The ladder of the chart's element at (row, col) as its instructions, in its open window or
    // in the chart's data.
    QStringList InnerLadder(CSFCDoc* doc, std::uint32_t row, std::uint32_t col) const
    {
        QStringList out;
        const SFCElemPtr e = doc->GetSFCMap()->At(tagCoordinate(row, col));
        if (e && e->GetLDData())
            for (const auto& [key, elem] : e->GetLDData()->m_mapElems)
                if (!elem->GetWholeInstruction().isEmpty())
                    out << elem->GetWholeInstruction();
        return out;
    }
    CSFCDoc* ChartDoc() const { return qobject_cast<CSFCDoc*>(app->FindDocumentById(chart.nID)); }
    CFindReplaceDlg* Sheet(UINT command)
    {
        frame->Router().Route(command);
        return qobject_cast<CFindReplaceDlg*>(frame->GetFindReplaceSheet());
    }
    void SearchesSeeIntoTheChart();
};

}  // namespace

void ThirdDaySearch::SearchesSeeIntoTheChart()
{
    ASSERT_NO_FATAL_FAILURE(MakeProject());
    ASSERT_TRUE(Open(sbr.nID));

    // Find in project: the transition's X1 counts beside the subroutine's, and its line leads
    // into the transition's ladder.
    CErrorCenter::Instance()->ClearMessage(emPageFind);
    {
        CScopedModalRunner runner([](QDialog& d) {
            auto* dlg = qobject_cast<CFindInProgDlg*>(&d);
            if (!dlg)
                return 0;
            qobject_cast<QLineEdit*>(dlg->Control(CFindInProgDlg::IDC_FIND_TEXT))->setText(QStringLiteral("X1"));
            qobject_cast<QRadioButton*>(dlg->Control(CFindInProgDlg::IDC_SCOPE_ALL))->setChecked(true);
            dlg->OnFind();
            return dlg->result();
        });
        frame->Router().Route(ID_EDIT_FIND_IN_PROJECT);
        ASSERT_EQ(runner.Dialogs(), QStringList{QStringLiteral("CFindInProgDlg")});
    }
    const std::string lines = PageTexts(emPageFind);
    const QList<tagErrorMessage> found = Page(emPageFind);
    ASSERT_FALSE(found.isEmpty());
    // The chart, the subroutine and the interrupt routine are searched.
    EXPECT_EQ(found.last().strText, g_FormatString(62851, {QStringLiteral("X1"), QStringLiteral("2"), QStringLiteral("3")}))
        << lines;
    tagErrorMessage hit;
    for (const tagErrorMessage& m : found)
        if (m.strFilePath == chart.strPath)
            hit = m;
    ASSERT_FALSE(hit.strText.isEmpty()) << lines;
    const tagOutputLocation loc = COutputList::LocationOf(hit);
    ASSERT_EQ(loc.kind, tagOutputLocation::Program);
    ASSERT_TRUE(app->OpenProgramAt(loc.path, loc.a, loc.b, loc.c, loc.d));
    Settle();
    auto* inner = qobject_cast<CLDView*>(frame->GetActiveView());
    ASSERT_TRUE(inner) << "the transition's ladder is in front";
    const LDElemPtr at = inner->GetLDDoc()->GetEngine().GetElem(inner->GetCursorModel().GetCursor().nRow,
                                                                 inner->GetCursorModel().GetCursor().nCol);
    ASSERT_TRUE(at);
    EXPECT_EQ(at->GetWholeInstruction(), QStringLiteral("LD X1"));
    Picture(QStringLiteral("search-chart"));
    frame->CloseAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Replace All over all programs: the step action's Y1 and the transition's X1 are replaced in
    // the chart's windows, counted, and "Look in" stays on all programs for the next one.
    ASSERT_TRUE(Open(sbr.nID));
    CFindReplaceDlg* sheet = Sheet(ID_EDIT_REPLACE);
    ASSERT_TRUE(sheet);
    auto* scope = qobject_cast<QComboBox*>(sheet->Control(1, CFindReplaceDlg::IDC_SCOPE));
    scope->setCurrentIndex(1);
    struct Step {
        const char* find;
        const char* with;
        std::uint32_t row, col;  // the chart element whose ladder holds it
        const char* before;
        const char* after;
    } steps[] = {{"Y1", "Y6", 5, 0, "OUT Y1", "OUT Y6"}, {"X1", "X5", 4, 0, "LD X1", "LD X5"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.find);
        (*prompt)->Clear();
        qobject_cast<QLineEdit*>(sheet->Control(1, CFindReplaceDlg::IDC_FIND_TEXT))->setText(QString::fromLatin1(s.find));
        qobject_cast<QLineEdit*>(sheet->Control(1, CFindReplaceDlg::IDC_REPLACE_TEXT))->setText(QString::fromLatin1(s.with));
        qobject_cast<QPushButton*>(sheet->Control(1, CFindReplaceDlg::IDC_REPLACE_ALL))->click();
        Settle();
        ASSERT_EQ((*prompt)->Ids(), std::vector<UINT>{62272});
        EXPECT_EQ((*prompt)->Records().back().text, g_FormatString(62272, {QStringLiteral("2")}));
        EXPECT_EQ(scope->currentIndex(), 1) << "Look in keeps all programs";
        EXPECT_EQ(sheet->Model().Page(CFindReplaceModel::emReplacePage).scope, 1);
        CSFCDoc* doc = ChartDoc();
        ASSERT_TRUE(doc) << "the chart with a match is open";
        const QStringList ladder = InnerLadder(doc, s.row, s.col);
        EXPECT_TRUE(ladder.contains(QString::fromLatin1(s.after))) << ladder.join(u'|').toStdString();
        EXPECT_FALSE(ladder.contains(QString::fromLatin1(s.before)));
        EXPECT_TRUE(doc->IsModified());
    }
    EXPECT_EQ(frame->GetActiveDocument(), app->FindDocumentById(sbr.nID)) << "the subroutine is in front again";

    // Saving the chart writes the replaced ladders; nothing else of it changed.
    ASSERT_TRUE(ChartDoc()->DoFileSave());
    CSFCData saved;
    ASSERT_TRUE(saved.OpenFile(chart.strPath));
    CSFCData expected;
    ASSERT_TRUE(sfctest::BuildSampleChart(model, expected));
    EXPECT_EQ(saved.FindInProg(chart.strPath, QStringLiteral("X5"), false, true, false), 1);
    EXPECT_EQ(saved.FindInProg(chart.strPath, QStringLiteral("Y6"), false, true, false), 1);
    EXPECT_EQ(saved.GetSFCMap().GetCount(), expected.GetSFCMap().GetCount());
}

TEST_F(ThirdDaySearch, ProjectSearchesFindAndReplaceInTransitionsAndStepActions)
{
    SearchesSeeIntoTheChart();
}

using ThirdDaySearchPictures = quillettest::PicturesIn<ThirdDaySearch>;

TEST_P(ThirdDaySearchPictures, TheProjectSearchResultInAChart)
{
    SearchesSeeIntoTheChart();
}

INSTANTIATE_TEST_SUITE_P(Languages, ThirdDaySearchPictures, ::testing::Values(2052, 1033));

// Find in project over a ladder whose Y0 stands as contacts in series behind M2 and behind a
// comparison: each line names the contact as the ladder shows it (its kind and Y0), not by the
// load form "LD Y0" of its element; the comparison shows its sign and operands.
TEST_F(ThirdDaySearch, TheFindPageNamesAContactAsTheLadderShowsIt)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp main = Record(emFileLD, emPOUMain);
    Write(main, {"LD M2", "ANI Y0", "OUT Y1", "LD= D0 K1", "AND Y0", "OUT Y2", "END"});
    const auto find = [this, &main](const QString& what) {
        CErrorCenter::Instance()->ClearMessage(emPageFind);
        CScopedModalRunner runner([&what](QDialog& d) {
            auto* dlg = qobject_cast<CFindInProgDlg*>(&d);
            if (!dlg)
                return 0;
            qobject_cast<QLineEdit*>(dlg->Control(CFindInProgDlg::IDC_FIND_TEXT))->setText(what);
            qobject_cast<QRadioButton*>(dlg->Control(CFindInProgDlg::IDC_SCOPE_ALL))->setChecked(true);
            dlg->OnFind();
            return dlg->result();
        });
        frame->Router().Route(ID_EDIT_FIND_IN_PROJECT);
        QStringList lines;
        for (const tagErrorMessage& m : Page(emPageFind))
            if (m.strFilePath == main.strPath)
                lines << m.strText.section(QStringLiteral(": "), 1);
        return lines;
    };
    EXPECT_EQ(find(QStringLiteral("Y0")), (QStringList{QStringLiteral("常闭触点 Y0"), QStringLiteral("常开触点 Y0")}));
    EXPECT_EQ(find(QStringLiteral("D0")), QStringList{QStringLiteral("比较触点 = D0 K1")});
    EXPECT_EQ(find(QStringLiteral("Y2")), QStringList{QStringLiteral("OUT Y2")}) << "a coil by its instruction";
}
