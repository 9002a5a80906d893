/*
 * Checks the EMF player against metafiles assembled with EmfBuilder. Each test encodes records,
 * renders them with RenderEmf or plays them into a painter with PlayEmf, and compares pixels at
 * chosen points. Other tests check EmfPictureSize, IsEmf and the exception thrown for rejected
 * input. The default picture is 100 x 100 pixels at 10 pixels per millimetre, so with the default
 * mapping one logical unit lands on one pixel; the coordinates below rely on this. Local helpers
 * build record bodies such as transforms, fonts, text and bad bitmaps, which the builder wraps
 * with type and size.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "picture/emf/emf_builder.h"
#include "picture/emf/emf_player.h"
#include "platform/exception.h"

namespace {

// Record types used below.
enum : uint32_t {
    // EMR record type numbers as the EMF format numbers them; Record writes them as the first word
    // of each record.
    kPolyBezier = 2, kPolygon = 3, kPolyline = 4, kPolyPolygon16 = 91, kPolygon16 = 86,
    kSetWindowExtEx = 9, kSetWindowOrgEx = 10, kSetViewportExtEx = 11, kSetViewportOrgEx = 12,
    kSetMapMode = 17, kSetBkMode = 18, kSetTextAlign = 22, kSetTextColor = 24, kSetBkColor = 25,
    kMoveToEx = 27, kLineTo = 54, kExcludeClipRect = 29, kIntersectClipRect = 30,
    kSaveDc = 33, kRestoreDc = 34, kSetWorldTransform = 35, kModifyWorldTransform = 36,
    kDeleteObject = 40, kEllipse = 42, kRoundRect = 44, kChord = 46, kPie = 47,
    kBeginPath = 59, kEndPath = 60, kCloseFigure = 61, kFillPath = 62, kSelectClipPath = 67,
    kExtSelectClipRgn = 75, kBitBlt = 76, kStretchDiBits = 81, kExtCreateFontIndirectW = 82, kExtTextOutW = 84,
    kPolyline16 = 87, kExtCreatePen = 95, kCreateBrushIndirect = 39,
};

// Opaque ARGB values, as QImage::pixel reports them for the rendered images.
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kGreen = 0xFF00FF00;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kBlack = 0xFF000000;

// A picture whose brush 1 is solid red and whose pen is hollow.
EmfBuilder RedBrush()
{
    // With the hollow pen no outline covers the shape's edge, so pixels just inside, such as 22,78
    // in a 20..80 rectangle, stay red.
    EmfBuilder emf;
    emf.SolidBrush(1, Rgb(255, 0, 0)).Select(1).NoPen();
    return emf;
}

QImage Render(const EmfBuilder& emf)
{
    // Builds with the closing EMR_EOF.
    return RenderEmf(emf.Build());
}

Fields Transform(float m11, float m12, float m21, float m22, float dx, float dy)
{
    // The 24-byte XFORM in the order m11, m12, m21, m22, dx, dy. ModifyWorldTransform bodies
    // append a mode word after it.
    Fields f;
    f.F32(m11).F32(m12).F32(m21).F32(m22).F32(dx).F32(dy);
    return f;
}

// ---- Picture size -----------------------------------------------------------

struct SizeCase {
    const char* name;
    EmfBuilder emf;
    std::optional<QSize> expected;
};

TEST(EmfPictureSize, ComesFromFrameAndReferenceDevice)
{
    // Size in pixels is millimetres times the device's pixels per millimetre. For example, a frame
    // of 2000 x 1000 hundredths is 20 x 10 mm; 1920 px over 320 mm is 6 px/mm, giving 120 x 60.
    // Inclusive bounds 10..49 and 20..39 give 40 x 20. Capping keeps the proportions: a 2e8 x 1e8
    // pixel frame becomes 8192 x 4096. The huge bounds case is about 4.3e9 pixels wide and 100
    // tall, which scales to 8192 x 1.
    const SizeCase cases[] = {
        // 20 x 10 mm on a device of 6 pixels per millimetre.
        {"frame", EmfBuilder().Frame(0, 0, 2000, 1000).Device(1920, 1080, 320, 180), QSize(120, 60)},
        {"frame offset", EmfBuilder().Frame(500, 500, 1500, 1000).Device(1000, 1000, 100, 100), QSize(100, 50)},
        {"empty frame uses bounds", EmfBuilder().Frame(0, 0, 0, 0).Bounds(10, 20, 49, 39), QSize(40, 20)},
        {"no millimetres uses bounds", EmfBuilder().Device(1000, 1000, 0, 0).Bounds(0, 0, 29, 9), QSize(30, 10)},
        {"nothing usable", EmfBuilder().Frame(0, 0, 0, 0).Bounds(0, 0, -1, -1), std::nullopt},
        {"huge frame is capped, proportions kept",
         EmfBuilder().Frame(0, 0, 2000000000, 1000000000).Device(1000, 1000, 100, 100), QSize(8192, 4096)},
        {"huge bounds are capped", EmfBuilder().Frame(0, 0, 0, 0).Bounds(-2147483647, 0, 2147483647, 99),
         QSize(8192, 1)},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An unusable header gives std::nullopt rather than a zero size.
        EXPECT_EQ(EmfPictureSize(c.emf.Build()), c.expected);
    }
}

TEST(EmfPictureSize, RenderedImageHasThatSizeOnWhite)
{
    // 20 x 10 mm at the default 10 px/mm.
    const QImage image = RenderEmf(EmfBuilder().Frame(0, 0, 2000, 1000).Build());
    EXPECT_EQ(image.size(), QSize(200, 100));
    EXPECT_EQ(image.pixel(0, 0), kWhite);
    EXPECT_EQ(image.pixel(199, 99), kWhite);
}

// ---- Not a metafile -----------------------------------------------------------

TEST(EmfInput, DataThatIsNotEmfThrowsTheMessage)
{
    std::string wrongSignature = EmfBuilder().Build();
    // The signature word starts at byte 40, after type, size, bounds and frame (8 + 16 + 16
    // bytes).
    wrongSignature[40] = 'X';
    // Shorter than the 88-byte header.
    std::string shortHeader = EmfBuilder().Build().substr(0, 60);
    std::string headerSizeBeyondFile = EmfBuilder().Build();
    // Byte 5 is the second byte of the header-size word, so 88 (0x58) becomes 0x1058.
    headerSizeBeyondFile[5] = 0x10;  // 4096 + 88
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"jpeg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11)},
        {"placeable wmf", std::string("\xD7\xCD\xC6\x9A\x00\x00", 6) + std::string(40, '\0')},
        {"wrong signature", wrongSignature},
        {"header cut short", shortHeader},
        {"header size beyond file", headerSizeBeyondFile},
        {"no usable size", EmfBuilder().Frame(0, 0, 0, 0).Bounds(0, 0, -1, -1).Build()},
    };
    // Every case must throw Exception with exactly this message; a normal return is counted as a
    // failure. The last case shows that RenderEmf throws where EmfPictureSize would give
    // std::nullopt.
    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        try {
            RenderEmf(data);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "メタファイルが不正です");
        }
    }
    EXPECT_FALSE(IsEmf(wrongSignature));
    EXPECT_TRUE(IsEmf(EmfBuilder().Build()));
}

// ---- Shapes -------------------------------------------------------------------

TEST(EmfShapes, FilledRectangle)
{
    const QImage image = Render(RedBrush().Rectangle(20, 20, 80, 80));
    EXPECT_EQ(image.pixel(50, 50), kRed);
    EXPECT_EQ(image.pixel(22, 78), kRed);
    EXPECT_EQ(image.pixel(10, 10), kWhite);
    EXPECT_EQ(image.pixel(90, 90), kWhite);
}

TEST(EmfShapes, LineWithWidePen)
{
    EmfBuilder emf;
    // Pen style 0, 4 units wide, stroked along y = 50 from x = 10 to 90. Pixel 15,49 lies inside
    // the band, 50,40 lies above it and 95,50 lies past the end.
    emf.Pen(1, 0, 4, Rgb(0, 0, 0)).Select(1)
        .Record(kMoveToEx, {10, 50}).Record(kLineTo, {90, 50});
    const QImage image = Render(emf);
    EXPECT_EQ(image.pixel(50, 50), kBlack);
    EXPECT_EQ(image.pixel(15, 49), kBlack);
    EXPECT_EQ(image.pixel(50, 40), kWhite);
    EXPECT_EQ(image.pixel(95, 50), kWhite);
}

TEST(EmfShapes, EachFilledShapeCoversTheCentreOnly)
{
    Fields polygon16;
    // A triangle (50,10), (90,90), (10,90) after a bounds rectangle and a point count of 3; its
    // points reach past the bounds.
    polygon16.I32(20).I32(20).I32(80).I32(80).U32(3).I16(50).I16(10).I16(90).I16(90).I16(10).I16(90);
    Fields polygon;
    polygon.I32(20).I32(20).I32(80).I32(80).U32(4)
        .I32(30).I32(30).I32(70).I32(30).I32(70).I32(70).I32(30).I32(70);
    Fields polyPolygon16;  // two squares; the centre lies in the second
    // Zero bounds, 2 polygons with 8 points in all, counts 4 and 4. The first square lies at
    // 80..95, away from the centre.
    polyPolygon16.I32(0).I32(0).I32(0).I32(0).U32(2).U32(8).U32(4).U32(4)
        .I16(80).I16(80).I16(95).I16(80).I16(95).I16(95).I16(80).I16(95)
        .I16(40).I16(40).I16(60).I16(40).I16(60).I16(60).I16(40).I16(60);
    Fields pathFigure;  // a closed figure drawn with MoveTo/LineTo inside a path
    struct Case {
        const char* name;
        EmfBuilder emf;
    };
    const Case cases[] = {
        {"ellipse", RedBrush().Record(kEllipse, {20, 20, 80, 80})},
        {"round rect", RedBrush().Record(kRoundRect, {20, 20, 80, 80, 20, 20})},
        {"polygon16", RedBrush().Record(kPolygon16, polygon16)},
        {"polygon", RedBrush().Record(kPolygon, polygon)},
        {"polypolygon16", RedBrush().Record(kPolyPolygon16, polyPolygon16)},
        {"pie with equal radials is whole", RedBrush().Record(kPie, {20, 20, 80, 80, 80, 50, 80, 50})},
        {"chord", RedBrush().Record(kChord, {20, 20, 80, 80, 20, 80, 20, 20})},
        {"path", RedBrush().Record(kBeginPath, {}).Record(kMoveToEx, {30, 30}).Record(kLineTo, {70, 30})
                     .Record(kLineTo, {70, 70}).Record(kLineTo, {30, 70}).Record(kCloseFigure, {})
                     .Record(kEndPath, {}).Record(kFillPath, {0, 0, 0, 0})},
        {"bitblt patcopy", RedBrush().Record(kBitBlt, {0, 0, 0, 0, 30, 30, 40, 40, 0x00F00021, 0, 0,
                                                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"hatched brush, opaque", EmfBuilder().Record(kCreateBrushIndirect, {1, 2, Rgb(255, 0, 0), 4})
                                      .Select(1).NoPen().Record(kSetBkColor, {Rgb(255, 0, 0)})
                                      .Rectangle(20, 20, 80, 80)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = Render(c.emf);
        EXPECT_EQ(image.pixel(50, 50), kRed);
        // Pixel 3,3 lies outside every shape above, so any paint there means drawing spread beyond
        // the shape.
        EXPECT_EQ(image.pixel(3, 3), kWhite);
    }
}

TEST(EmfShapes, RoundRectCornersOfExtremeSizeAreRoundedAsFarAsTheRectAllows)
{
    // A corner as large as the rectangle or larger rounds it into an ellipse,
    // whatever the sign of the corner size.
    for (int32_t corner : {60, -60, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(corner);
        // 22,22 and 77,77 lie in the corners of 20..80. They stay white only if the corners are
        // rounded.
        const QImage image = Render(RedBrush().Record(kRoundRect, {20, 20, 80, 80, corner, corner}));
        EXPECT_EQ(image.pixel(50, 50), kRed);
        EXPECT_EQ(image.pixel(22, 22), kWhite);
        EXPECT_EQ(image.pixel(77, 77), kWhite);
    }
}

TEST(EmfShapes, PieFollowsTheRadialsCounterClockwise)
{
    // From 3 o'clock counter-clockwise to 12 o'clock: the upper right quarter.
    const QImage image = Render(RedBrush().Record(kPie, {0, 0, 100, 100, 100, 50, 50, 0}));
    EXPECT_EQ(image.pixel(70, 30), kRed);
    EXPECT_EQ(image.pixel(30, 30), kWhite);
    EXPECT_EQ(image.pixel(70, 70), kWhite);
}

TEST(EmfShapes, GradientFillRectangleAndTriangle)
{
    // Vertices: x, y, then red, green, blue, alpha in 16 bits each.
    Fields rect;
    // Record 118 body: bounds, vertex count, mesh count, mode, the vertices, then the mesh's
    // vertex indices. Red at 0,0 and blue at 100,50 make a horizontal blend over the top half.
    rect.I32(0).I32(0).I32(100).I32(50).U32(2).U32(1).U32(0 /* GRADIENT_FILL_RECT_H */)
        .I32(0).I32(0).U16(0xFF00).U16(0).U16(0).U16(0)
        .I32(100).I32(50).U16(0).U16(0).U16(0xFF00).U16(0)
        .U32(0).U32(1);
    Fields triangle;
    // Three green vertices, (0,50), (100,50) and (0,100): the lower-left half of the bottom band.
    // Point 90,90 lies past the edge from (100,50) to (0,100), which is at y = 55 for x = 90.
    triangle.I32(0).I32(50).I32(100).I32(100).U32(3).U32(1).U32(2 /* GRADIENT_FILL_TRIANGLE */)
        .I32(0).I32(50).U16(0).U16(0xFF00).U16(0).U16(0)
        .I32(100).I32(50).U16(0).U16(0xFF00).U16(0).U16(0)
        .I32(0).I32(100).U16(0).U16(0xFF00).U16(0).U16(0)
        .U32(0).U32(1).U32(2);
    const QImage image = Render(EmfBuilder().Record(118, rect).Record(118, triangle));
    EXPECT_GT(qRed(image.pixel(2, 25)), 240);
    EXPECT_GT(qBlue(image.pixel(97, 25)), 240);
    const QRgb middle = image.pixel(50, 25);
    // At x = 50 the red-to-blue blend is roughly half way.
    EXPECT_TRUE(qRed(middle) > 80 && qRed(middle) < 180 && qBlue(middle) > 80 && qBlue(middle) < 180);
    EXPECT_EQ(image.pixel(20, 60), kGreen);
    EXPECT_EQ(image.pixel(90, 90), kWhite);
}

