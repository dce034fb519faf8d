// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialogs/render_options_dialog.h"

#include "gui/app/file_names.h"
#include "gui/model/dialog_fields.h"

#include "audio_qt/qt_wave_device_play.h"
#include "core/audio/wave_player.h"
#include "core/engine/simulation.h"
#include "gui/audio/file_dialog.h"
#include "gui/audio/show_play_error.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>

namespace kymata {

namespace {

// Edits a working copy of the render options in a modal dialog and hands it back only after OK.
// The constructor builds the controls and then loads them from work_. Choosing or clearing the
// input file and clicking a rate change work_ at once, while the number fields and the check box
// are read when OK is pressed. An input file dictates the sample rate, so the rate buttons count
// only while the stored path is empty. Choosing, checking and playing a file go through hooks_,
// and EditRenderOptions connects the dialog to its caller.
constexpr int kRates[3] = {11025, 22050, 44100};
constexpr int kFileTextWidth = 300;

QString NativeToDisplay(const std::string& path) {
    return PathFromBytes(QByteArray::fromStdString(path));
}

std::string DisplayToNative(const QString& path) {
    return LocalPath(path);
}

// The input file a render of the model at modelPath reads: the stored path,
// else its name in the current directory, else the file beside the model.
std::string InputFileToPlay(const std::string& inputFile, const std::string& modelPath) {
    namespace fs = std::filesystem;
    // With an error_code the file system queries report failure as false instead of throwing, so
    // an unreadable candidate is simply passed over.
    std::error_code ec;
    const std::string path = InputPathBesideModel(inputFile, modelPath);
    if (fs::exists(path, ec) && !fs::is_directory(path, ec)) return path;
    const std::string name = LastPathComponent(path);
    if (!name.empty() && fs::exists(name, ec) && !fs::is_directory(name, ec)) return name;
    // When neither candidate is an existing file, the first is still returned, so the caller has a
    // path to give the play hook.
    return path;
}

// Whole numbers are shown rounded to nearest, ties to even.
QString Decimals(double value, int decimals) {
    // In the default rounding mode 2.5 shows as 2 and 3.5 as 4.
    if (decimals == 0) value = std::nearbyint(value);
    return QString::number(value, 'f', decimals);
}

} // namespace

RenderOptionsDialog::RenderOptionsDialog(QWidget* parent, const RenderOptions& options,
                                         bool dspPresent, RoptHooks hooks, std::string modelPath)
    : QDialog(parent), work_(options), hooks_(std::move(hooks)), modelPath_(std::move(modelPath)) {
    setObjectName(QStringLiteral("ROPTDLG"));
    setWindowTitle(QStringLiteral("Render Options"));

    // One id serves as both object name and map key, so Control() and a lookup by object name
    // reach the same widget.
    auto remember = [this](int id, QWidget* w) {
        w->setObjectName(QString::number(id));
        controls_[id] = w;
    };
    auto button = [&](QWidget* parent, int id, const QString& text) {
        auto* b = new QPushButton(text, parent);
        // Push buttons in a dialog are auto-default unless told otherwise; a focused Search or
        // Play would then take the Enter key from OK.
        b->setAutoDefault(false);
        remember(id, b);
        return b;
    };
    auto edit = [&](QWidget* parent, int id) {
        auto* e = new QLineEdit(parent);
        // The same limit as in ParseNumber, so nothing that fits in the field is cut off when OK
        // reads it.
        e->setMaxLength(kNumberChars);
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 12);
        remember(id, e);
        return e;
    };

    // Input File
    auto* inputBox = new QGroupBox(QStringLiteral("Input File"), this);
    auto* search = button(inputBox, kIdSearch, QStringLiteral("Search"));
    auto* play = button(inputBox, kIdPlay, QStringLiteral("Play"));
    auto* noFile = button(inputBox, kIdNoFile, QStringLiteral("No File"));
    fileText_ = new QLabel(inputBox);
    fileText_->setFixedWidth(kFileTextWidth);
    fileText_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    remember(kIdFileText, fileText_);
    {
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(search);
        buttons->addWidget(play);
        buttons->addWidget(noFile);
        buttons->addStretch();
        auto* v = new QVBoxLayout(inputBox);
        v->addLayout(buttons);
        v->addWidget(fileText_);
    }

