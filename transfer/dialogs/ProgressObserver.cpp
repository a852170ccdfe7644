/*
 * Passes the engine's progress calls on to a CWorkerJob and puts the engine's questions and the
 * final summary into message boxes. Texts arrive as std::string and become QString here, with
 * paths decoded separately from messages. The one state kept between calls is m_dontAsk, which Ask
 * sets and then obeys for as long as the observer lives, so each run needs its own observer.
 */
#include "transfer/dialogs/ProgressObserver.h"

#include <QFile>
#include <QString>

#include "framework/Prompts.h"
#include "framework/WorkerJob.h"

CProgressObserver::CProgressObserver(CWorkerJob& job) : m_job(job) {}

void CProgressObserver::SetStage(const std::string& stage, uint32_t steps) {
    m_job.SetStage(QString::fromStdString(stage), steps);
}

void CProgressObserver::SetAction(const std::string& action) {
    // Called once per entry: a name the window would not show before the next one is not made.
    if (m_job.ActionDue()) m_job.SetAction(QString::fromStdString(action));
}

void CProgressObserver::StepIt() {
    m_job.StepIt();
}

varnex::TransferAnswer CProgressObserver::Ask(const varnex::TransferQuestion& question) {
    if (m_dontAsk) return varnex::TransferAnswer::Ok;  // the summary names the failure
    bool dontAsk = false;
    // The lambda writes `dontAsk` by reference while the job shows the box, so the tick can be
    // read once the answer is back.
    const int answer = m_job.Ask([&] {
        return AfxMessageBoxWithCheck(QuestionText(question), MB_OKCANCEL | MB_ICONINFORMATION,
                                      QString::fromUtf8(DONT_ASK_AGAIN), &dontAsk);
    });
    // Tested before the tick is stored: a ticked box counts only together with OK, and Cancel
    // leaves m_dontAsk as it was.
    if (answer == IDCANCEL) return varnex::TransferAnswer::Cancel;
    m_dontAsk = dontAsk;
    return varnex::TransferAnswer::Ok;
}

bool CProgressObserver::IsCancelled() {
    return m_job.IsCancelled();
}

void ShowTransferSummary(const QString& title, const varnex::TransferSummary& summary,
                         bool cancelled) {
    // Enough names for a box that still fits on the screen; the count says how many more.
    constexpr size_t kListedFailures = 15;
    QString text = title + QStringLiteral(": ") +
                   QString::fromStdString(varnex::CountsLine(summary)) + QLatin1Char('.');
    const std::string passedOver = varnex::PassedOverLine(summary);
    if (!passedOver.empty()) text += QLatin1Char('\n') + QString::fromStdString(passedOver);
    if (!summary.failures.empty()) {
        text += QStringLiteral("\n\nFailed:\n") +
                QString::fromStdString(varnex::FailureLines(summary, kListedFailures));
    }
    // Files passed over do not count as failures: a run that only skipped some keeps the
    // information icon.
    const bool failed = cancelled || !summary.failures.empty();
    AfxMessageBox(text, MB_OK | (failed ? MB_ICONEXCLAMATION : MB_ICONINFORMATION));
}

// The path is decoded as a file name because its bytes follow the disk's encoding, while message
// and reason are read as UTF-8. Empty parts leave no blank lines: without a path, the reason
// stands right under the message.
QString QuestionText(const varnex::TransferQuestion& question) {
    QString text = QString::fromStdString(question.message);
    if (!question.path.empty()) {
        text += QStringLiteral("\n\n") + QFile::decodeName(question.path.c_str());
    }
    if (!question.reason.empty())
        text += QLatin1Char('\n') + QString::fromStdString(question.reason);
    return text;
}