TEST(EmfShapes, StockObjectsAndDeletedObjects)
{
    // The test expects stock object 0x80000004 to fill black.
    const QImage black = Render(EmfBuilder().Select(0x80000004).NoPen().Rectangle(0, 0, 100, 100));
    EXPECT_EQ(black.pixel(50, 50), kBlack);
    // Deleting the selected brush keeps it selected; a deleted handle cannot be selected again.
    const QImage kept = Render(RedBrush().Record(kDeleteObject, {1}).Select(0x80000004).Select(1)
                                   .Rectangle(0, 0, 100, 100));
    EXPECT_EQ(kept.pixel(50, 50), kBlack);
}

TEST(EmfShapes, ExtCreatePenGeometricWidth)
{
    EmfBuilder emf;
    // PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 10 units wide, solid blue.
    emf.Record(kExtCreatePen, {1, 0, 0, 0, 0, 0x00010200, 10, 0, Rgb(0, 0, 255), 0, 0})
        .Select(1).Record(kMoveToEx, {10, 50}).Record(kLineTo, {90, 50});
    const QImage image = Render(emf);
    EXPECT_EQ(image.pixel(50, 46), kBlue);
    EXPECT_EQ(image.pixel(50, 54), kBlue);
    EXPECT_EQ(image.pixel(50, 58), kWhite);
    EXPECT_EQ(image.pixel(7, 50), kWhite);  // flat ends
}

