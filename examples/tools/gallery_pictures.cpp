// SPDX-License-Identifier: GPL-3.0-or-later
// Paints every example model as the editor shows it and saves one PNG per
// model for the gallery help pages:
//     QT_QPA_PLATFORM=offscreen kymata-gallery-pictures EXAMPLES_DIR OUT_DIR
// (the build target gallery-pictures runs it on the source tree)
// The pictures are cut to the drawn part of the canvas with a small margin.
#include "core/model/model_file.h"
#include "gui/editor/model_painter.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kCanvasWidth = 1200;
constexpr int kCanvasHeight = 900;
constexpr int kMargin = 10;

// The smallest rectangle holding every pixel that differs from the canvas.
QRect DrawnPart(const QImage& image) {
    const QRgb background = kymata::CanvasBackground().rgb();
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == background) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

bool Paint(const QString& modelPath, const QString& picturePath) {
    kymata::Model model;
    kymata::SettingsBlock settings;
    const kymata::FileResult loaded =
        kymata::LoadModelFile(QFile::encodeName(modelPath).toStdString(), model, settings);
    if (!loaded) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(modelPath), loaded.message.c_str());
        return false;
    }
    QImage canvas(kCanvasWidth, kCanvasHeight, QImage::Format_RGB32);
    canvas.fill(kymata::CanvasBackground());
    {
        QPainter painter(&canvas);
        painter.setFont(QApplication::font());
        // Shifted so that markers at the canvas edge keep their margin too.
        kymata::PaintModel(painter, model, settings, QPoint(-kMargin, -kMargin));
    }
    QRect part = DrawnPart(canvas);
    if (part.isEmpty()) {
        std::fprintf(stderr, "%s: nothing drawn\n", qPrintable(modelPath));
        return false;
    }
    part = part.adjusted(-kMargin, -kMargin, kMargin, kMargin).intersected(canvas.rect());
    if (!canvas.copy(part).save(picturePath, "PNG")) {
        std::fprintf(stderr, "%s: cannot write\n", qPrintable(picturePath));
        return false;
    }
    std::printf("%s %dx%d\n", qPrintable(picturePath), part.width(), part.height());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: kymata-gallery-pictures EXAMPLES_DIR OUT_DIR\n");
        return 2;
    }
    const QDir examples(QString::fromLocal8Bit(argv[1]));
    const QDir out(QString::fromLocal8Bit(argv[2]));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot make %s\n", argv[2]);
        return 1;
    }
    const QFileInfoList models =
        examples.entryInfoList({QStringLiteral("*.kym")}, QDir::Files, QDir::Name);
    if (models.isEmpty()) {
        std::fprintf(stderr, "no models in %s\n", argv[1]);
        return 1;
    }
    int failures = 0;
    for (const QFileInfo& model : models) {
        if (!Paint(model.filePath(), out.filePath(model.completeBaseName() + ".png"))) ++failures;
    }
    return failures ? 1 : 0;
}
