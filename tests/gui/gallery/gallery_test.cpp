// SPDX-License-Identifier: GPL-3.0-or-later
// The sculpture gallery as a user meets it: every example has its entry,
// picture and link in both help books, and following a link opens the model.
#include "core/engine/simulation.h"
#include "gui/app/command_ids.h"
#include "gui/app/gallery.h"
#include "gui/app/help_window.h"
#include "tests/gui/shell/shell_fixture.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kymata {
namespace {

using namespace testing;

// Holds three things together: the model files in the source tree's examples folder, the gallery
// pages and pictures in the program's resources, and the code that turns a link into an open
// document. The folder listing leads, since it yields one entry test per model and the least
// number of links a page must have. Those tests and the link parsing need no window. The later
// ones run the frame, open the help window by command and click links in its browser, while
// message boxes are collected in boxes.
const QString kExamplesDir = QStringLiteral(KYMATA_SOURCE_DIR "/examples");

// Sorted by name, so the tests keep a stable order. Only the last suffix is cut off:
// "plucked-string.kym" gives "plucked-string".
std::vector<std::string> ExampleNames() {
    std::vector<std::string> names;
    for (const QString& file : QDir(kExamplesDir).entryList({"*.kym"}, QDir::Files, QDir::Name))
        names.push_back(QFileInfo(file).completeBaseName().toStdString());
    return names;
}

struct Book {
    const char* page;
    int command;
};
constexpr Book kBooks[] = {{":/help/en/gallery.html", cmd::kHelpGallery},
                           {":/help/de/galerie.html", cmd::kHelpGalleryGerman}};

// A page that cannot be opened comes back empty, which callers have to check before they search
// it.
QString ReadPage(const char* page) {
    QFile file(QString::fromLatin1(page));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

class GalleryEntryTest : public ::testing::TestWithParam<std::string> {};

TEST_P(GalleryEntryTest, HasPictureTextAndLinkInBothBooks) {
    const QString name = QString::fromStdString(GetParam());
    for (const Book& book : kBooks) {
        // Adds the page to each failure inside the loop, since the checks themselves do not say
        // which book they read.
        SCOPED_TRACE(book.page);
        const QString html = ReadPage(book.page);
        ASSERT_FALSE(html.isEmpty());
        // These are plain text searches, so attribute order and quoting in the page matter. The
        // closing quote keeps a name from matching a longer one that begins with it.
        EXPECT_TRUE(html.contains(QStringLiteral("<a name=\"%1\">").arg(name)));
        EXPECT_TRUE(html.contains(QStringLiteral("<img src=\"../gallery/%1.png\"").arg(name)));
        EXPECT_TRUE(html.contains(QStringLiteral("href=\"kymata-example:%1\"").arg(name)));
    }
    // Both books share one picture: "../gallery/" seen from either language folder is this
    // resource, so it is loaded once, outside the loop.
    const QImage picture(QStringLiteral(":/help/gallery/%1.png").arg(name));
    EXPECT_FALSE(picture.isNull());
    EXPECT_GE(picture.width(), 200) << "the picture shows the whole model";
    // The link resolves to the model file the gallery describes.
    const QString file = ExampleFile(name);
    EXPECT_FALSE(file.isEmpty());
    EXPECT_TRUE(QFileInfo(file).isFile());
    // Only the file name is compared; which folder ExampleFile found it in is left open.
    EXPECT_EQ(QFileInfo(file).fileName(), name + QStringLiteral(".kym"));
}

INSTANTIATE_TEST_SUITE_P(Examples, GalleryEntryTest, ::testing::ValuesIn(ExampleNames()),
                         [](const auto& info) {
                             // gtest allows only letters, digits and underscores in test names, so
                             // "plucked-string" becomes "plucked_string". Two models that differ
                             // only in "-" and "_" would get the same name, which gtest rejects.
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

TEST(Gallery, ShowsTheWholeCollectionAndNothingElse) {
    // If the folder were empty or not found, the entry tests above would have no cases to run;
    // this check makes that a failure.
    ASSERT_GE(ExampleNames().size(), 10u);
    // A link to a model that no longer ships would open nothing.
    static const QRegularExpression link(QStringLiteral("kymata-example:([^\"]*)\""));
    for (const Book& book : kBooks) {
        const QString html = ReadPage(book.page);
        int links = 0;
        // Each pass must call next() exactly once, or the iterator would not advance; links counts
        // the passes.
        for (auto it = link.globalMatch(html); it.hasNext(); ++links) {
            const QString name = it.next().captured(1);
            EXPECT_FALSE(ExampleFile(name).isEmpty()) << book.page << ": " << name.toStdString();
        }
        // A page may link a model more than once, so this is a lower bound. That no model is left
        // out is checked by the entry tests.
        EXPECT_GE(links, static_cast<int>(ExampleNames().size())) << book.page;
    }
}

struct LinkCase {
    const char* link;
    const char* name; // empty: no gallery link
};

class ExampleLinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(ExampleLinkTest, NamesOnlyPlainModels) {
    const LinkCase c = GetParam();
    // Qt compares a null string equal to an empty one, so either counts as no gallery link.
    EXPECT_EQ(ExampleNameOfLink(QUrl(QString::fromLatin1(c.link))), QString::fromLatin1(c.name));
}

// Letters, digits, "-" and "_" pass. A slash, a dot, an empty name, another scheme or none at all
// gives an empty result.
INSTANTIATE_TEST_SUITE_P(
    Links, ExampleLinkTest,
    ::testing::Values(LinkCase{"kymata-example:plucked-string", "plucked-string"},
                      LinkCase{"kymata-example:My_Model2", "My_Model2"},
                      LinkCase{"kymata-example:../../etc/passwd", ""},
                      LinkCase{"kymata-example:/tmp/x", ""}, LinkCase{"kymata-example:a.kym", ""},
                      LinkCase{"kymata-example:", ""}, LinkCase{"gallery.html", ""},
                      LinkCase{"file:plucked-string", ""}));

TEST(Gallery, ANameWithAPathIsNoExample) {
    // Seen from the examples folder this path leads to a model that exists, so the refusal is due
    // to the form of the name and not to a missing file.
    EXPECT_TRUE(ExampleFile(QStringLiteral("../examples/cube")).isEmpty());
}

// --- in the program ----------------------------------------------------------

class GalleryWindowTest : public ShellTest {
protected:
    // Waits until the window is exposed, because clickLink needs text that is laid out and
    // visible. Returns null if the command opened no help window, so callers assert on the result
    // before using it.
    HelpWindow* openGallery(int command) {
        frame->show();
        frame->dispatchCommand(command);
        HelpWindow* help = frame->helpWindow();
        if (help) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(help));
        }
        return help;
    }

    // Clicks the text of the first anchor to href whose text has at least two
    // characters (a picture's anchor has one); false when there is none.
    static bool clickLink(QTextBrowser* browser, const QString& href) {
        QTextDocument* doc = browser->document();
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            // A block is split into fragments of uniform format, so a link's text is found as a
            // run of its own.
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                if (!f.charFormat().isAnchor() || f.charFormat().anchorHref() != href ||
                    f.length() < 2)
                    continue;
                QTextCursor cursor(doc);
                // One character in, the cursor stands between two letters of the link, so the
                // click lands on its text and not on its edge, where it might miss.
                cursor.setPosition(f.position() + 1);
                browser->setTextCursor(cursor);
                // Scrolling must come before cursorRect, which gives viewport coordinates for the
                // current scroll position.
                browser->ensureCursorVisible();
                const QPoint at = browser->cursorRect(cursor).center();
                QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
                // True means that the click was sent, not that the link led anywhere; callers
                // check the outcome.
                return true;
            }
        }
        return false;
    }
};

