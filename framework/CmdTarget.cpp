/*
 * Keeps two lists of id ranges, one for commands and one for updates, and answers OnCmdMsg from
 * them. Each list is searched in the order of registration, so the first matching range wins.
 */
#include "framework/CmdTarget.h"

#include "framework/WaitCursor.h"

bool CCmdTarget::OnCmdMsg(int id, CmdMsg msg, CCmdUI* ui) {
    if (msg == CmdMsg::Update) {
        for (const UpdateEntry& entry : m_updates) {
            if (id >= entry.first && id <= entry.last) {
                entry.handler(ui);
                return true;
            }
        }
        return false;
    }
    for (const CommandEntry& entry : m_commands) {
        if (id >= entry.first && id <= entry.last) {
            // A probe gets the same answer as an execution, without running the handler.
            if (msg == CmdMsg::Execute) entry.handler(id);
            return true;
        }
    }
    return false;
}

void CCmdTarget::BeginWaitCursor() {
    AfxDoWaitCursor(1);
}

void CCmdTarget::EndWaitCursor() {
    AfxDoWaitCursor(-1);
}

void CCmdTarget::RestoreWaitCursor() {
    AfxDoWaitCursor(0);
}

void CCmdTarget::OnCommand(int id, Handler handler) {
    // A single id is stored as a range of one; the wrapper drops the id the handler does not take.
    m_commands.push_back({id, id, [handler = std::move(handler)](int) { handler(); }});
}

void CCmdTarget::OnCommandRange(int first, int last, RangeHandler handler) {
    m_commands.push_back({first, last, std::move(handler)});
}

void CCmdTarget::OnUpdateCommand(int id, UpdateHandler handler) {
    m_updates.push_back({id, id, std::move(handler)});
}

void CCmdTarget::OnUpdateCommandRange(int first, int last, UpdateHandler handler) {
    m_updates.push_back({first, last, std::move(handler)});
}
