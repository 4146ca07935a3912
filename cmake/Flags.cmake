# Compiler and linker flags shared by every target.

add_compile_options(-Wall -Wextra -Wno-unused-parameter
  # Components delete themselves in their own Release (COMPONENT_ANSWERS),
  # always as their most derived type.
  -Wno-delete-non-virtual-dtor -Wno-missing-field-initializers -ffunction-sections -fdata-sections)

if(WIN32)
  # Fully static: the executables import Windows system DLLs only.
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  add_link_options(-static -static-libgcc -static-libstdc++ -Wl,--gc-sections)
else()
  add_link_options(-Wl,--gc-sections)
endif()

if(QF_SANITIZE)
  add_compile_options(-fsanitize=${QF_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${QF_SANITIZE})
endif()

# The test command fuzzes under AddressSanitizer and UBSan. Long campaigns
# may also use a build with UBSan alone, which runs the decoder targets
# several times faster and still stops at any crash, UB or failed check.
set(QF_FUZZ_SANITIZERS "address,undefined" CACHE STRING "Sanitizers of the fuzz build")
if(QF_FUZZ)
  # Libraries get coverage instrumentation; each fuzz target links the
  # libFuzzer driver itself.
  add_compile_options(-fsanitize=fuzzer-no-link,${QF_FUZZ_SANITIZERS} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${QF_FUZZ_SANITIZERS})
endif()
