#include "gui/app/app_state.h"

namespace kymata {

bool ParseDspBackend(const std::string& text, DspBackend* backend) {
    if (text == "emulated")
        *backend = DspBackend::Emulated;
    else if (text == "none")
        *backend = DspBackend::None;
    else if (text == "ports")
        *backend = DspBackend::Ports;
    else
        return false;
    return true;
}

AppState& App() {
    static AppState state;
    return state;
}

} // namespace kymata
