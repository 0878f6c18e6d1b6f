/*
 * Passes the call to CGeneralOptions, keeping its header out of callers.
 */
#include "ui/OptionsSheet.h"

#include "dialogs/GeneralOptions.h"

bool RunOptionsSheet(QWidget* pOwner, BOOL& bErrorTrapping)
{
    return CGeneralOptions::RunSheet(pOwner, bErrorTrapping);
}
