// Debian's Chromium without a screen, for tests of the pages the capture program writes
// for browsers: a screenshot as pixels, or the document as the browser built it. Each
// call is a fresh browser with a profile of its own, kept off the network.
#ifndef CAPTURE_TESTS_HEADLESS_BROWSER_H
#define CAPTURE_TESTS_HEADLESS_BROWSER_H

#include <png.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"

namespace capturetest {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct Screenshot {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;  // row by row
  Rgb At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {1, 2, 3};
    return pixels[static_cast<size_t>(y) * width + x];
  }
};

class HeadlessBrowser {
 public:
  // `workDir` holds the profiles and what the browser says.
  explicit HeadlessBrowser(std::string workDir) : dir_(std::move(workDir)) {}

  // Why the browser cannot run here, or "" when it can (it is looked for on PATH).
  static std::string Missing() {
    for (const char* folder : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
      if (std::filesystem::exists(std::string(folder) + "chromium")) return "";
    return "chromium is not installed (Debian package chromium)";
  }

  // The page at `url` drawn in a window of the given size; empty when it failed (Said()
  // tells why). Animations are held still, as a user who asks for less motion sees them.
  Screenshot Shoot(const std::string& url, int width, int height) {
    const std::string png = dir_ + "/shot" + std::to_string(runs_ + 1) + ".png";
    Run({"--screenshot=" + png,
         "--window-size=" + std::to_string(width) + "," + std::to_string(height),
         "--force-device-scale-factor=1", "--hide-scrollbars", "--force-prefers-reduced-motion",
         url});
    return ReadPng(png);
  }

  // The document at `url` after the browser loaded it, serialised.
  std::string Dom(const std::string& url) {
    return Run({"--dump-dom", url}) == 0 ? FileContents(out_) : "";
  }

  // What the browser said on its error output in the last call, at most its last lines.
  std::string Said() const {
    const std::string said = FileContents(err_);
    return said.size() > 2000 ? said.substr(said.size() - 2000) : said;
  }

 private:
  int Run(const std::vector<std::string>& args) {
    ++runs_;
    out_ = dir_ + "/out" + std::to_string(runs_) + ".txt";
    err_ = dir_ + "/err" + std::to_string(runs_) + ".txt";
    // Without the networking switches the browser reaches out at start and, on a closed
    // network, waits for the answers.
    std::vector<std::string> all = {"/usr/bin/timeout",
                                    "120",
                                    "chromium",
                                    "--headless",
                                    "--no-sandbox",
                                    "--disable-gpu",
                                    "--disable-quic",
                                    "--no-first-run",
                                    "--disable-background-networking",
                                    "--disable-component-update",
                                    "--disable-sync",
                                    "--disable-extensions",
                                    "--user-data-dir=" + dir_ + "/profile" + std::to_string(runs_)};
    all.insert(all.end(), args.begin(), args.end());
    // The document goes to standard output, the browser's complaints apart.
    rusage usage{};
    return WaitForChild(StartChild(all, out_, err_), usage);
  }

  static Screenshot ReadPng(const std::string& file) {
    Screenshot shot;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return shot;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return shot;
    shot.width = static_cast<int>(image.width);
    shot.height = static_cast<int>(image.height);
    shot.pixels.resize(bytes.size() / 3);
    for (size_t i = 0; i < shot.pixels.size(); ++i)
      shot.pixels[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
    return shot;
  }

  std::string dir_;
  std::string out_;
  std::string err_;
  int runs_ = 0;
};

}  // namespace capturetest

#endif
