// SPDX-License-Identifier: Apache-2.0
// The object of HINT_FOLDER_CHANGE: a folder or a printer entry was added,
// or a printer was deleted from its server. The view that receives it
// deletes it.
#pragma once

#include <string>

#include "platform/framework/Object.h"

class CFilterChangedHint : public CObject
{
public:
    enum { KIND_PRINTER = 0, KIND_FOLDER = 1 };
    enum { ACTION_ADDED = 1, ACTION_DELETED = 3 };
    enum { FLAG_SELECT = 0x80, FLAG_EDIT_LABEL = 0x100 };

    int nKind = 2;
    int nAction = 0;
    std::string sGroup;
    std::string sPrinter;
    int nFlags = 0;
};