TEST(EmfShapes, PolylineAndBezierStroke)
{
    Fields polyline16;
    // An L through (10,10), (90,10) and (90,90).
    polyline16.I32(0).I32(0).I32(0).I32(0).U32(3).I16(10).I16(10).I16(90).I16(10).I16(90).I16(90);
    Fields bezier;
    // All four control points lie on y = 90, so the Bézier is a straight stroke from x = 10 to 70.
    bezier.I32(0).I32(0).I32(0).I32(0).U32(4).I32(10).I32(90).I32(30).I32(90).I32(50).I32(90).I32(70).I32(90);
    EmfBuilder emf;
    emf.Pen(1, 0, 3, Rgb(0, 0, 0)).Select(1).Record(kPolyline16, polyline16).Record(kPolyBezier, bezier);
    const QImage image = Render(emf);
    EXPECT_EQ(image.pixel(50, 10), kBlack);
    EXPECT_EQ(image.pixel(90, 50), kBlack);
    EXPECT_EQ(image.pixel(40, 90), kBlack);
    EXPECT_EQ(image.pixel(50, 50), kWhite);
}

TEST(EmfShapes, FarReachingShapesAreCutToThePicture)
{
    // An ellipse 1.6e9 pixels tall: only its top, a thin vertical sliver, shows.
    EmfBuilder emf;
    emf.Pen(1, 0, 4, Rgb(0, 0, 0)).Select(1).Record(kEllipse, {0, 0, 30, 0x6100001E});
    const QImage image = Render(emf);
    EXPECT_LT(qGray(image.pixel(15, 50)), 64);
    EXPECT_EQ(image.pixel(50, 50), kWhite);

    // The same with a dashed pen on a reference device squeezed into a 1 x 8192 image.
    EmfBuilder squeezed;
    // At 1000 px over 100 mm the 10 mm frame is 100 pixels wide. At 67109864 px over 100 mm it is
    // about 6.7 million pixels tall. Capping the height to 8192 with proportions kept leaves less
    // than one pixel of width, which the test expects as 1. Only the size is checked; the drawing
    // only has to finish.
    squeezed.Device(1000, 67109864, 100, 100).SolidBrush(1, Rgb(255, 0, 0)).Select(1)
        .Pen(2, 1 /* PS_DASH */, 2, 0).Select(2).Record(kEllipse, {0, 0, 30, 0x6100001E});
    EXPECT_EQ(RenderEmf(squeezed.Build()).size(), QSize(1, 8192));
}

