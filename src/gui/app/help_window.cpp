// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/help_window.h"

#include "gui/app/gallery.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace kymata {

namespace {

// Shows the built-in help pages in a text browser and decides itself where each clicked link
// leads. Keywords are turned into page addresses through a fixed table, and the keyword, contents
// and language requests all end in showPage, which loads the page and brings the window forward.
// Clicked links take another path through followLink: a gallery link leaves the window as a
// signal, while other links load in the browser. The browser holds the current page and the
// history, and the window reads the page back from it instead of keeping a copy.
struct KeywordPage {
    HelpBook book;
    const char* keyword;
    const char* page;
};

// The keywords the help menu uses, and a few more that the pages link by.
constexpr KeywordPage kKeywords[] = {
    {HelpBook::English, "Index", "qrc:/help/en/index.html"},
    {HelpBook::English, "Sculpture Gallery", "qrc:/help/en/gallery.html"},
    {HelpBook::English, "DSP-System", "qrc:/help/en/dsp.html"},
    {HelpBook::English, "Instrument", "qrc:/help/en/instrument.html"},
    {HelpBook::English, "MIDI", "qrc:/help/en/instrument.html"},
    {HelpBook::English, "Sound", "qrc:/help/en/sound.html"},
    {HelpBook::English, "LV2 Plugin", "qrc:/help/en/plugin.html"},
    {HelpBook::English, "Export", "qrc:/help/en/export.html"},
    {HelpBook::German, "Index", "qrc:/help/de/index.html"},
    {HelpBook::German, "Instrument", "qrc:/help/de/instrument.html"},
    {HelpBook::German, "MIDI", "qrc:/help/de/instrument.html"},
    {HelpBook::German, "Sound", "qrc:/help/de/klang.html"},
    {HelpBook::German, "LV2 Plugin", "qrc:/help/de/plugin.html"},
    {HelpBook::German, "Export", "qrc:/help/de/export.html"},
    {HelpBook::German, "Skulpturen Galerie", "qrc:/help/de/galerie.html"},
    {HelpBook::German, "DSP-System", "qrc:/help/de/dsp.html"},
};

} // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Kymata Help"));
    resize(720, 640);
    browser_ = new QTextBrowser(this);
    browser_->setOpenExternalLinks(false);
    // Links are followed here so that the gallery's links can open models.
    browser_->setOpenLinks(false);
    // anchorClicked is still emitted with link opening turned off, so without this connection a
    // click would do nothing.
    connect(browser_, &QTextBrowser::anchorClicked, this, &HelpWindow::followLink);

    auto* contents = new QPushButton(QStringLiteral("&Contents"), this);
    auto* back = new QPushButton(QStringLiteral("&Back"), this);
    auto* forward = new QPushButton(QStringLiteral("&Forward"), this);
    auto* german = new QPushButton(QStringLiteral("&Deutsch"), this);
    auto* english = new QPushButton(QStringLiteral("&English"), this);
    // There is no history yet. The browser's availability signals, connected below, switch both
    // buttons from here on.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, browser_, &QTextBrowser::forward);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
    connect(contents, &QPushButton::clicked, this, [this] {
        // The path of qrc:/help/de/klang.html is /help/de/klang.html, so Contents stays in the
        // German book. Any other path, also the empty one before a first page is loaded, leads to
        // the English contents.
        const bool inGerman = currentPage().path().startsWith(QStringLiteral("/help/de/"));
        showPage(PageForKeyword(inGerman ? HelpBook::German : HelpBook::English,
                                QStringLiteral("Index")));
    });
    connect(german, &QPushButton::clicked, this,
            [this] { showPage(PageForKeyword(HelpBook::German, QStringLiteral("Index"))); });
    connect(english, &QPushButton::clicked, this,
            [this] { showPage(PageForKeyword(HelpBook::English, QStringLiteral("Index"))); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addStretch();
    buttons->addWidget(english);
    buttons->addWidget(german);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(browser_);

    // A reader's hands are on the keyboard: Escape or Ctrl+W puts the pages away.
    auto* close = new QAction(this);
    close->setShortcuts(
        {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ControlModifier | Qt::Key_W)});
    // With the window as context the keys work while the browser has the focus, which is the usual
    // case.
    close->setShortcutContext(Qt::WindowShortcut);
    // Closing only hides the window, as WA_DeleteOnClose is not set here, so the page and the
    // history are still there when it is shown again.
    connect(close, &QAction::triggered, this, &QWidget::close);
    // The action sits in no menu, and its shortcuts are live only once it has been added to a
    // widget.
    addAction(close);
}

// Both the book and the keyword must match, the keyword without regard to case: "midi" in the
// English book gives instrument.html, while "Sculpture Gallery" in the German book matches no row
// and gives the German contents.
QUrl HelpWindow::PageForKeyword(HelpBook book, const QString& keyword) {
    for (const KeywordPage& k : kKeywords) {
        if (k.book == book && keyword.compare(QLatin1String(k.keyword), Qt::CaseInsensitive) == 0)
            return QUrl(QString::fromLatin1(k.page));
    }
    return QUrl(QString::fromLatin1(book == HelpBook::German ? "qrc:/help/de/index.html"
                                                             : "qrc:/help/en/index.html"));
}

QUrl HelpWindow::UsingHelpPage() {
    return QUrl(QStringLiteral("qrc:/help/en/using_help.html"));
}

void HelpWindow::showKeyword(HelpBook book, const QString& keyword) {
    showPage(PageForKeyword(book, keyword));
}

void HelpWindow::showUsingHelp() {
    showPage(UsingHelpPage());
}

QUrl HelpWindow::currentPage() const {
    return browser_->source();
}

void HelpWindow::showPage(const QUrl& page) {
    browser_->setSource(page);
    show();
    raise();
    activateWindow();
}

void HelpWindow::followLink(const QUrl& link) {
    // Tested by scheme before the name is looked at, so a gallery link with an unusable name ends
    // here without a signal and is not passed to the browser as a page.
    if (link.scheme() == QLatin1String(kExampleLinkScheme)) {
        const QString name = ExampleNameOfLink(link);
        if (!name.isEmpty()) emit exampleLinkActivated(name);
        return;
    }
    browser_->setSource(browser_->source().resolved(link));
}

} // namespace kymata
