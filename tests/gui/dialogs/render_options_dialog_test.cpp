// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/audio/file_dialog.h"
#include "gui/dialogs/render_options_dialog.h"
#include "tests/support/modal_answer.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include <fstream>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kymata {
namespace {

// Works the render options dialog through its controls and checks both what it shows and the
// options it hands back. MakeHeader builds WAV headers with chosen properties, and FakeAudio
// supplies hooks in place of the file dialog, the header reader and the player, recording what the
// dialog asks of them. The fixture opens dialogs on those hooks and reaches controls by id. One
// test leaves the hooks out to go through the program's own file dialog and reader, and the last
// one runs the modal EditRenderOptions.
WaveHeader MakeHeader(int channels, int bits, std::uint32_t rate) {
    WaveHeader h;
    // WAV numbers are stored low byte first: 48000 is 0xBB80 and goes in as 80 BB 00 00.
    auto put = [&](int at, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            h.bytes[at + i] = std::uint8_t(v >> (8 * i));
    };
    std::copy_n("RIFF", 4, h.bytes.begin());
    std::copy_n("WAVE", 4, h.bytes.begin() + 8);
    // The usual places in a WAV header: size of the format block at 16, format tag at 20 (1 is
    // PCM), channels at 22, sample rate at 24 and bits per sample at 34.
    put(16, 16, 4);
    put(20, 1, 2);
    put(22, channels, 2);
    put(24, rate, 4);
    put(34, bits, 2);
    return h;
}

// Stands in for the file dialog, the header reader and the player.
struct FakeAudio {
    // 1 means a file was chosen; with another value, such as 2 for Cancel, the hook leaves the
    // path alone.
    int dialogResult = 1;
    QString chosen = QStringLiteral("/music/in.wav");
    PlayResult headerCode = kPlayOk;
    WaveHeader header = MakeHeader(2, 16, 48000);
    PlayResult playCode = kPlayOk;
    bool playing = false;

    // What the dialog passed in before a choice was made, which is the search pattern. Its size
    // also tells how often a file was asked for.
    std::vector<QString> patterns;
    std::vector<std::string> played;
    std::vector<PlayResult> shownCodes;

    // The hooks hold a pointer to this object and read its fields when called. A test can
    // therefore change an answer while a dialog is open, but the object must outlive that dialog.
    RoptHooks Hooks() {
        RoptHooks h;
        h.chooseFile = [this](QWidget*, QString& path) {
            patterns.push_back(path);
            if (dialogResult == 1) path = chosen;
            return dialogResult;
        };
        h.readHeader = [this](const std::string&, WaveHeader& out) {
            // On failure the output header stays untouched, so the dialog has to go by the code
            // alone.
            if (headerCode == kPlayOk) out = header;
            return headerCode;
        };
        h.play = [this](const std::string& path) {
            played.push_back(path);
            return playCode;
        };
        h.showPlayError = [this](QWidget*, PlayResult code) {
            // Success is not recorded, in keeping with ShowPlayError, which shows nothing for it.
            // The dialog may thus pass on each result without checking it first.
            if (code != 0) shownCodes.push_back(code);
            return code;
        };
        h.soundPlaying = [this] { return playing; };
        return h;
    }
};

class RenderOptionsDialogTest : public ::testing::Test {
protected:
    // Passes no model path, so a test that depends on the model's folder builds its dialog
    // directly.
    std::unique_ptr<RenderOptionsDialog> Open(const RenderOptions& options, bool dsp = true) {
        return std::make_unique<RenderOptionsDialog>(nullptr, options, dsp, audio.Hooks());
    }
    static void Click(RenderOptionsDialog& d, int id) {
        qobject_cast<QAbstractButton*>(d.Control(id))->click();
    }
    // Reads an edit field or a label alike; the id must belong to one of the two.
    static QString Text(RenderOptionsDialog& d, int id) {
        if (auto* e = qobject_cast<QLineEdit*>(d.Control(id))) return e->text();
        return qobject_cast<QLabel*>(d.Control(id))->text();
    }
    static void SetText(RenderOptionsDialog& d, int id, const QString& text) {
        qobject_cast<QLineEdit*>(d.Control(id))->setText(text);
    }
    static bool Enabled(RenderOptionsDialog& d, int id) { return d.Control(id)->isEnabled(); }
    static bool Checked(RenderOptionsDialog& d, int id) {
        return qobject_cast<QAbstractButton*>(d.Control(id))->isChecked();
    }

