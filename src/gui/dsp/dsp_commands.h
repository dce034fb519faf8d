// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop's DSP operations: DSP Reset (801), what the editor windows send
// to the board (model, default curve, converter settings), the AD/DA dialog
// and the faders' live values. The shell wires them in (gui/app/dsp_setup).
#include <QString>

class QWidget;

namespace kymata {

class Document;
struct ConverterSettings;

// DSP Reset: loads KYMATA.LOD from programDirectory (or, when it has none,
// from the installed data directory, then the last resort below) into the
// board and sets the DSP-present flag from the result; quiet shows no
// message, owner owns the others.
void DspReset(const QString& programDirectory, QWidget* owner, bool quiet);
// The folder DSP Reset tries last: the program sets its source tree's copy, so
// that a program run from its build tree in any folder finds its board
// program as an installed one does. Empty: none.
void SetLastResortDspProgramDirectory(const QString& directory);
// The program file the reset loads: KYMATA.LOD in directory (a name that
// differs only in case is taken when the exact one is missing); empty when
// there is none.
QString FindDspProgramFile(const QString& directory);

// What a document sends (nothing while the DSP-present flag is clear).
void DownloadModelOf(const Document& document);
void DownloadCurveTableOf(const Document& document);
void ApplyConverterSettingsOf(const Document& document);

// The AD/DA dialog (DIA_WANDLER) on settings; every change goes to the board
// at once. True on OK.
bool RunDspConverterDialog(QWidget* parent, ConverterSettings& settings);

// A fader moved: host command parameter (29 or 30) and the value v in
// -1..1 as a fraction, when the board is present. A time-out beeps.
void SendFaderValue(int parameter, double v);

inline constexpr const char* kDspFileMissingText = "DSP-File \"KYMATA.LOD\" not found.";
inline constexpr const char* kDspNotFoundText = "DSP (Orion-System) not found.";

} // namespace kymata
