#pragma once
// The desktop's DSP commands: DSP Reset (801) for the frame, Render on DSP
// (802) and AD/DA (803) for the editor window, the sending hooks every editor
// window calls, and the faders' live values.
#include <QString>

namespace kymata {

class MainWindow;
class EditorWindow;

// Installs DSP Reset as the frame's reset handler, commands 802 and 803 for
// every editor window and the editor's download and converter hooks.
void InstallDspCommands(MainWindow& frame);

// DSP Reset: loads KYMATA.LOD from the frame's program directory (or, when it
// has none, from the installed data directory) into the board and sets the
// DSP-present flag from the result; quiet shows no message.
void DspReset(MainWindow& frame, bool quiet);
// The program file the reset loads: KYMATA.LOD in directory (a name that
// differs only in case is taken when the exact one is missing); empty when
// there is none.
QString FindDspProgramFile(const QString& directory);

// The sending hooks (nothing is sent while the DSP-present flag is clear).
void DownloadModelOf(EditorWindow& window);
void DownloadCurveTableOf(EditorWindow& window);
void ApplyConverterSettingsOf(EditorWindow& window);

// A fader moved: host command parameter (29 or 30) and the value v in
// -1..1 as a fraction, when the board is present. A time-out beeps.
void SendFaderValue(int parameter, double v);

inline constexpr const char* kDspFileMissingText = "DSP-File \"KYMATA.LOD\" not found.";
inline constexpr const char* kDspNotFoundText = "DSP (Orion-System) not found.";

} // namespace kymata
