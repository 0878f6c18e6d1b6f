// The folder and printer commands of the tree and its context menu.
#include "ui/tree/WatchTreeView.h"

void CWatchTreeView::RegisterFolderCommands() {}

void CWatchTreeView::OnContextMenu(const QPoint&) {}
