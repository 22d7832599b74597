// Choosing how the forms are shown (headless, or in windows on the X display), and what
// tests and scripts read back from what is shown.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <Forms.hpp>

namespace vcl {

// What a headless line holds: everything the visible forms show (the detailed line, for
// scripts and tests), or only what changed since the line before (for a person, and for a
// log that runs for days).
enum class HeadlessLines { Detailed, Changes };

// Headless: no display. One line on `out` each time what a person would see changes, and
// each message box with its answer. With `minLineInterval` (machine microseconds) lines
// come at most that often: a change within the interval shows at its end, with what else
// changed meanwhile, or when a message box comes up. Lines the program sends its debugger (its
// warnings) show at once.
void UseHeadless(std::ostream& out, int64_t minLineInterval = 0,
                 HeadlessLines lines = HeadlessLines::Detailed);

// Real windows on the X display; false (and nothing changes) when there is no display or
// the build has no window toolkit. Real windows need the machine's real clock.
bool UseWindows();

// Who answers message boxes when no person does: called with the box's text, caption and
// type, returns IDOK, IDCANCEL, ... An empty function restores the automatic answers.
using MessageBoxHandler =
    std::function<int(const AnsiString& text, const AnsiString& caption, UINT flags)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

// A part of the line: a form's caption (`head`, keyed by the form's name) or what one of
// its controls shows (keyed by the form's name, a tab and the control's), at [begin, end)
// of the line.
struct ShownPart {
  std::string key;
  size_t begin, end;
  bool head;
};

// What the visible forms show now, in the headless line format (without the time stamp):
//   Caption | name=value name=value ... || Dialog caption | ...
// With `parts`, also where each part of it lies.
std::string DescribeScreen(std::vector<ShownPart>* parts = nullptr);

// With real windows: the pixels (RGB, row by row) of a shown form's client area.
bool ReadWindowPixels(TForm* form, std::vector<uint8_t>& rgb, int& width, int& height);

}  // namespace vcl
