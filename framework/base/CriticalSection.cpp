#include "framework/base/CriticalSection.h"

// Everything is inline; this unit keeps the header compiled on its own.
