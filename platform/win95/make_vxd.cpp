// Writes the master virtual device image vornakm.vxd: make_vxd OUTPUT
#include <cstdio>
#include <fstream>

#include "win95/vxd_image.h"

int main(int argc, char** argv) {
  // Takes exactly one argument, the output path; anything else exits with 2, kept apart from 1 for
  // a failed write.
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_vxd OUTPUT\n");
    return 2;
  }
  const std::string image = win95::MakeVxdImage("VORNAKM", win95::kMasterDeviceId);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(image.data(), std::streamsize(image.size()));
  out.close();
  // Tested after close so that an error in the final flush counts, as well as a failed open or
  // write.
  if (!out) {
    std::fprintf(stderr, "make_vxd: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
