// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/menu_table.h"

#include "gui/app/command_ids.h"

namespace kymata {

namespace {

using namespace cmd;

// Holds the menu bar as constant data: one array of rows per drop-down menu, gathered in bar order
// by kMenus and handed out through MenuTable(). A row pairs a command number with its label and a
// flag. The separator row has number 0 and a null label, so code walking the rows must recognise
// it before using the label as a string.
constexpr MenuItemSpec kSeparator{0, nullptr, false};

// In a label, & marks the mnemonic letter and the text after the tab is what Qt shows in the
// shortcut column. That text alone binds no key, so a changed shortcut must be changed here and
// where the key is bound.
constexpr MenuItemSpec kFile[] = {
    {kNew, "&New\tCtrl+N", false},
    {kOpen, "&Open...\tCtrl+O", false},
    {kSave, "&Save\tCtrl+S", false},
    {kSaveAs, "Save &As...", false},
    {kExportFaust, "&Export as Faust...", false},
    kSeparator,
    {kDspReset, "DSP Rese&t (Orion)", false},
    {kAdDa, "AD/&DA (Vesta)...", false},
    kSeparator,
    {kPrint, "&Print", false},
    {kPrinterSetup, "P&rinter setup...", false},
    kSeparator,
    {kExit, "E&xit\tAlt+F4", false},
};

// Mnemonics must differ within one menu to pick an item directly: here Cut answers to T, Copy to C
// and Clear to L.
constexpr MenuItemSpec kEdit[] = {
    {kUndo, "&Undo\tCtrl+Z", false},
    {kRedo, "&Redo", false},
    kSeparator,
    {kCut, "Cu&t\tCtrl+X", false},
    {kCopy, "&Copy\tCtrl+C", false},
    {kPaste, "&Paste\tCtrl+V", false},
    {kClear, "C&lear\tDel", false},
    kSeparator,
    {kSelectAll, "Select &all\tCtrl+A", false},
    {kSelectMasses, "Select all &Masses\tCtrl+M", false},
    {kSelectLinks, "Select all Lin&ks\tCtrl+L", false},
    {kSelectTexts, "Select all Te&xt\tCtrl+T", false},
    kSeparator,
    {kDefaultGraph, "Edit default &Graph...\tCtrl+B", false},
};

constexpr MenuItemSpec kTools[] = {
    {kMakeLine, "Make &Line", false},
    {kMakeRectangle, "Make &Rectangle", false},
    kSeparator,
    {kString, "&String", false},
    {kPlate, "&Plate", false},
    {kCube, "&Cube", false},
    kSeparator,
    {kRandomMass, "Random &Mass...", false},
    kSeparator,
    {kInfo, "&Info...\tCtrl+I", false},
};

constexpr MenuItemSpec kRender[] = {
    {kRenderDsp, "&Render on DSP\tSpace", false},
    {kRenderRam, "Render to R&AM\tReturn", false},
    {kRenderDisk, "Render to &Disk", false},
    kSeparator,
    {kRender3dView, "Render 3D-&View\tCtrl+Space", false},
    {kInstrument, "&Instrument...\tCtrl+K", false},
    kSeparator,
    {kRenderOptions, "&Options... \tCtrl+R", false},
};

// Only Snap to Grid and Show f0 set the flag in the last column; the 3D rows leave it false.
constexpr MenuItemSpec kView[] = {
    {kToolboxShow, "&Toolbox Show", false},
    {kToolboxHide, "Toolbox &Hide", false},
    {kFadersShow, "&Accelerators Show", false},
    {kFadersHide, "Accelerators Hi&de", false},
    kSeparator,
    {kSnapToGrid, "Snap to &Grid\tCtrl+G", true},
    {kShowF0, "Show f0\tCtrl+F", true},
    kSeparator,
    {kAnimate3d, "3D Animat&e\tF5", false},
    {kShowMasses3d, "3D Sho&w Masses\tF6", false},
    {kShowData3d, "3D Show Da&ta\tF7", false},
    {kAutoZoom3d, "3D Auto Z-Zoom\tF8", false},
};

constexpr MenuItemSpec kWindow[] = {
    {kCascade, "&Cascade", false},
    {kTile, "&Tile", false},
    {kArrangeIcons, "&Arrange icons", false},
    {kCloseAll, "Close &all", false},
};

constexpr MenuItemSpec kHelp[] = {
    {kHelpUsing, "&Using Help...", false},
    kSeparator,
    {kHelpContents, "&Contents...\tF1", false},
    {kHelpGallery, "&Sculpture Gallerie...", false},
    {kHelpDsp, "&DSP-System...", false},
    kSeparator,
    {kHelpContentsGerman, "&Inhalt (deutsche Hilfe)...\tCtrl+F1", false},
    {kHelpGalleryGerman, "Skulpturen &Galerie...", false},
    {kHelpDspGerman, "DSP-S&ystem...", false},
    kSeparator,
    {kAbout, "&About Kymata...", false},
};

// The array order is the bar order, File first and Help last.
constexpr MenuSpec kMenus[] = {
    {"&File", kFile}, {"&Edit", kEdit},     {"&Tools", kTools}, {"&Render", kRender},
    {"&View", kView}, {"&Window", kWindow}, {"&Help", kHelp},
};

} // namespace

std::span<const MenuSpec> MenuTable() {
    // The span takes its length, 7, from the array, and stays valid for the whole run because
    // kMenus has static storage.
    return kMenus;
}

} // namespace kymata
