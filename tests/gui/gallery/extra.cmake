# SPDX-License-Identifier: GPL-3.0-or-later
# The gallery pages and their pictures are compiled into the program; the
# tests read them from the same resources.
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src/app/resources/help.qrc)
