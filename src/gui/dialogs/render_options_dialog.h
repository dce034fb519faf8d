// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ROPTDLG, "Render Options": the input WAV file, the render length and rate,
// the 3D view's settings and the DSP's "Render on every Click".
#include "core/audio/wav_header.h"
#include "core/model/settings_block.h"

#include <QDialog>

#include <functional>
#include <map>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace kymata {

// The outside services the dialog calls; tests put doubles in their place.
// Paths are in the file system's encoding, as stored in inputFile.
struct RoptHooks {
    // Runs the WAV file dialog; path holds the pattern on entry and the chosen
    // path on OK. Returns 1 on OK, 2 on Cancel.
    std::function<int(QWidget* parent, QString& path)> chooseFile;
    // Reads the 36 header bytes of a WAV file: 0, 3 (not found) or 5 (not PCM).
    std::function<PlayResult(const std::string& path, WaveHeader& header)> readHeader;
    // Plays a WAV file to the end; a playback result code.
    std::function<PlayResult(const std::string& path)> play;
    // Shows the message of a playback result code (nothing for 0); returns it.
    std::function<PlayResult(QWidget* owner, PlayResult code)> showPlayError;
    // True while a WAV file is being played.
    std::function<bool()> soundPlaying;
};

// The program's real file dialog, header reader and player.
RoptHooks DefaultRoptHooks();

class RenderOptionsDialog : public QDialog {
    Q_OBJECT
public:
    // Control ids of the dialog, also the object names of its controls.
    enum ControlId {
        kIdOk = 1,
        kIdCancel = 2,
        kIdFileText = 1001,
        kIdSearch = 1002,
        kIdNoFile = 1003,
        kIdPlay = 1004,
        kIdLength = 1101,
        kId11025 = 1102,
        kId22050 = 1103,
        kId44100 = 1104,
        kIdRateText = 1105,
        kIdRenderOnClick = 1200,
        kIdZZoom = 1301,
        kIdViewRate = 1302,
        kIdViewStart = 1303,
    };

    // Works on a copy of options. "Render on every Click" can only be changed
    // while a DSP program is loaded (dspPresent). modelPath is the document's
    // file ("" while untitled): "Play" looks for the input file where a render
    // of that model would find it.
    RenderOptionsDialog(QWidget* parent, const RenderOptions& options, bool dspPresent,
                        RoptHooks hooks = DefaultRoptHooks(), std::string modelPath = {});

    // The working copy; after OK it is the result.
    const RenderOptions& Options() const { return work_; }
    // The control with this id, or null.
    QWidget* Control(int id) const;

    // The text the edits hold at most, and the part of it that OK reads.
    static constexpr int kNumberChars = 9;

    // Reads a number as OK does: leading blanks, then the whole rest must be a
    // decimal number. False when it is not.
    static bool ParseNumber(const QString& text, double& value);

private:
    void Search();
    void Play();
    void NoFile();
    void Ok();
    void ShowInputFile();
    void UpdateRateText();
    void UpdateRateButtons();
    void Error(const QString& text);

    RenderOptions work_;
    RoptHooks hooks_;
    std::string modelPath_;
    std::map<int, QWidget*> controls_;
    QLabel* fileText_ = nullptr;
    QLabel* rateText_ = nullptr;
    QLineEdit* length_ = nullptr;
    QLineEdit* zZoom_ = nullptr;
    QLineEdit* viewRate_ = nullptr;
    QLineEdit* viewStart_ = nullptr;
    QRadioButton* rates_[3] = {};
    QCheckBox* renderOnClick_ = nullptr;
};

// Runs ROPTDLG modally on options. On OK the edited options are copied into
// options and the result is true; on Cancel options are left untouched.
// modelPath as for RenderOptionsDialog.
bool EditRenderOptions(QWidget* parent, RenderOptions& options, bool dspPresent,
                       const std::string& modelPath = {});

} // namespace kymata
