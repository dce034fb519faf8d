// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio_qt/exit_after_sound.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#if defined(__SANITIZE_ADDRESS__)
#define KYMATA_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KYMATA_LEAK_CHECK 1
#endif
#endif

#ifdef KYMATA_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace kymata {

void ExitAfterSound(int status) {
    std::cout.flush();
    std::cerr.flush();
    // _Exit runs no atexit handlers and need not write out stdio buffers, so this flushes every
    // open C output stream first.
    std::fflush(nullptr);
#ifdef KYMATA_LEAK_CHECK
    // LeakSanitizer's usual check runs from an exit handler, which _Exit skips.
    __lsan_do_leak_check();
#endif
    std::_Exit(status);
}

} // namespace kymata
