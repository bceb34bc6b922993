# The web page's tests: the page that the web.site fixture built, and the
# test's own Node.js script in tests/web, run with the program beside it.
# The script exits 77 itself where Chromium cannot start.
run_web_test() {  # script.mjs
  local site="${TAZUNEKO_BUILD_DIR:?}/web/site"
  if [ ! -f "$site/index.html" ]; then
    echo "FAIL: the web page is not built in $site (the web.site test builds it)" >&2
    exit 1
  fi
  TAZUNEKO_WEB_SITE="$site" node "${TAZUNEKO_SOURCE_DIR:?}/tests/web/$1"
}