struct OpenCase {
    int command;
    const char* example;
};

class GalleryOpenTest : public GalleryWindowTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(GalleryOpenTest, ClickingTheLinkOpensTheModelInTheFrame) {
    const OpenCase c = GetParam();
    HelpWindow* help = openGallery(c.command);
    ASSERT_NE(help, nullptr);
    const QUrl page = help->currentPage();
    ASSERT_TRUE(clickLink(help->browser(), QStringLiteral("kymata-example:%1").arg(c.example)));
    settle();

    ASSERT_EQ(windows().size(), 1);
    EditorWindow* doc = activeDocument();
    ASSERT_NE(doc, nullptr);
    // Canonical paths remove symbolic links and "..", so two spellings of the same file compare
    // equal.
    EXPECT_EQ(QFileInfo(doc->fileName()).canonicalFilePath(),
              QFileInfo(kExamplesDir + '/' + c.example + ".kym").canonicalFilePath());
    EXPECT_FALSE(doc->isUntitled());
    EXPECT_GT(doc->model().masses.count(), 0);
    EXPECT_FALSE(doc->document().modified());
    // The help page stays where it was; Return now goes to the new document.
    EXPECT_EQ(help->currentPage(), page);
    EXPECT_TRUE(boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Books, GalleryOpenTest,
                         ::testing::Values(OpenCase{cmd::kHelpGallery, "plucked-string"},
                                           OpenCase{cmd::kHelpGalleryGerman, "cube"}));

TEST_F(GalleryWindowTest, OrdinaryLinksStillLeadToPages) {
    HelpWindow* help = openGallery(cmd::kHelpGallery);
    ASSERT_NE(help, nullptr);
    // The three clicks build on each other: each relative link is resolved against the page the
    // last one opened, and the third crosses from the English book to the German one.
    ASSERT_TRUE(clickLink(help->browser(), QStringLiteral("index.html")));
    EXPECT_EQ(help->currentPage(), QUrl(QStringLiteral("qrc:/help/en/index.html")));
    ASSERT_TRUE(clickLink(help->browser(), QStringLiteral("gallery.html")));
    EXPECT_EQ(help->currentPage(), QUrl(QStringLiteral("qrc:/help/en/gallery.html")));
    ASSERT_TRUE(clickLink(help->browser(), QStringLiteral("../de/galerie.html")));
    EXPECT_EQ(help->currentPage(), QUrl(QStringLiteral("qrc:/help/de/galerie.html")));
    EXPECT_TRUE(windows().isEmpty());
}

// A model of the gallery that is already open comes forward as it stands,
// changes and all, instead of a second copy; the gallery stays open.
TEST_F(GalleryWindowTest, AnExampleAlreadyOpenIsBroughtForward) {
    HelpWindow* help = openGallery(cmd::kHelpGallery);
    ASSERT_NE(help, nullptr);
    EditorWindow* first = OpenExample(*frame, QStringLiteral("plucked-string"));
    ASSERT_NE(first, nullptr);
    first->takeUndoSnapshot();
    // A change that exists only in memory: loading the file again would lose it and clear the
    // modified flag checked below.
    first->model().masses[0].x += 10;
    first->documentChanged(false);
    // Puts another document in front, so that the return of the first can be seen.
    EditorWindow* other = OpenExample(*frame, QStringLiteral("cube"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(activeDocument(), other);
    EXPECT_EQ(OpenExample(*frame, QStringLiteral("plucked-string")), first);
    settle();
    // Two and not three: the second request for the same model made no new window.
    EXPECT_EQ(windows().size(), 2);
    EXPECT_EQ(activeDocument(), first);
    EXPECT_TRUE(first->document().modified());
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(GalleryWindowTest, AMissingExampleIsReportedAndOpensNothing) {
    EXPECT_EQ(OpenExample(*frame, QStringLiteral("no-such-model")), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Example \"no-such-model\" not found."));
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Kymata"));
    EXPECT_TRUE(windows().isEmpty());
}

TEST_F(GalleryWindowTest, AnExampleWithAnInputFileOpensAsSavedAndFindsItsInput) {
    // The current folder has no excitation.wav; the one beside the model serves.
    EditorWindow* doc = OpenExample(*frame, QStringLiteral("input-driven"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->settings().renderOptions.inputFileString(), "excitation.wav");
    // Finding the input beside the model must not write the full path into the settings; the
    // document keeps the bare name and stays unmodified.
    EXPECT_FALSE(doc->document().modified());
    // The stored name is joined to the model's own folder. encodeName gives the document's path in
    // the file system's encoding, as a std::string path needs.
    const std::string input =
        InputPathBesideModel(doc->settings().renderOptions.inputFileString(),
                             QFile::encodeName(doc->fileName()).toStdString());
    EXPECT_TRUE(QFileInfo(QString::fromStdString(input)).isFile()) << input;
}

} // namespace
} // namespace kymata
