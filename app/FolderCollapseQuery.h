// SPDX-License-Identifier: Apache-2.0
// What the document asks the folder tree when it saves: whether a folder is
// shown collapsed. The tree view implements it; the document asks the first
// of its views that does.
#pragma once

#include <string>

class IFolderCollapseQuery
{
public:
    virtual ~IFolderCollapseQuery() = default;
    // True unless the tree shows an expanded item of that folder name.
    virtual bool IsFolderCollapsed(const std::string& sFolder) const = 0;
};
