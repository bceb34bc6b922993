/*
 * Builds the table of named bitmap resources once and returns that same table on later calls,
 * whichever instance they pass.
 */
#include "hosts/win32/resource_module.h"

#include <string>
#include <vector>

namespace {

struct LoadedResources {
  bool loaded = false;
  std::vector<std::string> names;
  std::vector<ResourceEntry> entries;
  ResourceModule module;
};

BOOL CALLBACK collectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR names) {
  // Resources with a number instead of a name are none of the glyphs.
  if (!IS_INTRESOURCE(name)) reinterpret_cast<std::vector<std::string>*>(names)->emplace_back(name);
  return TRUE;
}

}  // namespace

const ResourceModule* moduleResources(HINSTANCE instance) {
  static LoadedResources resources;
  if (resources.loaded) return &resources.module;
  // Set before the work, so a module without named bitmaps is not searched again.
  resources.loaded = true;
  EnumResourceNamesA(instance, RT_BITMAP, collectName, reinterpret_cast<LONG_PTR>(&resources.names));
  // The name list is complete by now, so the c_str() pointers stay valid.
  for (const std::string& name : resources.names) {
    HRSRC found = FindResourceA(instance, name.c_str(), RT_BITMAP);
    HGLOBAL handle = found != nullptr ? LoadResource(instance, found) : nullptr;
    const void* data = handle != nullptr ? LockResource(handle) : nullptr;
    // A resource that cannot be loaded is left out and the others are kept.
    if (data == nullptr) continue;
    resources.entries.push_back(
        {name.c_str(), static_cast<const std::uint8_t*>(data), SizeofResource(instance, found)});
  }
  // Taken after the loop, since push_back may move the entries.
  resources.module = {resources.entries.data(), resources.entries.size()};
  return &resources.module;
}
