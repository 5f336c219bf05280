#pragma once
// The table through which effect definitions find their functions by name: the game enters each
// of its effect functions under its name at start-up (and may enter one function under two
// names); timers and "call" messages look names up while effects load.
//
// Rules kept here:
// - A name is matched exactly (bytes, case-sensitive). A name the table lacks gives a null
//   function: a control without a function still fires but calls nothing, a "call" message
//   without one does nothing.
// - Every function takes one pointer and returns an int (ignored by the callers). What the
//   pointer is depends on who calls: a timer control hands an `EffectFrame*`, a "call" message
//   the `QCEffect*` itself. Each function is entered with the argument it is written for, and a
//   look-up asks for one kind: a name entered for the other kind is not found (and the miss is
//   logged), so a definition that names a function in the wrong place calls nothing instead of
//   handing it a pointer of the wrong type. Functions that ignore their argument are entered
//   as `EffectArg::Either`.
// - The table is filled before any effect loads and only read afterwards (loading threads read
//   it too); a mutex keeps a late registration safe all the same.

#include <string>

struct EffectFrame;
class QCEffect;

using EffectFunction = int (*)(void* argument);

enum class EffectArg {
    Frame,  // called by timer controls with an EffectFrame*
    Effect, // called by "call" messages with the QCEffect*
    Either, // ignores its argument
};

// Enters (or replaces) a function under a name.
void RegisterEffectFunction(const std::string& name, EffectFunction function, EffectArg argument);
// Empties the table.
void ClearEffectFunctions();
// The function of that name when it takes `argument`, else null.
EffectFunction FindEffectFunction(const std::string& name, EffectArg argument);
