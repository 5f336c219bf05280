#pragma once
// The playback tools' two dialogs: Jump To Time (a time left to the end of the demo, typed) and
// Marker List (a named marker of the demo, double-clicked). Both only set the playback's
// fast-forward target; the replayed run itself is untouched.
//
// Rules kept here:
// - The templates are built in a 1024-byte zeroed block in the dialog manager's layout (items on
//   4-byte boundaries), "Tahoma" 8 points; texts become UTF-16 from the code page, at most 50
//   units with the terminator.
// - A typed time is pieces between ':' (each its leading decimal number, 0 without one), read as
//   hours, minutes and seconds from the right: "1:02:03" is 3723 s. The target lies one second
//   before that much time is left: demoLastUpdate − (total + 1) × 1000 / updateIntervalMs.
// - The text last confirmed is kept as "DemoJumpTime" (REG_SZ) under the application's key,
//   read and written directly (outside the demo's registry sync, so it works in playback).
// - The marker list shows only markers ahead of the playback, as "name (hh:mm:ss)" with the time
//   left from the marker to the end; a double-clicked marker already passed does nothing.
// - Main thread only: the dialogs run modally inside the window procedure.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Dovra {

class DovraAppBase;

constexpr size_t kDialogTemplateBytes = 1024;

// Rounds a position in the template block up to the next multiple of 4.
size_t AlignToDword(size_t position);

// Fill a zeroed block of kDialogTemplateBytes; the result is the bytes used.
size_t BuildMarkerListTemplate(uint8_t* block);
size_t BuildJumpToTimeTemplate(uint8_t* block);

// Seconds of a typed "h:m:s" text.
int ParseJumpTime(const std::string& text);

// The entry of a marker: its name and the time left from it to the end of the demo.
std::u16string MarkerEntryText(const std::string& name, int updatesLeft, int updateIntervalMs);

// The dialogs; the result is the dialog's, −1 when the template's block cannot be had.
int ShowDemoMarkerList(DovraAppBase& app);
int ShowDemoJumpToTime(DovraAppBase& app);

} // namespace Dovra
