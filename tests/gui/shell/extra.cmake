# SPDX-License-Identifier: GPL-3.0-or-later
# The help pages are compiled into the program; the shell tests open them too.
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src/app/resources/help.qrc)
