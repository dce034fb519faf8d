#pragma once
// The sound output on Qt Multimedia, behind the core's wave device interface.
