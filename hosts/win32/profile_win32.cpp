// The profile functions of the system: a bare file name is the file of that
// name in the Windows folder, shared by every program that names it.
#include <windows.h>

#include "platform/profile.h"

std::int32_t getPrivateProfileInt(const char* section, const char* key, std::int32_t defaultValue,
                                  const char* fileName) {
  return static_cast<std::int32_t>(GetPrivateProfileIntA(section, key, defaultValue, fileName));
}

void getPrivateProfileInts(const char* section, const ProfileIntKey* keys, std::size_t count,
                           const char* fileName) {
  for (std::size_t index = 0; index < count; ++index) {
    *keys[index].value = getPrivateProfileInt(section, keys[index].key, *keys[index].value, fileName);
  }
}

void writePrivateProfileStrings(const char* section, const ProfileKeyValue* pairs, std::size_t count,
                                const char* fileName) {
  for (std::size_t index = 0; index < count; ++index) {
    WritePrivateProfileStringA(section, pairs[index].key, pairs[index].value, fileName);
  }
}
