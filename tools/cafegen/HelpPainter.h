#pragma once
// The pictures of the help pages, one per page, each showing what its page explains: a guest with
// the order in a bubble and the pointer on the guest ("serve"), the workers' products on their
// plates beside the coffee ("products"), a soiled table with the wash stand's bucket ("clean"),
// and the bonus row with three coins side by side ("chain").

#include <string>

#include "tools/cafegen/Canvas.h"

// False for an unknown kind.
bool PaintHelpPicture(Canvas& canvas, const std::string& kind);
