// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ending a program that has used the sound output.
namespace kymata {

// Ends the program with status once all of its own work is finished, saved and
// closed (call it last, in place of returning from main). Qt Multimedia 6.4
// tears its PulseAudio engine down among the library's static destructors and
// there disconnects from the sound server without holding the lock of the
// engine's main loop, whose thread may still be handling the server's last
// events (the sink going idle after our stream closed): libpulse then aborts
// ("'!e->dead'", "'pd'"), in about one exit in a hundred. Leaving the static
// destructors out leaves that race out: the standard streams are flushed, and a
// sanitizer build runs its leak check, before the process ends.
[[noreturn]] void ExitAfterSound(int status);

} // namespace kymata
