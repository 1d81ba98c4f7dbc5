# `cmake --install <build> [--prefix <prefix>]` (default prefix /usr/local) puts the plug-in formats
# where Linux hosts look for them and ferrow where the plug-in looks for its helper:
# <prefix>/lib/tavrin-sampler/ferrow, found for the prefixes /usr/local and /usr. That is a link to
# <prefix>/bin/ferrow (installed with ferrow itself), so the command and the plug-in run one program
# and it finds its templates in <prefix>/share/ferrow through the link's target.
include(GNUInstallDirs)
set(tavrin_installed_files)

if(TARGET TavrinSampler_VST3 AND TARGET TavrinSampler_LV2 AND TARGET TavrinSampler_Standalone)
  set(artefacts "${CMAKE_BINARY_DIR}/plugin/TavrinSampler_artefacts/$<CONFIG>")
  install(DIRECTORY "${artefacts}/VST3/Tavrin Sampler.vst3" DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
  install(DIRECTORY "${artefacts}/LV2/Tavrin Sampler.lv2" DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)
  # A command name without spaces, as Linux programs go.
  install(PROGRAMS $<TARGET_FILE:TavrinSampler_Standalone> DESTINATION bin RENAME tavrin-sampler)
  list(APPEND tavrin_installed_files
    "lib/vst3/Tavrin Sampler.vst3/Contents/${CMAKE_SYSTEM_PROCESSOR}-linux/Tavrin Sampler.so"
    "lib/lv2/Tavrin Sampler.lv2/manifest.ttl"
    "lib/lv2/Tavrin Sampler.lv2/libTavrin Sampler.so"
    "bin/tavrin-sampler")
endif()

if(TARGET ferrow)
  install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/tavrin-sampler\")
    file(CREATE_LINK ../../${CMAKE_INSTALL_BINDIR}/ferrow
         \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/tavrin-sampler/ferrow\" SYMBOLIC)")
  list(APPEND tavrin_installed_files "lib/tavrin-sampler/ferrow" "bin/ferrow")
endif()

if(tavrin_installed_files)
  add_test(NAME Install.Layout
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/check-install.sh ${CMAKE_BINARY_DIR} ${tavrin_installed_files})
endif()
