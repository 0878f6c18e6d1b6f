// SPDX-License-Identifier: Apache-2.0
#include "ui/controls/Contrast.h"

#include <algorithm>
#include <cmath>

namespace contrast {

namespace {

// Measures how well one colour reads on another and finds a text colour that reaches a wanted
// ratio. Channel() undoes the sRGB curve, Luminance() weighs the three channels and Ratio()
// compares two results; Readable() then searches a blend towards black or white.
double Channel(double v)
{
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

QColor Blend(const QColor& from, const QColor& to, double t)
{
    auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()),
                  mix(from.blue(), to.blue()));
}

} // namespace

double Luminance(const QColor& c)
{
    const QColor rgb = c.toRgb();
    return 0.2126 * Channel(rgb.redF()) + 0.7152 * Channel(rgb.greenF()) +
           0.0722 * Channel(rgb.blueF());
}

double Ratio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // Adding 0.05 keeps the divisor above zero. White on black gives 1.05 / 0.05 = 21, and the
    // order of the arguments does not matter.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Readable(const QColor& fg, const QColor& bg, double nMin)
{
    const QColor from = fg.toRgb();
    if (Ratio(from, bg) >= nMin)
        return from;
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    const QColor to = Ratio(black, bg) >= Ratio(white, bg) ? black : white;
    // The ratio along the way first falls and then rises, so the steps
    // go from the far end back to the last one still reaching nMin.
    if (Ratio(to, bg) < nMin)
        return to;
    QColor best = to;
    // Step i is i/64 of the way to the far end, so the result is at most one step beyond the least
    // change needed. Step 0 is the starting colour, which has already failed.
    for (int i = 63; i >= 0; --i) {
        const QColor c = Blend(from, to, i / 64.0);
        if (Ratio(c, bg) < nMin)
            break;
        best = c;
    }
    return best;
}

QColor FirstReadable(std::initializer_list<QColor> candidates, const QColor& bg, double nMin)
{
    for (const QColor& c : candidates)
        if (c.isValid() && Ratio(c, bg) >= nMin)
            return c.toRgb();
    return candidates.size() == 0 ? QColor() : Readable(*candidates.begin(), bg, nMin);
}

} // namespace contrast
