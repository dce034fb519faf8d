// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/app_state.h"

namespace kymata {

AppState& App() {
    static AppState state;
    return state;
}

} // namespace kymata
