#include "gui/app/message_box.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Test discovery runs the program without the test environment; never
    // reach for a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The dialogs tell about numbers they clamp or drop in a message box; a
    // test that does not look at it has it answered at once.
    kymata::SetMessageBoxHandler([](QWidget*, const QString&, const QString&, QMessageBox::Icon,
                                    QMessageBox::StandardButtons) { return QMessageBox::Ok; });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
