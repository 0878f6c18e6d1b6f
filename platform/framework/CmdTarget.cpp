// SPDX-License-Identifier: Apache-2.0
#include "platform/framework/CmdTarget.h"

#include <utility>

// Maps command numbers to handlers; OnCmdMsg looks a number up and runs or updates it, and a
// second OnCommand for a number replaces both handlers.
void CCmdTarget::OnCommand(UINT nID, RunHandler run, UpdateHandler update)
{
    Entry& e = m_cmdMap[nID];
    e.run = std::move(run);
    e.update = std::move(update);
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, CCmdUI* pCmdUI)
{
    auto it = m_cmdMap.find(nID);
    if (it == m_cmdMap.end())
        return FALSE;
    // Copy the handler: running a command may replace this target's map.
    Entry e = it->second;
    if (pCmdUI == nullptr) {
        if (!e.run)
            return FALSE;
        e.run();
        return TRUE;
    }
    if (e.update) {
        e.update(pCmdUI);
        return TRUE;
    }
    if (e.run) {
        pCmdUI->Enable(TRUE);
        return TRUE;
    }
    // An entry with two empty handlers counts as unhandled here, though HasCommand reports it.
    return FALSE;
}
