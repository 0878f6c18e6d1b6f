// SPDX-License-Identifier: Apache-2.0
// Text colours that stay readable on whatever palette the desktop gives:
// the contrast of two colours as a ratio of their relative luminances
// (1 for equal colours, 21 for black on white), and a text colour nudged
// until it reaches a ratio.
#pragma once

#include <QColor>
#include <initializer_list>

namespace contrast {

// Normal text needs 4.5:1; large or bold text (18 pt, or 14 pt bold) 3:1.
constexpr double kNormalText = 4.5;
constexpr double kLargeText = 3.0;

double Luminance(const QColor& c);
double Ratio(const QColor& a, const QColor& b);

// fg itself when it reads on bg at nMin; else fg moved the least way
// towards black or white (whichever reads better on bg) that reaches nMin,
// or all the way when none does.
QColor Readable(const QColor& fg, const QColor& bg, double nMin);

// The first of the candidates that reads on bg at nMin; when none does,
// the first nudged with Readable.
QColor FirstReadable(std::initializer_list<QColor> candidates, const QColor& bg, double nMin);

} // namespace contrast
