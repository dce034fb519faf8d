#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# clang_syntax_check.sh CLANGXX SOURCE_DIR: the fuzz target is built with clang,
# so the core and the target must keep compiling there without warnings (the
# optimised build only ever sees GCC).
set -eu
clangxx=$1
src=$2
find "$src/src/core" -name '*.cpp' | sort | { cat; echo "$src/fuzz/kym_reader_fuzz.cpp"; } |
    xargs -P "$(nproc)" -n 4 "$clangxx" -fsyntax-only -std=c++20 -Wall -Wextra -Werror \
        -ffp-contract=off -I"$src/src" -I/usr/include/eigen3 -DKYMATA_DATA_DIR='"/usr/share/kymata"'
