// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Answers the modal windows a test provokes: records every message box that
// comes up and closes it, or runs a given action on the top modal dialog.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <vector>

namespace kymata::testing {

struct SeenMessage {
    QString title;
    QString text;
    QMessageBox::Icon icon;
};

class ModalAnswer {
public:
    // While this object lives, every message box is recorded and closed.
    ModalAnswer() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }

    // Runs action once on the first modal dialog that is not a message box.
    void OnDialog(std::function<void(QWidget*)> action) { onDialog_ = std::move(action); }

    const std::vector<SeenMessage>& Messages() const { return seen_; }

private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen_.push_back({box->windowTitle(), box->text(), box->icon()});
            box->done(QMessageBox::Ok);
        } else if (onDialog_) {
            auto action = std::move(onDialog_);
            onDialog_ = nullptr;
            action(modal);
        }
    }

    QTimer timer_;
    std::function<void(QWidget*)> onDialog_;
    std::vector<SeenMessage> seen_;
};

} // namespace kymata::testing
