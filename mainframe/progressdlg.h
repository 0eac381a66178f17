#pragma once
// The transfer of a project's download files between its folder and the controller, file by
// file: the plan of which files go with which transfer code, the percent from the library's
// progress and completion messages, and the modal dialog that follows them.
#include "platform/core/messages.h"
#include <QDialog>
#include <QString>
#include <QVector>

struct tagGCMInfo;
class QLabel;
class QProgressBar;
class QGroupBox;

// What the project's model says about a transfer.
struct tagTransferTraits {
    bool needSolidity = false;   // the controller stores a download only when told to solidify
    bool dataBlockPair = false;  // the model keeps "DatBlock.DB" beside the data block
};

class CTransferPlan {
public:
    struct tagFile {
        QString path;      // the file sent or received
        QString masked;    // download: the masked file of "\Release" that path is unmasked from
        int code = 0;
    };
    // code 93 download, 99 upload; solidify 0 yes, 1 no, otherwise from the traits.
    CTransferPlan(int code, bool program, bool gvt, bool sysBlock, bool dataBlock, int solidify, const QString& base,
                  bool onlineModify, const tagGCMInfo* info, const tagTransferTraits& traits, bool legacySysBlock);

    bool IsDownload() const { return m_nCode == 93; }
    bool IsValidCode() const { return m_nCode == 93 || m_nCode == 99; }
    // The files in the order they are queued.
    const QVector<tagFile>& Files() const { return m_files; }
    int FileTotal() const { return int(m_files.size()); }
    bool Solidify() const { return m_bSolidify; }
    // The percent after a progress message; -1 when the message changes nothing.
    int OnProgress(WPARAM block, LPARAM blocks) const;
    // Counts a completion; true when every file has reported. percent: the bar after it.
    bool OnFileDone(WPARAM result, int& percent);
    bool AllSucceeded() const { return m_bAllSucceeded; }
    int FilesDone() const { return m_nDone; }
    // The transfer codes of the files, in queue order.
    QVector<int> Codes() const;
    // The parts (program, global variable table, system block, data block) of which a file
    // reported success, by their names in the download dialog.
    QStringList TakenParts() const;
    // What the command sends the controller once the download went through (the upload
    // permission chosen, by its text): named when whether it went through is not known, as it
    // was then not sent.
    void SetSentAfter(const QString& what) { m_strSentAfter = what; }
    const QString& SentAfter() const { return m_strSentAfter; }

private:
    int m_nCode;
    QString m_strSentAfter;
    bool m_bSolidify = false;
    bool m_bAllSucceeded = true;
    int m_nDone = 0;
    QVector<tagFile> m_files;
    QVector<bool> m_taken;  // of each file that reported: it succeeded
    QVector<quint32> m_sizes;  // upload: bytes of each part as the controller reported them
};

class CProgressDlg : public QDialog, public CMsgWnd {
    Q_OBJECT
public:
    CProgressDlg(const CTransferPlan& plan, QWidget* parent = nullptr);
    ~CProgressDlg() override;

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Set once every queued file reported and they all succeeded.
    bool AllSucceeded() const { return m_bFinished && m_plan.AllSucceeded() && !m_bCancelled && !m_bFailed; }
    int Percent() const;
    const CTransferPlan& Plan() const { return m_plan; }
    // Gives up waiting: the transfers still queued stop at their next block (their window is
    // gone), the dialog ends with IDCANCEL.
    void reject() override;
    // What the controller holds after a download that ended: what it held before (nothing of
    // the download took effect), part of the download (a controller that takes each file as
    // it arrives), all of it, or not known (it did not answer whether it applied the download).
    enum EnumHolds { emHoldsBefore, emHoldsPart, emHoldsAll, emHoldsUnknown };
    EnumHolds Holds() const { return m_holds; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Queue();
    void Finish();
    // After a download that did not go through: what the controller holds, its set dropped, and
    // the sentence that says it.
    QString SettleBrokenDownload(bool unknown);
    void SetPercent(int percent);
    CTransferPlan m_plan;
    QGroupBox* m_group;
    QProgressBar* m_bar;
    QLabel* m_text;
    bool m_bQueued = false;
    bool m_bCancelled = false;
    bool m_bFinished = false;
    bool m_bFailed = false;
    long m_nFailure = 1;  // the answer of the first file that failed
    int m_nFailedFile = -1;  // its place in the plan
    bool m_bStarted = false;  // a block went over: the link was there when the transfer began
    EnumHolds m_holds = emHoldsBefore;
};