// ---- Coordinate spaces ----------------------------------------------------------

TEST(EmfTransforms, WorldTransformMovesTheRectangle)
{
    // dx 40 moves the 0..20 rectangle to 40..60.
    const QImage moved = Render(RedBrush().Record(kSetWorldTransform, Transform(1, 0, 0, 1, 40, 0))
                                    .Rectangle(0, 0, 20, 20));
    EXPECT_EQ(moved.pixel(50, 10), kRed);
    EXPECT_EQ(moved.pixel(10, 10), kWhite);

    // Left-multiplying a scale doubles the rectangle before the move.
    Fields scale = Transform(2, 0, 0, 2, 0, 0);
    // Mode 2 multiplies the scale in from the left, so points are doubled first and then moved.
    // The rectangle becomes 0..40 shifted to 40..80, which covers 75,35 and leaves 30,10 empty.
    scale.U32(2);
    const QImage scaled = Render(RedBrush().Record(kSetWorldTransform, Transform(1, 0, 0, 1, 40, 0))
                                     .Record(kModifyWorldTransform, scale).Rectangle(0, 0, 20, 20));
    EXPECT_EQ(scaled.pixel(75, 35), kRed);
    EXPECT_EQ(scaled.pixel(30, 10), kWhite);

    // Reset to identity.
    Fields identity = Transform(0, 0, 0, 0, 0, 0);
    // Mode 1 resets to identity and ignores the all-zero matrix, so the rectangle is back at
    // 0..20.
    identity.U32(1);
    const QImage reset = Render(RedBrush().Record(kSetWorldTransform, Transform(1, 0, 0, 1, 40, 0))
                                    .Record(kModifyWorldTransform, identity).Rectangle(0, 0, 20, 20));
    EXPECT_EQ(reset.pixel(10, 10), kRed);
}

TEST(EmfTransforms, AnisotropicWindowToViewport)
{
    // Map mode 8 scales by viewport extent over window extent, 100/1000 = 0.1. Window x 500 maps
    // to viewport x 0, and y 0 maps to 50. The rectangle 500..1000 by 0..500 therefore lands at
    // 0..50 by 50..100, the lower-left quarter.
    const QImage image = Render(RedBrush().Record(kSetMapMode, {8})
                                    .Record(kSetWindowExtEx, {1000, 1000}).Record(kSetViewportExtEx, {100, 100})
                                    .Record(kSetWindowOrgEx, {500, 0}).Record(kSetViewportOrgEx, {0, 50})
                                    .Rectangle(500, 0, 1000, 500));
    EXPECT_EQ(image.pixel(25, 75), kRed);
    EXPECT_EQ(image.pixel(75, 75), kWhite);
    EXPECT_EQ(image.pixel(25, 25), kWhite);
}

TEST(EmfTransforms, HiMetricCountsUpwards)
{
    // 0.01 mm units on a 10 px/mm device; the y axis points up from the viewport origin.
    const QImage image = Render(RedBrush().Record(kSetMapMode, {3}).Record(kSetViewportOrgEx, {0, 100})
                                    .Rectangle(0, 0, 500, 500));
    EXPECT_EQ(image.pixel(25, 75), kRed);
    EXPECT_EQ(image.pixel(25, 25), kWhite);
    EXPECT_EQ(image.pixel(75, 75), kWhite);
}

TEST(EmfTransforms, SaveAndRestoreDc)
{
    EmfBuilder emf = RedBrush();
    // RestoreDc with -1 returns to the most recent save.
    emf.Record(kSaveDc, {})
        .SolidBrush(2, Rgb(0, 0, 255)).Select(2)
        .Record(kSetWorldTransform, Transform(1, 0, 0, 1, 50, 50))
        .Rectangle(0, 0, 10, 10)
        .Record(kRestoreDc, {-1})
        .Rectangle(0, 0, 20, 20);
    const QImage image = Render(emf);
    EXPECT_EQ(image.pixel(10, 10), kRed);    // red brush and identity transform are back
    EXPECT_EQ(image.pixel(55, 55), kBlue);   // drawn while the saved state was replaced
}

