// What the visible forms show, as one line of text: the form's caption, then each named
// control that a person can see with what it shows. Used by the headless front-end and by
// tests.
#include <algorithm>
#include <cstdio>
#include <map>
#include <typeinfo>
#include <vector>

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

// `text` in double quotes, in UTF-8, with quotes, backslashes and control bytes escaped.
void AppendQuoted(std::string& out, const AnsiString& text, TFontCharset charset) {
  // Captions are mostly plain ASCII, which reads the same in UTF-8.
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  const std::string converted = ascii ? std::string() : ToUtf8(text, charset);
  out += '"';
  for (char c : ascii ? text : converted) {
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

// What the description shows of a class of control.
enum class Kind { Panel, Text, Radio, Check, Edit, Button, Progress, Nothing };

struct ClassOfControl {
  const std::type_info* type;
  Kind kind;
  bool holdsControls;  // a TWinControl
};

Kind KindByCasting(TControl* c) {
  if (dynamic_cast<TPanel*>(c)) return Kind::Panel;
  if (dynamic_cast<TLabel*>(c) || dynamic_cast<TStaticText*>(c)) return Kind::Text;
  if (dynamic_cast<TRadioButton*>(c)) return Kind::Radio;
  if (dynamic_cast<TCheckBox*>(c)) return Kind::Check;
  if (dynamic_cast<TEdit*>(c)) return Kind::Edit;
  if (dynamic_cast<TButton*>(c) || dynamic_cast<TSpeedButton*>(c)) return Kind::Button;
  if (dynamic_cast<TProgressBar*>(c)) return Kind::Progress;
  return Kind::Nothing;
}

// The class of a control, worked out once per class: the headless front-end describes the
// forms after every message, and casting each control every time cost more than the rest.
ClassOfControl ClassOf(TControl* c) {
  static std::vector<ClassOfControl> known;
  const std::type_info& type = typeid(*c);
  for (const ClassOfControl& k : known)
    if (k.type == &type) return k;
  known.push_back({&type, KindByCasting(c), dynamic_cast<TWinControl*>(c) != nullptr});
  return known.back();
}

// Appends what one control of `kind` shows; nothing when it shows nothing of its own.
void AppendValueOf(TControl* c, Kind kind, std::string& out) {
  const TFontCharset cs = c->Font->Charset;
  switch (kind) {
    case Kind::Panel: {
      auto* panel = static_cast<TPanel*>(c);
      out += ColorName(panel->Color);
      if (!panel->Caption.empty()) {
        out += ' ';
        AppendQuoted(out, panel->Caption, cs);
      }
      auto [it, fresh] = FirstWidths().emplace(c, panel->Width);
      if (!fresh && it->second != panel->Width)
        out.append(" w=").append(std::to_string(panel->Width));
      return;
    }
    case Kind::Text:
      return AppendQuoted(out, c->Caption, cs);
    case Kind::Radio:
      out += static_cast<TRadioButton*>(c)->Checked ? "(*)" : "( )";
      return;
    case Kind::Check:
      out += static_cast<TCheckBox*>(c)->Checked ? "[x]" : "[ ]";
      return;
    case Kind::Edit:
      return AppendQuoted(out, static_cast<TEdit*>(c)->Text, cs);
    case Kind::Button:
      out.append("[").append(ToUtf8(StripAccelerator(c->Caption), cs)).append("]");
      return;
    case Kind::Progress: {
      auto* bar = static_cast<TProgressBar*>(c);
      out.append(std::to_string(bar->Position.get())).append("/");
      if (bar->Min != 0) out.append(std::to_string(bar->Min.get())).append("..");
      out.append(std::to_string(bar->Max.get()));
      return;
    }
    case Kind::Nothing:
      return;
  }
}

// Where each part of the line begins and ends, when asked for.
struct Parts {
  std::vector<ShownPart>* list;
  std::string form;  // the name of the form described now
  void Add(const std::string& name, size_t begin, size_t end, bool head) const {
    if (list) list->push_back({head ? form : form + "\t" + name, begin, end, head});
  }
};

void DescribeChildren(const TWinControl* parent, std::string& out, const Parts& parts) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (!c->Visible) continue;
    const ClassOfControl type = ClassOf(c);
    if (!c->Name.empty()) {
      const size_t start = out.size();
      out.append(" ").append(c->Name).append("=");
      const size_t value = out.size();
      AppendValueOf(c, type.kind, out);
      if (out.size() == value) {
        out.resize(start);
      } else {
        if (!c->EnabledChain()) out += "(off)";
        parts.Add(c->Name, start, out.size(), false);
      }
    }
    if (type.holdsControls) DescribeChildren(static_cast<TWinControl*>(c), out, parts);
  }
}

void DescribeForm(const TForm* form, std::string& out, std::vector<ShownPart>* list) {
  const Parts parts{list, form->Name.empty() ? form->Caption.get() : form->Name};
  const size_t head = out.size();
  out += ToUtf8(form->Caption, form->Font->Charset);
  if (form == Application->MainForm && Application->IsMinimized()) out += " (minimised)";
  out += " |";
  parts.Add("", head, out.size(), true);
  DescribeChildren(form, out, parts);
  if (TWinControl* focus = form->ActiveControl.get(); focus && !focus->Name.empty()) {
    const size_t start = out.size();
    out.append(" focus=").append(focus->Name);
    parts.Add("focus", start, out.size(), false);
  }
}

}  // namespace

void ForgetDescribed(const TControl* c) {
  FirstWidths().erase(c);
}

std::string DescribeScreen(std::vector<ShownPart>* parts) {
  std::string out;
  out.reserve(512);  // a main window's line, without growing it step by step
  if (parts) parts->clear();
  if (!Application) return out;
  TForm* main = Application->MainForm;
  if (main && main->Visible) DescribeForm(main, out, parts);
  for (TForm* form : Application->Forms()) {
    if (form == main || !form->Visible) continue;
    if (!out.empty()) out += " || ";
    DescribeForm(form, out, parts);
  }
  return out;
}

}  // namespace vcl
