// Which parts a profile names and the loading of their libraries. The libraries lie beside
// this one (libemupc.so); each is loaded once and stays loaded for the life of the
// process, as the machine may boot again.
#include "pc/parts.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "pc/ini_file.h"

namespace pc {
namespace {

// What in a profile brings a part with it ("Windows=NT", or a section name), and the
// part's library.
struct Offer {
  std::string what;
  std::string library;  // a name beside this library, or a path
};

std::mutex g_mu;
// Never destroyed: a machine may shut down from another library's exit handler.
std::vector<Offer>& Offers() {
  static auto* offers = new std::vector<Offer>{
      {"Windows=NT", "ntoskrnl"}, {"Windows=95", "vmm95"}, {"Card", "card"}, {"Air", "air"}};
  return *offers;
}
std::map<std::string, void*>& Loaded() {
  static auto* loaded = new std::map<std::string, void*>;
  return *loaded;
}

std::string FolderOfThisLibrary() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&FolderOfThisLibrary), &info) || !info.dli_fname) return ".";
  return std::filesystem::path(info.dli_fname).parent_path().string();
}

std::string LibraryPath(const std::string& library) {
  if (library.find('/') != std::string::npos) return library;
  return FolderOfThisLibrary() + "/lib" + library + ".so";
}

// The library, loaded once; nullptr when it cannot be.
void* Open(const std::string& library) {
  const std::string path = LibraryPath(library);
  std::lock_guard<std::mutex> guard(g_mu);
  void*& loaded = Loaded()[path];
  if (!loaded) loaded = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  return loaded;
}

// The part's description from its library's entry point.
PartDescription Describe(const Profile& profile, int line, const std::string& library) {
  const std::string path = LibraryPath(library);
  void* handle = Open(library);
  if (!handle) {
    const char* why = dlerror();
    profile.Fail(line, "the machine's part " + path + " cannot be loaded: " + (why ? why : "?"));
  }
  auto entry = reinterpret_cast<PcPartEntry>(dlsym(handle, PC_PART_ENTRY_SYMBOL));
  if (!entry) profile.Fail(line, path + " is not a part of the machine: it has no entry point");
  PartDescription part;
  entry(&part);
  return part;
}

}  // namespace

std::vector<PartDescription> LoadParts(const Profile& profile) {
  std::vector<Offer> offers;
  {
    std::lock_guard<std::mutex> guard(g_mu);
    offers = Offers();
  }
  const std::string windows = profile.windows() == WindowsFamily::NT ? "Windows=NT" : "Windows=95";
  std::vector<PartDescription> parts;
  for (const Offer& offer : offers) {
    if (offer.what == windows) {
      parts.push_back(Describe(profile, profile.LineOf("Machine", "Windows"), offer.library));
      continue;
    }
    const std::vector<const IniSection*> sections = profile.SectionsNamed(offer.what);
    if (!sections.empty())
      parts.push_back(Describe(profile, sections.front()->line, offer.library));
  }
  return parts;
}

std::string PartElsewhere(const std::string& section, const std::string& key) {
  std::vector<Offer> offers;
  {
    std::lock_guard<std::mutex> guard(g_mu);
    offers = Offers();
  }
  for (const Offer& offer : offers) {
    void* handle = Open(offer.library);
    auto entry =
        handle ? reinterpret_cast<PcPartEntry>(dlsym(handle, PC_PART_ENTRY_SYMBOL)) : nullptr;
    if (!entry) continue;
    PartDescription part;
    entry(&part);
    for (const ProfileSection& s : part.sections)
      if (key.empty() && EqualNoCase(s.name, section)) return part.name;
    for (const ProfileKey& k : part.keys)
      if (!key.empty() && EqualNoCase(k.section, section) && EqualNoCase(k.key, key))
        return part.name;
  }
  return "";
}

namespace testing {

void OfferPart(const std::string& what, const std::string& library_path) {
  std::lock_guard<std::mutex> guard(g_mu);
  for (Offer& offer : Offers()) {
    if (offer.what == what) {
      offer.library = library_path;
      return;
    }
  }
  Offers().push_back({what, library_path});
}

}  // namespace testing
}  // namespace pc
