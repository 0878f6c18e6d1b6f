// SPDX-License-Identifier: Apache-2.0
#include "ui/controls/NetImages.h"

#include "net/NetResource.h"
#include "resources/Images.h"

// Picks the picture for a tree index; the printer class alone becomes a network printer image.
QIcon NetImage(int index)
{
    if (index == CNetResource::kImagePrinterClass)
        return images::PrinterImage(images::IMG_PRINTER_NETWORK, true, false);
    return images::PrinterImage(index);
}
