#pragma once
// Shortening the paths in a text that does not fit its place, so that what the text says after a
// long path still shows ("/home/ana/.../Tovina/pref.dat, which is not there").
//
// Rules kept here:
// - A path begins with '/' at the start of the text or after a blank, a bracket or a quote; it
//   runs on over each next '/' (its folders' names may hold blanks) unless that '/' begins a path
//   itself or what lies between holds a comma, colon or semicolon before a blank, a bracket or a
//   line break.
// - A path is cut in its middle: its start is kept and its end, from its folder's last part on
//   ("/Tovina/pref.dat"), with "..." in the place of what was cut. The start keeps as much as
//   lets the text fit, whole folders' names while one is kept after the root, and ends with a
//   whole character: never between the halves of a character beyond the basic plane, before a
//   mark that joins the letter before it (an accent written apart, a kana voicing mark, the parts
//   of a Hangul syllable, a variation selector, a skin tone), beside a zero-width joiner or inside
//   a flag.
// - Only a text that does not fit is changed, the longest path first, each only as far as needed;
//   when every path cut down to its root does not let the text fit, the folder's last part goes
//   too and the file's name alone ends each path. A text that still does not fit is given as
//   shortened as it can be.

#include <functional>
#include <string>

// The text with its paths shortened until `fits` holds for it; the text itself when it fits.
std::u16string ShortenPathsToFit(const std::u16string& text,
                                 const std::function<bool(const std::u16string&)>& fits);
