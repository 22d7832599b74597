// Scripted input: what a person does with a program's windows, written on the command
// line (--do "click sbTuner; type edFreq 631,25; key enter; wait 500; close"). Each step
// runs from the message loop as user input, so a step that opens a modal window leaves
// the following steps to that window's loop. A step whose control is hidden, disabled or
// behind another window waits for it (for a while) as a person would.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <Controls.hpp>

namespace vcl {

struct ScriptStep {
  enum Kind { Click, Type, Key, Wait, Close };
  Kind kind;
  std::string source;  // the step as written
  std::string name;    // Click, Type: the control's name
  std::string text;    // Type: the text
  WORD key = 0;        // Key
  TShiftState shift;   // Key
  int64_t ms = 0;      // Wait: emulated milliseconds
};

// Steps separated by ';':
//   click NAME        a pointer click on the control named NAME
//   type NAME TEXT    replaces the text of an edit or combo box, a key per character
//   key [shift+|ctrl+|alt+]KEY   a key (left, right, up, down, enter, tab, escape, space,
//                     backspace, delete, home, end, a letter or a digit) to the focused
//                     control, through the form's key preview
//   wait MS           lets MS milliseconds of the machine's time pass
//   close             closes the main form, with its close question
// False, with `error` saying what is wrong, for an unknown action or a bad argument.
bool ParseScript(const std::string& text, std::vector<ScriptStep>& steps, std::string& error);

// The steps --do gave; empty when none.
std::vector<ScriptStep>& CommandLineScript();

// Checks that every named control exists on a form of the application (and that typing
// goes to an edit or combo box) and queues the first step; false with `error` otherwise.
bool StartScript(const std::vector<ScriptStep>& steps, std::string& error);

// A step whose control never became reachable ended the script; the application was
// told to end. ScriptError says which step.
bool ScriptFailed();
const std::string& ScriptError();

}  // namespace vcl
