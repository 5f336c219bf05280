#pragma once
// Decorated C++ symbol names, as the symbol lines of a map file (MapFileSymbols) hold them,
// turned into readable declarations for the crash report's stack lines, as UnDecorateSymbolName
// gives them (MsvcNames.cpp lists the forms it reads).

#include <string>

namespace dbghelp {

// The readable declaration of a decorated name under UnDecorateSymbolName's flags; false when the
// name is not one of the forms read here.
bool UndecorateMsvcName(const char* decorated, unsigned flags, std::string& out);

} // namespace dbghelp
