// SPDX-License-Identifier: Apache-2.0
// Drawing a greyed picture the classic way: its shape in the highlight
// colour one pixel down and right, then in the shadow colour.
#pragma once

#include <QIcon>
#include <QPainter>
#include <QPalette>
#include <QRect>

void DrawEmbossedIcon(QPainter& p, const QRect& r, const QIcon& icon, const QPalette& pal);
