// What the visible forms show, as one line of text: the form's caption, then each named
// control that a person can see with what it shows. Used by the headless front-end and by
// tests.
#include <cstdio>
#include <map>

#include <Buttons.hpp>
#include <ComCtrls.hpp>
#include <ExtCtrls.hpp>
#include <StdCtrls.hpp>

#include "vcl/forms/display.h"
#include "vcl/forms/frontend.h"

namespace vcl {

namespace {

// Widths of panels when first shown: a width differing from it is worth showing (the
// quality bar), a fixed one is not.
std::map<const TControl*, int>& FirstWidths() {
  static std::map<const TControl*, int> widths;
  return widths;
}

std::string Quoted(const AnsiString& text, TFontCharset charset) {
  std::string out = "\"";
  for (char c : ToUtf8(text, charset)) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", u);
      out += buf;
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string ColorName(TColor color) {
  static const std::map<TColor, const char*> names = {
      {clBlack, "black"},   {clMaroon, "maroon"},   {clGreen, "green"}, {clOlive, "olive"},
      {clNavy, "navy"},     {clPurple, "purple"},   {clTeal, "teal"},   {clGray, "grey"},
      {clSilver, "silver"}, {clRed, "red"},         {clLime, "lime"},   {clYellow, "yellow"},
      {clBlue, "blue"},     {clFuchsia, "fuchsia"}, {clAqua, "aqua"},   {clWhite, "white"},
      {clBtnFace, "face"},  {clWindow, "window"}};
  auto it = names.find(color);
  if (it != names.end()) return it->second;
  uint32_t rgb = ColorToRGB(color);
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%06X", rgb);
  return buf;
}

// What one control shows; empty when it shows nothing of its own.
std::string ValueOf(TControl* c) {
  const TFontCharset cs = c->Font->Charset;
  if (auto* panel = dynamic_cast<TPanel*>(c)) {
    std::string v = ColorName(panel->Color);
    if (!panel->Caption.empty()) v.append(" ").append(Quoted(panel->Caption, cs));
    auto [it, fresh] = FirstWidths().emplace(c, panel->Width);
    if (!fresh && it->second != panel->Width) v.append(" w=").append(std::to_string(panel->Width));
    return v;
  }
  if (dynamic_cast<TLabel*>(c) || dynamic_cast<TStaticText*>(c)) return Quoted(c->Caption, cs);
  if (auto* radio = dynamic_cast<TRadioButton*>(c)) return radio->Checked ? "(*)" : "( )";
  if (auto* check = dynamic_cast<TCheckBox*>(c)) return check->Checked ? "[x]" : "[ ]";
  if (auto* edit = dynamic_cast<TEdit*>(c)) return Quoted(edit->Text, cs);
  if (dynamic_cast<TButton*>(c) || dynamic_cast<TSpeedButton*>(c))
    return std::string("[").append(ToUtf8(StripAccelerator(c->Caption), cs)).append("]");
  if (auto* bar = dynamic_cast<TProgressBar*>(c)) {
    std::string v = std::to_string(bar->Position.get()) + "/";
    if (bar->Min != 0) v.append(std::to_string(bar->Min.get())).append("..");
    return v + std::to_string(bar->Max.get());
  }
  return "";
}

void DescribeChildren(const TWinControl* parent, std::string& out) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (!c->Visible) continue;
    std::string value = c->Name.empty() ? "" : ValueOf(c);
    if (!value.empty()) {
      out.append(" ").append(c->Name).append("=").append(value);
      if (!c->EnabledChain()) out += "(off)";
    }
    if (auto* w = dynamic_cast<TWinControl*>(c)) DescribeChildren(w, out);
  }
}

void DescribeForm(const TForm* form, std::string& out) {
  out += ToUtf8(form->Caption, form->Font->Charset);
  if (form == Application->MainForm && Application->IsMinimized()) out += " (minimised)";
  out += " |";
  DescribeChildren(form, out);
  if (TWinControl* focus = form->ActiveControl.get(); focus && !focus->Name.empty())
    out.append(" focus=").append(focus->Name);
}

}  // namespace

void ForgetDescribed(const TControl* c) {
  FirstWidths().erase(c);
}

std::string DescribeScreen() {
  std::string out;
  if (!Application) return out;
  TForm* main = Application->MainForm;
  if (main && main->Visible) DescribeForm(main, out);
  for (TForm* form : Application->Forms()) {
    if (form == main || !form->Visible) continue;
    if (!out.empty()) out += " || ";
    DescribeForm(form, out);
  }
  return out;
}

}  // namespace vcl
