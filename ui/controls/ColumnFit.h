// SPDX-License-Identifier: Apache-2.0
// Column widths that fit the font in use, and texts cut to fit a cell.
//
// The stored default widths of the lists were chosen for a smaller font.
// A view shows, in place of a stored width equal to its default, a width
// fitted to its heading and typical values in the font in use; and stores
// the fitted width back as the default, so that a width the user never set
// is fitted again, to whatever font there is, at the next start.
#pragma once

#include <QFontMetrics>
#include <QString>

namespace columnfit {

// The fitted default: the stored default, widened to need; a column hidden
// by a zero default stays hidden.
inline int Fitted(int nDefault, int nNeed)
{
    return nDefault <= 0 ? 0 : (nNeed > nDefault ? nNeed : nDefault);
}

// The width to show for a stored one.
inline int Shown(int nStored, int nDefault, int nFitted)
{
    return nStored == nDefault ? nFitted : nStored;
}

// The width to store for one shown.
inline int Stored(int nShown, int nDefault, int nFitted)
{
    return nShown == nFitted ? nDefault : nShown;
}

// A printer name cut to nWidth pixels. "\\server\queue" keeps its queue
// name whole while that fits and cuts the server part; a name without a
// server part, or whose queue name alone is too wide, loses its middle.
// A name that fits comes back as it is.
QString ElidePrinterName(const QString& sName, const QFontMetrics& fm, int nWidth);

} // namespace columnfit