TEST(EmfTransforms, PlayMapsTheFrameOntoTheTarget)
{
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // The 100 x 100 picture is mapped onto 100..200 by 0..100, so its 0..50 rectangle lands at
        // x 100..150. The left half of the image is not touched.
        PlayEmf(RedBrush().Rectangle(0, 0, 50, 100).Build(), painter, QRectF(100, 0, 100, 100));
    }
    EXPECT_EQ(image.pixel(125, 50), kRed);
    EXPECT_EQ(image.pixel(175, 50), kWhite);
    EXPECT_EQ(image.pixel(25, 50), kWhite);
}

// ---- Clipping -----------------------------------------------------------------

TEST(EmfClip, IntersectAndExcludeRectangles)
{
    // The clip rectangles are in logical units. Only 0..50 remains, minus the hole at 10..30 by
    // 40..60.
    const QImage image = Render(RedBrush().Record(kIntersectClipRect, {0, 0, 50, 100})
                                    .Record(kExcludeClipRect, {10, 40, 30, 60})
                                    .Rectangle(0, 0, 100, 100));
    EXPECT_EQ(image.pixel(5, 50), kRed);
    EXPECT_EQ(image.pixel(20, 50), kWhite);   // excluded
    EXPECT_EQ(image.pixel(75, 50), kWhite);   // outside the intersection
}

TEST(EmfClip, RestoreDcRemovesTheClip)
{
    // The clip set after SaveDc goes away with RestoreDc, so the rectangle reaches 75,75.
    const QImage image = Render(RedBrush().Record(kSaveDc, {}).Record(kIntersectClipRect, {0, 0, 10, 10})
                                    .Record(kRestoreDc, {-1}).Rectangle(0, 0, 100, 100));
    EXPECT_EQ(image.pixel(75, 75), kRed);
}

TEST(EmfClip, RegionInDevicePixels)
{
    // RGNDATA: header (32 bytes) and one rectangle; then RGN_COPY with no data removes it.
    Fields region;
    // Region data size 48 (a 32-byte header plus one 16-byte rectangle) and mode 5. The header has
    // size 32, type 1, one rectangle of 16 bytes and bounds 0,0,50,100, followed by that same
    // rectangle.
    region.U32(48).U32(5 /* RGN_COPY */).U32(32).U32(1).U32(1).U32(16).I32(0).I32(0).I32(50).I32(100)
        .I32(0).I32(0).I32(50).I32(100);
    const QImage clipped = Render(RedBrush().Record(kExtSelectClipRgn, region).Rectangle(0, 0, 100, 100));
    EXPECT_EQ(clipped.pixel(25, 50), kRed);
    EXPECT_EQ(clipped.pixel(75, 50), kWhite);
    const QImage reset = Render(RedBrush().Record(kExtSelectClipRgn, region)
                                    .Record(kExtSelectClipRgn, {0, 5}).Rectangle(0, 0, 100, 100));
    EXPECT_EQ(reset.pixel(75, 50), kRed);
}

TEST(EmfClip, ClipPath)
{
    // The path holds only the ellipse, so the corner 3,3 falls outside the clip.
    const QImage image = Render(RedBrush().Record(kBeginPath, {}).Record(kEllipse, {0, 0, 100, 100})
                                    .Record(kEndPath, {}).Record(kSelectClipPath, {5 /* RGN_COPY */})
                                    .Rectangle(0, 0, 100, 100));
    EXPECT_EQ(image.pixel(50, 50), kRed);
    EXPECT_EQ(image.pixel(3, 3), kWhite);
}

// ---- Text ---------------------------------------------------------------------

Fields Font(uint32_t index, int32_t height, const std::u16string& face, int32_t escapement = 0)
{
    Fields f;
    // LOGFONTW fields: height, width 0, escapement, orientation 0, weight 400, then eight bytes of
    // flags with charset 128.
    f.U32(index).I32(height).I32(0).I32(escapement).I32(0).I32(400)
        .U8(0).U8(0).U8(0).U8(128).U8(0).U8(0).U8(0).U8(0);
    std::u16string name = face;
    // The face name fills exactly 32 UTF-16 units: short names are padded with zeros and longer
    // ones are cut off.
    name.resize(32, u'\0');
    f.Utf16(name);
    return f;
}

Fields TextRecord(int32_t x, int32_t y, const std::u16string& text, uint32_t options = 0,
                  QRect rect = QRect(), const std::vector<int32_t>& advances = {})
{
    // 76 = 8 bytes of record type and size + 28 bytes of bounds, graphics mode and scales + 40
    // bytes of text fields. The advances follow the string padded to 4 bytes: "II" gives 76 + 4 =
    // 80, and three characters give 76 + 8.
    const uint32_t offString = 76;
    const uint32_t offDx = advances.empty() ? 0 : offString + ((uint32_t(text.size()) * 2 + 3) & ~3u);
    Fields f;
    // The rectangle's right and bottom are written one past QRect's inclusive edges, so a default
    // QRect gives 0,0,0,0.
    f.I32(0).I32(0).I32(-1).I32(-1).U32(1 /* GM_COMPATIBLE */).F32(1).F32(1)
        .I32(x).I32(y).U32(static_cast<uint32_t>(text.size())).U32(offString).U32(options)
        .I32(rect.left()).I32(rect.top()).I32(rect.right() + 1).I32(rect.bottom() + 1)
        .U32(offDx)
        .Utf16(text).PadTo4();
    for (int32_t dx : advances)
        f.I32(dx);
    return f;
}

