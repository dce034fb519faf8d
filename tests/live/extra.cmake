# SPDX-License-Identifier: GPL-3.0-or-later
# Live play without Qt; the resampler's test measures its images with FFTW.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KYMATA_LIVE_TEST_FFTW REQUIRED IMPORTED_TARGET fftw3)
target_link_libraries(${name} PRIVATE kymata_live PkgConfig::KYMATA_LIVE_TEST_FFTW)
set_target_properties(${name} PROPERTIES AUTOMOC OFF)
# The JACK test talks to a server of its own through the client library.
pkg_check_modules(KYMATA_LIVE_TEST_JACK REQUIRED IMPORTED_TARGET jack)
target_link_libraries(${name} PRIVATE PkgConfig::KYMATA_LIVE_TEST_JACK)