    // A member, so it lives longer than the dialogs, which are locals of the test bodies.
    FakeAudio audio;
};

TEST_F(RenderOptionsDialogTest, ShowsTheOptions) {
    RenderOptions o;
    o.viewStart = 1.25;
    o.zZoom = 2.5; // whole numbers round to even
    auto d = Open(o);
    EXPECT_EQ(d->windowTitle(), "Render Options");
    EXPECT_EQ(Text(*d, RenderOptionsDialog::kIdLength), "2.000");
    EXPECT_EQ(Text(*d, RenderOptionsDialog::kIdZZoom), "2");
    EXPECT_EQ(Text(*d, RenderOptionsDialog::kIdViewRate), "10");
    EXPECT_EQ(Text(*d, RenderOptionsDialog::kIdViewStart), "1.250");
    EXPECT_EQ(Text(*d, RenderOptionsDialog::kIdRateText), "22050 Hz");
    EXPECT_TRUE(Checked(*d, RenderOptionsDialog::kId22050));
    EXPECT_FALSE(Checked(*d, RenderOptionsDialog::kId11025) ||
                 Checked(*d, RenderOptionsDialog::kId44100));
    EXPECT_TRUE(Enabled(*d, RenderOptionsDialog::kId11025));
}

// A refused number falls back to the value the dialog was opened with: 2 for the length, 100 for
// the zoom, 10 for the view rate and 0 for the start. Leading blanks, a plus sign and an exponent
// are accepted, but a trailing blank is not. A length of 0 is refused while 0.001 passes, and a
// zoom of 0.5 is refused while 1 passes.
TEST_F(RenderOptionsDialogTest, OkKeepsNumbersThatDoNotReadOrFit) {
    struct Case {
        int id;
        QString text;
        double expected;
        bool dropped; // the dialog says so before it closes
    } cases[] = {
        {RenderOptionsDialog::kIdLength, "0", 2.0, true},
        {RenderOptionsDialog::kIdLength, "-3", 2.0, true},
        {RenderOptionsDialog::kIdLength, "abc", 2.0, true},
        {RenderOptionsDialog::kIdLength, "", 2.0, true},
        {RenderOptionsDialog::kIdLength, "3.5 ", 2.0, true},
        {RenderOptionsDialog::kIdLength, "1.5.2", 2.0, true},
        {RenderOptionsDialog::kIdLength, "inf", 2.0, true},
        {RenderOptionsDialog::kIdLength, "1e999", 2.0, true},
        {RenderOptionsDialog::kIdLength, "   3.5", 3.5, false},
        {RenderOptionsDialog::kIdLength, "+0.25", 0.25, false},
        {RenderOptionsDialog::kIdLength, "1e1", 10.0, false},
        {RenderOptionsDialog::kIdLength, "0.001", 0.001, false},
        {RenderOptionsDialog::kIdZZoom, "0.5", 100.0, true},
        {RenderOptionsDialog::kIdZZoom, "1", 1.0, false},
        {RenderOptionsDialog::kIdViewRate, "0", 10.0, true},
        {RenderOptionsDialog::kIdViewRate, "25", 25.0, false},
        {RenderOptionsDialog::kIdViewStart, "-1", 0.0, true},
        {RenderOptionsDialog::kIdViewStart, "0", 0.0, false},
        {RenderOptionsDialog::kIdViewStart, "1.5", 1.5, false},
        // The field holds 9 characters; more typed or set are never read.
        {RenderOptionsDialog::kIdLength, "123456789012", 123456789.0, false},
    };
    testing::ModalAnswer answer;
    for (const Case& c : cases) {
        RenderOptions o;
        o.viewStart = 0.0;
        auto d = Open(o);
        SetText(*d, c.id, c.text);
        // The recorder is shared by the whole loop, so each case counts from the number of
        // messages already there.
        const std::size_t before = answer.Messages().size();
        Click(*d, RenderOptionsDialog::kIdOk);
        EXPECT_EQ(answer.Messages().size(), before + (c.dropped ? 1 : 0))
            << c.id << " '" << c.text.toStdString() << "'";
        // A refused number brings a message but does not keep the dialog open.
        EXPECT_EQ(d->result(), QDialog::Accepted);
        const RenderOptions& r = d->Options();
        // Picks the option that belongs to the field under test. An id not named here ends up at
        // viewStart, so a case for a further field needs its own branch.
        const double got = c.id == RenderOptionsDialog::kIdLength     ? r.renderLength
                           : c.id == RenderOptionsDialog::kIdZZoom    ? r.zZoom
                           : c.id == RenderOptionsDialog::kIdViewRate ? r.viewRate
                                                                      : r.viewStart;
        EXPECT_DOUBLE_EQ(got, c.expected) << c.id << " '" << c.text.toStdString() << "'";
    }
    for (const auto& message : answer.Messages())
        EXPECT_TRUE(message.text.endsWith("stays.")) << message.text.toStdString();
}

TEST_F(RenderOptionsDialogTest, RateButtonsSetTheRateWithoutAnInputFile) {
    auto d = Open(RenderOptions{});
    Click(*d, RenderOptionsDialog::kId44100);
    EXPECT_EQ(Text(*d, RenderOptionsDialog::kIdRateText), "44100 Hz");
    Click(*d, RenderOptionsDialog::kId11025);
    EXPECT_EQ(Text(*d, RenderOptionsDialog::kIdRateText), "11025 Hz");
    Click(*d, RenderOptionsDialog::kIdOk);
    // The button clicked last decides, and its rate is in the options after OK.
    EXPECT_EQ(d->Options().sampleRate, 11025);
}

TEST_F(RenderOptionsDialogTest, InputFileTakesOverTheRateUntilNoFile) {
    // With 22050 checked "No File" returns to it; with no button checked the
    // file's rate stays.
    for (std::uint16_t startRate : {22050, 8000}) {
        // 8000 matches none of the three rate buttons, which is how the dialog comes to open with
        // no button checked.
        RenderOptions o;
        o.sampleRate = startRate;
        auto d = Open(o);
        Click(*d, RenderOptionsDialog::kIdSearch);
        ASSERT_EQ(audio.patterns.back(), "*.WAV");
        // The working options change as soon as the file is chosen, without waiting for OK.
        EXPECT_EQ(d->Options().inputFileString(), "/music/in.wav");
        EXPECT_EQ(Text(*d, RenderOptionsDialog::kIdFileText), "/music/in.wav");
        EXPECT_EQ(Text(*d, RenderOptionsDialog::kIdRateText), "48000 Hz");
        // While an input file is set its own rate counts, so the buttons are locked.
        for (int id : {RenderOptionsDialog::kId11025, RenderOptionsDialog::kId22050,
                       RenderOptionsDialog::kId44100})
            EXPECT_FALSE(Enabled(*d, id));

        Click(*d, RenderOptionsDialog::kIdNoFile);
        EXPECT_EQ(d->Options().inputFileString(), "");
        EXPECT_EQ(Text(*d, RenderOptionsDialog::kIdFileText), "");
        const int expected = startRate == 22050 ? 22050 : 48000;
        EXPECT_EQ(d->Options().sampleRate, expected);
        EXPECT_EQ(Text(*d, RenderOptionsDialog::kIdRateText),
                  QStringLiteral("%1 Hz").arg(expected));
        EXPECT_TRUE(Enabled(*d, RenderOptionsDialog::kId44100));
    }
}

TEST_F(RenderOptionsDialogTest, SearchRefusesUnusableFilesAndChangesNothing) {
    // One slash, 95 letters and the extension make 100 bytes, above the limit of 91.
    const std::string longPath = "/" + std::string(95, 'a') + ".wav";
    struct Case {
        const char* what;
        PlayResult headerCode;
        WaveHeader header;
        QString path;
        QString message; // empty: the player's message is shown instead
    } cases[] = {
        {"mono", kPlayOk, MakeHeader(1, 16, 22050), "/m.wav", "It should be a stereo 16bit File !"},
        {"8 bit", kPlayOk, MakeHeader(2, 8, 22050), "/e.wav", "It should be a stereo 16bit File !"},
        {"not pcm", kPlayNotPcm, {}, "/x.wav", ""},
        {"missing", kPlayFileNotFound, {}, "/gone.wav", ""},
        {"96 kHz", kPlayOk, MakeHeader(2, 16, 96000), "/h.wav",
         "The sample rate of this file (96000 Hz) cannot be used: it must lie between 1 and "
         "65535 Hz."},
        {"too long", kPlayOk, MakeHeader(2, 16, 44100), QString::fromStdString(longPath),
         "The path of this file is too long to be stored with the model (at most 91 bytes):\n" +
             QString::fromStdString(longPath)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New for each case, so that one message means one message from this file.
        testing::ModalAnswer boxes;
        audio.headerCode = c.headerCode;
        audio.header = c.header;
        audio.chosen = c.path;
        // The fake is shared by all the cases; codes left from the one before would spoil the
        // comparison.
        audio.shownCodes.clear();
        RenderOptions o;
        // Starting from a file and a rate other than the default makes any partial change visible.
        o.setInputFile("/old.wav");
        o.sampleRate = 11025;
        auto d = Open(o);
        Click(*d, RenderOptionsDialog::kIdSearch);
        EXPECT_EQ(d->Options(), o);
        EXPECT_EQ(Text(*d, RenderOptionsDialog::kIdFileText), "/old.wav");
        EXPECT_EQ(Text(*d, RenderOptionsDialog::kIdRateText), "11025 Hz");
        if (c.message.isEmpty()) {
            // A header that cannot be read is reported through the player's message hook, while a
            // readable but unsuitable one gets the dialog's own box. Each failure must use one way
            // and not both.
            EXPECT_EQ(audio.shownCodes, std::vector<PlayResult>{c.headerCode});
            EXPECT_TRUE(boxes.Messages().empty());
        } else {
            ASSERT_EQ(boxes.Messages().size(), 1u);
            EXPECT_EQ(boxes.Messages()[0].text, c.message);
            EXPECT_EQ(boxes.Messages()[0].title, "Error");
            EXPECT_EQ(boxes.Messages()[0].icon, QMessageBox::Critical);
            EXPECT_TRUE(audio.shownCodes.empty());
        }
    }
}

TEST_F(RenderOptionsDialogTest, SearchGoesThroughTheProgramsFileDialogAndReader) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Writes a header followed by an empty data chunk, enough for the header reader, and returns
    // the full path.
    auto write = [&](const char* name, int channels, int bits, std::uint32_t rate) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        WaveHeader h = MakeHeader(channels, bits, rate);
        std::ofstream out(path.toStdString(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(h.bytes.data()), h.bytes.size());
        // The length is given because the text contains zero bytes: four letters and a four-byte
        // size of 0.
        out.write("data\0\0\0\0", 8);
        return path;
    };
    // A path as long as the model can store (91 bytes), far wider than the
    // label: it is always shown shortened, whatever the temporary folder's length.
    const std::string name = "st\xc3\xa9reo.wav";
    // Fills the path up to the limit, counted in encoded bytes; the 2 stands for the two slashes.
    // With a temporary folder of 20 bytes and the 11 bytes of the name, 91 - 20 - 2 - 11 leaves 58
    // for the folder.
    const qsizetype folder = RenderOptions::kInputFileBytes - 1 -
                             QFile::encodeName(dir.path()).size() - 2 -
                             static_cast<qsizetype>(name.size());
    if (folder < 1) GTEST_SKIP() << "the temporary folder's path is too long to store";
    ASSERT_TRUE(QDir(dir.path()).mkdir(QString(folder, QLatin1Char('f'))));
    const QString stereo = write(
        (std::string(static_cast<std::size_t>(folder), 'f') + "/" + name).c_str(), 2, 16, 32000);
    const QString mono = write("mono.wav", 1, 16, 32000);

    testing::ModalAnswer boxes;
    QString next;
    std::vector<std::pair<int, QString>> asked;
    // Puts the former runner back even when an ASSERT leaves the test early. It is declared after
    // next and asked, so it is destroyed before the variables its callback refers to.
    struct Restore {
        FileDialogRunner runner;
        ~Restore() { SetFileDialogRunner(runner); }
    } restore{SetFileDialogRunner([&](QWidget*, int templ, QString& path) {
        asked.emplace_back(templ, path);
        path = next;
        return 1;
    })};
    // No hooks are passed, so Search uses the program's file dialog, whose runner is replaced
    // above, and the real header reader.
    RenderOptionsDialog d(nullptr, RenderOptions{}, false);
    next = mono;
    Click(d, RenderOptionsDialog::kIdSearch);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(d.Options().inputFileString(), "");
    next = stereo;
    Click(d, RenderOptionsDialog::kIdSearch);
    // Still the one box from the mono file: the stereo file was taken without a message.
    EXPECT_EQ(boxes.Messages().size(), 1u);
    // Stored in the file system's encoding, so the render opens the same file.
    EXPECT_EQ(d.Options().inputFileString(), QFile::encodeName(stereo).toStdString());
    EXPECT_EQ(d.Options().sampleRate, 32000);
    // What the user can rely on: the whole path in the tool tip, and in the label
    // both of its ends around an ellipsis, within the label's width.
    const QLabel* label = qobject_cast<QLabel*>(d.Control(RenderOptionsDialog::kIdFileText));
    EXPECT_EQ(label->toolTip(), stereo);
    const QString shown = label->text();
    const qsizetype cut = shown.indexOf(QChar(0x2026));
    // The ellipsis must be there and must not come first, or the label would show nothing of the
    // path's beginning.
    ASSERT_GT(cut, 0) << shown.toStdString();
    EXPECT_TRUE(stereo.startsWith(shown.left(cut))) << shown.toStdString();
    EXPECT_TRUE(stereo.endsWith(shown.mid(cut + 1))) << shown.toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->width());
    EXPECT_EQ(asked, (std::vector<std::pair<int, QString>>{{kWaveOpenTemplate, "*.WAV"},
                                                           {kWaveOpenTemplate, "*.WAV"}}));
}

