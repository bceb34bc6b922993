// The module's start: the text renderer is installed, and the page's script
// takes over once the module is ready.
#include <emscripten/emscripten.h>

#include "hosts/web/page_text.h"

// The bodies of these calls are the page's script, not C++: they keep their own layout.
// clang-format off
EM_JS(void, pageScriptModuleReady, (), { tazunekoPage.moduleReady(); });
// clang-format on

int main() {
  installPageTextRenderer();
  pageScriptModuleReady();
  return 0;
}
