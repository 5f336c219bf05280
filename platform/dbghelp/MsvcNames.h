#pragma once
// Microsoft C++ decorated names (the names a linker map file of the original program holds) in
// readable form, as UnDecorateSymbolName gives them (MsvcNames.cpp lists the forms it reads).

#include <string>

namespace dbghelp {

// The readable declaration of a decorated name under UnDecorateSymbolName's flags; false when the
// name is not one of the forms read here.
bool UndecorateMsvcName(const char* decorated, unsigned flags, std::string& out);

} // namespace dbghelp
