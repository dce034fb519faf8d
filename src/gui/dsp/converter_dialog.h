// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// DIA_WANDLER, the AD/DA converter dialog ("AD/DA-Wandler"). It edits the
// document's converter settings in place, with no working copy, and sends
// them to the DSP after every change through the apply callback.
#include "core/model/settings_block.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QRadioButton;
class QScrollBar;

namespace kymata {

class ConverterDialog : public QDialog {
    Q_OBJECT
public:
    // Control ids; each control's objectName is "id" followed by its id.
    enum Id {
        kRate44100 = 101,
        kRate48000 = 105,
        kRate24000 = 106,
        kRate12000 = 107,
        kRate6000 = 108,
        kGainLeft = 110,
        kGainRight = 111,
        kDigitalInput = 113,
        kVolume = 115,
        kBalance = 116,
        kVolumeText = 117,
        kBalanceText = 118,
    };

    // settings must outlive the dialog; onChange is called once at setup and
    // after every change (the desktop sends the settings to the DSP there).
    ConverterDialog(ConverterSettings& settings, std::function<void()> onChange,
                    QWidget* parent = nullptr);

    QRadioButton* rateButton(int id) const;
    QCheckBox* checkBox(int id) const;
    QScrollBar* volumeBar() const { return volume_; }
    QScrollBar* balanceBar() const { return balance_; }
    QLabel* volumeText() const { return volumeText_; }
    QLabel* balanceText() const { return balanceText_; }

private:
    void showFields();
    void showTexts();
    void rateClicked();
    void apply() {
        if (apply_) apply_();
    }

    ConverterSettings& s_;
    std::function<void()> apply_;
    QRadioButton* r44100_;
    QRadioButton* r48000_;
    QRadioButton* r24000_;
    QRadioButton* r12000_;
    QRadioButton* r6000_;
    QCheckBox* gainLeft_;
    QCheckBox* gainRight_;
    QCheckBox* digital_;
    QScrollBar* volume_;
    QScrollBar* balance_;
    QLabel* volumeText_;
    QLabel* balanceText_;
};

} // namespace kymata