TEST_F(RenderOptionsDialogTest, SearchDoesNothingWhilePlayingOrWhenCancelled) {
    RenderOptions o;
    auto d = Open(o);
    audio.playing = true;
    Click(*d, RenderOptionsDialog::kIdSearch);
    // While a sound plays the dialog does not even ask for a file.
    EXPECT_TRUE(audio.patterns.empty());
    audio.playing = false;
    audio.dialogResult = 2;
    Click(*d, RenderOptionsDialog::kIdSearch);
    // This time the question was asked, and the cancelled answer changed nothing.
    EXPECT_EQ(audio.patterns.size(), 1u);
    EXPECT_EQ(d->Options(), o);
}

TEST_F(RenderOptionsDialogTest, PlayPlaysTheInputFileAndShowsItsError) {
    testing::ModalAnswer answer;
    RenderOptions none;
    auto d = Open(none);
    Click(*d, RenderOptionsDialog::kIdPlay);
    EXPECT_TRUE(audio.played.empty());

    RenderOptions o;
    o.setInputFile("/music/in.wav");
    audio.playCode = kPlayNotSupported;
    auto withFile = Open(o);
    Click(*withFile, RenderOptionsDialog::kIdPlay);
    EXPECT_EQ(audio.played, std::vector<std::string>{"/music/in.wav"});
    // The list covers both dialogs, so it also shows that Play without a file reported no error.
    EXPECT_EQ(audio.shownCodes, std::vector<PlayResult>{kPlayNotSupported});
    EXPECT_TRUE(answer.Messages().empty());
}

