// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The help window: the program's own pages, English and German, compiled in
// as resources and opened at a keyword, as the help menu asks.
#include <QUrl>
#include <QWidget>

class QTextBrowser;

namespace kymata {

enum class HelpBook { English, German };

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    // A top-level window; with a parent it is destroyed with it.
    explicit HelpWindow(QWidget* parent = nullptr);

    // The page a keyword names in a book; the book's contents page for a
    // keyword it does not know.
    static QUrl PageForKeyword(HelpBook book, const QString& keyword);
    // The page that explains this window.
    static QUrl UsingHelpPage();

    // Shows the window at the page for keyword.
    void showKeyword(HelpBook book, const QString& keyword);
    void showUsingHelp();
    // The page shown now.
    QUrl currentPage() const;
    QTextBrowser* browser() const { return browser_; }

signals:
    // A gallery link ("kymata-example:NAME") was followed; the window itself
    // stays at its page.
    void exampleLinkActivated(const QString& name);

private:
    void showPage(const QUrl& page);
    void followLink(const QUrl& link);
    QTextBrowser* browser_;
};

} // namespace kymata
