// SPDX-License-Identifier: Apache-2.0
// Command numbers with their run and update handlers. A target answers a
// command when it has a handler for its number; the router (CFrameWnd) asks
// the active view, the document, the frame and the application in turn.
#pragma once

#include <functional>
#include <map>

#include "platform/win32/Win32Types.h"

// The state of one menu or toolbar item while its update handler runs. It
// starts from the item's current state, so a handler that does not touch the
// check mark leaves it as it was.
class CCmdUI
{
public:
    explicit CCmdUI(UINT nID = 0, BOOL bEnabled = FALSE, int nCheck = 0)
        : m_nID(nID), m_bEnabled(bEnabled), m_nCheck(nCheck)
    {
    }
    virtual ~CCmdUI() = default;

    virtual void Enable(BOOL bOn = TRUE) { m_bEnabled = bOn ? TRUE : FALSE; }
    virtual void SetCheck(int nCheck = 1) { m_nCheck = nCheck; }

    UINT m_nID;
    BOOL m_bEnabled;
    int m_nCheck;
};

class CCmdTarget
{
public:
    using RunHandler = std::function<void()>;
    using UpdateHandler = std::function<void(CCmdUI*)>;

    CCmdTarget() = default;
    virtual ~CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // With pCmdUI null: run the command. Otherwise: update pCmdUI. TRUE when
    // this target handles the number. A command with a run handler and no
    // update handler is enabled.
    virtual BOOL OnCmdMsg(UINT nID, CCmdUI* pCmdUI);

    // Whether this target has a run or an update handler for the number.
    bool HasCommand(UINT nID) const { return m_cmdMap.count(nID) != 0; }

protected:
    // Either handler may be empty.
    void OnCommand(UINT nID, RunHandler run, UpdateHandler update = {});

private:
    struct Entry {
        RunHandler run;
        UpdateHandler update;
    };
    std::map<UINT, Entry> m_cmdMap;
};
