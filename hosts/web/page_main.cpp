// The module's start: the text renderer is installed, and the page's script
// takes over once the module is ready.
#include <emscripten/emscripten.h>

#include "hosts/web/page_text.h"

EM_JS(void, pageScriptModuleReady, (), { tazunekoPage.moduleReady(); });

int main() {
  installPageTextRenderer();
  pageScriptModuleReady();
  return 0;
}