    // Output File
    auto* outputBox = new QGroupBox(QStringLiteral("Output File"), this);
    auto* lengthLabel = new QLabel(QStringLiteral("Length (s):"), outputBox);
    length_ = edit(outputBox, kIdLength);
    for (int i = 0; i < 3; ++i) {
        rates_[i] = new QRadioButton(QStringLiteral("%1 Hz").arg(kRates[i]), outputBox);
        // Relies on the three rate ids being consecutive and in the order of kRates: i = 2 gives
        // 1104, which is kId44100.
        remember(kId11025 + i, rates_[i]);
    }
    auto* rateLabel = new QLabel(QStringLiteral("F (Hz):"), outputBox);
    rateText_ = new QLabel(outputBox);
    remember(kIdRateText, rateText_);
    {
        auto* g = new QGridLayout(outputBox);
        g->addWidget(lengthLabel, 0, 0);
        g->addWidget(length_, 0, 1);
        for (int i = 0; i < 3; ++i)
            g->addWidget(rates_[i], 1 + i, 0, 1, 2);
        g->addWidget(rateLabel, 4, 0);
        g->addWidget(rateText_, 4, 1);
    }

    // 3D-View
    auto* viewBox = new QGroupBox(QStringLiteral("3D-View"), this);
    auto* zoomLabel = new QLabel(QStringLiteral("Z-Zoom:"), viewBox);
    zZoom_ = edit(viewBox, kIdZZoom);
    auto* viewRateLabel = new QLabel(QStringLiteral("F (Hz):"), viewBox);
    viewRate_ = edit(viewBox, kIdViewRate);
    auto* startLabel = new QLabel(QStringLiteral("Start (s):"), viewBox);
    viewStart_ = edit(viewBox, kIdViewStart);
    {
        auto* g = new QGridLayout(viewBox);
        g->addWidget(zoomLabel, 0, 0);
        g->addWidget(zZoom_, 0, 1);
        g->addWidget(viewRateLabel, 1, 0);
        g->addWidget(viewRate_, 1, 1);
        g->addWidget(startLabel, 2, 0);
        g->addWidget(viewStart_, 2, 1);
        g->setRowStretch(3, 1);
    }

    // DSP
    auto* dspBox = new QGroupBox(QStringLiteral("DSP"), this);
    length_->setToolTip(QStringLiteral("How long a render runs, in seconds (more than 0)"));
    zZoom_->setToolTip(
        QStringLiteral("How much the 3D view lifts each mass's displacement (at least 1)"));
    viewRate_->setToolTip(
        QStringLiteral("Frames per second of the 3D view, one sample each (at least 1)"));
    viewStart_->setToolTip(
        QStringLiteral("Where the 3D view starts, in seconds of the run (at least 0)"));
    renderOnClick_ = new QCheckBox(QStringLiteral("Render on every Click"), dspBox);
    renderOnClick_->setToolTip(QStringLiteral("Send the model to the DSP after every edit"));
    remember(kIdRenderOnClick, renderOnClick_);
    (new QVBoxLayout(dspBox))->addWidget(renderOnClick_);

    auto* ok = button(this, kIdOk, QStringLiteral("OK"));
    ok->setDefault(true);
    auto* cancel = button(this, kIdCancel, QStringLiteral("Cancel"));

    auto* middle = new QHBoxLayout;
    middle->addWidget(outputBox);
    middle->addWidget(viewBox);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(dspBox, 1);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    auto* top = new QVBoxLayout(this);
    top->addWidget(inputBox);
    top->addLayout(middle);
    top->addLayout(bottom);
    // Ties the window to its size hint, so the user cannot resize it.
    top->setSizeConstraint(QLayout::SetFixedSize);

