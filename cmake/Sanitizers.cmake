# TAZUNEKO_SANITIZE builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer. Undefined behaviour aborts at its first report,
# so that a test run fails instead of printing and carrying on.
option(TAZUNEKO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(TAZUNEKO_SANITIZE)
  set(tazuneko_sanitizer_flags -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${tazuneko_sanitizer_flags})
  add_link_options(${tazuneko_sanitizer_flags})
endif()
