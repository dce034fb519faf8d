// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File > Export as Faust...: the document's model written as a Faust program.
#include "core/model/model.h"
#include "core/model/settings_block.h"

#include <QString>

class QWidget;

namespace kymata {

inline constexpr const char* kFaustExportCaption = "Export as Faust";

// Asks for a .dsp file beside the document (documentPath, or the current
// folder for an untitled one), asks whether to write a polyphonic instrument,
// and writes the program; a refusal or a write that failed is shown in a
// message box owned by owner. The document is left as it is.
void ExportDocumentAsFaust(QWidget* owner, const Model& model, const SettingsBlock& settings,
                           const QString& documentPath);

} // namespace kymata