int DarkPixels(const QImage& image, const QRect& area)
{
    // Counts pixels whose grey level is below 128 over the inclusive area, so antialiased edges
    // count only when mostly dark.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += qGray(image.pixel(x, y)) < 128;
    return count;
}

TEST(EmfText, GlyphsInsideTheTextBoxOnly)
{
    EmfBuilder emf;
    // A 20-unit font, background mode 1 and black text with its reference point at 10,10. Dark
    // pixels are expected only from y = 10 down to about 31.
    emf.Record(kExtCreateFontIndirectW, Font(1, -20, u"IPAPGothic")).Select(1)
        .Record(kSetBkMode, {1}).Record(kSetTextColor, {Rgb(0, 0, 0)})
        .Record(kExtTextOutW, TextRecord(10, 10, u"日本ABC"));
    const QImage image = Render(emf);
    EXPECT_GT(DarkPixels(image, QRect(10, 10, 90, 22)), 40);
    EXPECT_EQ(DarkPixels(image, QRect(0, 36, 100, 64)), 0);
    EXPECT_EQ(DarkPixels(image, QRect(0, 0, 100, 8)), 0);
}

TEST(EmfText, RightAlignedBaselineAndOpaqueBox)
{
    EmfBuilder emf;
    // With TA_RIGHT and TA_BASELINE, the point 60,50 is the right end of the baseline. The glyphs
    // therefore sit left of x 60 and above y 50.
    emf.Record(kExtCreateFontIndirectW, Font(1, -20, u"IPAPGothic")).Select(1)
        .Record(kSetTextAlign, {2 | 24})  // TA_RIGHT | TA_BASELINE
        .Record(kSetBkMode, {1})
        .Record(kSetBkColor, {Rgb(0, 255, 0)})
        .Record(kExtTextOutW, TextRecord(60, 50, u"WW", 0x2 /* ETO_OPAQUE */, QRect(0, 70, 100, 30)));
    const QImage image = Render(emf);
    EXPECT_GT(DarkPixels(image, QRect(30, 33, 31, 18)), 20);   // left of x 60, above the baseline
    EXPECT_EQ(DarkPixels(image, QRect(63, 0, 37, 70)), 0);
    EXPECT_EQ(DarkPixels(image, QRect(0, 56, 100, 14)), 0);
    EXPECT_EQ(image.pixel(50, 85), kGreen);                      // the opaque rectangle
}

TEST(EmfText, TextStretchedFarOutOfShapeIsLeftOut)
{
    auto render = [](float stretch) {
        EmfBuilder emf;
        // Stretches x only. The test expects a 2x glyph to draw and a 64x glyph to be left out.
        emf.Record(kSetWorldTransform, Transform(stretch, 0, 0, 1, 0, 0))
            .Record(kExtCreateFontIndirectW, Font(1, -20, u"IPAPGothic")).Select(1).Record(kSetBkMode, {1})
            .Record(kExtTextOutW, TextRecord(0, 10, u"I"));
        return Render(emf);
    };
    EXPECT_GT(DarkPixels(render(2), QRect(0, 0, 100, 100)), 10);
    EXPECT_EQ(DarkPixels(render(64), QRect(0, 0, 100, 100)), 0);
}

TEST(EmfText, EscapementTurnsTheLineEvenAtTheLowestValue)
{
    // Tenths of a degree, counter-clockwise: -2147483648 is the same turn as
    // -848 (clockwise, the text runs down), not +848 (up).
    auto render = [](int32_t escapement) {
        EmfBuilder emf;
        emf.Record(kExtCreateFontIndirectW, Font(1, -16, u"IPAPGothic", escapement)).Select(1)
            .Record(kSetBkMode, {1}).Record(kSetTextAlign, {24})  // TA_BASELINE
            .Record(kExtTextOutW, TextRecord(50, 50, u"IIIII"));
        return Render(emf);
    };
    for (int32_t escapement : {-848, INT32_MIN}) {
        SCOPED_TRACE(escapement);
        const QImage image = render(escapement);
        // Turned clockwise, the line runs down and right from 50,50, into 40..69 by 56..99, and
        // nothing reaches the top 44 rows.
        EXPECT_GT(DarkPixels(image, QRect(40, 56, 30, 44)), 10);
        EXPECT_EQ(DarkPixels(image, QRect(0, 0, 100, 44)), 0);
    }
    const QImage up = render(848);
    EXPECT_GT(DarkPixels(up, QRect(0, 0, 100, 44)), 10);
}

TEST(EmfText, AdvancesPlaceEachCharacter)
{
    EmfBuilder emf;
    emf.Record(kExtCreateFontIndirectW, Font(1, -20, u"IPAPGothic")).Select(1).Record(kSetBkMode, {1})
        .Record(kExtTextOutW, TextRecord(5, 10, u"II", 0, QRect(), {70, 10}));
    const QImage image = Render(emf);
    EXPECT_GT(DarkPixels(image, QRect(5, 10, 15, 22)), 10);
    EXPECT_EQ(DarkPixels(image, QRect(25, 0, 45, 100)), 0);    // the gap the first advance leaves
    EXPECT_GT(DarkPixels(image, QRect(75, 10, 15, 22)), 10);
}

// ---- Bitmaps -----------------------------------------------------------------

