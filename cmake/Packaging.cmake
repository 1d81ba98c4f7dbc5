# The Debian package `tavrin_<version>_<arch>.deb` (CPack's DEB generator, `cpack -G DEB` in the
# build folder; scripts/package.sh does it all): the install rules of cmake/Install.cmake under the
# prefix /usr, plus what a Debian system expects of an installed program: a menu entry and an icon
# for the Standalone app, manual pages, the copyright file and a changelog.
option(TAVRIN_BUILD_PACKAGE "Make the Debian package's files and its tests" ON)
if(NOT TAVRIN_BUILD_PACKAGE OR NOT TARGET ferrow OR NOT TARGET TavrinSampler_Standalone)
  return()
endif()

find_program(HELP2MAN help2man)
find_program(GZIP gzip REQUIRED)
if(NOT HELP2MAN)
  message(FATAL_ERROR "The Debian package needs help2man for ferrow's manual page: install the Debian "
                      "package help2man (scripts/setup.sh does), or configure with -DTAVRIN_BUILD_PACKAGE=OFF.")
endif()
set(tavrin_packaging "${PROJECT_SOURCE_DIR}/packaging")
set(tavrin_generated "${PROJECT_BINARY_DIR}/packaging")
set(tavrin_docdir "${CMAKE_INSTALL_DATAROOTDIR}/doc/tavrin")

# ferrow's manual page is its own --help, so it never falls behind the program. gzip -n keeps no
# time stamp, so the same build gives the same package.
string(TIMESTAMP tavrin_release_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(TAVRIN_RELEASE_DATE "${tavrin_release_date}")
configure_file("${tavrin_packaging}/changelog.in" "${tavrin_generated}/changelog" @ONLY)
add_custom_command(
  OUTPUT "${tavrin_generated}/ferrow.1.gz" "${tavrin_generated}/tavrin-sampler.1.gz" "${tavrin_generated}/changelog.gz"
  COMMAND "${HELP2MAN}" --no-info --no-discard-stderr --section 1 --source "Tavrin ${PROJECT_VERSION}"
          --name "turn song exports into stems, analyses, Live Sets and sampler packages"
          --output "${tavrin_generated}/ferrow.1" "$<TARGET_FILE:ferrow>"
  COMMAND "${GZIP}" -9nf "${tavrin_generated}/ferrow.1"
  COMMAND "${GZIP}" -9nc "${tavrin_packaging}/tavrin-sampler.1" > "${tavrin_generated}/tavrin-sampler.1.gz"
  COMMAND "${GZIP}" -9nc "${tavrin_generated}/changelog" > "${tavrin_generated}/changelog.gz"
  DEPENDS ferrow "${tavrin_packaging}/tavrin-sampler.1" "${tavrin_generated}/changelog"
  VERBATIM)
add_custom_target(tavrin_package_files ALL
  DEPENDS "${tavrin_generated}/ferrow.1.gz" "${tavrin_generated}/tavrin-sampler.1.gz" "${tavrin_generated}/changelog.gz")

install(FILES "${tavrin_generated}/ferrow.1.gz" "${tavrin_generated}/tavrin-sampler.1.gz"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${tavrin_packaging}/tavrin-sampler.desktop" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/applications")
install(FILES "${tavrin_packaging}/tavrin-sampler.svg"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps")
install(FILES "${tavrin_packaging}/copyright" "${tavrin_generated}/changelog.gz" DESTINATION "${tavrin_docdir}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrin)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR Tavrin)
set(CPACK_PACKAGE_CONTACT "Tavrin <info@tavrin.audio>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/package")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "http://tavrin.audio")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pad sampler plug-in and song export helper")
# CPack puts this below the summary, each line indented by one space.
set(CPACK_PACKAGE_DESCRIPTION "Tavrin Sampler is an instrument, a VST3 and an LV2 plug-in and a stand-alone
application, that plays the clips of a sampler package from banks of 8 x 8
pads started by MIDI notes or mouse clicks, with loops, a stutter mode and
LED feedback for pad controllers.
.
ferrow turns the song exports of a generative-music service into stems, tempo
and beat analyses, cleaned MIDI, an Ableton Live Set and the sampler packages
that Tavrin Sampler plays.")
# dpkg-shlibdeps adds every library that the programs and plug-ins link (a newly linked library
# joins by itself). Named here: what is only found at run time, the programs ferrow starts and the
# X libraries that JUCE opens with dlopen for every window.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(TAVRIN_PACKAGE_DEPENDS ffmpeg libx11-6 libxext6 libxcursor1 libxinerama1 libxrender1 libxrandr2)
list(JOIN TAVRIN_PACKAGE_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# The Standalone app loads libjack only when JACK is chosen as its audio device.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Strips the staged programs and plug-ins as Debian's dh_strip would, since CPack strips only
# installed targets and the plug-in bundles are installed as folders.
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/PackageStrip.cmake")
include(CPack)

# The package made from this build, checked by lintian and unpacked into a temporary root where its
# programs and plug-ins run.
set(tavrin_test_package "${PROJECT_BINARY_DIR}/package-test")
add_test(NAME Package.Deb
  COMMAND "${tavrin_packaging}/make-test-package.sh" "${PROJECT_BINARY_DIR}" "${tavrin_test_package}")
add_test(NAME Package.Lintian COMMAND "${tavrin_packaging}/check-lintian.sh" "${tavrin_test_package}")
set_tests_properties(Package.Deb PROPERTIES FIXTURES_SETUP TavrinPackage)
set_tests_properties(Package.Lintian PROPERTIES FIXTURES_REQUIRED TavrinPackage FAIL_REGULAR_EXPRESSION "FAIL:")
if(TARGET TavrinHostCheck AND TARGET tavrin-helper-check AND TARGET tavrin-standalone-settings
   AND TARGET ferrow-make-song)
  get_target_property(tavrin_lv2_uri TavrinSampler JUCE_LV2URI)
  add_test(NAME Package.UnpackedRoot
    COMMAND "${tavrin_packaging}/check-unpacked.sh" "${tavrin_test_package}" "${PROJECT_VERSION}"
            $<TARGET_FILE:ferrow-make-song> $<TARGET_FILE:TavrinHostCheck> $<TARGET_FILE:tavrin-helper-check>
            "${tavrin_lv2_uri}")
  set_tests_properties(Package.UnpackedRoot PROPERTIES
    FIXTURES_REQUIRED TavrinPackage
    FAIL_REGULAR_EXPRESSION "FAIL:|JUCE Assertion failure"
    TIMEOUT 120)
  # The unpacked Standalone app in a real window, as the plug-in's own window check runs it.
  add_test(NAME Package.UnpackedStandalone
    COMMAND "${PROJECT_SOURCE_DIR}/plugin/hostcheck/standalone-window.sh"
            "${tavrin_test_package}/root/usr/bin/tavrin-sampler" $<TARGET_FILE:tavrin-standalone-settings>)
  set_tests_properties(Package.UnpackedStandalone PROPERTIES
    FIXTURES_REQUIRED TavrinPackage
    RUN_SERIAL TRUE
    SKIP_RETURN_CODE 77
    FAIL_REGULAR_EXPRESSION "FAIL:"
    TIMEOUT 300)
endif()