    connect(search, &QPushButton::clicked, this, &RenderOptionsDialog::Search);
    connect(play, &QPushButton::clicked, this, &RenderOptionsDialog::Play);
    connect(noFile, &QPushButton::clicked, this, &RenderOptionsDialog::NoFile);
    // clicked comes from the user and not from setChecked, so checking the buttons during setup
    // does not run this slot.
    for (QRadioButton* r : rates_)
        connect(r, &QRadioButton::clicked, this, &RenderOptionsDialog::UpdateRateText);
    connect(ok, &QPushButton::clicked, this, &RenderOptionsDialog::Ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Setup, in the order the values depend on each other.
    renderOnClick_->setChecked(work_.renderOnClick != 0);
    ShowInputFile();
    length_->setText(Decimals(work_.renderLength, 3));
    // A rate outside the table, such as 48000, leaves all three buttons unchecked. UpdateRateText
    // then finds no checked button and keeps the stored rate. The buttons must be set before that
    // call, because it copies the checked one into work_.
    for (int i = 0; i < 3; ++i)
        rates_[i]->setChecked(work_.sampleRate == kRates[i]);
    UpdateRateText();
    UpdateRateButtons();
    // A disabled box keeps its check mark and Ok() still reads it, so the stored flag survives a
    // session without a DSP program.
    renderOnClick_->setEnabled(dspPresent);
    zZoom_->setText(Decimals(work_.zZoom, 0));
    viewRate_->setText(Decimals(work_.viewRate, 0));
    // OK parses this text again, so the precision shown is the precision kept: 1.23456 appears as
    // 1.235 and is stored that way.
    viewStart_->setText(Decimals(work_.viewStart, 3));
}

QWidget* RenderOptionsDialog::Control(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

// Cuts the text to kNumberChars, skips leading spaces, checks the form by pattern and only then
// converts. value is written on success alone, so a caller keeps its old number on failure. "
// 2.5" and "1e3" read, while "2.5 ", "2,5" and an empty text do not.
bool RenderOptionsDialog::ParseNumber(const QString& text, double& value) {
    // Needs a digit on at least one side of the point, so "." and "-" fail, as do words such as
    // "inf" that a plain conversion could accept.
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    // The cut comes before the spaces are skipped, so they count towards the limit: three spaces
    // and 1234567 read as 123456.
    QString rest = text.left(kNumberChars);
    qsizetype start = 0;
    while (start < rest.size() && rest[start] == QLatin1Char(' '))
        ++start;
    rest = rest.mid(start);
    if (!number.match(rest).hasMatch()) return false;
    bool ok = false;
    // The C locale keeps the point as decimal separator whatever the language of the desktop.
    const double v = QLocale::c().toDouble(rest, &ok);
    // Catches numbers of valid form that overflow a double, such as 1e999.
    if (!ok || !std::isfinite(v)) return false;
    value = v;
    return true;
}

void RenderOptionsDialog::ShowInputFile() {
    const QString path = NativeToDisplay(work_.inputFileString());
    // Long paths keep both ends visible: the drive or root and the file name.
    fileText_->setText(
        fileText_->fontMetrics().elidedText(path, Qt::ElideMiddle, kFileTextWidth - 6));
    // The tooltip carries the whole path, since the label may show it shortened.
    fileText_->setToolTip(path);
}

// Works in one of two directions. Without an input file the checked button sets work_.sampleRate;
// with one, the buttons are ignored and the rate already in work_ stands. The label then shows
// work_.sampleRate in both cases.
void RenderOptionsDialog::UpdateRateText() {
    if (work_.inputFileString().empty()) {
        for (int i = 0; i < 3; ++i) {
            if (rates_[i]->isChecked()) {
                // The largest entry, 44100, fits in 16 bits, so the cast loses nothing.
                work_.sampleRate = static_cast<std::uint16_t>(kRates[i]);
                break;
            }
        }
    }
    rateText_->setText(QStringLiteral("%1 Hz").arg(work_.sampleRate));
}

// Must run after each change of the input path, because the buttons may only be used while no file
// dictates the rate.
void RenderOptionsDialog::UpdateRateButtons() {
    const bool noInput = work_.inputFileString().empty();
    for (QRadioButton* r : rates_)
        r->setEnabled(noInput);
}

void RenderOptionsDialog::Error(const QString& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok, this);
    box.exec();
}

// Takes a chosen file through three checks in turn: the header must read, RenderInputProblem must
// find nothing, and the path must fit into the options. The sample rate is taken over only after
// all three; a failure shows its message and leaves the rate as it was.
void RenderOptionsDialog::Search() {
    if (hooks_.soundPlaying && hooks_.soundPlaying()) return;
    // Calling an empty std::function throws, so hooks that were left unset are tested first.
    if (!hooks_.chooseFile || !hooks_.readHeader) return;
    QString chosen = QStringLiteral("*.WAV");
    if (hooks_.chooseFile(this, chosen) == 1) {
        const std::string path = DisplayToNative(chosen);
        WaveHeader header;
        const PlayResult code = hooks_.readHeader(path, header);
        if (code != kPlayOk) {
            if (hooks_.showPlayError) hooks_.showPlayError(this, code);
        } else if (const std::string problem = RenderInputProblem(header); !problem.empty()) {
            Error(QString::fromStdString(problem));
        } else if (!work_.setInputFile(path)) {
            Error(QStringLiteral("The path of this file is too long to be stored with the "
                                 "model (at most %1 bytes):\n%2")
                      .arg(RenderOptions::kInputFileBytes - 1)
                      .arg(chosen));
        } else {
            // Comes after setInputFile: with the path still empty, UpdateRateText would replace
            // this rate by that of the checked button.
            work_.sampleRate = static_cast<std::uint16_t>(header.samplesPerSec());
            UpdateRateButtons();
            UpdateRateText();
        }
    }
    // Runs after a cancel or an error too, so the label shows what work_ holds and not what was
    // picked.
    ShowInputFile();
}

void RenderOptionsDialog::Play() {
    if (work_.inputFileString().empty() || !hooks_.play) return;
    // The file the render would use, so that what is heard here is what drives
    // the model.
    const PlayResult code = hooks_.play(InputFileToPlay(work_.inputFileString(), modelPath_));
    // The result is passed on for success as well; by the hook's contract code 0 shows nothing.
    if (hooks_.showPlayError) hooks_.showPlayError(this, code);
}

void RenderOptionsDialog::NoFile() {
    // Cleared first, because the three calls below read the stored path. With it empty, the
    // checked button supplies the rate again in place of the file's.
    work_.setInputFile({});
    ShowInputFile();
    UpdateRateText();
    UpdateRateButtons();
}

// Takes over each number field on its own and closes the dialog even when some were refused, so
// one bad entry does not discard the others.
void RenderOptionsDialog::Ok() {
    work_.renderOnClick = renderOnClick_->isChecked() ? 1 : 0;
    // One row per number field: value points into work_, and fits is a plain function pointer, so
    // the lambdas in the table must not capture anything.
    struct Field {
        QLineEdit* edit;
        const char* label;
        int decimals;
        double* value;
        bool (*fits)(double);
        const char* range;
    };
    const Field fields[] = {
        {length_, "Length (s):", 3, &work_.renderLength, [](double v) { return v > 0; },
         "more than 0"},
        {zZoom_, "3D-View Z-Zoom:", 0, &work_.zZoom, [](double v) { return v >= 1; }, "at least 1"},
        {viewRate_, "3D-View F (Hz):", 0, &work_.viewRate, [](double v) { return v >= 1; },
         "at least 1"},
        {viewStart_, "3D-View Start (s):", 3, &work_.viewStart, [](double v) { return v >= 0; },
         "at least 0"},
    };
    // A value that does not read or fit keeps the old one; the user is told
    // before the dialog closes.
    QStringList notes;
    // With 2 stored as length, typing 0 reads but does not fit and gives "Length (s): 0 must be
    // more than 0: 2.000 stays." Typing abc gives the "is not a number" form. Either way the
    // stored value is untouched.
    for (const Field& f : fields) {
        double v = 0;
        const bool reads = ParseNumber(f.edit->text(), v);
        if (reads && f.fits(v)) {
            *f.value = v;
            continue;
        }
        const QString label = QString::fromLatin1(f.label);
        const QString kept = Decimals(*f.value, f.decimals);
        const QString typed = f.edit->text().trimmed();
        notes.append(
            reads ? QStringLiteral("%1 %2 must be %3: %4 stays.")
                        .arg(label, typed, QString::fromLatin1(f.range), kept)
                  : QStringLiteral("%1 \"%2\" is not a number: %3 stays.").arg(label, typed, kept));
    }
    // The notes are collected first and handed over in one call, not field by field.
    ShowFieldNotes(this, notes);
    UpdateRateText();
    accept();
}

// The lambdas capture nothing, so the returned hooks can be copied and kept without depending on
// the lifetime of another object.
RoptHooks DefaultRoptHooks() {
    RoptHooks hooks;
    hooks.chooseFile = [](QWidget* parent, QString& path) {
        return RunFileDialog(parent, kWaveOpenTemplate, path);
    };
    hooks.readHeader = [](const std::string& path, WaveHeader& header) {
        return ReadWaveHeader(path, header);
    };
    hooks.play = [](const std::string& path) { return PlayWaveFile(path); };
    hooks.showPlayError = [](QWidget* owner, PlayResult code) {
        return ShowPlayError(owner, code);
    };
    hooks.soundPlaying = [] { return SoundPlaying(); };
    return hooks;
}

bool EditRenderOptions(QWidget* parent, RenderOptions& options, bool dspPresent,
                       const std::string& modelPath) {
    RenderOptionsDialog dialog(parent, options, dspPresent, DefaultRoptHooks(), modelPath);
    // Closing the window or pressing Escape counts as a cancel too, so options is assigned only
    // after OK.
    if (dialog.exec() != QDialog::Accepted) return false;
    options = dialog.Options();
    return true;
}

} // namespace kymata
