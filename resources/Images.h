// SPDX-License-Identifier: Apache-2.0
// The program's pictures: the printer and folder image list, the job images,
// the command images of the menus and toolbars, the splash picture and the
// small icons of the title strips. All are our own drawings, built into the
// program; state images are composed from a base drawing and corner badges,
// and render sharp at any size and scale.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <vector>

#include "platform/win32/Win32Types.h"

namespace images {

// ---- the printer and folder image list (tree and network views) ----
//
// Printers of this computer, 0 to 11: 0 plus 4 when paused or 8 in error,
// plus 1 when default, plus 2 when shared.
// Network printers, 12 to 23: 12 plus 6 when working offline, plus 2 when
// paused or 4 in error, plus 1 when default. 18 also stands for a printer
// that cannot be reached.
// Others: see the names below.
constexpr int kPrinterImageCount = 33;
enum : int {
    IMG_PRINTER_LOCAL = 0,
    IMG_PRINTER_NETWORK = 12,
    IMG_PRINTER_UNAVAILABLE = 18,
    IMG_PRINTER_LOCAL_UNAVAILABLE = 24,
    IMG_FOLDER = 25,
    IMG_ROOT = 26,
    IMG_SERVER = 27,
    IMG_NETWORK = 28,
    IMG_DOMAIN = 29,
    IMG_FOLDER_OPEN = 30,
    IMG_SERVER_UNAVAILABLE = 31,
    IMG_DOMAIN_UNAVAILABLE = 32,
};
// Image nIndex of the list; a null icon outside 0..32.
QIcon PrinterImage(int nIndex);
// Printer image nIndex (0..23) for a printer class, drawn as a stack of
// printers in the colours of its kind, and with the mark of its server's default printer (a star,
// apart from the per-user default's tick): top right on this computer's printers, bottom left on
// network ones, the corners their other badges leave free.
QIcon PrinterImage(int nIndex, bool bClass, bool bServerDefault);

// ---- the job images (job list) ----
constexpr int kJobImageCount = 4;
enum : int { IMG_JOB = 0, IMG_JOB_PAUSED = 1, IMG_JOB_ERROR = 2, IMG_JOB_PRINTING = 3 };
// A null icon outside 0..3.
QIcon JobImage(int nIndex);

// ---- command images ----
// The commands that have an image, in toolbar order.
const std::vector<UINT>& CommandImageIds();
// The desktop theme's icon for the command, with our own drawing when the
// theme has none; a null icon for a command without an image.
QIcon CommandImage(UINT nCommand);
// The theme name used for the command, empty when none.
QString CommandThemeName(UINT nCommand);
// The theme's icon of that name, or our drawing named sFallback (see
// NamedImage) when the theme has none.
QIcon ThemedIcon(const QString& sThemeName, const QString& sFallback);
// One of our drawings by its file name without extension ("printer_local",
// "folder", "gear", ...); a null icon for an unknown name.
QIcon NamedImage(const QString& sName);

// ---- single pictures ----
// Icons by resource number: 129 a printer, 134 the title strip's icon
// (the program's), 136 the close cross, 137 the close cross under the
// pointer. A null icon for any other number.
QIcon IconResource(UINT nId);
// The menu check mark.
QIcon CheckMarkImage();
// The splash picture, 587 by 288 logical pixels, drawn for the given
// device pixel ratio.
constexpr int kSplashWidth = 587;
constexpr int kSplashHeight = 288;
QPixmap SplashImage(qreal dDevicePixelRatio = 1.0);

} // namespace images
