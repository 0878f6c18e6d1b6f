// SPDX-License-Identifier: Apache-2.0
// A frame with no window: status texts are kept for whoever asks, dialogs
// have no owner. The terminal monitor and the tests use it.
#pragma once

#include "platform/framework/FrameWnd.h"

class CHeadlessFrame : public CFrameWnd
{
public:
    explicit CHeadlessFrame(bool bMain = true) : CFrameWnd(bMain) {}
};
