/*
 * Parses a page file of text lines into one TtiPage; each line holds two capital letters, a comma
 * and arguments. Parser reads the lines in order, keeping a line number for messages, and stops at
 * the first error. Each PN line opens a new subpage, and SC, OL and FL lines fill the last one, so
 * they fail before any PN. A PS status carries into later subpages, and its national option bits
 * choose the character mapping for OL text when that line is read. LoadTti refuses anything but a
 * regular file of at most 1 MiB before reading it.
 */
#include "air/tti.h"

#include "air/charset.h"

#include <sys/stat.h>

#include <charconv>
#include <fstream>
#include <sstream>

namespace air {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr int kLastDisplayRow = 25;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The whole trimmed string must be a number; an empty string or trailing characters give nothing.
// from_chars accepts a leading minus, which is why callers reject negatives.
std::optional<int> Number(std::string_view s, int base) {
  s = Trim(s);
  int value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Row text as stored in the file to 40 seven-bit codes.
std::string DecodeRowText(std::string_view raw, int nationalOption) {
  std::string out;
  for (size_t i = 0; i < raw.size() && out.size() < 40;) {
    const auto b = uint8_t(raw[i]);
    if (b == kEsc && i + 1 < raw.size()) {
      const auto next = uint8_t(raw[i + 1]);
      // ESC followed by 0x40 to 0x5F gives a control code: ESC 'A' (0x41) gives 0x01. Any other
      // following byte is taken with its top bit cleared.
      out += char(next >= 0x40 && next <= 0x5F ? next - 0x40 : next & 0x7F);
      i += 2;
    } else if (b >= 0x80 && b <= 0x9F) {
      out += char(b - 0x80);
      ++i;
    } else if (auto u = DecodeUtf8(raw.substr(i))) {
      out += char(TeletextCode(u->c, nationalOption).value_or('?'));
      i += u->length;
    } else {
      out += char(b & 0x7F);
      ++i;
    }
  }
  out.resize(40, ' ');
  return out;
}

class Parser {
 public:
  explicit Parser(const std::string& name) : name_(name) {}

  // Lines split on '\n' lose a trailing '\r', so CRLF files parse. Blank lines still count for
  // line numbers.
  Result<TtiPage> Run(std::string_view text) {
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      ++lineNo_;
      start = end + 1;
      if (Trim(line).empty()) continue;
      if (!Line(line)) return Result<TtiPage>::Fail(error_);
    }
    if (page_.subpages.empty()) {
      // A line number of 0 makes the message refer to the whole file.
      lineNo_ = 0;
      return Fail("no page number (PN line)");
    }
    return page_;
  }

 private:
  // "name:line: what", or "name: what" for the file as a whole.
  std::string Message(const std::string& what) const {
    std::string message = name_;
    if (lineNo_) message.append(":").append(std::to_string(lineNo_));
    return message.append(": ").append(what);
  }
  Result<TtiPage> Fail(const std::string& what) { return Result<TtiPage>::Fail(Message(what)); }
  bool Error(const std::string& what) {
    error_ = Message(what);
    return false;
  }

  bool Line(std::string_view line) {
    // Well-formed lines with other commands are accepted and ignored.
    if (line.size() < 3 || line[2] != ',' || !isupper(uint8_t(line[0])) ||
        !isupper(uint8_t(line[1])))
      return Error("not a page file line (expected two letters and a comma)");
    const std::string_view command = line.substr(0, 2);
    const std::string_view args = line.substr(3);
    if (command == "PN") return PageNumber(args);
    if (command == "SC") return Subcode(args);
    if (command == "PS") return Status(args);
    if (command == "CT") return CycleTime(args);
    if (command == "OL") return OutputLine(args);
    if (command == "FL") return Links(args);
    if (command == "DE") page_.description = std::string(args);
    return true;
  }

  bool PageNumber(std::string_view args) {
    args = Trim(args);
    const auto value = Number(args, 16);
    if (!value || (args.size() != 3 && args.size() != 5))
      return Error("bad page number \"" + std::string(args) + "\" (expected mpp or mppss)");
    // The form mppss drops its two subpage digits: "10001" is 0x10001 >> 8 = 0x100.
    const int page = args.size() == 5 ? *value >> 8 : *value;
    if (page < 0x100 || page > 0x8FF)
      return Error("page number " + std::string(args.substr(0, 3)) + " out of 100 to 8FF");
    // A repeated PN with the same page number adds another subpage.
    if (!page_.subpages.empty() && page != page_.number)
      return Error("a second page number in one file");
    page_.number = page;
    TtiSubpage sub;
    sub.status = status_;
    page_.subpages.push_back(std::move(sub));
    return true;
  }

  TtiSubpage* Current(const char* command) {
    if (page_.subpages.empty()) {
      Error(std::string(command) + " before the first PN line");
      return nullptr;
    }
    return &page_.subpages.back();
  }

  bool Subcode(std::string_view args) {
    TtiSubpage* sub = Current("SC");
    if (!sub) return false;
    const auto value = Number(args, 16);
    if (!value || *value > 0x3F7F) return Error("bad subcode \"" + std::string(args) + "\"");
    sub->subcode = *value;
    return true;
  }

  bool Status(std::string_view args) {
    const auto value = Number(args, 16);
    if (!value || *value > 0xFFFF) return Error("bad page status \"" + std::string(args) + "\"");
    status_ = uint16_t(*value);
    // Rows decoded before this line keep the national option they were decoded with.
    if (!page_.subpages.empty()) page_.subpages.back().status = status_;
    return true;
  }

  bool CycleTime(std::string_view args) {
    const size_t comma = args.find(',');
    const auto seconds = Number(args.substr(0, comma), 10);
    const std::string_view kind =
        comma == std::string_view::npos ? "T" : Trim(args.substr(comma + 1));
    if (!seconds || *seconds < 0 || (kind != "T" && kind != "C"))
      return Error("bad cycle time \"" + std::string(args) + "\" (expected n,T or n,C)");
    page_.cycleSeconds = *seconds;
    page_.cycleTimed = kind == "T";
    return true;
  }

  bool OutputLine(std::string_view args) {
    TtiSubpage* sub = Current("OL");
    if (!sub) return false;
    const size_t comma = args.find(',');
    const auto row = Number(args.substr(0, comma), 10);
    // A row needs a comma after it: "OL,5" fails, as does a negative row.
    if (!row || comma == std::string_view::npos || *row < 0 || *row > 31)
      return Error("bad row number in \"OL," + std::string(args.substr(0, 8)) + "\"");
    // Rows 26 to 31 carry coded enhancement data, which this service does not send.
    if (*row > kLastDisplayRow) return true;
    // Everything after the first comma is row text, untrimmed, so commas and spaces in the text
    // are kept.
    sub->rows[*row] = DecodeRowText(args.substr(comma + 1), NationalOptionOf(sub->status));
    return true;
  }

  bool Links(std::string_view args) {
    TtiSubpage* sub = Current("FL");
    if (!sub) return false;
    std::array<int, 6> links{};
    size_t n = 0;
    // Reads at most six fields, and text after the sixth is not read. With fewer, the loop ends
    // early: in "100,101", start passes the end after two fields, so n is 2 and the line fails.
    for (size_t start = 0; start <= args.size() && n < links.size(); ++n) {
      size_t comma = args.find(',', start);
      if (comma == std::string_view::npos) comma = args.size();
      const auto value = Number(args.substr(start, comma - start), 16);
      if (!value || *value > 0x8FF) return Error("bad link \"" + std::string(args) + "\"");
      // Any value below 0x100, such as 0, is stored as 0x8FF.
      links[n] = *value < 0x100 ? 0x8FF : *value;  // 0: no link
      start = comma + 1;
    }
    if (n != links.size()) return Error("expected six links in \"" + std::string(args) + "\"");
    sub->links = links;
    return true;
  }

  // Only a reference, so the Parser must not outlive the name it was given; ParseTti uses it
  // within one expression.
  const std::string& name_;
  TtiPage page_;
  uint16_t status_ = kStatusTransmit;
  int lineNo_ = 0;
  std::string error_;
};

}  // namespace

int NationalOptionOf(uint16_t status) {
  // The three bits are reversed: status 0x0280 has bits 7 and 9 set, giving 4 | 1 = 5.
  return (status >> 7 & 1) << 2 | (status >> 8 & 1) << 1 | (status >> 9 & 1);
}

Result<TtiPage> ParseTti(std::string_view text, const std::string& name) {
  return Parser(name).Run(text);
}

Result<TtiPage> LoadTti(const std::string& path) {
  // A page file is some kilobytes.
  struct stat info;
  // If stat fails, the open below is left to report the error.
  if (::stat(path.c_str(), &info) == 0 && (!S_ISREG(info.st_mode) || info.st_size > (1 << 20)))
    return Result<TtiPage>::Fail(path + ": not a page file (" +
                                 (S_ISREG(info.st_mode) ? std::to_string(info.st_size) + " bytes"
                                                        : std::string("not a regular file")) +
                                 ")");
  std::ifstream in(path, std::ios::binary);
  if (!in) return Result<TtiPage>::Fail(path + ": cannot open the page file");
  std::ostringstream content;
  content << in.rdbuf();
  return ParseTti(content.str(), path);
}

}  // namespace air
