// SPDX-License-Identifier: Apache-2.0
// Marks a text for translation in code without Qt: lupdate reads
// PRESSLET_TEXT_NOOP as QT_TRANSLATE_NOOP (translations/CMakeLists.txt), and
// the window shows the text through QCoreApplication::translate with the
// same context. The text itself is left as it is, so the terminal modes and
// everything stored keep the English words.
#pragma once

#define PRESSLET_TEXT_NOOP(context, text) text
