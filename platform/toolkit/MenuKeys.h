// SPDX-License-Identifier: Apache-2.0
// Menu letters that skip greyed items.
#pragma once

class QMenu;

// When a menu's letter is shared by a greyed item and enabled ones, the
// letter chooses among the enabled items only: the one enabled item is
// run at once, several are stepped through. Letters that no greyed item
// shares keep their usual behaviour. Calling it again on the same menu
// changes nothing.
void SkipGreyedMnemonics(QMenu* pMenu);
