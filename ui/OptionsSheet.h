// The "Presslet Options" sheet: one page with the error-information check
// box, no Apply button.
#pragma once

#include "platform/win32/Win32Types.h"

class QWidget;

// Shows the sheet modally with the check box set from bErrorTrapping; on
// OK stores the box's state there and returns true.
bool RunOptionsSheet(QWidget* pOwner, BOOL& bErrorTrapping);
