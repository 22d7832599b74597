// Colours and fonts of the visual components.
#ifndef VCL_GRAPHICS_HPP
#define VCL_GRAPHICS_HPP

#include <cstdint>

#include "Classes.hpp"
#include "System.hpp"

// 0x00BBGGRR for a plain colour; 0x800000nn for the system colour with index nn.
typedef int32_t TColor;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clBtnFace = static_cast<TColor>(0x8000000F);
inline constexpr TColor clWindow = static_cast<TColor>(0x80000005);
inline constexpr TColor clWindowText = static_cast<TColor>(0x80000008);
inline constexpr TColor clBtnText = static_cast<TColor>(0x80000012);

namespace vcl {
// The red, green and blue parts of a colour, system colours resolved as the standard
// Windows scheme has them.
uint32_t ColorToRGB(TColor color);
}  // namespace vcl

enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
// A set of TFontStyle bits: Font->Style = TFontStyles() << fsBold.
class TFontStyles {
 public:
  TFontStyles& operator<<(TFontStyle s) {
    bits_ |= s;
    return *this;
  }
  TFontStyles& operator>>(TFontStyle s) {
    bits_ &= ~s;
    return *this;
  }
  bool Contains(TFontStyle s) const { return (bits_ & s) != 0; }
  bool operator==(const TFontStyles& o) const { return bits_ == o.bits_; }

 private:
  int bits_ = 0;
};

typedef uint8_t TFontCharset;
inline constexpr TFontCharset ANSI_CHARSET = 0;
inline constexpr TFontCharset DEFAULT_CHARSET = 1;
inline constexpr TFontCharset EASTEUROPE_CHARSET = 238;

// A font. Size is in points, Height in pixels (negative: the character height without the
// internal leading, as the original keeps it); setting one sets the other at 96 dots per
// inch.
class TFont : public TPersistent {
 public:
  AnsiString Name = "MS Sans Serif";
  TColor Color = clWindowText;
  TFontStyles Style;
  TFontCharset Charset = DEFAULT_CHARSET;

  int GetSize() const { return size_; }
  void SetSize(int points) { size_ = points; }
  int GetHeight() const { return -(size_ * 96 + 36) / 72; }
  void SetHeight(int pixels) { size_ = ((pixels < 0 ? -pixels : pixels) * 72 + 48) / 96; }
  // The character height in pixels, as a front-end draws it.
  int Pixels() const { return -GetHeight(); }

  void Assign(const TFont& other) {
    Name = other.Name;
    Color = other.Color;
    Style = other.Style;
    Charset = other.Charset;
    size_ = other.size_;
  }

  // Font->Size = 10; Font->Height = -11;
  class SizeProperty {
   public:
    explicit SizeProperty(TFont* f) : f_(f) {}
    SizeProperty& operator=(int v) {
      f_->SetSize(v);
      return *this;
    }
    operator int() const { return f_->GetSize(); }

   private:
    TFont* f_;
  };
  class HeightProperty {
   public:
    explicit HeightProperty(TFont* f) : f_(f) {}
    HeightProperty& operator=(int v) {
      f_->SetHeight(v);
      return *this;
    }
    operator int() const { return f_->GetHeight(); }

   private:
    TFont* f_;
  };
  SizeProperty Size{this};
  HeightProperty Height{this};

 private:
  int size_ = 8;
};

// A picture of an image component. The stand-in keeps only its size.
class TPicture : public TPersistent {
 public:
  int Width = 0;
  int Height = 0;
};

#endif
