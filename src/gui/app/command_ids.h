// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Command numbers of the menus, the accelerators and the palette buttons. A
// command is known everywhere by its number, so the menu, a key and a palette
// button all reach the same handler.
namespace kymata::cmd {

inline constexpr int kNew = 24339;
inline constexpr int kOpen = 102;
inline constexpr int kSave = 103;
inline constexpr int kSaveAs = 104;
inline constexpr int kExportFaust = 107; // the model as a Faust program
inline constexpr int kDspReset = 801;
inline constexpr int kAdDa = 803;
inline constexpr int kPrint = 105;
inline constexpr int kPrinterSetup = 106;
inline constexpr int kExit = 24340;

inline constexpr int kUndo = 3000;
inline constexpr int kRedo = 3001;
inline constexpr int kCut = 24320;
inline constexpr int kCopy = 24321;
inline constexpr int kPaste = 24322;
inline constexpr int kClear = 24323;
inline constexpr int kClearKey = 24325; // Alt+Backspace, no menu item
inline constexpr int kSelectAll = 136;
inline constexpr int kSelectLinks = 137;
inline constexpr int kSelectMasses = 138;
inline constexpr int kSelectTexts = 139;
inline constexpr int kDefaultGraph = 150;

inline constexpr int kCube = 701;
inline constexpr int kMakeRectangle = 702;
inline constexpr int kString = 703;
inline constexpr int kMakeLine = 704;
inline constexpr int kPlate = 705;
inline constexpr int kRandomMass = 706;
inline constexpr int kInfo = 904;

inline constexpr int kRenderDsp = 802;
inline constexpr int kRenderRam = 806;
inline constexpr int kRenderDisk = 805;
inline constexpr int kRender3dView = 810;
inline constexpr int kInstrument = 811; // the Instrument window: live play from MIDI
inline constexpr int kRenderOptions = 804;

inline constexpr int kToolboxShow = 901;
inline constexpr int kToolboxHide = 902;
inline constexpr int kFadersShow = 905;
inline constexpr int kFadersHide = 906;
inline constexpr int kSnapToGrid = 903;
inline constexpr int kShowF0 = 907;
inline constexpr int kAnimate3d = 908;
inline constexpr int kShowMasses3d = 909;
inline constexpr int kShowData3d = 910;
inline constexpr int kAutoZoom3d = 911;

inline constexpr int kCascade = 24337;
inline constexpr int kTile = 24336;
inline constexpr int kArrangeIcons = 24335;
inline constexpr int kCloseAll = 24338;

inline constexpr int kHelpUsing = 2001;
inline constexpr int kHelpContents = 2002;
inline constexpr int kHelpGallery = 2008;
inline constexpr int kHelpDsp = 2010;
inline constexpr int kHelpContentsGerman = 2004;
inline constexpr int kHelpGalleryGerman = 2009;
inline constexpr int kHelpDspGerman = 2011;
inline constexpr int kAbout = 202;
// Closes the active MDI child (Ctrl+F4); no menu item.
inline constexpr int kCloseWindow = 24346;

// The commands of a document: enabled while an editor is open, and answered by
// the editor window (with Undo, Redo and Alt+Backspace, whose states it keeps).
inline constexpr int kDocumentGroup[] = {
    kSave,          kSaveAs,     kPrint,       kPrinterSetup, kCut,         kCopy,         kPaste,
    kClear,         kSelectAll,  kSelectLinks, kSelectMasses, kSelectTexts, kDefaultGraph, kCube,
    kMakeRectangle, kString,     kMakeLine,    kPlate,        kRandomMass,  kRenderDsp,    kAdDa,
    kRenderOptions, kRenderDisk, kRenderRam,   kRender3dView, kSnapToGrid,  kInfo,         kShowF0,
};

} // namespace kymata::cmd
