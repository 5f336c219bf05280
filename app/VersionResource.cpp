// The executable's version resource: read back at start-up through "version.dll" (the product
// version the application object starts with).
#include "platform/win32/Module.h"

TOVINA_PRODUCT_VERSION("1.0");
TOVINA_VERSION_RESOURCE("\\StringFileInfo\\040904B0\\CompanyName", "Qeldar Games");
TOVINA_VERSION_RESOURCE("\\StringFileInfo\\040904B0\\ProductName", "Tovina Cafe");