TEST(EmfBitmaps, StretchDiBitsInEveryDepth)
{
    // Upright 2 x 2 pixels stretched over the picture: red, white / blue, green.
    const std::vector<uint32_t> four = {0xFF0000, 0xFFFFFF, 0x0000FF, 0x00FF00};
    // Only two colours, because a 1-bit palette holds two entries.
    const std::vector<uint32_t> two = {0xFF0000, 0x0000FF, 0x0000FF, 0xFF0000};
    struct Case {
        int bitCount;
        bool topDown;
        const std::vector<uint32_t>& pixels;
    };
    const Case cases[] = {
        {24, false, four}, {24, true, four}, {8, false, four}, {8, true, four},
        {32, false, four}, {16, false, four}, {4, false, four}, {1, false, two},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bitCount << " bpp, top-down " << c.topDown);
        const DibFixture dib = MakeDib(c.bitCount, c.topDown, 2, c.pixels);
        // Each source pixel spreads over a 50 x 50 quarter, so 10 and 90 sample the four quarters.
        // Top-down and bottom-up cases must look the same because MakeDib stores the rows to
        // match.
        const QImage image = Render(EmfBuilder().Record(kStretchDiBits, StretchDiBits(dib, 2, 2, 0, 0, 100, 100)));
        EXPECT_EQ(image.pixel(10, 10), 0xFF000000 | c.pixels[0]);
        EXPECT_EQ(image.pixel(90, 10), 0xFF000000 | c.pixels[1]);
        EXPECT_EQ(image.pixel(10, 90), 0xFF000000 | c.pixels[2]);
        EXPECT_EQ(image.pixel(90, 90), 0xFF000000 | c.pixels[3]);
    }
}

TEST(EmfBitmaps, RunLengthEncoded)
{
    // 4 x 2 pixels, 8-bit run-length encoded; palette 0 black, 1 red, 2 blue.
    DibFixture dib;
    Fields info;
    // Compression 1 with three palette entries. Each U32 of 0xRRGGBB is written low byte first,
    // which gives the blue, green, red, zero order of a palette entry.
    info.U32(40).I32(4).I32(2).U16(1).U16(8).U32(1 /* BI_RLE8 */).U32(0).U32(0).U32(0).U32(3).U32(0)
        .U32(0x000000).U32(0xFF0000).U32(0x0000FF);
    Fields bits;
    // The height is positive, so the first row decoded is the bottom one. Each of the 4 columns
    // spreads over 25 pixels, so x 60 is the third column (blue) and x 95 the fourth (red).
    bits.U8(4).U8(1).U8(0).U8(0)                          // bottom row: four red, end of line
        .U8(0).U8(3).U8(2).U8(2).U8(2).U8(0)              // top row: three blue literally, padded
        .U8(1).U8(1).U8(0).U8(1)                          // one red, end of bitmap
        .U8(0).U8(0);
    dib.info = info.Data();
    dib.bits = bits.Data();
    const QImage image = Render(EmfBuilder().Record(kStretchDiBits, StretchDiBits(dib, 4, 2, 0, 0, 100, 100)));
    EXPECT_EQ(image.pixel(5, 20), kBlue);
    EXPECT_EQ(image.pixel(60, 20), kBlue);
    EXPECT_EQ(image.pixel(95, 20), kRed);
    EXPECT_EQ(image.pixel(50, 80), kRed);
}

TEST(EmfBitmaps, NegativeDestinationMirrors)
{
    const DibFixture dib = MakeDib(24, false, 2, {0xFF0000, 0xFFFFFF, 0x0000FF, 0x00FF00});
    // A width of -100 from x = 100 mirrors the picture left to right: red moves to the upper right
    // and green to the lower left.
    const QImage image = Render(EmfBuilder().Record(kStretchDiBits, StretchDiBits(dib, 2, 2, 100, 0, -100, 100)));
    EXPECT_EQ(image.pixel(90, 10), kRed);
    EXPECT_EQ(image.pixel(10, 90), kGreen);
}

TEST(EmfBitmaps, AlphaBlendWithSourceAlpha)
{
    // One premultiplied pixel: red at half opacity.
    Fields info;
    info.U32(40).I32(1).I32(1).U16(1).U16(32).U32(0).U32(4).U32(0).U32(0).U32(0).U32(0);
    Fields body;
    // Record 114 body: bounds, destination, blend bytes, source origin, source transform,
    // background colour, usage, the header at 108, pixels at 148, and source size 1 x 1. 108 = 8 +
    // 100 bytes of fixed fields, and 148 = 108 + 40.
    body.I32(0).I32(0).I32(100).I32(100)
        .I32(0).I32(0).I32(100).I32(100)
        .U8(0).U8(0).U8(255).U8(1)                       // AC_SRC_OVER, constant 255, AC_SRC_ALPHA
        .I32(0).I32(0)
        .F32(1).F32(0).F32(0).F32(1).F32(0).F32(0)        // source transform
        .U32(0).U32(0)                                   // background, DIB_RGB_COLORS
        .U32(108).U32(40).U32(148).U32(4)
        .I32(1).I32(1)
        .Bytes(info.Data()).U8(0).U8(0).U8(0x80).U8(0x80);
    const QImage image = Render(EmfBuilder().Record(114, body));
    const QRgb p = image.pixel(50, 50);
    EXPECT_EQ(qRed(p), 255);
    EXPECT_NEAR(qGreen(p), 127, 2);
    EXPECT_NEAR(qBlue(p), 127, 2);
}

// ---- Malformed input ------------------------------------------------------------

Fields BadBitmap(int32_t width, int32_t height, uint32_t bitsOffset, uint32_t bitsSize)
{
    // A STRETCHDIBITS body with its 40-byte, 32 bpp header at 80 and 8 zero bytes after it. The
    // record is 128 bytes long, so pixels can only be read from 120 up to 128.
    Fields f;
    f.I32(0).I32(0).I32(0).I32(0)
        .I32(0).I32(0).I32(0).I32(0).I32(width).I32(height)
        .U32(80).U32(40).U32(bitsOffset).U32(bitsSize).U32(0).U32(0x00CC0020).I32(100).I32(100)
        .U32(40).I32(width).I32(height).U16(1).U16(32).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0)
        .U32(0).U32(0);
    return f;
}

