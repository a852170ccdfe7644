#include "transfer/dialogs/ProgressObserver.h"

#include <QFile>
#include <QString>

#include "framework/ProgressDlg.h"
#include "framework/Prompts.h"

CProgressObserver::CProgressObserver(CProgressDlg& dialog) : m_dialog(dialog) {}

void CProgressObserver::SetStage(const std::string& stage, uint32_t steps) {
    m_dialog.SetStage(QString::fromStdString(stage), steps);
    m_dialog.PumpMessages();
}

void CProgressObserver::SetAction(const std::string& action) {
    m_dialog.m_action = QString::fromStdString(action);
    m_dialog.PumpMessages();
}

void CProgressObserver::StepIt() {
    m_dialog.StepIt();
    m_dialog.PumpMessages();
}

varnex::TransferAnswer CProgressObserver::Ask(const varnex::TransferQuestion& question) {
    const int answer = AfxMessageBox(QuestionText(question), MB_OKCANCEL | MB_ICONINFORMATION);
    return answer == IDCANCEL ? varnex::TransferAnswer::Cancel : varnex::TransferAnswer::Ok;
}

void CProgressObserver::KeepAlive() {
    m_dialog.PumpMessages();  // throttled: cheap however often a wait calls it
}

bool CProgressObserver::IsCancelled() {
    return m_dialog.IsCancelled();
}

QString QuestionText(const varnex::TransferQuestion& question) {
    QString text = QString::fromStdString(question.message);
    if (!question.path.empty()) {
        text += QStringLiteral("\n\n") + QFile::decodeName(question.path.c_str());
    }
    if (!question.reason.empty())
        text += QLatin1Char('\n') + QString::fromStdString(question.reason);
    return text;
}