TEST_F(RenderOptionsDialogTest, PlayFindsTheInputFileWhereARenderWould) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("models"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("work"));
    const std::string root = dir.path().toStdString();
    // The files only have to exist: the play hook records the path and never opens it.
    for (const char* file : {"/models/in.wav", "/work/here.wav"})
        std::ofstream(root + file) << "x";
    const QString oldDir = QDir::currentPath();
    // The current directory is one of the places searched. It holds here.wav but no in.wav, which
    // tells the last two cases apart.
    QDir::setCurrent(dir.filePath("work"));
    const std::string model = root + "/models/model.kym";
    struct Case {
        const char* input;
        std::string modelPath;
        std::string played;
    } cases[] = {
        {"in.wav", model, root + "/models/in.wav"},       // travels with the model
        {"/gone/in.wav", model, root + "/models/in.wav"}, // its folder is gone
        {"/gone/here.wav", "", "here.wav"},               // in the current directory
        {"in.wav", "", "in.wav"},                         // untitled: as stored
    };
    for (const Case& c : cases) {
        RenderOptions o;
        ASSERT_TRUE(o.setInputFile(c.input));
        audio.played.clear();
        // For /gone/in.wav the stored folder does not exist, so the bare name is looked up beside
        // the model and found as models/in.wav. Without a model path /gone/here.wav is found in
        // the current directory and played as here.wav.
        RenderOptionsDialog d(nullptr, o, true, audio.Hooks(), c.modelPath);
        Click(d, RenderOptionsDialog::kIdPlay);
        EXPECT_EQ(audio.played, std::vector<std::string>{c.played}) << c.input;
        // The stored path stays as it was.
        EXPECT_EQ(d.Options().inputFileString(), c.input);
    }
    // The current directory belongs to the whole process; later tests would otherwise start in a
    // folder that is deleted with dir.
    QDir::setCurrent(oldDir);
}

