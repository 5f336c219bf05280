// Stand-ins for the parts of the café that are not built yet (see game/base/BoardLinks.h): nothing to
// load, nobody in the café, no screen. Each part's owner removes its functions from here when it
// defines them in its own source.
#include "game/base/BoardLinks.h"

// Screens.
QCDialog* CreateEscapeMenu(QCEngine*, const XmlNode&) { return nullptr; }
