// SPDX-License-Identifier: Apache-2.0
#include "ui/controls/NetImages.h"

#include "resources/Images.h"

QIcon NetImage(int index)
{
    return images::PrinterImage(index);
}
