// libzvbi's page cache as a peer receiver, fed the same packets as ours: every frame's
// packets (two fields of sixteen) go to vbi_decode, each page it reports received is read back
// through vbi_fetch_vt_page, and its subpages, rows 1 to 24, become a page file of our shape (24
// lines of 40 characters per subpage, UTF-8). Only the library's public API is used.
#ifndef BENCH_ZVBI_PEER_H
#define BENCH_ZVBI_PEER_H

#include <libzvbi.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace benchpeer {

class ZvbiCache {
 public:
  ZvbiCache() : vbi_(vbi_decoder_new()) {
    vbi_event_handler_register(vbi_, VBI_EVENT_TTX_PAGE, &ZvbiCache::OnPage, this);
  }
  ~ZvbiCache() { vbi_decoder_delete(vbi_); }
  ZvbiCache(const ZvbiCache&) = delete;
  ZvbiCache& operator=(const ZvbiCache&) = delete;

  // Called with each subpage received, as the page file of that subpage alone.
  std::function<void(int page, const std::string& text)> onPage;

  // One frame's packets, 42 bytes each. The library takes a frame at a time, 1/25 s
  // apart; other intervals make it assume that the channel changed.
  void Frame(const std::vector<const uint8_t*>& packets) {
    std::vector<vbi_sliced> lines(packets.size());
    for (size_t i = 0; i < packets.size(); ++i) {
      lines[i].id = VBI_SLICED_TELETEXT_B;
      lines[i].line = unsigned(i < 16 ? 7 + i : 320 + i - 16);
      std::copy(packets[i], packets[i] + 42, lines[i].data);
    }
    vbi_decode(vbi_, lines.data(), int(lines.size()), double(frames_++) / 25.0);
    for (const auto& [page, subpage] : received_) {
      seen_[page].insert(subpage);
      if (onPage) onPage(page, Subpage(page, subpage));
    }
    received_.clear();
  }

  // How many pages were received so far.
  size_t PagesSeen() const { return seen_.size(); }

  // The page files of every page seen, subpages in ascending order.
  std::map<int, std::string> Files() {
    std::map<int, std::string> files;
    for (const auto& [page, subpages] : seen_)
      for (int subpage : subpages) files[page] += Subpage(page, subpage);
    return files;
  }

 private:
  static void OnPage(vbi_event* event, void* self) {
    auto* cache = static_cast<ZvbiCache*>(self);
    cache->received_.push_back({event->ev.ttx_page.pgno, event->ev.ttx_page.subno});
  }

  std::string Subpage(int page, int subpage) {
    vbi_page shown;
    std::string text;
    if (!vbi_fetch_vt_page(vbi_, &shown, page, subpage, VBI_WST_LEVEL_1p5, 25, 0)) return text;
    for (int row = 1; row <= 24; ++row) {
      for (int column = 0; column < 40; ++column) {
        const unsigned c = shown.text[row * shown.columns + column].unicode;
        AppendUtf8(text, vbi_is_print(c) || vbi_is_gfx(c) ? c : ' ');
      }
      text += "\r\n";
    }
    vbi_unref_page(&shown);
    return text;
  }

  static void AppendUtf8(std::string& text, unsigned c) {
    if (c < 0x80) {
      text += char(c);
    } else if (c < 0x800) {
      text += char(0xC0 | c >> 6);
      text += char(0x80 | (c & 0x3F));
    } else {
      text += char(0xE0 | c >> 12);
      text += char(0x80 | (c >> 6 & 0x3F));
      text += char(0x80 | (c & 0x3F));
    }
  }

  vbi_decoder* vbi_;
  int64_t frames_ = 0;
  std::vector<std::pair<int, int>> received_;
  std::map<int, std::set<int>> seen_;
};

}  // namespace benchpeer

#endif
