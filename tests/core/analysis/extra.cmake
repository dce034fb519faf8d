# SPDX-License-Identifier: GPL-3.0-or-later
# The modes test checks against an eigen-solve of its own.
find_package(Eigen3 3.3 REQUIRED NO_MODULE)
target_link_libraries(${name} PRIVATE Eigen3::Eigen)
