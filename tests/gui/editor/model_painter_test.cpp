// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/editor/bitmaps.h"
#include "gui/editor/model_painter.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <limits>

namespace kymata {
namespace {

// The tests paint small models or single links onto a grey canvas and read the pixels back. Grey
// is the empty ground, black is what is drawn unselected and white what is drawn selected, so one
// colour is enough to find a kind of drawing. Paint goes through PaintModel, while the link tests
// call DrawLink directly to keep the masses out of the picture. Many tests compare two paintings
// that differ in one setting, which leaves just the pixels of the thing under test.
constexpr QRgb kGrey = 0xffc0c0c0;
constexpr QRgb kBlack = 0xff000000;
constexpr QRgb kWhite = 0xffffffff;

QImage Canvas() {
    QImage image(240, 240, QImage::Format_RGB32);
    image.fill(kGrey);
    return image;
}

// Settings whose markers name no mass, so only what a test asks for is drawn.
SettingsBlock NoMarkers() {
    SettingsBlock settings;
    // The indices count from 0 into the model's masses, and the tests insert only a few, so 99
    // lies past the end for all six markers.
    settings.setMarkerIndices({99, 99, 99, 99, 99, 99});
    return settings;
}

// The model is taken by non-const reference because painting writes back into it: a text's width
// and height are measured while it is drawn, and tests read them afterwards.
QImage Paint(Model& model, const SettingsBlock& settings, QPoint origin = {}) {
    QImage image = Canvas();
    QPainter painter(&image);
    PaintModel(painter, model, settings, origin);
    return image;
}

QRgb At(const QImage& image, int x, int y) {
    return image.pixel(x, y) & 0xffffffff;
}

// Bounding box of the pixels of one colour.
QRect Extent(const QImage& image, QRgb colour) {
    // The box starts out null, and uniting a null rectangle with a pixel gives that pixel. A
    // colour that does not occur therefore returns an invalid rectangle, which callers test with
    // isValid().
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (At(image, x, y) == colour) box |= QRect(x, y, 1, 1);
    return box;
}

// The pixels that differ between two paintings are exactly the black pixels of
// symbol placed at (x, y), apart from those that were black already.
void ExpectSymbolAdded(const QImage& before, const QImage& after, Symbol symbol, int x, int y) {
    // Both paintings are walked pixel by pixel, and each canvas pixel is mapped back into the
    // bitmap by subtracting (x, y). With x = 142, canvas column 145 is bitmap column 3.
    const QImage& bits = Bitmaps::SymbolImage(symbol, false);
    ASSERT_FALSE(bits.isNull()) << Bitmaps::SymbolName(symbol).toStdString();
    int differing = 0, expected = 0;
    for (int py = 0; py < after.height(); ++py) {
        for (int px = 0; px < after.width(); ++px) {
            const int bx = px - x, by = py - y;
            // The bounds come first so that pixel() is not asked for a point outside the bitmap.
            // Transparent bitmap pixels count as not part of the symbol.
            const bool set = bx >= 0 && by >= 0 && bx < bits.width() && by < bits.height() &&
                             qAlpha(bits.pixel(bx, by)) != 0;
            const bool changed = At(before, px, py) != At(after, px, py);
            // A symbol pixel that falls on something already black cannot show as a change. It
            // takes the other branch, which demands that it stays as it was.
            if (set && At(before, px, py) != kBlack) {
                ++expected;
                EXPECT_EQ(At(after, px, py), kBlack) << px << "," << py;
            } else {
                EXPECT_FALSE(changed) << px << "," << py;
            }
            differing += changed;
        }
    }
    // Without this the helper would pass when the symbol lies off the canvas or wholly on black,
    // since there would be nothing to compare.
    EXPECT_GT(expected, 0);
    EXPECT_EQ(differing, expected);
}

// A print keeps the drawing's proportions on any page: round masses stay round.
TEST(Printing, FitsThePageKeepingProportions) {
    // The smaller of the two page-to-content ratios decides. For 480x320 on 4800x6400 they are 10
    // and 20, so 10 gives 4800x3200; for 300x600 the height is the limit and the width becomes 300
    // * 6400 / 600 = 3200. An empty content size has no ratio and yields the whole page.
    const struct {
        QSize content, page, fitted;
    } cases[] = {
        {{480, 320}, {4800, 6400}, {4800, 3200}}, // a wide window on a tall page
        {{300, 600}, {4800, 6400}, {3200, 6400}}, // a tall one
        {{400, 400}, {1000, 1000}, {1000, 1000}},
        {{0, 0}, {1000, 800}, {1000, 800}}, // nothing to scale
    };
    for (const auto& c : cases) {
        const QRect r = FitKeepingProportions(c.content, c.page);
        // The fitted rectangle starts at the page's corner; it is not centred in the space left
        // over.
        EXPECT_EQ(r.topLeft(), QPoint(0, 0));
        EXPECT_EQ(r.size(), c.fitted) << c.content.width() << "x" << c.content.height();
    }
}

// On paper a text has a white ground: no grey box behind each line.
TEST(Printing, TextsTakeTheGroundTheyAreGiven) {
    Model model;
    model.texts.insert(NewTextElement(10, 10));
    model.texts[0].setText("grey box?");
    SettingsBlock settings;
    // The image is filled white in both rounds, so a ground other than white can only come from
    // the text's own box.
    for (const QColor& ground : {CanvasBackground(), QColor(Qt::white)}) {
        QImage image(200, 60, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        PaintModel(p, model, settings, QPoint(0, 0), ground);
        p.end();
        // The box's corner, above the first letter, shows the ground.
        EXPECT_EQ(image.pixel(10, 10), ground.rgb());
        // Painting has measured the text and stored its width in the model.
        EXPECT_GT(model.texts[0].width, 0);
    }
}

// Between 30 and 3000 each tenfold mass adds 16 pixels: 16, 32, 48. Small values do not shrink
// further than 11, so a mass of 0 can still be seen.
TEST(MassDrawing, WidthFollowsTheDisplayScale) {
    struct Case {
        double m;
        int width;
    } cases[] = {{30, 16}, {300, 32}, {3, 11}, {0, 11}, {3000, 48}};
    for (const Case& c : cases) {
        Model model;
        Mass mass = NewMass(100, 100, false);
        mass.m = c.m;
        model.masses.insert(mass);
        // With the markers out of the way and no displacement, the only black on the canvas is the
        // mass itself, so its bounding box is its size.
        const QRect box = Extent(Paint(model, NoMarkers()), kBlack);
        EXPECT_EQ(box.width(), c.width) << "m " << c.m;
        EXPECT_EQ(box.height(), c.width) << "m " << c.m;
    }
}

TEST(MassDrawing, SelectedIsWhiteAndFixedIsTheGroundSymbol) {
    Model model;
    // A default mass reaches 8 pixels from its centre, so this one covers 52 to 67 in both
    // directions and (62, 62) lies well inside it.
    Mass free = NewMass(60, 60, false);
    free.selected = 1;
    model.masses.insert(free);
    Mass ground = NewMass(150, 150, true);
    model.masses.insert(ground);
    const QImage image = Paint(model, NoMarkers());
    EXPECT_EQ(At(image, 62, 62), kWhite);
    // Intersecting the black box with the 16x16 square and getting it back unchanged means that it
    // lies within the square, without demanding that the symbol touches all four sides.
    EXPECT_EQ(Extent(image, kBlack),
              QRect(QPoint(150 - 8, 150 - 8), QSize(16, 16)) & Extent(image, kBlack));
    EXPECT_TRUE(Extent(image, kWhite).intersects(QRect(52, 52, 16, 16)));
    EXPECT_FALSE(Extent(image, kWhite).intersects(QRect(140, 140, 20, 20)));

    // The ground symbol is drawn unscaled whatever m says.
    Model only;
    only.masses.insert(ground);
    const QImage before = Canvas();
    ExpectSymbolAdded(before, Paint(only, NoMarkers()), Symbol::Ground, 142, 142);
}

// A positive z0 points up the screen, towards smaller y, and a negative one down; 9 gives a tip 28
// pixels from the centre either way. v0 changes the pen width and not the length.
TEST(MassDrawing, DisplacementLineShowsSignAndSize) {
    struct Case {
        double z0;
        double v0;
        int tip;   // y of the far end of the line, mass at y 120
        int width; // pen width from v0
    } cases[] = {{9, 0, 120 - 28, 1}, {-9, 0, 120 + 28, 1}, {9, 9, 120 - 28, 2}};
    for (const Case& c : cases) {
        Model model;
        Mass mass = NewMass(120, 120, false);
        mass.z0 = c.z0;
        mass.v0 = c.v0;
        model.masses.insert(mass);
        const QImage image = Paint(model, NoMarkers());
        // The samples lie one pixel short of the tip and two beyond it, so the exact end of the
        // stroke may vary a little. For a tip at y 92 they are rows 93 and 90.
        const int inside = c.z0 > 0 ? c.tip + 1 : c.tip - 1;
        const int outside = c.z0 > 0 ? c.tip - 2 : c.tip + 2;
        EXPECT_EQ(At(image, 120, inside), kBlack) << c.z0;
        EXPECT_NE(At(image, 120, outside), kBlack) << c.z0;
        int run = 0;
        // Counting black pixels across the row at the inner sample gives the pen width. That row
        // is clear of the mass, which reaches only 8 pixels from y 120.
        for (int x = 110; x < 130; ++x)
            run += At(image, x, inside) == kBlack;
        EXPECT_EQ(run, c.width) << c.z0 << " " << c.v0;
    }
    Model flat;
    flat.masses.insert(NewMass(120, 120, false));
    // With z0 at 0 there is no line, and the height is that of the mass alone.
    EXPECT_EQ(Extent(Paint(flat, NoMarkers()), kBlack).height(), 16);
}

// Each row switches on one marker and checks its symbol alone. A fader on the same mass as the
// input of its side gets another symbol and another place: the plain left input and left fader
// share the offset (-38, -18), so on an input mass the fader moves up to (-38, -36).
TEST(MarkerDrawing, EachMarkerLandsAtItsOffset) {
    struct Case {
        int field; // position in the marker indices
        bool onInput;
        Symbol symbol;
        int dx, dy; // top-left relative to the mass centre (default mass, s = 8)
    } cases[] = {
        {0, false, Symbol::InputLeft, -38, -28 + 10},
        {1, false, Symbol::InputRight, -38, 8 - 3},
        {2, false, Symbol::OutputLeft, 8 - 5, -8 - 13},
        {3, false, Symbol::OutputRight, 8 - 5, 8 - 4},
        {4, false, Symbol::FaderLeft, -38, -8 - 10},
        {5, false, Symbol::FaderRight, -38, 8 - 3},
        {4, true, Symbol::FaderLeftOnInput, -38, -8 - 28},
        {5, true, Symbol::FaderRightOnInput, -38, 8},
    };
    for (const Case& c : cases) {
        Model model;
        model.masses.insert(NewMass(120, 120, false));
        SettingsBlock settings = NoMarkers();
        auto indices = settings.markerIndices();
        // Faders are fields 4 and 5 and the inputs 0 and 1, so subtracting 4 finds the input of
        // the same side.
        if (c.onInput) indices[static_cast<std::size_t>(c.field - 4)] = 0;
        settings.setMarkerIndices(indices);
        // The input marker, if the row asks for one, is already in this picture, so the comparison
        // below sees only what the fader adds.
        const QImage before = Paint(model, settings);
        indices[static_cast<std::size_t>(c.field)] = 0;
        settings.setMarkerIndices(indices);
        SCOPED_TRACE(Bitmaps::SymbolName(c.symbol).toStdString());
        ExpectSymbolAdded(before, Paint(model, settings), c.symbol, 120 + c.dx, 120 + c.dy);
    }
}

TEST(MarkerDrawing, ScaledMassMovesItsMarkersAndSelectionWhitensThem) {
    Model model;
    Mass mass = NewMass(120, 120, false);
    mass.m = 300; // s = 16
    model.masses.insert(mass);
    SettingsBlock settings = NoMarkers();
    const QImage before = Paint(model, settings);
    settings.outputLeft = 0;
    // The offsets grow with the mass: the marker's left edge is s - 5 from the centre and its top
    // -s - 13. With s = 16 the symbol lands at (131, 91), against (123, 99) for a default mass.
    ExpectSymbolAdded(before, Paint(model, settings), Symbol::OutputLeft, 120 + 16 - 5,
                      120 - 16 - 13);

    model.masses[0].selected = 1;
    const QImage white = Paint(model, settings);
    // No black at all may remain, so selection has to recolour the marker along with the mass.
    EXPECT_FALSE(Extent(white, kBlack).isValid());
    EXPECT_TRUE(Extent(white, kWhite).contains(QRect(120 + 11, 120 - 29, 20, 10)));
}

TEST(MarkerDrawing, IndexNamingNoMassDrawsNothing) {
    Model model;
    model.masses.insert(NewMass(120, 120, false));
    SettingsBlock settings;
    // With a single mass the only valid index is 0. The 1 is the first one past the end, 7 is
    // further out and -1 is below the range.
    settings.setMarkerIndices({1, 1, 1, 1, -1, 7});
    EXPECT_EQ(Paint(model, settings), Paint(model, NoMarkers()));
}

// One link to draw and the symbol it must show; reverse swaps the direction that follows from the
// positions of the two masses.
struct LinkCase {
    int type;
    int reverse;
    int bx; // x of massB; massA at 120
    Symbol symbol;
};

class LinkSymbolTest : public ::testing::TestWithParam<LinkCase> {};

// The link is drawn by itself, the rows above its line are copied out, and the result must equal
// the symbol painted on an empty canvas at the expected place.
TEST_P(LinkSymbolTest, SymbolByTypeAndDirection) {
    const LinkCase c = GetParam();
    ElementCollection<Mass> masses(20, 20, 1296);
    masses.insert(NewMass(120, 150, false));
    masses.insert(NewMass(c.bx, 150, false));
    Link link = NewLink(0, 1, DefaultCurve());
    link.linkType = static_cast<std::uint8_t>(c.type);
    link.reverse = static_cast<std::uint8_t>(c.reverse);
    QImage image = Canvas();
    {
        QPainter painter(&image);
        DrawLink(painter, link, masses, false, {});
    }
    // The symbol hangs on the midpoint of the link: for bx 60 this is 120 - 30 = 90, for bx 200 it
    // is 160.
    const int mx = 120 + (c.bx - 120) / 2;
    // Everything the link draws above the handle dot's row belongs to its symbol.
    QImage symbolOnly = Canvas();
    // Stopping at row 146 leaves out the line and the dot. Column mx is skipped because the
    // damping tick may stand there.
    for (int y = 0; y < 150 - 3; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (x != mx) symbolOnly.setPixel(x, y, image.pixel(x, y));
    QImage expected = Canvas();
    {
        QPainter painter(&expected);
        DrawStretchedBitmap(painter, c.symbol, mx - 17, 150 - 19, false);
    }
    // The same column is cleared in the expected picture, since the copy above has only grey
    // there.
    for (int x = 0; x < expected.width(); ++x)
        for (int y = 150 - 18; y < 150 - 3; ++y)
            if (x == mx) expected.setPixel(x, y, kGrey);
    EXPECT_EQ(symbolOnly, expected);
}

// The hammer rows cover all four combinations. It points left when either B lies left of A or
// reverse is set, and right when both or neither hold. Bow, energy and gum are expected with one
// symbol each.
INSTANTIATE_TEST_SUITE_P(Types, LinkSymbolTest,
                         ::testing::Values(LinkCase{kLinkHammer, 0, 60, Symbol::HammerLeft},
                                           LinkCase{kLinkHammer, 0, 200, Symbol::HammerRight},
                                           LinkCase{kLinkHammer, 1, 200, Symbol::HammerLeft},
                                           LinkCase{kLinkHammer, 1, 60, Symbol::HammerRight},
                                           LinkCase{kLinkBow, 0, 200, Symbol::Bow},
                                           LinkCase{kLinkEnergy, 0, 200, Symbol::Energy},
                                           LinkCase{kLinkGum, 1, 200, Symbol::Gum}));

TEST(LinkDrawing, DefaultLinkIsThinWithDotAndDampingTick) {
    ElementCollection<Mass> masses(20, 20, 1296);
    masses.insert(NewMass(40, 100, false));
    masses.insert(NewMass(200, 100, false));
    // Stiffness widens the line of a normal link only: 30 gives 5 pixels there but 1 for gum and
    // bow. Damping sets the height of the tick, 9 pixels for 1 and 15 for 100, and a bow has none.
    struct Case {
        double stiffness;
        double damping;
        int type;
        int lineWidth;
        int tick; // pixels above the midpoint the tick reaches (0 = none)
    } cases[] = {{0.3, 100, kLinkNorm, 1, 15},
                 {30, 100, kLinkNorm, 5, 15},
                 {30, 1, kLinkGum, 1, 9},
                 {30, 100, kLinkBow, 1, 0},
                 {-1, 0, kLinkNorm, 1, 3}};
    for (const Case& c : cases) {
        Link link = NewLink(0, 1, DefaultCurve());
        link.stiffness = c.stiffness;
        link.damping = c.damping;
        link.linkType = static_cast<std::uint8_t>(c.type);
        QImage image = Canvas();
        {
            QPainter painter(&image);
            DrawLink(painter, link, masses, false, {});
        }
        int thickness = 0;
        // The thickness is counted down column 60, between mass A at 40 and the midpoint at 120,
        // where neither dot nor tick can add to it.
        for (int y = 80; y < 120; ++y)
            thickness += At(image, 60, y) == kBlack;
        EXPECT_EQ(thickness, c.lineWidth) << c.stiffness;
        EXPECT_EQ(At(image, 120, 100), kBlack); // the dot
        EXPECT_EQ(At(image, 122, 102), kBlack);
        if (c.tick > 3) {
            // The pixel at the stated height must be black and the next one up must not be, which
            // pins the height exactly.
            EXPECT_EQ(At(image, 120, 100 - c.tick), kBlack) << c.tick;
            EXPECT_NE(At(image, 120, 100 - c.tick - 1), kBlack) << c.tick;
        }
        if (c.tick == 0) {
            EXPECT_NE(At(image, 120, 100 - 6), kBlack);
        }
    }
}

TEST(LinkDrawing, F0LabelText) {
    // A second argument of 0 gives a tilde in place of a number, while a first argument of 0 is an
    // ordinary frequency of 0.0. Numbers carry one decimal.
    EXPECT_EQ(F0Label(0.3, 30).toStdString(), "f0=503.3Hz");
    EXPECT_EQ(F0Label(0.3, 0).toStdString(), "f0= ~ Hz");
    EXPECT_EQ(F0Label(0.0, 30).toStdString(), "f0=0.0Hz");
}

TEST(LinkDrawing, F0LabelsSitAboveOrBelow) {
    // Draws the same link with and without labels and returns the bounding boxes of the differing
    // pixels, first for A's half and then for B's. The split at x 120 is the midpoint between the
    // masses at 40 and 200.
    const auto labelRows = [](int ay, int by) {
        ElementCollection<Mass> masses(20, 20, 1296);
        masses.insert(NewMass(40, ay, false));
        masses.insert(NewMass(200, by, false));
        QImage with = Canvas(), without = Canvas();
        const Link link = NewLink(0, 1, DefaultCurve());
        {
            QPainter painter(&with);
            DrawLink(painter, link, masses, true, {});
            QPainter plain(&without);
            DrawLink(plain, link, masses, false, {});
        }
        // Rows in the columns of the A label (x 80) and of the B label (x 160).
        std::pair<QRect, QRect> boxes;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                if (with.pixel(x, y) != without.pixel(x, y))
                    (x < 120 ? boxes.first : boxes.second) |= QRect(x, y, 1, 1);
        return boxes;
    };
    // On a level link both labels go below the line, starting at row 108 or lower, and A's label
    // spans x 80, a quarter of the way along.
    const auto flat = labelRows(100, 100); // midpoint y 100
    EXPECT_GE(flat.first.top(), 103 + 5);
    EXPECT_GE(flat.second.top(), 103 + 5);
    EXPECT_LT(flat.first.left(), 80);
    EXPECT_GT(flat.first.right(), 80);
    // On a sloping link the label of the upper end stays above the midpoint and that of the lower
    // end below it.
    const auto down = labelRows(60, 140);
    EXPECT_LE(down.first.bottom(), 97);
    EXPECT_GE(down.second.top(), 103 + 5);
}

// The labels are drawn crisp in the link's colour, about 4 pixels a
// character, so the two labels of a short link stay apart.
TEST(LinkDrawing, F0LabelsAreCrispAndNarrow) {
    for (const bool selected : {false, true}) {
        ElementCollection<Mass> masses(20, 20, 1296);
        masses.insert(NewMass(40, 100, false));
        masses.insert(NewMass(200, 100, false));
        Link link = NewLink(0, 1, DefaultCurve());
        link.selected = selected ? 1 : 0;
        const QRgb colour = selected ? kWhite : kBlack;
        QImage with = Canvas(), without = Canvas();
        {
            QPainter painter(&with);
            DrawLink(painter, link, masses, true, {});
            QPainter plain(&without);
            DrawLink(plain, link, masses, false, {});
        }
        QRect first;
        for (int y = 0; y < with.height(); ++y) {
            for (int x = 0; x < with.width(); ++x) {
                // Any pixel the labels change must have exactly the link's colour, so smoothed
                // edges in shades between would fail here.
                if (with.pixel(x, y) == without.pixel(x, y)) continue;
                EXPECT_EQ(At(with, x, y), colour) << x << "," << y;
                if (x < 120) first |= QRect(x, y, 1, 1);
            }
        }
        // "f0=503.3Hz": ten characters.
        EXPECT_GT(first.width(), 20);
        // Ten characters at four pixels make 40, with 4 pixels to spare. The lower bound rules out
        // a label that is missing or cut short.
        EXPECT_LE(first.width(), 44);
    }
}

TEST(TextDrawing, MeasuresItsExtentAndPaintsOpaque) {
    Model model;
    TextElement text = NewTextElement(30, 40);
    // Selected text is white, which tells its letters from the grey ground.
    text.selected = 1;
    model.texts.insert(text);
    const QImage image = Paint(model, NoMarkers());
    const TextElement& drawn = model.texts[0];
    EXPECT_GT(drawn.width, 10);
    EXPECT_GT(drawn.height, 5);
    EXPECT_TRUE(Extent(image, kWhite).isValid());
    // The measured size has to enclose the letters as they were drawn from the element's position.
    EXPECT_TRUE(QRect(30, 40, drawn.width, drawn.height).contains(Extent(image, kWhite)));

    TextElement two = NewTextElement(0, 0);
    ASSERT_TRUE(two.setText("one\r\ntwo"));
    model.texts.insert(two);
    // The picture is not needed; painting is what fills in the new element's size. Two lines must
    // come out taller than one.
    Paint(model, NoMarkers());
    EXPECT_GT(model.texts[1].height, drawn.height);
}

TEST(Scrolling, OneUnitMovesEverythingTenPixels) {
    Model model;
    model.masses.insert(NewMass(100, 100, false));
    model.masses.insert(NewMass(160, 130, true));
    model.links.insert(NewLink(0, 1, DefaultCurve()));
    SettingsBlock settings; // all markers on the first mass
    const QRect home = Extent(Paint(model, settings), kBlack);
    // Scrolling by (1, 2) units moves the drawing 10 pixels left and 20 up. Masses, link and
    // markers are all unselected and so all part of the black box.
    const QRect scrolled = Extent(Paint(model, settings, ScrollOffset(1, 2)), kBlack);
    EXPECT_EQ(scrolled, home.translated(-10, -20));
}

TEST(Robustness, DamagedValuesPaintWithoutHarm) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Model model;
    // The same value goes into m, z0 and v0, so size, line length and pen width each meet NaN,
    // both infinities, huge numbers and a negative.
    const double values[] = {nan, inf, -inf, 1e300, -1e300, -5};
    for (double v : values) {
        Mass mass = NewMass(100, 100, false);
        mass.m = v;
        mass.z0 = v;
        mass.v0 = v;
        model.masses.insert(mass);
    }
    // Each link takes its stiffness from one entry and its damping from the next; stopping one
    // short of the count keeps i + 1 in range. All masses sit at (100, 100), so these links also
    // have no length.
    for (int i = 0; i + 1 < model.masses.count(); ++i) {
        Link link = NewLink(i, i + 1, DefaultCurve());
        link.stiffness = values[i];
        link.damping = values[i + 1];
        model.links.insert(link);
    }
    Link dangling = NewLink(0, 99, DefaultCurve()); // names no mass
    model.links.insert(dangling);
    SettingsBlock settings;
    // Labels are switched on so that the frequency text is also worked out from the damaged
    // values.
    settings.showF0 = 1;
    const QImage image = Paint(model, settings);
    EXPECT_FALSE(image.isNull());
}

} // namespace
} // namespace kymata