TEST(EmfMalformed, BadRecordsStopOrAreSkippedCleanly)
{
    Fields hugeCount;
    // Claims 0xFFFFFFFF points but holds only one.
    hugeCount.I32(0).I32(0).I32(0).I32(0).U32(0xFFFFFFFF).I16(0).I16(0);
    Fields polyCounts;  // counts larger than the points present
    // Two polygons, 4 points in all, each claiming 0x7FFFFFFF points, with one point present.
    polyCounts.I32(0).I32(0).I32(0).I32(0).U32(2).U32(4).U32(0x7FFFFFFF).U32(0x7FFFFFFF).I16(0).I16(0);
    Fields longText = TextRecord(0, 0, u"A");
    std::string text = longText.Data();
    // The character count starts at body byte 36: 28 bytes of bounds, mode and scales, then 8
    // bytes of reference point.
    text[36] = '\xFF'; text[37] = '\xFF'; text[38] = '\xFF'; text[39] = '\x7F';  // nChars
    Fields badText;
    badText.Bytes(text);
    struct Case {
        const char* name;
        std::string bad;   // a record placed between selecting red and a full rectangle
        bool playsOn;      // whether the rectangle after it is drawn
    };
    // The same framing as EmfBuilder::Record, returned as bytes for Raw.
    auto rec = [](uint32_t type, const Fields& body) {
        Fields f;
        f.U32(type).U32(static_cast<uint32_t>(8 + body.Size())).Bytes(body.Data());
        return f.Data();
    };
    // Only type and size, so the size can be set to a value that does not match the bytes that
    // follow.
    auto header = [](uint32_t type, uint32_t size) {
        Fields f;
        f.U32(type).U32(size);
        return f.Data();
    };
    // The first four cases corrupt the record size itself, and play is expected to stop there. The
    // rest have a sound size but bad content; such a record is expected to be skipped, and the
    // rectangle after it is still drawn.
    const Case cases[] = {
        {"size 0", header(43, 0) + std::string(16, '\0'), false},
        {"size 4", header(43, 4), false},
        {"size not a multiple of 4", header(43, 26) + std::string(18, '\0'), false},
        {"size beyond the file", header(43, 0x7FFFFFF0), false},
        {"short rectangle", rec(43, Fields().I32(0)), true},
        {"unknown record", rec(0x7777, Fields().U32(1).U32(2)), true},
        {"huge point count", rec(87, hugeCount), true},
        {"polypolygon counts", rec(91, polyCounts), true},
        {"text length", rec(84, badText), true},
        {"bitmap huge size", rec(81, BadBitmap(0x7FFFFFFF, 0x7FFFFFFF, 120, 4)), true},
        {"bitmap bits beyond record", rec(81, BadBitmap(2, 2, 0xFFFFFFF0, 16)), true},
        {"bitmap rows short", rec(81, BadBitmap(100, 100, 120, 0)), true},
        {"bitmap info beyond record", rec(81, Fields().I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0)
                                                  .I32(0).I32(1).I32(1).U32(0xFFFFFFFC).U32(40).U32(0)
                                                  .U32(0).U32(0).U32(0x00CC0020).I32(1).I32(1)), true},
        {"select of a huge handle", rec(37, Fields().U32(0x7FFFFFFF)), true},
        {"restore of a level never saved", rec(34, Fields().I32(-5)), true},
        {"transform of NaN", rec(35, Transform(NAN, 0, 0, 1, 0, 0)), true},
        {"window extent of zero", rec(9, Fields().I32(0).I32(0)), true},
        {"clip rectangle far outside", rec(30, Fields().I32(-0x63000000).I32(-0x63000000).I32(0x63000000).I32(0x63000000)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = Render(RedBrush().Raw(c.bad).Rectangle(0, 0, 100, 100));
        // The header is not touched, so the size stays 100 x 100 whatever the record does.
        EXPECT_EQ(image.size(), QSize(100, 100));
        EXPECT_EQ(image.pixel(50, 50), c.playsOn ? kRed : kWhite);
    }
}

TEST(EmfMalformed, ObjectsOutsideTheHandleTableAreIgnored)
{
    // Two handles: index 1 is valid, 1000 is not.
    const QImage image = Render(EmfBuilder().Handles(2).SolidBrush(1, Rgb(255, 0, 0)).Select(1).NoPen()
                                    .SolidBrush(1000, Rgb(0, 0, 255)).Select(1000)
                                    .SolidBrush(0, Rgb(0, 0, 255)).Select(0)
                                    .Rectangle(0, 0, 100, 100));
    EXPECT_EQ(image.pixel(50, 50), kRed);
}

TEST(EmfMalformed, TruncatedFileDrawsWhatIsComplete)
{
    // Without EOF, the last 10 bytes fall inside the final 24-byte rectangle record. That record
    // is incomplete, while everything before it is whole. The header's file size now exceeds the
    // data.
    const std::string full = RedBrush().Rectangle(0, 0, 50, 100).SolidBrush(2, Rgb(0, 0, 255))
                                 .Select(2).Rectangle(50, 0, 100, 100).Build(false);
    const QImage image = RenderEmf(full.substr(0, full.size() - 10));
    EXPECT_EQ(image.pixel(25, 50), kRed);
    EXPECT_EQ(image.pixel(75, 50), kWhite);
}

TEST(EmfMalformed, EofEndsThePlay)
{
    EmfBuilder emf = RedBrush();
    // An EOF record body (no palette entries, palette offset 16, size 20) placed before the
    // rectangle, so the rectangle is never drawn.
    emf.Record(14, {0, 16, 20}).Rectangle(0, 0, 100, 100);
    EXPECT_EQ(Render(emf).pixel(50, 50), kWhite);
}

}  // namespace
