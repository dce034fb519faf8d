// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A shown frame (the shared fixture) with one document holding a small
// plucked network, with the player answered by the test as well.
#include "core/model/link.h"
#include "core/model/mass.h"
#include "gui/app/message_box.h"
#include "gui/audio/file_dialog.h"
#include "gui/editor/editor_window.h"
#include "gui/editor/render_services.h"
#include "tests/support/frame_test.h"

#include <string>
#include <vector>

namespace kymata::testing {

using Box = ShownBox;

class LiveTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        SetRenderPlayer([this](const std::string& path) {
            plays.push_back(path);
            return kPlayOk;
        });
        // Every file dialog gets the same answer here.
        SetFileDialogRunner([this](QWidget*, int, QString& path) {
            if (fileAnswer.isEmpty()) return 2;
            path = fileAnswer;
            return 1;
        });
        makeFrame().show();
        doc = frame->newDocument();
        ASSERT_NE(doc, nullptr);
    }

    void TearDown() override {
        FrameTest::TearDown();
        SetRenderPlayer({});
    }

    // Two free masses between two fixed ones on three equal springs, the first
    // plucked and heard on both sides: two modes, at sqrt(k/m) and sqrt(3k/m).
    void AddTwoMassString(double stiffness = 0.3) {
        Model& m = doc->model();
        m.masses.insert(NewMass(36, 36, true));
        Mass a = NewMass(84, 36, false);
        a.z0 = 2.0;
        m.masses.insert(a);
        m.masses.insert(NewMass(132, 36, false));
        m.masses.insert(NewMass(180, 36, true));
        for (int i = 0; i < 3; ++i) {
            Link l = NewLink(i, i + 1, doc->settings().defaultCurve);
            l.stiffness = stiffness;
            l.damping = 10.0;
            m.links.insert(l);
        }
        doc->settings().outputLeft = 1;
        doc->settings().outputRight = 2;
        doc->settings().renderOptions.sampleRate = 44100;
        doc->settings().renderOptions.renderLength = 0.5;
    }

    EditorWindow* doc = nullptr;
    std::vector<std::string> plays;
    QString fileAnswer; // the file dialog's choice; empty cancels it
};

} // namespace kymata::testing