TEST_F(RenderOptionsDialogTest, RenderOnClickNeedsTheDsp) {
    for (bool dsp : {false, true}) {
        for (std::uint16_t start : {0, 1}) {
            RenderOptions o;
            o.renderOnClick = start;
            auto d = Open(o, dsp);
            auto* box = qobject_cast<QCheckBox*>(d->Control(RenderOptionsDialog::kIdRenderOnClick));
            EXPECT_EQ(box->isEnabled(), dsp);
            EXPECT_EQ(box->isChecked(), start != 0);
            if (dsp) box->click();
            Click(*d, RenderOptionsDialog::kIdOk);
            // With the DSP one click flips the flag, 0 to 1 or 1 to 0. Without it the box is
            // disabled but still shows the stored value, and OK must keep that value.
            EXPECT_EQ(d->Options().renderOnClick, dsp ? 1 - start : start);
        }
    }
}

TEST_F(RenderOptionsDialogTest, EditRenderOptionsAppliesOnlyOnOk) {
    for (bool ok : {true, false}) {
        RenderOptions options;
        testing::ModalAnswer run;
        // Makes the same two changes before OK and before Cancel, so the Cancel round shows that
        // edits in the dialog do not reach the caller.
        run.OnDialog([ok](QWidget* modal) {
            auto* d = qobject_cast<RenderOptionsDialog*>(modal);
            ASSERT_NE(d, nullptr);
            SetText(*d, RenderOptionsDialog::kIdLength, "5");
            Click(*d, RenderOptionsDialog::kId44100);
            Click(*d, ok ? RenderOptionsDialog::kIdOk : RenderOptionsDialog::kIdCancel);
        });
        EXPECT_EQ(EditRenderOptions(nullptr, options, false), ok);
        // Starts from the defaults, as options does, so the comparison also catches a change to a
        // field that was not edited.
        RenderOptions expected;
        if (ok) {
            expected.renderLength = 5.0;
            expected.sampleRate = 44100;
        }
        EXPECT_EQ(options, expected);
    }
}

} // namespace
} // namespace kymata
